#pragma once
// Date and time as text: a time point in local time (the process's time zone)
// or in UTC, written by a strftime-style pattern ("%d.%m.%Y, %H:%M") through
// fmt/chrono. The one place for it; never depends on the process locale.
#include <chrono>
#include <string>
#include <string_view>

namespace Zeit {

std::string ortszeit(std::chrono::system_clock::time_point zeitpunkt, std::string_view muster);
std::string weltzeit(std::chrono::system_clock::time_point zeitpunkt, std::string_view muster);

// The same for now.
inline std::string ortszeit(std::string_view muster) { return ortszeit(std::chrono::system_clock::now(), muster); }
inline std::string weltzeit(std::string_view muster) { return weltzeit(std::chrono::system_clock::now(), muster); }

}  // namespace Zeit
