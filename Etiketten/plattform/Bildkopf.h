#pragma once
// Pixel size and colour depth of an encoded picture, read from its header
// alone (PNG, JPEG, GIF, BMP, WebP); nothing is decoded. Internal to the tags
// module.
#include <cstdint>
#include <optional>
#include <span>

namespace FremdPlattform {

struct Bildkopf {
  int breite = 0;
  int hoehe = 0;
  std::optional<int> bitsJeKomponente;  // none when the format does not say
  bool alpha = false;
};

// None when the bytes are no picture of a known format or the header is cut
// off or damaged.
std::optional<Bildkopf> bildkopf(std::span<const uint8_t> daten);

// Whether the bytes begin with the signature of one of those formats (what
// bildkopf then reads, or finds damaged).
bool bekannteArt(std::span<const uint8_t> daten);

}  // namespace FremdPlattform
