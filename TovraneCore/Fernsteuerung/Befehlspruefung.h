#pragma once
// Whether a command request of the local endpoint may be carried out at all,
// decided before its body is read.

#include <optional>
#include <string>
#include <string_view>

namespace Befehlspruefung {

// The value that clients of the endpoint send in the header "X-QUENLAR".
// Browsers cannot add such a header to a cross-site request without a
// preflight, which the endpoint never grants.
inline constexpr std::string_view kennzeichenWert = "Tovrane-1";

struct Urteil {
  enum class Fall { abgewiesen, vorabflug, falschesVerfahren, durchgelassen };
  Fall fall = Fall::abgewiesen;
  std::string text;  // the German answer for the caller, only with `abgewiesen`

  static Urteil abgewiesen(std::string t) { return {Fall::abgewiesen, std::move(t)}; }
  static Urteil vorabflug() { return {Fall::vorabflug, {}}; }
  static Urteil falschesVerfahren() { return {Fall::falschesVerfahren, {}}; }
  static Urteil durchgelassen() { return {Fall::durchgelassen, {}}; }

  std::string beschreibung() const;
  bool operator==(const Urteil&) const = default;
};

// The refusal texts.
inline constexpr std::string_view textHerkunft = "Befehle nur von Programmen auf diesem Rechner.";
std::string textKennzeichen();  // names the marker value
inline constexpr std::string_view textAusgeschaltet = "Fernsteuerung ist im Tuner ausgeschaltet.";

// verfahren: the request method; herkunft: the Origin header; kennzeichen: the
// "X-QUENLAR" header; inhaltsart: the Content-Type header (each absent when
// not sent); fernsteuerungAn: the user's remote-control switch.
Urteil pruefe(std::string_view verfahren, const std::optional<std::string>& herkunft,
              const std::optional<std::string>& kennzeichen,
              const std::optional<std::string>& inhaltsart, bool fernsteuerungAn);

}  // namespace Befehlspruefung
