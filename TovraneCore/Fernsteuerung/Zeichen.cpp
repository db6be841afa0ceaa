/*
 * Classifies the code points of UTF-8 text through ICU, to trim white space, find word starts and
 * detect control characters. Both trims run through one template and differ only in the predicate
 * they pass; they return views into the caller's text, so that text must outlive the result.
 * Malformed bytes arrive as a negative scalar: trimming keeps them, trenntAb lets a word begin
 * after them and hatSteuerzeichen reports them.
 */
#include "TovraneCore/Fernsteuerung/Zeichen.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>

namespace Fernsteuerung::Zeichen {

bool nurAscii(std::string_view t) {
  // Read as unsigned char because a signed char would be negative from 0x80 on and pass the test.
  for (unsigned char c : t)
    if (c >= 0x80) return false;
  return true;
}

namespace {

// Decodes the scalar at `i` (advancing it); text must be valid UTF-8.
UChar32 naechstes(std::string_view t, int32_t& i) {
  UChar32 c;
  U8_NEXT(reinterpret_cast<const uint8_t*>(t.data()), i, static_cast<int32_t>(t.size()), c);
  return c;
}

// The tab needs its own test because its category is Cc, not Zs.
bool istLeerraum(UChar32 c) { return c == 0x09 || u_charType(c) == U_SPACE_SEPARATOR; }
bool istLeerraumOderUmbruch(UChar32 c) { return u_isUWhiteSpace(c); }

template <class Pruefung>
std::string_view trimme(std::string_view t, Pruefung weg) {
  // Scalars are read forwards; the end is found by remembering where the last
  // scalar that stays ended.
  const int32_t n = static_cast<int32_t>(t.size());
  int32_t i = 0;
  int32_t anfang = -1, ende = 0;
  while (i < n) {
    int32_t vor = i;
    UChar32 c = naechstes(t, i);
    if (c < 0 || !weg(c)) {
      if (anfang < 0) anfang = vor;
      // Inner white space is taken in once a kept scalar follows it: " a b " ends with anfang 1
      // and ende 4, giving "a b".
      ende = i;
    }
  }
  if (anfang < 0) return t.substr(0, 0);
  return t.substr(static_cast<size_t>(anfang), static_cast<size_t>(ende - anfang));
}

}  // namespace

std::string_view ohneLeerraum(std::string_view t) { return trimme(t, istLeerraum); }
std::string_view ohneLeerraumUndUmbruch(std::string_view t) { return trimme(t, istLeerraumOderUmbruch); }

bool trenntAb(std::string_view t, size_t i, size_t& laenge) {
  int32_t nach = static_cast<int32_t>(i);
  UChar32 c;
  U8_NEXT(reinterpret_cast<const uint8_t*>(t.data()), nach, static_cast<int32_t>(t.size()), c);
  laenge = static_cast<size_t>(nach) - i;
  if (c < 0) return true;
  if ((U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) == 0) return true;
  // Only letters, marks and numbers get here; "A" has class AL and falls to the default.
  switch (u_getIntPropertyValue(c, UCHAR_LINE_BREAK)) {
    case U_LB_IDEOGRAPHIC:
    case U_LB_CONDITIONAL_JAPANESE_STARTER:
    case U_LB_H2:
    case U_LB_H3:
    case U_LB_JL:
    case U_LB_JV:
    case U_LB_JT:
    case U_LB_COMPLEX_CONTEXT:
      return true;
    default:
      return false;
  }
}

bool hatSteuerzeichen(std::string_view t) {
  const int32_t n = static_cast<int32_t>(t.size());
  int32_t i = 0;
  while (i < n) {
    UChar32 c = naechstes(t, i);
    if (c < 0) return true;  // not UTF-8: treat as unusable
    int8_t art = u_charType(c);
    if (art == U_CONTROL_CHAR || art == U_FORMAT_CHAR) return true;
  }
  return false;
}

}  // namespace Fernsteuerung::Zeichen
