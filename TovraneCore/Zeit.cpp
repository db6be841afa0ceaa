/*
 * Breaks a time point down to whole seconds as a std::tm, local or UTC, and has fmt write it by
 * the caller's pattern.
 */
#include "TovraneCore/Zeit.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <ctime>

namespace Zeit {

namespace {

std::string geschrieben(const std::tm& tm, std::string_view muster) {
  // The pattern becomes the format part of one replacement field: "%H:%M" turns into "{:%H:%M}".
  std::string format = "{:";
  format += muster;
  format += "}";
  return fmt::format(fmt::runtime(format), tm);
}

}  // namespace

std::string ortszeit(std::chrono::system_clock::time_point zeitpunkt, std::string_view muster) {
  return geschrieben(fmt::localtime(std::chrono::system_clock::to_time_t(zeitpunkt)), muster);
}

std::string weltzeit(std::chrono::system_clock::time_point zeitpunkt, std::string_view muster) {
  return geschrieben(fmt::gmtime(std::chrono::system_clock::to_time_t(zeitpunkt)), muster);
}

}  // namespace Zeit
