/*
 * Builds PICTURE contents, takes them apart and judges the image bytes in them. bildBlockWennPasst
 * measures first and then lets bildBlock write, while bildArt and bildAngaben read such a content
 * again. The two checks go by the image header as Bildkopf reads it, and alsTitelbild edits
 * finished contents. No state is shared between calls.
 */
#include "Etiketten/flac/FlacBild.h"

#include "Etiketten/Bytefolge.h"
#include "Etiketten/Grundlagen.h"
#include "Etiketten/flac/FlacText.h"
#include "Etiketten/plattform/Bildkopf.h"

namespace Metadaten {

namespace {
void schreibe32be(Bytes& ziel, uint64_t wert) { Bytefolge::haengeBe32(ziel, static_cast<uint32_t>(wert)); }
}  // namespace

Bytes bildBlock(const FremdeEtiketten::Bild& bild) {
  Bytes aus;
  // The 32 is eight 4-byte numbers: with the MIME "image/jpeg" and 1000 image bytes the content
  // takes 1042 bytes.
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

std::optional<uint32_t> bildArt(BytesSicht inhalt) { return Bytefolge::be32(inhalt, 0); }

std::optional<Bildangaben> bildAngaben(BytesSicht inhalt) {
  size_t pos = 4;
  const std::optional<uint32_t> mimeLaenge = Bytefolge::be32(inhalt, pos);
  // A length was just read at pos, so at least 4 bytes remain there and the subtraction cannot
  // fall below zero.
  if (!mimeLaenge || inhalt.size() - pos - 4 < *mimeLaenge) return std::nullopt;
  pos += 4;
  Bildangaben aus;
  aus.mime = std::string(alsText(inhalt.subspan(pos, *mimeLaenge)));
  pos += *mimeLaenge;
  const std::optional<uint32_t> textLaenge = Bytefolge::be32(inhalt, pos);
  if (!textLaenge || inhalt.size() - pos - 4 < *textLaenge) return std::nullopt;
  // Steps over the length field, the description and four more numbers: width, height, depth and
  // colours, 16 bytes.
  pos += 4 + *textLaenge + 16;
  const std::optional<uint32_t> datenLaenge = Bytefolge::be32(inhalt, pos);
  if (!datenLaenge || inhalt.size() - pos - 4 < *datenLaenge) return std::nullopt;
  // A view into `inhalt`, valid only while those bytes live; the MIME type above is a copy.
  aus.daten = inhalt.subspan(pos + 4, *datenLaenge);
  return aus;
}

bool stimmtBild(std::span<const uint8_t> daten, std::string_view mime) {
  std::string behauptet(mime);
  for (char& z : behauptet) z = static_cast<char>(z >= 'A' && z <= 'Z' ? z - 'A' + 'a' : z);
  if (behauptet == "-->") return true;  // a link, not a picture
  if (!FremdPlattform::bildkopf(daten)) return false;
  // Without a subtype there is no claim to contradict, so the readable header is enough.
  if (behauptet.empty() || behauptet == "image/") return true;
  if (behauptet == "image/jpg") behauptet = "image/jpeg";
  return behauptet == FremdeEtiketten::mimeTyp(daten);
}

bool bildBeschaedigt(std::span<const uint8_t> daten) {
  return FremdPlattform::bekannteArt(daten) && !FremdPlattform::bildkopf(daten);
}

std::vector<Bytes> alsTitelbild(std::vector<Bytes> bilder) {
  for (const Bytes& b : bilder)
    if (bildArt(b) == 3u) return bilder;
  for (Bytes& b : bilder) {
    if (bildArt(b) == 0u) {
      // The type is big-endian, so byte 3 is its lowest and turns 0 into 3. A type that read as 0
      // proves that 4 bytes exist.
      b[3] = 3;
      return bilder;
    }
  }
  return bilder;
}

}  // namespace Metadaten
