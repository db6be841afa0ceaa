#pragma once
// The target tunings a user can choose for a conversion, built from the
// tuning preset table: 432 and 528 first, 440 last.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TovraneCore/TuningPreset.h"

struct Zielstimmung {
  std::string id;          // preset id ("432", "528", "174", ..., "440")
  std::string name;        // short display name (the digits)
  double a4Hz = 0;         // the concert pitch this target means
  std::string erklaerung;  // localised explanation
  bool hervorgehoben = false;

  bool operator==(const Zielstimmung&) const = default;

  // Built once, on first use (thread-safe), then fixed.
  static const std::vector<Zielstimmung>& alle();
  // First entry of alle() with that id ("off" is not mapped here).
  static std::optional<Zielstimmung> mitID(std::string_view id);
  // targetHz / referenceHz · 440 when both are there and referenceHz > 0.
  static std::optional<double> a4Fuer(const TuningPreset& preset);
};

template <>
struct std::hash<Zielstimmung> {
  std::size_t operator()(const Zielstimmung& z) const noexcept;
};
