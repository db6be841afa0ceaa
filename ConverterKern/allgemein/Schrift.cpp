#include "ConverterKern/allgemein/Schrift.h"

#include <cstdint>

namespace {

bool rechtsNachLinks(uint32_t c) {
  return (c >= 0x0590 && c <= 0x074F)     // Hebrew, Arabic, Syriac
         || (c >= 0x0780 && c <= 0x085F)  // Thaana, NKo, Samaritan, Mandaic
         || (c >= 0x08A0 && c <= 0x08FF)  // Arabic Extended-A
         || (c >= 0xFB1D && c <= 0xFDFF)  // Hebrew and Arabic presentation forms
         || (c >= 0xFE70 && c <= 0xFEFF); // Arabic presentation forms B
}

// Next scalar of UTF-8 text at `i`; a malformed byte counts as one scalar of
// its own that lies in no right-to-left block.
uint32_t naechstes(std::string_view s, size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  int laenge = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
  if (laenge == 0 || i + static_cast<size_t>(laenge) > s.size()) {
    ++i;
    return 0xFFFFFFFF;
  }
  uint32_t c = laenge == 1 ? b0 : laenge == 2 ? (b0 & 0x1F) : laenge == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (int k = 1; k < laenge; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFFFFFF;
    }
    c = (c << 6) | (b & 0x3F);
  }
  i += static_cast<size_t>(laenge);
  return c;
}

}  // namespace

namespace Schrift {

bool laeuftRechtsNachLinks(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    if (rechtsNachLinks(naechstes(text, i))) return true;
  }
  return false;
}

std::string fuerAnzeige(std::string_view text) {
  if (!laeuftRechtsNachLinks(text)) return std::string(text);
  if (text.substr(0, linksNachRechtsMarke.size()) == linksNachRechtsMarke) return std::string(text);
  std::string out(linksNachRechtsMarke);
  out += text;
  return out;
}

}  // namespace Schrift
