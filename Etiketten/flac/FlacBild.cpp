#include "Etiketten/flac/FlacBild.h"

#include "Etiketten/FremdeEtiketten.h"

namespace Metadaten {

namespace {
void schreibe32be(Bytes& ziel, uint64_t wert) {
  for (int i = 3; i >= 0; --i) ziel.push_back(static_cast<uint8_t>((wert >> (8 * i)) & 0xFF));
}
}  // namespace

Bytes bildBlock(const FremdeEtiketten::Bild& bild) {
  Bytes aus;
  aus.reserve(32 + bild.mime.size() + bild.daten.size());
  schreibe32be(aus, static_cast<uint64_t>(bild.art));
  schreibe32be(aus, bild.mime.size());
  aus.insert(aus.end(), bild.mime.begin(), bild.mime.end());
  schreibe32be(aus, 0);  // no description
  schreibe32be(aus, static_cast<uint64_t>(bild.breite));
  schreibe32be(aus, static_cast<uint64_t>(bild.hoehe));
  schreibe32be(aus, static_cast<uint64_t>(bild.tiefe));
  schreibe32be(aus, 0);  // number of colours: not an indexed image
  schreibe32be(aus, bild.daten.size());
  aus.insert(aus.end(), bild.daten.begin(), bild.daten.end());
  return aus;
}

std::optional<Bytes> bildBlockWennPasst(const FremdeEtiketten::Bild& bild) {
  // Checked before building so that an oversized image is not copied.
  const uint64_t laenge = 32 + uint64_t{bild.mime.size()} + uint64_t{bild.daten.size()};
  if (laenge > static_cast<uint64_t>(hoechsteBlocklaenge)) return std::nullopt;
  return bildBlock(bild);
}

std::optional<uint32_t> bildArt(BytesSicht inhalt) {
  if (inhalt.size() < 4) return std::nullopt;
  return (uint32_t{inhalt[0]} << 24) | (uint32_t{inhalt[1]} << 16) | (uint32_t{inhalt[2]} << 8) | inhalt[3];
}

std::vector<Bytes> alsTitelbild(std::vector<Bytes> bilder) {
  for (const Bytes& b : bilder)
    if (bildArt(b) == 3u) return bilder;
  for (Bytes& b : bilder) {
    if (bildArt(b) == 0u) {
      b[3] = 3;
      return bilder;
    }
  }
  return bilder;
}

}  // namespace Metadaten
