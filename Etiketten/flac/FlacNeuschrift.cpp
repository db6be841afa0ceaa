#include "Etiketten/flac/FlacNeuschrift.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/brkiter.h>
#include <unicode/utext.h>
#include <uuid/uuid.h>

#include <cerrno>
#include <memory>
#include <system_error>

#include "Etiketten/EtikettenSprache.h"
#include "Etiketten/Grundlagen.h"
#include "Etiketten/flac/FlacText.h"
#include "TovraneCore/Utf8.h"
#include "TovraneCore/Pfadteile.h"
#include "TovraneCore/Dateien.h"
#include "TovraneCore/Zwischendatei.h"

namespace Metadaten {

Bytes neuerKopf(const Block& streaminfo, const std::vector<Block>& gewaehlt) {
  size_t gesamt = 4 + 4 + streaminfo.inhalt.size() + 4 + paddingLaenge;
  for (const Block& b : gewaehlt) gesamt += 4 + b.inhalt.size();
  Bytes aus;
  aus.reserve(gesamt);
  const auto haenge = [&aus](Blocktyp typ, const Bytes& inhalt, bool letzter) {
    const auto k = kopf(typ, static_cast<int64_t>(inhalt.size()), letzter);
    aus.insert(aus.end(), k.begin(), k.end());
    aus.insert(aus.end(), inhalt.begin(), inhalt.end());
  };
  aus.insert(aus.end(), {'f', 'L', 'a', 'C'});
  haenge(Blocktyp::streaminfo, streaminfo.inhalt, false);
  for (const Block& b : gewaehlt) {
    const std::optional<Blocktyp> typ = blocktypVon(b.typ);
    if (!typ) continue;  // a type this program does not know is not passed on
    haenge(*typ, b.inhalt, false);
  }
  const auto k = kopf(Blocktyp::padding, paddingLaenge, true);
  aus.insert(aus.end(), k.begin(), k.end());
  aus.resize(aus.size() + paddingLaenge, 0);
  return aus;
}

namespace {

constexpr size_t hoechsteNamenslaenge = 255;

// Byte offsets at which whole characters (grapheme clusters) of valid UTF-8
// text end, ascending; the last is text.size().
std::vector<size_t> zeichenenden(std::string_view text) {
  std::vector<size_t> enden = Utf8::graphemGrenzen(text);
  enden.erase(enden.begin());
  return enden;
}

std::string uuidAnfang() {
  uuid_t u;
  uuid_generate_random(u);
  char text[37];
  uuid_unparse_upper(u, text);
  return std::string(text, 8);
}

[[noreturn]] void dateifehler(int fehler, const std::string& pfad) {
  throw std::system_error(fehler, std::generic_category(), Etiketten::lok("fehler.neuschrift", pfad));
}

}  // namespace

std::string zwischenname(std::string_view name) {
  const std::string anhang = ".teil." + uuidAnfang();
  std::string kern(name);
  if (1 + kern.size() + anhang.size() > hoechsteNamenslaenge) {
    const std::vector<size_t> enden = zeichenenden(kern);
    size_t behalten = 0;
    for (size_t e : enden) {
      if (1 + e + anhang.size() > hoechsteNamenslaenge) break;
      behalten = e;
    }
    kern.resize(behalten);
  }
  return "." + kern + anhang;
}

void haengeAn(BytesSicht kopfBytes, const std::string& tonAus, int64_t ab, const std::string& nach) {
  if (ab < 0) throw Fehler::nichtZuSchreiben(nach);
  const std::string ordner = Pfadteile::ordner(nach);

  // The new file takes the target's permissions and, where allowed, its owner
  // and group; it is created private and opened up only to those.
  struct stat ziel {};
  const bool zielDa = ::stat(nach.c_str(), &ziel) == 0;

  // Locked from its creation until it has taken the target's place (see
  // TovraneCore/Zwischendatei.h), so that no sweep removes it meanwhile.
  std::string zwischen;
  int aus = -1;
  for (int versuch = 0; versuch < 4 && aus < 0; ++versuch) {
    zwischen = ordner + "/" + zwischenname(Pfadteile::name(nach));
    aus = Zwischendatei::legeAn(zwischen, O_WRONLY, zielDa ? 0600 : 0666);
    if (aus < 0 && errno != EEXIST) break;
  }
  if (aus < 0) throw Fehler::nichtZuSchreiben(nach);
  const int ein = Dateien::oeffneDatei(tonAus);
  if (ein < 0) {
    ::close(aus);
    ::unlink(zwischen.c_str());
    throw Fehler::nichtZuSchreiben(nach);
  }

  const auto abbrechen = [&](int fehler) {
    ::close(aus);
    ::unlink(zwischen.c_str());
    ::close(ein);
    dateifehler(fehler, nach);
  };

  if (zielDa) {
    if (::fchown(aus, ziel.st_uid, ziel.st_gid) != 0) {
      // Not permitted to give it the target's owner: keep ours.
    }
    if (::fchmod(aus, ziel.st_mode & 07777) != 0) abbrechen(errno);
  }
  if (!Dateien::schreibeGanz(aus, kopfBytes.data(), kopfBytes.size())) abbrechen(errno);

  std::unique_ptr<uint8_t[]> stueck(new uint8_t[kopierStueck]);
  off_t pos = static_cast<off_t>(ab);
  for (;;) {
    const ssize_t r = ::pread(ein, stueck.get(), kopierStueck, pos);
    if (r < 0) {
      if (errno == EINTR) continue;
      abbrechen(errno);
    }
    if (r == 0) break;
    if (!Dateien::schreibeGanz(aus, stueck.get(), static_cast<size_t>(r))) abbrechen(errno);
    pos += r;
  }

  if (::fsync(aus) != 0) abbrechen(errno);
  if (::rename(zwischen.c_str(), nach.c_str()) != 0) abbrechen(errno);
  // The holder of the target's name (a result being made) takes the lock
  // over before ours goes. The bytes are on disk already.
  Zwischendatei::uebergib(nach, aus);
  (void)::close(aus);

  // Make the new directory entry durable as well; a failure here no longer
  // endangers the file.
  const int dir = ::open(ordner.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  ::close(ein);
}

void schreibeNeu(const std::string& pfad, const Block& streaminfo, const std::vector<Block>& gewaehlt,
                 int64_t tonAb) {
  const Bytes k = neuerKopf(streaminfo, gewaehlt);
  haengeAn(k, pfad, tonAb, pfad);
}

}  // namespace Metadaten
