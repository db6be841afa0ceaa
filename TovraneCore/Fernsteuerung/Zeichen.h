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

// Whether a scalar of general category Cc (control) or Cf (format) occurs.
bool hatSteuerzeichen(std::string_view text);

}  // namespace Fernsteuerung::Zeichen
