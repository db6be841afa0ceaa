#pragma once
// Small Unicode helpers of the remote-control code (ICU underneath). UTF-8
// validation, case mapping and grapheme boundaries are TovraneCore/Utf8.h.

#include <cstdint>
#include <string>
#include <string_view>

namespace Fernsteuerung::Zeichen {

// Every byte is below 0x80.
bool nurAscii(std::string_view text);

// Trims tabs and space separators (general category Zs) at both ends; line
// breaks stay.
std::string_view ohneLeerraum(std::string_view text);
// Trims every white-space character, line breaks included, at both ends.
std::string_view ohneLeerraumUndUmbruch(std::string_view text);

// Whether a word may begin right after the scalar at byte `i`, whose length
// in bytes goes to `laenge` (1 for a byte that is no UTF-8): after anything
// but a letter, mark or number, and after a letter of a script written
// without spaces between words (Han, kana, Hangul, Thai and the like: the
// line-break classes ID, CJ, H2, H3, JL, JV, JT and SA). So after white
// space, punctuation, symbols, control and invisible format characters
// (U+200B, U+2060, U+FEFF, U+00AD) and bytes that are no UTF-8 a word
// begins; after "A", "é" or "3" it goes on. `i` must be below text.size().
bool trenntAb(std::string_view text, size_t i, size_t& laenge);

// Whether a scalar of general category Cc (control) or Cf (format) occurs.
bool hatSteuerzeichen(std::string_view text);

}  // namespace Fernsteuerung::Zeichen
