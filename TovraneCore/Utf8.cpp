/*
 * Checks, measures and cuts UTF-8 bytes, and maps case by a detour through ICU's UTF-16 strings.
 * No state is shared. Strict decoding rests on U8_NEXT, which yields a negative code point for a
 * malformed sequence; counting and cutting look only at the top two bits of a byte and so accept
 * malformed text too. Case mapping and the grapheme search ask gueltig first and fall back to the
 * unchanged text or to bytegrenzen.
 */
#include "TovraneCore/Utf8.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstdio>
#include <memory>

namespace Utf8 {

namespace {

// Continuation bytes have the top bits 10: 0xA4 & 0xC0 is 0x80, while the lead byte 0xC3 gives
// 0xC0.
bool istFortsetzung(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool nurAscii(std::string_view text) {
  // Read as unsigned char: where char is signed, no byte would compare as 0x80 or more.
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

// Code-point boundaries: every byte that does not continue a sequence, then the end.
std::vector<size_t> bytegrenzen(std::string_view text) {
  std::vector<size_t> aus;
  // Offset 0 counts even when the text starts with a stray continuation byte: "\x80" followed by
  // "a" gives 0, 1, 2.
  for (size_t i = 0; i < text.size(); ++i)
    if (i == 0 || !istFortsetzung(text[i])) aus.push_back(i);
  aus.push_back(text.size());
  return aus;
}

// `von` to `bis` is the ASCII range to be shifted, and its start also tells the direction;
// `icuAbbildung` changes its string in place.
template <class Abbildung>
std::string abgebildet(std::string_view text, char von, char bis, Abbildung icuAbbildung) {
  if (nurAscii(text)) {
    std::string aus(text);
    for (char& c : aus)
      if (c >= von && c <= bis) c = static_cast<char>(c - von + (von == 'A' ? 'a' : 'A'));
    return aus;
  }
  // Must come before the conversion, which would replace malformed bytes by U+FFFD and lose them.
  if (!gueltig(text)) return std::string(text);
  icu::UnicodeString u = alsUnicode(text);
  icuAbbildung(u);
  return alsUtf8(u);
}

}  // namespace

bool gueltig(std::string_view text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const int64_t n = static_cast<int64_t>(text.size());
  int64_t i = 0;
  while (i < n) {
    UChar32 c;
    // Moves `i` on by at least one byte, so the loop ends on malformed text as well.
    U8_NEXT(s, i, n, c);
    if (c < 0) return false;
  }
  return true;
}

size_t sequenzLaenge(std::string_view text, size_t i) {
  if (i >= text.size()) return 0;
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const int64_t n = static_cast<int64_t>(text.size());
  int64_t j = static_cast<int64_t>(i);
  UChar32 c;
  U8_NEXT(s, j, n, c);
  return c < 0 ? 0 : static_cast<size_t>(j) - i;
}

size_t grenze(std::string_view text, size_t hoechstens) {
  if (text.size() <= hoechstens) return text.size();
  // text[n] is the first byte cut off; a continuation byte there means that the cut splits a
  // sequence. "aä" (61 C3 A4) with a limit of 2 steps back from A4 to C3 and gives 1.
  size_t n = hoechstens;
  while (n > 0 && istFortsetzung(text[n])) --n;
  return n;
}

size_t zeichenzahl(std::string_view text) {
  size_t n = 0;
  for (char c : text)
    if (!istFortsetzung(c)) ++n;
  return n;
}

std::vector<size_t> graphemGrenzen(std::string_view text) {
  if (text.empty()) return {0};
  // The iterator's offsets are int32_t, so longer text has to take the simple cut.
  if (!gueltig(text) || text.size() > static_cast<size_t>(INT32_MAX)) return bytegrenzen(text);
  UErrorCode f = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &f);
  // ICU calls do nothing once `f` holds a failure, so one check after both is enough.
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), f));
  std::vector<size_t> aus;
  if (U_SUCCESS(f) && ut && it) {
    // On UTF-8 text the iterator's offsets are byte offsets.
    it->setText(ut, f);
    if (U_SUCCESS(f))
      for (int32_t p = it->first(); p != icu::BreakIterator::DONE; p = it->next()) aus.push_back(static_cast<size_t>(p));
  }
  if (ut) utext_close(ut);
  if (U_FAILURE(f) || aus.empty()) return bytegrenzen(text);
  if (aus.back() != text.size()) aus.push_back(text.size());
  return aus;
}

std::string klein(std::string_view text) {
  return abgebildet(text, 'A', 'Z', [](icu::UnicodeString& u) { u.toLower(icu::Locale::getRoot()); });
}

// The length may change: "ß" becomes "SS".
std::string gross(std::string_view text) {
  return abgebildet(text, 'a', 'z', [](icu::UnicodeString& u) { u.toUpper(icu::Locale::getRoot()); });
}

icu::UnicodeString alsUnicode(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string alsUtf8(const icu::UnicodeString& text) {
  std::string aus;
  text.toUTF8String(aus);
  return aus;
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
    const size_t n = sequenzLaenge(text, i);
    // Only this one byte is escaped and the scan resumes at the next: the byte C3 before "(" gives
    // \xC3 and then a plain "(".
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
    // Decoded once more, because sequenzLaenge tells only the length and the test below needs the
    // code point.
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

}  // namespace Utf8
