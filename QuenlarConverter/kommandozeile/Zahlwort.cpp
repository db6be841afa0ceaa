/*
 * Reads numbers from command-line words and accepts a word only when all of it is consumed. zahl()
 * is the base: mitPunkt() puts a point for a single comma and asks zahl() again, and pruefeZiel()
 * uses that result to extend its refusal.
 */
#include "QuenlarConverter/kommandozeile/Zahlwort.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string_view>

#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "TovraneCore/TuningPreset.h"

namespace Aufruf {

std::optional<double> zahl(const std::string& wort) {
  if (wort.empty()) return std::nullopt;
  // Plain strtod follows the process locale, which may expect a decimal comma. The locale object
  // is made once and kept.
  static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (!c) return std::nullopt;
  char* ende = nullptr;
  errno = 0;
  const double d = ::strtod_l(wort.c_str(), &ende, c);
  if (ende == wort.c_str() || *ende != '\0') return std::nullopt;
  return d;
}

std::optional<long long> ganzzahl(const std::string& wort) {
  std::string_view s = wort;
  // from_chars takes a minus but no plus, so one plus is cut off; the check after parsing keeps
  // "+-5" from passing as -5.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || (s.size() == 1 && s.front() == '-')) return std::nullopt;
  long long n = 0;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n, 10);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  if (!wort.empty() && wort.front() == '+' && s.front() == '-') return std::nullopt;  // "+-5"
  return n;
}

std::optional<std::string> mitPunkt(const std::string& wort) {
  std::string punkt = wort;
  if (std::count(punkt.begin(), punkt.end(), ',') != 1) return std::nullopt;
  std::replace(punkt.begin(), punkt.end(), ',', '.');
  if (!zahl(punkt)) return std::nullopt;
  return punkt;
}

std::optional<std::string> pruefeZiel(double zielA4, const std::string& wort) {
  if (std::isfinite(zielA4) && TuningMath::freeA4Range.contains(zielA4)) return std::nullopt;
  std::string m = QuenlarConverter::lok("aufruf.zielFalsch", wort);
  if (auto punkt = mitPunkt(wort)) m += QuenlarConverter::lok("ziel.komma", *punkt);
  return m;
}

}  // namespace Aufruf
