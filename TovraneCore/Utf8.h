#pragma once
// UTF-8 text: validation, cutting at a character boundary, counting, grapheme
// boundaries and case mapping, all through ICU. The one place for these
// jobs; every module above uses it.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/unistr.h>

namespace Utf8 {

// Strict UTF-8 (ICU's U8_NEXT): no overlong forms, no surrogates, nothing
// above U+10FFFF, no cut-off sequence. "" is valid.
bool gueltig(std::string_view text);

// Length in bytes of the well-formed sequence that starts at `text[i]`;
// 0 when none starts there (or `i` lies at or past the end).
size_t sequenzLaenge(std::string_view text, size_t i);

// The length of the longest prefix of at most `hoechstens` bytes that does
// not end inside a sequence: it never separates a lead byte from its
// continuation bytes (10xxxxxx).
size_t grenze(std::string_view text, size_t hoechstens);
// That prefix itself.
inline std::string_view gekuerzt(std::string_view text, size_t hoechstens) {
  return text.substr(0, grenze(text, hoechstens));
}

// Code points of the text: every byte that does not continue a sequence
// starts one (so a malformed byte counts as one).
size_t zeichenzahl(std::string_view text);

// Byte offsets at which user-perceived characters (extended grapheme
// clusters) begin, ascending, then text.size(); {0} for "". Text that is not
// valid UTF-8 is cut at the bytes that do not continue a sequence instead.
std::vector<size_t> graphemGrenzen(std::string_view text);

// Text as it may be shown on one line of a report or of a tool's output:
// line feed, carriage return and tab become \n, \r and \t; the other C0
// controls and DEL \x1B (two hex digits); the C1 controls and the line and
// paragraph separators \u0085, \u2028; every byte that does not begin a
// well-formed UTF-8 sequence \xFF. Everything else, backslashes included,
// stays as it is, so ordinary names look unchanged. The result is valid UTF-8.
std::string sichtbar(std::string_view text);

// Full Unicode lower- and upper-casing in the root locale, independent of the
// process locale; ASCII text takes a short path, text that is not valid
// UTF-8 comes back unchanged.
std::string klein(std::string_view text);
std::string gross(std::string_view text);

// Conversions to and from ICU's UTF-16 strings (malformed bytes become
// U+FFFD on the way in).
icu::UnicodeString alsUnicode(std::string_view text);
std::string alsUtf8(const icu::UnicodeString& text);

}  // namespace Utf8
