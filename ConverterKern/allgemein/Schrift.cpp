/*
 * Looks for right-to-left letters by their Unicode direction class and puts the direction mark in
 * front of a text that holds one.
 */
#include "ConverterKern/allgemein/Schrift.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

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
    // One strong letter anywhere is enough; Arabic-Indic digits have a class of their own and do
    // not count.
    if (d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC) return true;
  }
  return false;
}

std::string sichtbar(std::string_view text) { return Utf8::sichtbar(text); }

std::string fuerAnzeige(std::string_view text) {
  if (!laeuftRechtsNachLinks(text)) return std::string(text);
  // Makes a second call harmless: text already marked does not get another mark.
  if (text.substr(0, linksNachRechtsMarke.size()) == linksNachRechtsMarke) return std::string(text);
  std::string out(linksNachRechtsMarke);
  out += text;
  return out;
}

}  // namespace Schrift
