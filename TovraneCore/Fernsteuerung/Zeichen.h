#pragma once
// Small Unicode helpers of the remote-control code (ICU underneath).

#include <cstdint>
#include <string>
#include <string_view>

namespace Fernsteuerung::Zeichen {

// Every byte is below 0x80.
bool nurAscii(std::string_view text);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool istUtf8(std::string_view text);

// Full Unicode lower-casing, independent of the process locale.
std::string klein(std::string_view text);

// Trims tabs and space separators (general category Zs) at both ends; line
// breaks stay.
std::string_view ohneLeerraum(std::string_view text);
// Trims every white-space character, line breaks included, at both ends.
std::string_view ohneLeerraumUndUmbruch(std::string_view text);

// User-perceived characters (extended grapheme clusters).
std::int64_t graphemAnzahl(std::string_view text);

// Whether a scalar of general category Cc (control) or Cf (format) occurs.
bool hatSteuerzeichen(std::string_view text);

}  // namespace Fernsteuerung::Zeichen
