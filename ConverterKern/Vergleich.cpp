/*
 * Compares nothing: each function returns at once with an absent, empty or zero result, except
 * kennung, which hands back its name unchanged.
 */
#include "Vergleich.h"

namespace Vergleich {
std::optional<double> Befund::centVomZiel(double) const { return std::nullopt; }
Ausgang fuehreAus(const std::string&, const std::string&, const Datenquelle&, const Fortschritt&) { return {}; }
std::string text(const std::vector<Gruppe>&, double, const std::string&) { return {}; }
std::string kennung(std::string_view name) { return std::string(name); }
float spitze(const std::string&) { return 0; }
}  // namespace Vergleich
