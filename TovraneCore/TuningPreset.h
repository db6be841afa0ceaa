#pragma once
// The fixed table of tuning targets and the small arithmetic of concert pitches.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TovraneCore/Stimmungsknopf.h"

struct TuningPreset {
  std::string id;                            // target frequency as digits ("432")
  std::string title;                         // "432 Hz"
  std::optional<double> targetHz;            // target frequency of the reference note
  std::optional<std::string> referenceNote;  // the note moved onto targetHz ("C5")
  std::optional<double> referenceHz;         // that note at A4 = 440 Hz
  double factor = 1.0;                       // stored pitch factor (not computed)

  bool operator==(const TuningPreset&) const = default;

  // The eleven presets: 432, 528, 174, 285, 396, 417, 639, 741, 852, 963, 440.
  static const std::vector<TuningPreset>& all();
  // The preset "440".
  static const TuningPreset& kammerton();
  // Older identifier of the 440 preset, still accepted.
  static constexpr std::string_view alteKennung440 = "off";

  // "off" is read as "440"; then the first preset with that id, or nothing.
  static std::optional<TuningPreset> preset(std::string_view id);
  // The id, with "off" replaced by "440".
  static std::string kennung(std::string_view id);
  // Text of "preset.<id>.<suffix>": from the process language without
  // `language`, else from that language's table (the key when there is none).
  static std::string localized(std::string_view id, std::string_view suffix,
                               const std::optional<std::string>& language = std::nullopt);
  // Languages of the shared core's tables, sorted ascending.
  static std::vector<std::string> availableLanguages();
  // alsKnopf() of every preset, in table order.
  static std::vector<Stimmungsknopf> knoepfe();

  std::string keyword() const;     // "preset.<id>.keyword"
  std::string background() const;  // "preset.<id>.background"
  double cents() const;            // 1200 · log2(factor), 0 for a non-positive or non-finite factor
  // "C5 = 523.251 Hz"; nothing without note or frequency.
  std::optional<std::string> referenceDescription() const;
  Stimmungsknopf alsKnopf() const;
};

template <>
struct std::hash<TuningPreset> {
  std::size_t operator()(const TuningPreset& p) const noexcept;
};

namespace TuningMath {

inline constexpr double standardA4 = 440.0;

// A closed range of A4 values.
struct Bereich {
  double lowerBound;
  double upperBound;
  constexpr bool contains(double a4) const { return a4 >= lowerBound && a4 <= upperBound; }
};
// The range a freely chosen A4 may lie in, both ends included.
inline constexpr Bereich freeA4Range{400.0, 470.0};

// A4 clamped to freeA4Range, divided by 440 (NaN, which is no pitch, gives 1).
double factor(double forA4);
// 1200 · log2(factor), or 0 when the factor is not positive and finite.
double cents(double forFactor);
// "+3.4 ct", "−31.8 ct" (U+2212), "±0.0 ct"; rounded to one decimal, halves away from zero.
std::string formatCents(double cents);

}  // namespace TuningMath
