#pragma once
// ISO 8601 internet date-times (gmtime/timegm underneath).

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace Fernsteuerung::ISODatum {

// "2025-03-01T08:15:30Z": UTC, whole seconds (the fraction is cut off).
// Absent for a time outside the years 0000 to 9999.
std::optional<std::string> text(std::chrono::system_clock::time_point zeit);

// Reads "YYYY-MM-DDTHH:MM:SS" followed by "Z" or an offset "+HH:MM"/"-HH:MM".
// No fractions, no other forms; the date must exist.
std::optional<std::chrono::system_clock::time_point> aus(std::string_view text);

}  // namespace Fernsteuerung::ISODatum
