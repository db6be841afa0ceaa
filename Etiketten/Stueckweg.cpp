/*
 * Reads the container head of an open file, then passes its chunk headers one by one to a
 * callback. kopf settles the byte order and the end, and durchlaufe relies on both, so its Kopf
 * must come from the same descriptor. Chunk data is not read here, only its offset is handed on.
 */
#include "Etiketten/Stueckweg.h"

#include <sys/stat.h>

#include <cstring>

#include "Etiketten/Bytefolge.h"

namespace Stueckweg {

uint32_t groesseAus(const uint8_t* p, Art art) { return art == Art::riff ? Bytefolge::le32(p) : Bytefolge::be32(p); }

std::array<uint8_t, 4> groesseBytes(uint64_t wert, Art art) {
  const auto w = static_cast<uint32_t>(wert);
  return art == Art::riff ? Bytefolge::le32Bytes(w) : Bytefolge::be32Bytes(w);
}

std::optional<Kopf> kopf(int fd, std::optional<Art> art) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return std::nullopt;
  const auto k = Bytefolge::genau(fd, 0, 12);
  if (!k) return std::nullopt;
  Kopf aus;
  if (std::memcmp(k->data(), "RIFF", 4) == 0) {
    aus.art = Art::riff;
  } else if (std::memcmp(k->data(), "FORM", 4) == 0) {
    aus.art = Art::form;
  } else {
    return std::nullopt;
  }
  if (art && *art != aus.art) return std::nullopt;
  std::memcpy(aus.formtyp.data(), k->data() + 8, 4);
  // Added in 64 bits: a size field of 0xFFFFFFFF gives 4294967303 instead of wrapping to 7.
  aus.ende = std::min<uint64_t>(uint64_t{groesseAus(k->data() + 4, aus.art)} + 8, static_cast<uint64_t>(st.st_size));
  return aus;
}

void durchlaufe(int fd, const Kopf& kopf, const std::function<bool(const Stueck&)>& jedes) {
  uint64_t pos = 12;
  for (int runde = 0; runde < hoechsteStuecke && pos + 8 <= kopf.ende; ++runde) {
    uint8_t h[8];
    if (Bytefolge::liesAb(fd, pos, h, 8) != 8) return;
    Stueck s;
    std::memcpy(s.id.data(), h, 4);
    s.groesse = groesseAus(h + 4, kopf.art);
    s.daten = pos + 8;
    if (!jedes(s)) return;
    // A chunk at 12 of size 5 has its data at 20 and the next header at 26, past the pad byte.
    pos = s.daten + s.groesse + (s.groesse & 1);
  }
}

}  // namespace Stueckweg
