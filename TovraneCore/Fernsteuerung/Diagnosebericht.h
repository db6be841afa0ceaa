#pragma once
// The plain-text report of the tuner's state that the user sends with an
// error report, and the mail link that carries it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Diagnosebericht {

struct Zustand {
  std::string version;
  std::string bauzahl;
  std::string systemversion;
  std::string modell;
  double laufzeitSekunden = 0;
  bool aktiv = false;
  std::string stimmung;
  double faktor = 1;
  std::string engine;
  bool automatik = false;
  std::string ausgabegeraet;
  double samplerate = 0;
  std::uint64_t aussetzer = 0;
  std::uint64_t fristverletzungen = 0;
  double spitzenlastProzent = 0;
  std::uint64_t weckverzoegerungen = 0;
  double groessteVerspaetungMillis = 0;
  double pegelEin = 0;
  double pegelAus = 0;
  std::int64_t neuaufbauten = 0;
  std::optional<std::string> letzterGrund;
  std::optional<std::string> fehlermeldung;
  std::vector<std::string> ereignisse;
};

// Every text of the record is shown through Utf8::sichtbar, so each stays on
// its one line.
std::string text(const Zustand& zustand);

// "59 s", "59 min", "2 h 3 min". Zero, negative and NaN count as 0 s; values
// beyond the 64-bit range count as its largest value.
std::string laufzeitText(double sekunden);

}  // namespace Diagnosebericht

namespace Fehlermeldung {

// Both texts with control characters made visible.
std::string betreff(std::string_view programm, std::string_view version);
// The questions for the user, then the diagnostics text: its lines kept,
// control characters within them made visible, and paths taken out
// (ohnePfade). The notice above it says so and asks the user to read the
// text before sending it: a file name that stands alone, without a folder,
// is no path and stays.
std::string text(std::string_view diagnose);
// Every path in the text replaced by the text "fehlermeldung.pfad": "/…",
// "~/…" and "~user/…" where a word may begin (at a line's start; after any
// space, punctuation, symbol, control or invisible format character; after a
// letter of a script written without spaces, such as Han or kana; after a
// terminal's colour code or a control character as Utf8::sichtbar shows it;
// not after a letter or digit, as in "km/h" or "1/2"), and every location
// "scheme://…" in any letter case ("smb://", "SFTP://", "FILE:///") and
// "file:/…" with its scheme. It reaches to its closing quotation mark or
// bracket, else to ": " or the line's end.
std::string ohnePfade(std::string_view text);

// `adresse` is both the support address (converts to its text) and the
// builder of the mail link: adresse(programm, version, diagnose) gives
// "mailto:<address>?subject=...&body=..." with every character outside the
// allowed set percent-encoded, or absent when a text is no valid UTF-8. The
// link is a plain string; nothing here opens or runs anything.
struct Adresse {
  std::string_view postfach;
  constexpr operator std::string_view() const { return postfach; }
  std::optional<std::string> operator()(std::string_view programm, std::string_view version,
                                        std::string_view diagnose) const;
};
inline constexpr Adresse adresse{"hilfe@quenlar.de"};

// Percent-encoding of the link's parts (UTF-8 bytes as %XX, upper-case hex);
// absent for a text that is no valid UTF-8.
std::optional<std::string> kodiere(std::string_view text);

}  // namespace Fehlermeldung
