/*
 * Reads the text chunks of RIFF and FORM containers and appends a tag chunk to such a file.
 * Reading runs from infoAus through behaelterFuer to textstuecke, which walks the chunks with
 * Stueckweg and decodes their texts; infoAus then maps the chunk ids to field names. haengeAn
 * depends on its order: check kind and magic, check the room with passtNoch, write the chunk,
 * write the size field, sync. Before the first write a refusal leaves the file untouched; from
 * then on a failure goes through an undo step.
 */
#include "Etiketten/Etikettenblock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "Etiketten/Bytefolge.h"
#include "Etiketten/EtikettenSprache.h"
#include "TovraneCore/plattform/Deskriptor.h"
#include "TovraneCore/Dateien.h"
#include "TovraneCore/Pfadteile.h"
#include "TovraneCore/Utf8.h"

namespace Etikettenblock {
namespace {

constexpr uint64_t hoechsteContainergroesse = 0xFFFFFFFFull;

[[noreturn]] void wirf(int fehler, const std::string& was) {
  throw std::system_error(fehler, std::generic_category(), was);
}

const char* magie(Behaelter b) { return b == Behaelter::riff ? "RIFF" : "FORM"; }
const char* kennung(Behaelter b) { return b == Behaelter::riff ? "id3 " : "ID3 "; }

// Text up to the first zero byte; UTF-8 when valid, else Latin-1.
std::string dekodiert(const uint8_t* daten, size_t n) {
  if (n == 0) return {};  // an empty chunk: its buffer may be no buffer at all
  const auto* null = static_cast<const uint8_t*>(std::memchr(daten, 0, n));
  const size_t laenge = null ? static_cast<size_t>(null - daten) : n;
  const std::string_view roh(reinterpret_cast<const char*>(daten), laenge);
  if (Utf8::gueltig(roh)) return std::string(roh);
  std::string aus;
  aus.reserve(laenge * 2);
  for (const char z : roh) {
    const auto c = static_cast<uint8_t>(z);
    if (c < 0x80) {
      aus += static_cast<char>(c);
    } else {
      // Latin-1 code points equal their byte values, so two bytes are enough: 0xE9 becomes C3 A9.
      // That is also why twice the length is reserved.
      aus += static_cast<char>(0xC0 | (c >> 6));
      aus += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return aus;
}

}  // namespace

Fehler::Fehler(Fall fall) : std::runtime_error(Etiketten::lok("fehler.behaelterVoll")), fall_(fall) {}
Fehler Fehler::behaelterVoll() { return Fehler(Fall::behaelterVoll); }

const std::map<std::string, std::string> infoNamen = {
    {"INAM", "TITLE"},       {"IART", "ARTIST"}, {"IPRD", "ALBUM"},       {"ICMT", "COMMENT"},
    {"ICRD", "DATE"},        {"IGNR", "GENRE"},  {"IPRT", "TRACKNUMBER"}, {"ITRK", "TRACKNUMBER"},
    {"IMUS", "COMPOSER"},    {"ICOP", "COPYRIGHT"}, {"IPUB", "ORGANIZATION"},
};

const std::map<std::string, std::string> formNamen = {
    {"NAME", "TITLE"},
    {"AUTH", "ARTIST"},
    {"ANNO", "COMMENT"},
    {"(c) ", "COPYRIGHT"},
};

std::optional<Behaelter> behaelterFuer(const std::string& pfad) {
  const std::string endung = Utf8::klein(Pfadteile::endung(Pfadteile::name(pfad)));
  if (endung == "wav" || endung == "wave") return Behaelter::riff;
  if (endung == "aiff" || endung == "aif" || endung == "aifc") return Behaelter::form;
  return std::nullopt;
}

std::vector<Textstueck> textstuecke(const std::string& pfad, Behaelter art) {
  const Deskriptor datei(Dateien::oeffneDatei(pfad));
  // To the caller, a file that cannot be opened looks like one without text chunks.
  if (!datei.offen()) return {};
  return textstuecke(datei.get(), art);
}

std::vector<Textstueck> textstuecke(int fd, Behaelter art) {
  std::vector<Textstueck> aus;
  const std::optional<Stueckweg::Kopf> kopf = Stueckweg::kopf(fd, art);
  if (!kopf) return aus;
  Stueckweg::durchlaufe(fd, *kopf, [&](const Stueckweg::Stueck& s) {
    const std::string id(s.kennung());
    // The size comes from the file and decides how much genau allocates, so the limit is tested
    // before the read. A larger chunk is passed over.
    if (art == Behaelter::form && formNamen.count(id) && s.groesse <= hoechsteTextlaenge) {
      if (const auto d = Bytefolge::genau(fd, s.daten, s.groesse))
        aus.push_back({id, dekodiert(d->data(), d->size()), false});
    } else if (id == "LIST" && s.groesse >= 4 && s.groesse <= hoechsteTextlaenge) {
      const auto d = Bytefolge::genau(fd, s.daten, s.groesse);
      // The test for at least 4 bytes above is what makes this comparison stay inside the buffer.
      if (d && std::memcmp(d->data(), "INFO", 4) == 0) {
        size_t o = 4;
        while (o + 8 <= d->size()) {
          const std::string sid(reinterpret_cast<const char*>(d->data() + o), 4);
          const uint64_t sg = Stueckweg::groesseAus(d->data() + o + 4, art);
          // A sub-chunk that claims more bytes than the LIST chunk holds ends the loop; those
          // already collected stay.
          if (o + 8 + sg > d->size()) break;
          aus.push_back({sid, dekodiert(d->data() + o + 8, static_cast<size_t>(sg)), true});
          // Sub-chunks start at even offsets, and the padding byte is not part of the stored size:
          // a 5-byte text moves o by 8 + 5 + 1 = 14.
          o += 8 + static_cast<size_t>(sg) + (sg & 1);
        }
      }
    }
    return true;
  });
  return aus;
}

std::map<std::string, std::string> infoAus(const std::string& pfad) {
  std::map<std::string, std::string> aus;
  const std::optional<Behaelter> art = behaelterFuer(pfad);
  if (!art) return aus;
  for (const Textstueck& s : textstuecke(pfad, *art)) {
    const auto& tabelle = s.info ? infoNamen : formNamen;
    const auto name = tabelle.find(s.id);
    // An empty text is skipped here so that it does not take the name from a later chunk that has
    // one.
    if (name == tabelle.end() || s.text.empty()) continue;
    aus.emplace(name->second, s.text);  // the first occurrence of a name wins
  }
  return aus;
}

bool passtNoch(uint64_t groesse, int64_t block) {
  if (block < 0 || groesse > hoechsteContainergroesse) return false;
  const uint64_t b = static_cast<uint64_t>(block);
  if (b > hoechsteContainergroesse) return false;
  // Both values are at most 32 bits wide by now, so the 64-bit sum cannot overflow. With groesse
  // 4294967290 a block of 4 fits (4294967294), while one of 5 counts as 6 and does not.
  return (groesse + (groesse & 1)) + (b + (b & 1)) <= hoechsteContainergroesse;
}

bool haengeAn(std::span<const uint8_t> block, const std::string& an) {
  const std::optional<Behaelter> art = behaelterFuer(an);
  if (!art) return false;
  Deskriptor datei(Dateien::oeffneDatei(an, O_RDWR));
  if (!datei.offen()) wirf(errno, an);
  uint8_t kopf[12];
  const ssize_t n = Bytefolge::liesAb(datei.get(), 0, kopf, sizeof kopf);
  if (n < 0) wirf(errno, an);
  if (n < 12 || std::memcmp(kopf, magie(*art), 4) != 0) return false;

  const off_t ende = ::lseek(datei.get(), 0, SEEK_END);
  if (ende < 0) wirf(errno, an);
  const auto alteLaenge = static_cast<uint64_t>(ende);
  if (!passtNoch(alteLaenge, static_cast<int64_t>(block.size()))) throw Fehler::behaelterVoll();

  std::vector<uint8_t> stueck;
  // The 10 extra bytes are the 8 of id and size plus a possible padding byte at either end.
  stueck.reserve(block.size() + 10);
  if (alteLaenge & 1) stueck.push_back(0);  // the new chunk begins at an even offset
  stueck.insert(stueck.end(), kennung(*art), kennung(*art) + 4);
  // The size field counts the block alone, without the padding byte that may follow it.
  const auto g = Stueckweg::groesseBytes(block.size(), *art);
  stueck.insert(stueck.end(), g.begin(), g.end());
  stueck.insert(stueck.end(), block.begin(), block.end());
  if (block.size() & 1) stueck.push_back(0);

  // A write that fails part-way (a full disk, say) must not leave a longer
  // file or a size field that disagrees with it: cut back to the old length
  // and put the old size field back before reporting.
  auto zurueck = [&](int fehler) {
    (void)!::ftruncate(datei.get(), ende);
    (void)Dateien::schreibeGanzAb(datei.get(), 4, kopf + 4, 4);
    // Reports the error of the failed write: it was passed in by value, so the undo calls above
    // cannot replace it through errno. Since wirf does not return, no step after a failure is
    // carried out.
    wirf(fehler, an);
  };
  // The chunk is written before the size field, so the field does not count bytes that are not
  // there yet.
  if (!Dateien::schreibeGanzAb(datei.get(), alteLaenge, stueck.data(), stueck.size())) zurueck(errno);
  // A container's size leaves out its own first 8 bytes. With an old length of 101 and a 5-byte
  // block, stueck has 1 + 8 + 5 + 1 = 15 bytes and the field becomes 101 + 15 - 8 = 108, which is
  // the sum 102 + 6 that passtNoch tested.
  const auto neu = Stueckweg::groesseBytes(alteLaenge + stueck.size() - 8, *art);
  if (!Dateien::schreibeGanzAb(datei.get(), 4, neu.data(), neu.size())) zurueck(errno);
  // Space that the file system only claims when it writes the data back
  // shows up here as an error, while we can still undo.
  if (::fsync(datei.get()) != 0) zurueck(errno);
  return true;
}

}  // namespace Etikettenblock
