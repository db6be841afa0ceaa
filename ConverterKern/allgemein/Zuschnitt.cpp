/*
 * Trims blanks from both ends of a text and replaces substrings. Two trimmers hand a test for one
 * character to the shared trimme, which walks inward from each end; ohneBlanks compares single
 * bytes, as its two characters are ASCII.
 */
#include "ConverterKern/allgemein/Zuschnitt.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <climits>

namespace Zuschnitt {

namespace {

bool istZeilenende(UChar32 c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }
// Tab is a control character in Unicode, not a space separator, so it is named separately.
bool istLeer(UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; }

template <class Weg>
std::string trimme(std::string_view text, Weg weg) {
  const auto* b = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t n = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
  int32_t anfang = 0;
  while (anfang < n) {
    int32_t i = anfang;
    UChar32 c;
    U8_NEXT(b, i, n, c);
    // A malformed sequence ends the trimming, so blanks behind it stay too.
    if (c < 0 || !weg(c)) break;
    anfang = i;
  }
  int32_t ende = n;
  while (ende > anfang) {
    int32_t i = ende;
    UChar32 c;
    U8_PREV(b, anfang, i, c);
    if (c < 0 || !weg(c)) break;
    ende = i;
  }
  return std::string(text.substr(static_cast<size_t>(anfang), static_cast<size_t>(ende - anfang)));
}

}  // namespace

std::string ohneWeiss(std::string_view text) {
  return trimme(text, [](UChar32 c) { return istLeer(c) || istZeilenende(c); });
}

std::string ohneLeerzeichen(std::string_view text) {
  return trimme(text, [](UChar32 c) { return istLeer(c); });
}

std::string ohneBlanks(std::string_view text) {
  size_t a = 0, e = text.size();
  while (a < e && (text[a] == ' ' || text[a] == '\t')) ++a;
  while (e > a && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  return std::string(text.substr(a, e - a));
}

std::string ersetze(std::string_view text, std::string_view was, std::string_view durch) {
  // An empty search text would match at pos again and again without moving it, and the loop would
  // not end.
  if (was.empty()) return std::string(text);
  std::string aus;
  aus.reserve(text.size());
  size_t pos = 0;
  while (true) {
    const size_t treffer = text.find(was, pos);
    if (treffer == std::string_view::npos) break;
    aus.append(text.substr(pos, treffer - pos));
    aus.append(durch);
    // The search goes on behind the match and does not see inserted text: "a" replaced by "aa"
    // turns "aba" into "aabaa".
    pos = treffer + was.size();
  }
  aus.append(text.substr(pos));
  return aus;
}

}  // namespace Zuschnitt
