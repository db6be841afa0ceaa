#include "Etiketten/Etikettenblock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "Etiketten/flac/FlacText.h"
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

// Reads up to n bytes at `ab`; -1 on a read error, else how many came back.
ssize_t liesBis(int fd, uint64_t ab, uint8_t* ziel, size_t n) {
  size_t gelesen = 0;
  while (gelesen < n) {
    const ssize_t r = ::pread(fd, ziel + gelesen, n - gelesen, static_cast<off_t>(ab + gelesen));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    gelesen += static_cast<size_t>(r);
  }
  return static_cast<ssize_t>(gelesen);
}

// Exactly n bytes at `ab`, or none (failed read, or the file ends first).
std::optional<std::vector<uint8_t>> genau(int fd, uint64_t ab, size_t n) {
  if (ab > static_cast<uint64_t>(INT64_MAX) - n) return std::nullopt;
  std::vector<uint8_t> d(n);
  if (liesBis(fd, ab, d.data(), n) != static_cast<ssize_t>(n)) return std::nullopt;
  return d;
}

// Writes all bytes at `ab`; errno is left set on failure.
const char* magie(Behaelter b) { return b == Behaelter::riff ? "RIFF" : "FORM"; }
const char* kennung(Behaelter b) { return b == Behaelter::riff ? "id3 " : "ID3 "; }

uint32_t groesseAus(const uint8_t* p, Behaelter b) {
  if (b == Behaelter::riff)
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// The low 32 bits of `wert` as a size field of the kind.
std::array<uint8_t, 4> laenge(uint64_t wert, Behaelter b) {
  const auto w = static_cast<uint32_t>(wert);
  if (b == Behaelter::riff)
    return {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w >> 16),
            static_cast<uint8_t>(w >> 24)};
  return {static_cast<uint8_t>(w >> 24), static_cast<uint8_t>(w >> 16), static_cast<uint8_t>(w >> 8),
          static_cast<uint8_t>(w)};
}

// Text up to the first zero byte; UTF-8 when valid, else Latin-1.
std::string dekodiert(const uint8_t* daten, size_t n) {
  const auto* null = static_cast<const uint8_t*>(std::memchr(daten, 0, n));
  const size_t laenge = null ? static_cast<size_t>(null - daten) : n;
  const std::string_view roh(reinterpret_cast<const char*>(daten), laenge);
  if (Metadaten::istUtf8(roh)) return std::string(roh);
  std::string aus;
  aus.reserve(laenge * 2);
  for (const char z : roh) {
    const auto c = static_cast<uint8_t>(z);
    if (c < 0x80) {
      aus += static_cast<char>(c);
    } else {
      aus += static_cast<char>(0xC0 | (c >> 6));
      aus += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return aus;
}

}  // namespace

Fehler::Fehler(Fall fall) : std::runtime_error("Etikettenblock: Behälter voll"), fall_(fall) {}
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
  std::vector<Textstueck> aus;
  Deskriptor datei(Dateien::oeffneDatei(pfad));
  if (!datei.offen()) return aus;
  const auto kopf = genau(datei.get(), 0, 12);
  if (!kopf || std::memcmp(kopf->data(), magie(art), 4) != 0) return aus;
  // The end comes from the size field alone: a field pointing past the end of
  // the file just makes a later read come back short.
  const uint64_t ende = uint64_t{groesseAus(kopf->data() + 4, art)} + 8;
  uint64_t pos = 12;
  while (pos + 8 <= ende) {
    const auto h = genau(datei.get(), pos, 8);
    if (!h) break;
    const std::string id(reinterpret_cast<const char*>(h->data()), 4);
    const uint32_t groesse = groesseAus(h->data() + 4, art);
    if (art == Behaelter::form && formNamen.count(id) && groesse <= hoechsteTextlaenge) {
      if (const auto d = genau(datei.get(), pos + 8, groesse)) aus.push_back({id, dekodiert(d->data(), d->size()), false});
    } else if (id == "LIST" && groesse >= 4 && groesse <= hoechsteTextlaenge) {
      const auto d = genau(datei.get(), pos + 8, groesse);
      if (d && std::memcmp(d->data(), "INFO", 4) == 0) {
        size_t o = 4;
        while (o + 8 <= d->size()) {
          const std::string sid(reinterpret_cast<const char*>(d->data() + o), 4);
          const uint64_t sg = groesseAus(d->data() + o + 4, art);
          if (o + 8 + sg > d->size()) break;
          aus.push_back({sid, dekodiert(d->data() + o + 8, static_cast<size_t>(sg)), true});
          o += 8 + static_cast<size_t>(sg) + (sg & 1);
        }
      }
    }
    pos += 8 + uint64_t{groesse} + (groesse & 1);
  }
  return aus;
}

std::map<std::string, std::string> infoAus(const std::string& pfad) {
  std::map<std::string, std::string> aus;
  const std::optional<Behaelter> art = behaelterFuer(pfad);
  if (!art) return aus;
  for (const Textstueck& s : textstuecke(pfad, *art)) {
    const auto& tabelle = s.info ? infoNamen : formNamen;
    const auto name = tabelle.find(s.id);
    if (name == tabelle.end() || s.text.empty()) continue;
    aus.emplace(name->second, s.text);  // the first occurrence of a name wins
  }
  return aus;
}

bool passtNoch(uint64_t groesse, int64_t block) {
  if (block < 0 || groesse > hoechsteContainergroesse) return false;
  const uint64_t b = static_cast<uint64_t>(block);
  if (b > hoechsteContainergroesse) return false;
  return (groesse + (groesse & 1)) + (b + (b & 1)) <= hoechsteContainergroesse;
}

bool haengeAn(std::span<const uint8_t> block, const std::string& an) {
  const std::optional<Behaelter> art = behaelterFuer(an);
  if (!art) return false;
  Deskriptor datei(Dateien::oeffneDatei(an, O_RDWR));
  if (!datei.offen()) wirf(errno, an);
  uint8_t kopf[12];
  const ssize_t n = liesBis(datei.get(), 0, kopf, sizeof kopf);
  if (n < 0) wirf(errno, an);
  if (n < 12 || std::memcmp(kopf, magie(*art), 4) != 0) return false;

  const off_t ende = ::lseek(datei.get(), 0, SEEK_END);
  if (ende < 0) wirf(errno, an);
  const auto alteLaenge = static_cast<uint64_t>(ende);
  if (!passtNoch(alteLaenge, static_cast<int64_t>(block.size()))) throw Fehler::behaelterVoll();

  std::vector<uint8_t> stueck;
  stueck.reserve(block.size() + 10);
  if (alteLaenge & 1) stueck.push_back(0);  // the new chunk begins at an even offset
  stueck.insert(stueck.end(), kennung(*art), kennung(*art) + 4);
  const auto g = laenge(block.size(), *art);
  stueck.insert(stueck.end(), g.begin(), g.end());
  stueck.insert(stueck.end(), block.begin(), block.end());
  if (block.size() & 1) stueck.push_back(0);

  // A write that fails part-way (a full disk, say) must not leave a longer
  // file or a size field that disagrees with it: cut back to the old length
  // and put the old size field back before reporting.
  auto zurueck = [&](int fehler) {
    (void)!::ftruncate(datei.get(), ende);
    (void)Dateien::schreibeGanzAb(datei.get(), 4, kopf + 4, 4);
    wirf(fehler, an);
  };
  if (!Dateien::schreibeGanzAb(datei.get(), alteLaenge, stueck.data(), stueck.size())) zurueck(errno);
  const auto neu = laenge(alteLaenge + stueck.size() - 8, *art);
  if (!Dateien::schreibeGanzAb(datei.get(), 4, neu.data(), neu.size())) zurueck(errno);
  // Space that the file system only claims when it writes the data back
  // shows up here as an error, while we can still undo.
  if (::fsync(datei.get()) != 0) zurueck(errno);
  return true;
}

}  // namespace Etikettenblock
