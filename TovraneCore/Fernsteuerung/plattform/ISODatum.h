#pragma once
// ISO 8601 internet date-times (gmtime/timegm underneath).

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace Fernsteuerung::ISODatum {

// Times are whole seconds since 1970 in 64 bits, so every year 0000 to 9999
// fits (the clock's nanosecond time points reach from 1677 to 2262 only).
using Sekunden = std::chrono::sys_seconds;

// "2025-03-01T08:15:30Z": UTC. Absent for a time outside the years 0000 to 9999.
std::optional<std::string> text(Sekunden zeit);

// Reads "YYYY-MM-DDTHH:MM:SS" followed by "Z" or an offset "+HH:MM"/"-HH:MM".
// No fractions, no other forms; the date must exist, and so must its UTC
// form in the years 0000 to 9999 (so that it can be written back).
std::optional<Sekunden> aus(std::string_view text);

}  // namespace Fernsteuerung::ISODatum
