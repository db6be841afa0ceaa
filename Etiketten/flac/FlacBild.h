#pragma once
// The PICTURE block content (numbers 32-bit big-endian): type, MIME length,
// MIME, description length (0), width, height, depth, colours (0), data
// length, data. Internal to the tags module.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Etiketten/flac/FlacKopf.h"

namespace FremdeEtiketten {
struct Bild;
}

namespace Metadaten {

// PICTURE content of a picture; each number takes the low 32 bits.
Bytes bildBlock(const FremdeEtiketten::Bild& bild);
// The same, or none when it is longer than hoechsteBlocklaenge.
std::optional<Bytes> bildBlockWennPasst(const FremdeEtiketten::Bild& bild);

// Picture type of a PICTURE content (its first 4 bytes), or none when shorter.
std::optional<uint32_t> bildArt(BytesSicht inhalt);

// The MIME type and image bytes of a PICTURE content; none when its lengths
// run past its end.
struct Bildangaben {
  std::string mime;
  BytesSicht daten;
};
std::optional<Bildangaben> bildAngaben(BytesSicht inhalt);

// Whether image bytes decode (their header, at least) as a picture, of the
// type `mime` claims when it claims one (any case; "image/jpg" for JPEG; a
// link "-->" always passes).
bool stimmtBild(std::span<const uint8_t> daten, std::string_view mime);

// Whether image bytes are a damaged picture: they begin like a picture of a
// format whose header can be read, and that header does not read. Bytes of
// any other kind are not judged; the label does not count.
bool bildBeschaedigt(std::span<const uint8_t> daten);

// When no picture is a front cover (type 3), the first type-0 picture becomes
// one; everything else stays. Pictures shorter than 4 bytes are ignored.
std::vector<Bytes> alsTitelbild(std::vector<Bytes> bilder);

}  // namespace Metadaten
