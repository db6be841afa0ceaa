#include "TovraneCore/Fernsteuerung/Zeichen.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>

namespace Fernsteuerung::Zeichen {

bool nurAscii(std::string_view t) {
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
      ende = i;
    }
  }
  if (anfang < 0) return t.substr(0, 0);
  return t.substr(static_cast<size_t>(anfang), static_cast<size_t>(ende - anfang));
}

}  // namespace

bool istUtf8(std::string_view t) {
  const auto* s = reinterpret_cast<const unsigned char*>(t.data());
  const size_t n = t.size();
  size_t i = 0;
  while (i < n) {
    unsigned char c = s[i];
    if (c < 0x80) { ++i; continue; }
    size_t laenge;
    uint32_t wert, kleinster;
    if (c >= 0xC2 && c <= 0xDF) { laenge = 2; wert = c & 0x1F; kleinster = 0x80; }
    else if (c >= 0xE0 && c <= 0xEF) { laenge = 3; wert = c & 0x0F; kleinster = 0x800; }
    else if (c >= 0xF0 && c <= 0xF4) { laenge = 4; wert = c & 0x07; kleinster = 0x10000; }
    else return false;
    if (n - i < laenge) return false;
    for (size_t k = 1; k < laenge; ++k) {
      unsigned char f = s[i + k];
      if ((f & 0xC0) != 0x80) return false;
      wert = (wert << 6) | (f & 0x3F);
    }
    if (wert < kleinster || wert > 0x10FFFF || (wert >= 0xD800 && wert <= 0xDFFF)) return false;
    i += laenge;
  }
  return true;
}

std::string klein(std::string_view t) {
  if (nurAscii(t)) {
    std::string out(t);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(t.data(), static_cast<int32_t>(t.size())));
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

std::string_view ohneLeerraum(std::string_view t) { return trimme(t, istLeerraum); }
std::string_view ohneLeerraumUndUmbruch(std::string_view t) { return trimme(t, istLeerraumOderUmbruch); }

std::int64_t graphemAnzahl(std::string_view t) {
  if (t.empty()) return 0;
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(t.data(), static_cast<int32_t>(t.size())));
  UErrorCode fehler = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), fehler));
  if (U_FAILURE(fehler) || !it) return u.countChar32();
  it->setText(u);
  std::int64_t anzahl = 0;
  it->first();
  while (it->next() != icu::BreakIterator::DONE) ++anzahl;
  return anzahl;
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
