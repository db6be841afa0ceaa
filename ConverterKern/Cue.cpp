/*
 * Answers cue-sheet calls without touching a file: sheets read as absent, FILE counts are 0,
 * follow-ups yield no results, and texts and names come back unchanged. Only zusatz builds
 * something, a name suffix.
 */
#include "Cue.h"

namespace Cue {
std::optional<Gelesen> lies(const std::string&) { return std::nullopt; }
int dateiZeilen(const std::string&) { return 0; }
int dateiZeilenIn(const std::string&) { return 0; }
std::string ersetzeNamen(const std::string& text, const Umbenennungen&, int& gefunden) {
  // Set on every call, so a caller testing the count never sees a stale value.
  gefunden = 0;
  return text;
}
std::string neuerName(const std::string& cueName, const std::string&) { return cueName; }
std::optional<Ergebnis> ziehNach(const std::string&, const Umbenennungen&, const std::string&,
                                 const std::optional<std::string>&) {
  return std::nullopt;
}
std::vector<Ergebnis> ziehNachImOrdner(const std::string&, const Umbenennungen&, const std::string&,
                                       const std::optional<std::string>&) {
  return {};
}
std::string zusatz(const Auftrag::Einstellungen& e) { return "(" + e.zielAnzeige() + " Hz)"; }
}  // namespace Cue

namespace Auftrag {
std::vector<Cue::Ergebnis> cuesNachziehen(const std::vector<Posten>&, const Einstellungen&) { return {}; }
}  // namespace Auftrag
