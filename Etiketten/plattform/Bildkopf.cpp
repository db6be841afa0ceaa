/*
 * Reads the size, bit depth and transparency of an image from its leading bytes, without decoding
 * pixels. The signature picks the format, one parser per format finds the numbers, and a shared
 * last step refuses sizes that are zero or do not fit an int32. A header that is too short or not
 * understood gives none. The parsers rely on the signature having been matched before they run.
 */
#include "Etiketten/plattform/Bildkopf.h"

#include <cstring>
#include <limits>

namespace FremdPlattform {
namespace {

using Sicht = std::span<const uint8_t>;

// The byte readers check no bounds; each caller first makes sure the bytes are there. Bytes 01 02
// read as 258 big-endian and as 513 little-endian.
uint32_t be16(Sicht d, size_t p) { return (uint32_t{d[p]} << 8) | d[p + 1]; }
uint32_t be32(Sicht d, size_t p) { return (be16(d, p) << 16) | be16(d, p + 2); }
uint32_t le16(Sicht d, size_t p) { return uint32_t{d[p]} | (uint32_t{d[p + 1]} << 8); }
uint32_t le24(Sicht d, size_t p) { return le16(d, p) | (uint32_t{d[p + 2]} << 16); }
uint32_t le32(Sicht d, size_t p) { return le16(d, p) | (le16(d, p + 2) << 16); }
// Unlike the readers above it checks the length itself: text running past the end of the data
// counts as different.
bool gleich(Sicht d, size_t p, const char* text) {
  const size_t n = std::strlen(text);
  return d.size() >= p + n && std::memcmp(d.data() + p, text, n) == 0;
}
// Takes 64-bit values so that a size is judged before it is narrowed to int.
bool passt(uint64_t breite, uint64_t hoehe) {
  constexpr uint64_t grenze = std::numeric_limits<int32_t>::max();
  return breite > 0 && hoehe > 0 && breite <= grenze && hoehe <= grenze;
}
std::optional<Bildkopf> kopf(uint64_t breite, uint64_t hoehe, std::optional<int> bits, bool alpha) {
  if (!passt(breite, hoehe)) return std::nullopt;
  return Bildkopf{static_cast<int>(breite), static_cast<int>(hoehe), bits, alpha};
}

// IHDR must be the first chunk; a later tRNS chunk (before the image data)
// adds transparency to any colour type.
std::optional<Bildkopf> png(Sicht d) {
  // 33 bytes are the 8-byte signature plus the whole IHDR chunk: length, type, 13 bytes of content
  // and CRC.
  if (d.size() < 33 || !gleich(d, 12, "IHDR") || be32(d, 8) != 13) return std::nullopt;
  const uint32_t breite = be32(d, 16), hoehe = be32(d, 20);
  const int bits = d[24];
  const int farbart = d[25];
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) return std::nullopt;
  // Colour types 4 and 6 carry an alpha channel of their own.
  bool alpha = farbart == 4 || farbart == 6;
  for (size_t p = 33; p + 8 <= d.size();) {
    const uint64_t laenge = be32(d, p);
    if (gleich(d, p + 4, "tRNS")) {
      alpha = true;
      break;
    }
    if (gleich(d, p + 4, "IDAT") || gleich(d, p + 4, "IEND")) break;
    // Length, type and CRC take 12 bytes beside the content: a chunk of 9 bytes at 33 puts the
    // next one at 54. The 64-bit length keeps the sum from wrapping.
    p += 12 + laenge;
  }
  return kopf(breite, hoehe, bits, alpha);
}

// Walks the marker segments up to the first start-of-frame marker.
std::optional<Bildkopf> jpeg(Sicht d) {
  // Starts behind the two-byte start-of-image marker.
  size_t p = 2;
  while (p + 4 <= d.size()) {
    if (d[p] != 0xFF) return std::nullopt;
    const uint8_t marke = d[p + 1];
    if (marke == 0xFF) {  // fill byte
      ++p;
      continue;
    }
    if (marke == 0x01 || (marke >= 0xD0 && marke <= 0xD8)) {  // no length field
      p += 2;
      continue;
    }
    if (marke == 0xD9 || marke == 0xDA) return std::nullopt;  // end, or scan data before any frame
    const uint32_t laenge = be16(d, p + 2);
    if (laenge < 2) return std::nullopt;
    // C4, C8 and CC lie in the frame range but do not start a frame, so they are skipped like
    // other segments.
    const bool rahmen = marke >= 0xC0 && marke <= 0xCF && marke != 0xC4 && marke != 0xC8 && marke != 0xCC;
    if (rahmen) {
      // The length counts its own two bytes, then depth, height, width and component count, 8 in
      // all; the marker adds two more.
      if (laenge < 8 || p + 2 + 8 > d.size()) return std::nullopt;
      const int bits = d[p + 4];
      const uint32_t hoehe = be16(d, p + 5), breite = be16(d, p + 7);
      if (bits == 0) return std::nullopt;
      return kopf(breite, hoehe, bits, false);
    }
    p += 2 + laenge;
  }
  return std::nullopt;
}

// Logical screen size; transparency when a graphic control extension before
// the first image says so.
std::optional<Bildkopf> gif(Sicht d) {
  if (d.size() < 13 || !(gleich(d, 0, "GIF87a") || gleich(d, 0, "GIF89a"))) return std::nullopt;
  const uint32_t breite = le16(d, 6), hoehe = le16(d, 8);
  bool alpha = false;
  size_t p = 13;
  // The global colour table has 2 to 256 entries of three bytes: size bits 7 give 3 * 256 = 768
  // bytes to skip.
  if (d[10] & 0x80) p += 3u * (2u << (d[10] & 0x07));
  while (p < d.size()) {
    if (d[p] == 0x2C || d[p] == 0x3B) break;  // image descriptor or trailer
    if (d[p] != 0x21 || p + 2 > d.size()) break;
    const uint8_t art = d[p + 1];
    size_t q = p + 2;
    if (art == 0xF9 && q + 2 <= d.size() && d[q] >= 1 && (d[q + 1] & 0x01)) alpha = true;
    while (q < d.size() && d[q] != 0) q += 1 + d[q];  // sub-blocks
    // Steps over the zero byte that ends the sub-blocks. In truncated data this lands past the end
    // and stops the walk.
    p = q + 1;
  }
  return kopf(breite, hoehe, 8, alpha);
}

std::optional<Bildkopf> bmp(Sicht d) {
  if (d.size() < 26) return std::nullopt;
  const uint32_t kopfgroesse = le32(d, 14);
  uint64_t breite = 0, hoehe = 0;
  uint32_t bpp = 0;
  bool alpha = false;
  if (kopfgroesse == 12) {
    breite = le16(d, 18);
    hoehe = le16(d, 20);
    bpp = le16(d, 24);
  } else if (kopfgroesse >= 40 && d.size() >= 34) {
    // Both sizes are signed here. A height of -600 becomes 600, while a negative width is refused.
    const int32_t b = static_cast<int32_t>(le32(d, 18));
    const int32_t h = static_cast<int32_t>(le32(d, 22));
    if (b <= 0 || h == std::numeric_limits<int32_t>::min()) return std::nullopt;
    breite = static_cast<uint64_t>(b);
    hoehe = static_cast<uint64_t>(h < 0 ? -static_cast<int64_t>(h) : h);  // negative: rows top-down
    bpp = le16(d, 28);
    const uint32_t kompression = le32(d, 30);
    // An alpha mask exists in V3+ headers (and with ALPHABITFIELDS).
    if ((bpp == 32 || bpp == 16) && kopfgroesse >= 56 && d.size() >= 14 + 56) alpha = le32(d, 14 + 52) != 0;
    if (kompression == 6) alpha = true;
  } else {
    return std::nullopt;
  }
  if (bpp == 0) return std::nullopt;
  // Depth is per channel, not per pixel: 24 bpp gives 8, and so do palette images of 1, 4 or 8
  // bpp.
  const int bits = bpp == 16 ? 5 : bpp == 64 ? 16 : 8;
  return kopf(breite, hoehe, bits, alpha);
}

std::optional<Bildkopf> webp(Sicht d) {
  // 30 bytes cover the furthest field read in any of the three variants below.
  if (d.size() < 30) return std::nullopt;
  const size_t p = 20;  // data of the first chunk
  if (gleich(d, 12, "VP8 ")) {
    if (d[p + 3] != 0x9D || d[p + 4] != 0x01 || d[p + 5] != 0x2A) return std::nullopt;
    return kopf(le16(d, p + 6) & 0x3FFF, le16(d, p + 8) & 0x3FFF, 8, false);
  }
  if (gleich(d, 12, "VP8L")) {
    if (d[p] != 0x2F) return std::nullopt;
    // Width and height are packed as 14 bits each, both stored less one, followed by the alpha
    // bit: a stored 99 means 100 pixels.
    const uint32_t bits = le32(d, p + 1);
    return kopf((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1, 8, (bits >> 28) & 1);
  }
  if (gleich(d, 12, "VP8X")) {
    return kopf(le24(d, p + 4) + 1ull, le24(d, p + 7) + 1ull, 8, (d[p] & 0x10) != 0);
  }
  return std::nullopt;
}

enum class Art { png, jpeg, gif, webp, bmp };

// Looks at signatures only, so a match does not promise a readable header: "GIF8" is enough here,
// while the GIF parser wants the full six characters.
std::optional<Art> artVon(Sicht d) {
  if (d.size() >= 8 && std::memcmp(d.data(), "\x89PNG\r\n\x1a\n", 8) == 0) return Art::png;
  if (d.size() >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return Art::jpeg;
  if (gleich(d, 0, "GIF8")) return Art::gif;
  if (gleich(d, 0, "RIFF") && gleich(d, 8, "WEBP")) return Art::webp;
  if (gleich(d, 0, "BM")) return Art::bmp;
  return std::nullopt;
}

}  // namespace

std::optional<Bildkopf> bildkopf(std::span<const uint8_t> d) {
  const std::optional<Art> art = artVon(d);
  if (!art) return std::nullopt;
  switch (*art) {
    case Art::png: return png(d);
    case Art::jpeg: return jpeg(d);
    case Art::gif: return gif(d);
    case Art::webp: return webp(d);
    case Art::bmp: return bmp(d);
  }
  return std::nullopt;
}

// Can be true where bildkopf gives none, for example for a PNG cut off right after its signature.
bool bekannteArt(std::span<const uint8_t> d) { return artVon(d).has_value(); }

}  // namespace FremdPlattform
