/*
 * Judges a command request by its method, headers and the remote-control switch; the first test
 * that applies settles the verdict, so their order decides which answer a request with several
 * faults gets.
 */
#include "TovraneCore/Fernsteuerung/Befehlspruefung.h"

#include "TovraneCore/Utf8.h"

namespace Befehlspruefung {

std::string textKennzeichen() {
  return "Es fehlt X-QUENLAR: " + std::string(kennzeichenWert) + " oder Content-Type: application/json.";
}

Urteil pruefe(std::string_view verfahren, const std::optional<std::string>& herkunft,
              const std::optional<std::string>& kennzeichen,
              const std::optional<std::string>& inhaltsart, bool fernsteuerungAn) {
  // A browser's preflight carries an Origin header, so testing for that first would turn it into a
  // refusal.
  if (verfahren == "OPTIONS") return Urteil::vorabflug();
  if (verfahren != "POST") return Urteil::falschesVerfahren();
  // Any Origin, even an empty one, means a browser page sent this.
  if (herkunft) return Urteil::abgewiesen(std::string(textHerkunft));
  if (!kennzeichen || *kennzeichen != kennzeichenWert) return Urteil::abgewiesen(textKennzeichen());
  // An absent Content-Type becomes empty text and is refused below; lower-casing lets
  // "Application/JSON" pass.
  const std::string art = Utf8::klein(inhaltsart.value_or(""));
  if (art.find("application/json") == std::string::npos) return Urteil::abgewiesen(textKennzeichen());
  // Header faults are told first, even with remote control off.
  if (!fernsteuerungAn) return Urteil::abgewiesen(std::string(textAusgeschaltet));
  return Urteil::durchgelassen();
}

std::string Urteil::beschreibung() const {
  switch (fall) {
    case Fall::abgewiesen: return text;
    case Fall::vorabflug: return "Vorabanfrage";
    case Fall::falschesVerfahren: return "Falsches Verfahren";
    case Fall::durchgelassen: return "Durchgelassen";
  }
  // Reached only when the enum holds a value outside its four enumerators.
  return {};
}

}  // namespace Befehlspruefung
