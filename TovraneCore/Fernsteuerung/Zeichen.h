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

// Whether the scalar that ends right before byte `i` stands between words:
// white space (line breaks and the Unicode spaces included), punctuation or
// a symbol (general categories Z, P and S). True at the text's start; false
// for a letter, number or mark, and for bytes that are no UTF-8.
bool trenntVor(std::string_view text, size_t i);

// Whether a scalar of general category Cc (control) or Cf (format) occurs.
bool hatSteuerzeichen(std::string_view text);

}  // namespace Fernsteuerung::Zeichen
