#include "ConverterKern/allgemein/Schrift.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstdio>

#include "TovraneCore/Utf8.h"

namespace Schrift {

bool laeuftRechtsNachLinks(std::string_view text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const int64_t n = static_cast<int64_t>(text.size());
  for (int64_t i = 0; i < n;) {
    UChar32 c;
    U8_NEXT(s, i, n, c);  // a malformed sequence gives c < 0 and counts for no direction
    if (c < 0) continue;
    const UCharDirection d = u_charDirection(c);
    if (d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC) return true;
  }
  return false;
}

std::string sichtbar(std::string_view text) {
  std::string aus;
  aus.reserve(text.size());
  const auto zeichen = [&aus](const char* format, unsigned wert) {
    char puffer[16];
    std::snprintf(puffer, sizeof puffer, format, wert);
    aus += puffer;
  };
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const size_t n = Utf8::sequenzLaenge(text, i);
    if (n == 0) {
      zeichen("\\x%02X", b);
      ++i;
      continue;
    }
    if (n == 1) {
      if (b == '\n') aus += "\\n";
      else if (b == '\r') aus += "\\r";
      else if (b == '\t') aus += "\\t";
      else if (b < 0x20 || b == 0x7F) zeichen("\\x%02X", b);
      else aus += static_cast<char>(b);
      ++i;
      continue;
    }
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    int32_t j = static_cast<int32_t>(i);
    UChar32 c;
    U8_NEXT(s, j, static_cast<int32_t>(text.size()), c);
    if ((c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029) {
      zeichen("\\u%04X", static_cast<unsigned>(c));
    } else {
      aus.append(text.substr(i, n));
    }
    i += n;
  }
  return aus;
}

std::string fuerAnzeige(std::string_view text) {
  if (!laeuftRechtsNachLinks(text)) return std::string(text);
  if (text.substr(0, linksNachRechtsMarke.size()) == linksNachRechtsMarke) return std::string(text);
  std::string out(linksNachRechtsMarke);
  out += text;
  return out;
}

}  // namespace Schrift
