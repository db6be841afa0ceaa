#include "TovraneCore/Fernsteuerung/Ausgabepuffer.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr std::int64_t satzGroesse = static_cast<std::int64_t>(sizeof(Puffereintrag));

// A record is copied out byte by byte: the list may sit at any alignment.
Puffereintrag satz(const void* liste, std::int64_t i, std::int64_t abstand) {
  Puffereintrag e;
  std::memcpy(&e, static_cast<const unsigned char*>(liste) + i * abstand, sizeof e);
  return e;
}

bool gueltig(const void* liste, std::int64_t anzahl, std::int64_t abstand) {
  if (!liste || anzahl <= 0 || abstand < satzGroesse) return false;
  // The last record must be addressable without wrapping around.
  return anzahl - 1 <= (std::numeric_limits<std::int64_t>::max() - satzGroesse) / abstand;
}

// Frames by the record's channels and size alone: a record without data
// still tells how long the block is.
std::int64_t rahmenVon(const Puffereintrag& e) { return Blockmass::rahmen(e.bytes, e.kanaele); }

// Smallest frame count over the records that have channels; absent when none has.
std::optional<std::int64_t> kleinsteRahmen(const void* liste, std::int64_t anzahl, std::int64_t abstand) {
  if (!gueltig(liste, anzahl, abstand)) return std::nullopt;
  std::optional<std::int64_t> kleinste;
  for (std::int64_t i = 0; i < anzahl; ++i) {
    const Puffereintrag e = satz(liste, i, abstand);
    if (e.kanaele == 0) continue;
    const std::int64_t r = rahmenVon(e);
    kleinste = kleinste ? std::min(*kleinste, r) : r;
  }
  return kleinste;
}

struct Fund {
  Puffereintrag eintrag;
  std::int64_t k;  // channel inside the record
};

std::optional<Fund> finde(const void* liste, std::int64_t anzahl, std::int64_t abstand, std::int64_t kanal) {
  if (!gueltig(liste, anzahl, abstand) || kanal < 0) return std::nullopt;
  std::int64_t k = kanal;
  for (std::int64_t i = 0; i < anzahl; ++i) {
    const Puffereintrag e = satz(liste, i, abstand);
    if (k < static_cast<std::int64_t>(e.kanaele)) return Fund{e, k};
    k -= e.kanaele;
  }
  return std::nullopt;
}

}  // namespace

namespace Blockmass {

std::int64_t rahmen(std::int64_t bytes, std::int64_t kanaele) {
  if (bytes <= 0 || kanaele <= 0) return 0;
  // Four bytes per sample; a channel count whose frame size leaves the
  // integer range holds no whole frame in any byte count.
  if (kanaele > std::numeric_limits<std::int64_t>::max() / 4) return 0;
  return bytes / (4 * kanaele);
}

std::int64_t rahmen(std::int64_t bytesEin, std::int64_t kanaeleEin, std::int64_t bytesAus, std::int64_t kanaeleAus) {
  if (kanaeleEin <= 0 || kanaeleAus <= 0) return 0;
  return std::min(rahmen(bytesEin, kanaeleEin), rahmen(bytesAus, kanaeleAus));
}

}  // namespace Blockmass

namespace Ausgabepuffer {

std::optional<Kanal> kanal(const void* puffer, std::int64_t anzahl, std::int64_t abstand, std::int64_t nummer) {
  auto f = finde(puffer, anzahl, abstand, nummer);
  if (!f || !f->eintrag.daten) return std::nullopt;
  return Kanal{static_cast<float*>(f->eintrag.daten) + f->k, static_cast<std::int64_t>(f->eintrag.kanaele)};
}

bool verstumme(void* puffer, std::int64_t anzahl, std::int64_t abstand, std::int64_t nummer, std::int64_t rahmen) {
  auto f = finde(puffer, anzahl, abstand, nummer);
  if (!f || !f->eintrag.daten) return false;
  // Never beyond the record's data, whatever the caller asks for.
  const std::int64_t n = std::min(rahmen, rahmenVon(f->eintrag));
  const std::int64_t c = f->eintrag.kanaele;
  float* p = static_cast<float*>(f->eintrag.daten);
  for (std::int64_t i = 0; i < n; ++i) p[f->k + i * c] = 0.0f;
  return true;
}

std::int64_t rahmen(const void* ein, std::int64_t einAnzahl, void* aus, std::int64_t ausAnzahl, std::int64_t abstand) {
  const std::int64_t rahmenEin = kleinsteRahmen(ein, einAnzahl, abstand).value_or(0);
  if (!gueltig(aus, ausAnzahl, abstand)) return 0;
  const std::optional<std::int64_t> rahmenAus = kleinsteRahmen(aus, ausAnzahl, abstand);
  if (!rahmenAus || *rahmenAus == 0) return 0;
  const std::int64_t antwort = std::min(rahmenEin, *rahmenAus);
  if (rahmenEin < *rahmenAus) {
    // Nothing stale may stay behind the frames that the input fills.
    for (std::int64_t i = 0; i < ausAnzahl; ++i) {
      const Puffereintrag e = satz(aus, i, abstand);
      if (e.kanaele == 0 || !e.daten) continue;
      const std::int64_t ab = antwort * 4 * static_cast<std::int64_t>(e.kanaele);
      if (ab < static_cast<std::int64_t>(e.bytes))
        std::memset(static_cast<unsigned char*>(e.daten) + ab, 0, static_cast<std::size_t>(e.bytes - ab));
    }
  }
  return antwort;
}

}  // namespace Ausgabepuffer
