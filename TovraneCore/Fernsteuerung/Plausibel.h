#pragma once
// Classifies values the tuner measures about itself, so that an impossible
// value is shown as such instead of as a number.

#include <string>
#include <type_traits>
#include <utility>

namespace Plausibel {

struct Befund {
  enum class Fall { unmoeglich, inOrdnung };
  Fall fall = Fall::inOrdnung;
  std::string grund;  // with `unmoeglich`

  static Befund unmoeglich(std::string g) { return {Fall::unmoeglich, std::move(g)}; }
  static Befund inOrdnung() { return {Fall::inOrdnung, {}}; }
  std::string beschreibung() const { return fall == Fall::unmoeglich ? grund : "in Ordnung"; }
  bool operator==(const Befund&) const = default;
};

inline constexpr double hoechsteVerspaetungMillis = 1000;

Befund verspaetung(double millis);
Befund pegel(double wert);
Befund lastProzent(double prozent);
Befund stimmung(double a4Hz);

// "unplausibel (<grund>)" for an impossible value; otherwise the fallback,
// which is only then computed.
template <class Sonst>
  requires std::is_invocable_r_v<std::string, Sonst>
std::string anzeige(const Befund& befund, Sonst&& sonst) {
  if (befund.fall == Befund::Fall::unmoeglich) return "unplausibel (" + befund.grund + ")";
  return std::forward<Sonst>(sonst)();
}

}  // namespace Plausibel
