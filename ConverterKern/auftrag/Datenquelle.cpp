/*
 * Lists folders and reads or replaces files on the local disk for the job code. A listing collects
 * the visible names first, then looks up the attributes of each, and finally sorts by a
 * language-aware comparison that falls back to a plain one when ICU fails. Paths that cannot be
 * examined or opened are reported as Fehler, other system failures as std::system_error with the
 * errno value. Writing goes through a temporary neighbour that is synced before it is renamed. The
 * collator kept per thread is the one thing that outlives a call.
 */
#include "ConverterKern/auftrag/Datenquelle.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <system_error>

#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/allgemein/Sprache.h"
#include "TovraneCore/Utf8.h"
#include "TovraneCore/Dateien.h"
#include "TovraneCore/Zwischendatei.h"
#include "TovraneCore/plattform/Deskriptor.h"

// ---------------------------------------------------------------------------
// Eintrag

std::string Eintrag::endung() const {
  // A view into `name`, good as long as the name is unchanged; it is turned into a string of its
  // own before the return.
  std::string_view letztes;
  int stuecke = 0;
  size_t start = 0;
  while (start <= name.size()) {
    size_t ende = name.find('.', start);
    if (ende == std::string::npos) ende = name.size();
    // Empty pieces do not count: "a..b" has the two pieces "a" and "b" and gives "b", while
    // ".flac" and "Lied." have one piece each and give no extension.
    if (ende > start) {
      letztes = std::string_view(name).substr(start, ende - start);
      ++stuecke;
    }
    // Stepping past the end is what ends the loop: without a further dot, ende is name.size() and
    // start becomes one more than that.
    start = ende + 1;
  }
  if (stuecke < 2) return {};
  return Pfad::klein(letztes);
}

// Mixes the same five fields that operator== compares, so equal entries hash alike. A field added
// to Eintrag without being mixed in here costs spread, but not correctness.
std::size_t std::hash<Eintrag>::operator()(const Eintrag& e) const noexcept {
  std::size_t h = std::hash<std::string>{}(e.name);
  auto misch = [&h](std::size_t x) { h ^= x + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  misch(std::hash<std::string>{}(e.pfad));
  misch(std::hash<bool>{}(e.istOrdner));
  // A missing size or time is mixed in as a fixed number, so two entries that both lack it still
  // get the same hash.
  misch(e.groesse ? std::hash<int64_t>{}(*e.groesse) : 0x51);
  misch(e.geaendert ? std::hash<int64_t>{}(e.geaendert->time_since_epoch().count()) : 0x73);
  return h;
}

// ---------------------------------------------------------------------------
// Errors

LokalerOrdner::Fehler::Fehler(Fall fall, std::string pfad, const std::string& text)
    : std::runtime_error(text), fall_(fall), pfad_(std::move(pfad)) {}

LokalerOrdner::Fehler LokalerOrdner::Fehler::nichtLesbar(const std::string& pfad) {
  return Fehler(Fall::nichtLesbar, pfad, lok("quelle.nichtLesbar", pfad));
}

LokalerOrdner::Fehler LokalerOrdner::Fehler::keinOrdner(const std::string& pfad) {
  return Fehler(Fall::keinOrdner, pfad, lok("quelle.keinOrdner", pfad));
}

// ---------------------------------------------------------------------------
// File-browser order

namespace Datenquellen {
namespace {

std::unique_ptr<icu::Collator> neuerVergleicher() {
  UErrorCode fehler = U_ZERO_ERROR;
  // Without a user locale (C/POSIX) ICU reports en_US_POSIX, whose order is
  // byte-like; the root order is the neutral file-browser order then.
  icu::Locale ort = icu::Locale::getDefault();
  if (std::string_view(ort.getVariant()) == "POSIX" || std::string_view(ort.getLanguage()).empty())
    ort = icu::Locale::getRoot();
  std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(ort, fehler));
  // Second try with the root locale when the user's locale yields no collator. If that fails as
  // well, the null result makes vergleicheWieDateibrowser use the plain comparison.
  if (U_FAILURE(fehler) || !c) {
    fehler = U_ZERO_ERROR;
    c.reset(icu::Collator::createInstance(icu::Locale::getRoot(), fehler));
    if (U_FAILURE(fehler)) return nullptr;
  }
  // ICU calls do nothing when handed a code that already holds a failure, so the code is cleared
  // before the attributes are set.
  fehler = U_ZERO_ERROR;
  c->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, fehler);
  // Case and accents only break ties between otherwise equal names.
  c->setAttribute(UCOL_STRENGTH, UCOL_TERTIARY, fehler);
  return c;
}

// A collator is not safe for concurrent use; every thread gets its own copy.
icu::Collator* vergleicher() {
  // Built at the first comparison in each thread. The locale is read at that moment, so a later
  // change of the default locale does not reach threads that already have a collator; a null
  // result is kept too.
  thread_local std::unique_ptr<icu::Collator> c = neuerVergleicher();
  return c.get();
}

}  // namespace

int vergleicheWieDateibrowser(const std::string& a, const std::string& b) {
  if (icu::Collator* c = vergleicher()) {
    UErrorCode fehler = U_ZERO_ERROR;
    const UCollationResult r = c->compare(Utf8::alsUnicode(a), Utf8::alsUnicode(b), fehler);
    if (U_SUCCESS(fehler)) return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
  }
  return Pfad::vergleicheSchlicht(a, b);
}

}  // namespace Datenquellen

// ---------------------------------------------------------------------------
// LokalerOrdner

namespace {

// The cast is needed because the clock's own unit may be coarser than a nanosecond; a finer rest
// is cut off.
std::chrono::system_clock::time_point zeitVon(const struct timespec& t) {
  using namespace std::chrono;
  return system_clock::time_point(duration_cast<system_clock::duration>(seconds(t.tv_sec) + nanoseconds(t.tv_nsec)));
}

// The attribute lets `ganz` end in this call without a return value.
[[noreturn]] void systemfehler(int nr, const std::string& was) {
  throw std::system_error(nr, std::generic_category(), was);
}

}  // namespace

std::vector<Eintrag> LokalerOrdner::ordnerInhalt(const std::string& ordner) const {
  struct stat st {};
  // What cannot be examined counts as not there.
  if (::stat(ordner.c_str(), &st) != 0) throw Fehler::nichtLesbar(ordner);
  if (!S_ISDIR(st.st_mode)) throw Fehler::keinOrdner(ordner);

  DIR* d = ::opendir(ordner.c_str());
  if (!d) systemfehler(errno, lok("quelle.nichtAuflistbar", ordner));
  std::vector<std::string> namen;
  // readdir returns null both at the end and on failure, and errno alone tells them apart. It
  // therefore has to be zero before the call, and is cleared again after a name has been stored.
  errno = 0;
  while (struct dirent* e = ::readdir(d)) {
    std::string n(e->d_name);
    if (n.empty() || n[0] == '.') continue;  // also "." and ".."
    namen.push_back(std::move(n));
    errno = 0;
  }
  // Taken before closedir, which may overwrite errno.
  const int lesefehler = errno;
  ::closedir(d);
  if (lesefehler != 0) systemfehler(lesefehler, lok("quelle.nichtAuflistbar", ordner));

  std::vector<Eintrag> aus;
  aus.reserve(namen.size());
  for (std::string& n : namen) {
    std::string pfad = Pfad::verbinde(ordner, n);
    struct stat ziel {};
    // stat follows links, so a link to a folder counts as a folder. A link without a target fails
    // here and stays in the list as a non-folder.
    const bool istOrdner = ::stat(pfad.c_str(), &ziel) == 0 && S_ISDIR(ziel.st_mode);
    std::optional<int64_t> groesse;
    std::optional<std::chrono::system_clock::time_point> geaendert;
    struct stat eigen {};
    // lstat describes the link itself, not its target. An entry that vanished since the directory
    // was read is still listed, with neither size nor time.
    if (::lstat(pfad.c_str(), &eigen) == 0) {
      groesse = static_cast<int64_t>(eigen.st_size);
      geaendert = zeitVon(eigen.st_mtim);
    }
    aus.emplace_back(std::move(n), std::move(pfad), istOrdner, groesse, geaendert);
  }
  // Different names can compare equal, for example "Track 1" and "Track 01" with numeric
  // collation; the stable sort then keeps the order readdir gave.
  std::stable_sort(aus.begin(), aus.end(), [](const Eintrag& a, const Eintrag& b) {
    return Datenquellen::vergleicheWieDateibrowser(a.name, b.name) < 0;
  });
  return aus;
}

std::vector<uint8_t> LokalerOrdner::bereich(const std::string& pfad, int64_t von, int64_t bis) const {
  const int fd = Dateien::oeffneDatei(pfad);
  if (fd < 0) throw Fehler::nichtLesbar(pfad);
  Deskriptor datei(fd);
  const int64_t ab = std::max<int64_t>(von, 0);
  // The count is taken from `von` itself, so a negative start widens it.
  int64_t anzahl = bis > von ? bis - von : 0;
  std::vector<uint8_t> aus;
  // Checked after opening, so an unopenable file throws even when the range is empty.
  if (anzahl <= 0) return aus;
  struct stat st {};
  // Limits the buffer to what the file holds: for 100 bytes, von 90 and bis 200, the 110 asked for
  // become 10. A start beyond the end gives 0. Other kinds of file have no usable size and keep
  // the full count.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const int64_t rest = std::max<int64_t>(static_cast<int64_t>(st.st_size) - ab, 0);
    anzahl = std::min(anzahl, rest);
  }
  if (::lseek(fd, static_cast<off_t>(ab), SEEK_SET) < 0) systemfehler(errno, lok("quelle.nichtLesbar", pfad));
  aus.resize(static_cast<size_t>(anzahl));
  size_t gelesen = 0;
  // read may deliver less than asked, so it is repeated until the buffer is full or the data ends.
  while (gelesen < aus.size()) {
    const ssize_t r = ::read(fd, aus.data() + gelesen, aus.size() - gelesen);
    if (r < 0) {
      if (errno == EINTR) continue;
      systemfehler(errno, lok("quelle.nichtLesbar", pfad));
    }
    if (r == 0) break;
    gelesen += static_cast<size_t>(r);
  }
  // Drops the unfilled rest when the data ended early, for instance because the file shrank after
  // fstat.
  aus.resize(gelesen);
  return aus;
}

std::vector<uint8_t> LokalerOrdner::ganz(const std::string& pfad) const {
  int nr = 0;
  std::optional<std::vector<uint8_t>> aus = Dateien::liesBytes(pfad, Dateien::unbegrenzt, &nr);
  if (aus) return std::move(*aus);
  // What keeps the file from being opened at all reads as "not readable";
  // a failure while reading keeps its own cause.
  if (nr == ENOENT || nr == EACCES || nr == EPERM || nr == ENOTDIR || nr == ELOOP || nr == ENAMETOOLONG || nr == EINVAL)
    throw Fehler::nichtLesbar(pfad);
  systemfehler(nr, lok("quelle.nichtLesbar", pfad));
}

void LokalerOrdner::schreibe(const std::string& pfad, const std::vector<uint8_t>& daten) const {
  // In the target's own folder, so that the rename stays within one file system. For "a.flac" the
  // name is ".a.flac.teil", and the leading dot keeps it out of ordnerInhalt.
  const std::string zwischen = Pfad::verbinde(Pfadteile::ohneName(pfad), "." + Pfadteile::name(pfad) + ".teil");
  struct stat alt {};
  const bool da = ::stat(pfad.c_str(), &alt) == 0;
  // Locked until it has its name (TovraneCore/Zwischendatei.h); what an
  // interrupted writer left under that name goes first, one another writer
  // holds stays (then the name is taken).
  (void)Zwischendatei::entferneFrei(zwischen);
  // A replaced file hands its permission bits on to the new one; without this, the rename would
  // change them.
  const int fd = Zwischendatei::legeAn(zwischen, O_WRONLY, da ? (alt.st_mode & 07777) : 0666);
  if (fd < 0) systemfehler(errno, lok("quelle.nichtSchreibbar", pfad));
  // Does not return, since systemfehler throws. The error number comes in by value, before close
  // and unlink can change errno.
  auto scheitere = [&](int nr) {
    ::close(fd);
    ::unlink(zwischen.c_str());
    systemfehler(nr, lok("quelle.nichtSchreibbar", pfad));
  };
  if (!Dateien::schreibeGanz(fd, daten.data(), daten.size())) scheitere(errno);
  // The data must be on disk before the rename; otherwise a crash could leave the final name on an
  // incomplete file.
  if (::fsync(fd) != 0) scheitere(errno);
  // Replaces the target in one step: a reader opening the path gets the old content or the new,
  // not a mixture.
  if (::rename(zwischen.c_str(), pfad.c_str()) != 0) scheitere(errno);
  (void)::close(fd);  // synced already; the lock goes now
}
