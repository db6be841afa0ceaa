#pragma once
// The decisions of the tuner's supervision loop: watchdog of the audio tap,
// back-off of repeated attempts, analysis tick, rest, rebuild waits and engine
// reset. Pure rules without allocation; times are seconds.

#include <array>
#include <cstdint>
#include <optional>

namespace Wachhund {
inline constexpr std::int64_t tapVersucheBisAufgeben = 3;
inline constexpr std::int64_t stummeTicksBisNeuaufbau = 3;
enum class Schritt { weiter, abwarten, neuAufbauen, aufgeben };
Schritt entscheide(bool tapLebt, bool zaehlerSteht, std::int64_t verloreneTaps, bool andereSpielen,
                   bool ruht, std::int64_t stummeTicks, std::int64_t stummeNeuaufbauten);
}  // namespace Wachhund

namespace Wiederversuch {
inline constexpr double ersterAbstand = 30;
inline constexpr double hoechstens = 900;
// Wait before the next attempt after n failed ones: 30, 60, 120, ... at most 900.
double abstand(std::int64_t nachVergeblichen);
// Attempts started within t seconds of the first wait (starts at 30, 90, 210,
// 450, 930, 1830, then every 900 s). Constant time for any t: NaN and
// negative times give 0, times beyond the integer range its largest value.
std::int64_t versucheIn(double sekunden);
}  // namespace Wiederversuch

namespace Analysetakt {
inline constexpr double schnell = 0.1;
inline constexpr double langsam = 0.5;
inline constexpr std::int64_t hoechstensTicksOhneMeldung = 5;
struct Schritt {
  bool melden = false;
  double intervall = langsam;
  bool operator==(const Schritt&) const = default;
};
Schritt entscheide(bool ruht, bool rahmenVoran, bool schaetzungGeaendert, std::int64_t ticksSeitMeldung);
}  // namespace Analysetakt

namespace Ruhe {
inline constexpr double fristSekunden = 60;
enum class Schritt { bleiben, einschlafen, aufwachen };
Schritt entscheide(bool ruht, bool andereSpielen, double stillSeitSekunden);
}  // namespace Ruhe

namespace Neuaufbau {
inline constexpr std::array<double, 4> abstaende{0.5, 1, 2, 4};
// Absent: give up.
std::optional<double> wartezeit(std::int64_t nachFehlversuchen);
}  // namespace Neuaufbau

namespace Enginewechsel {
inline constexpr double sperrfrist = 0.2;
bool darfZuruecksetzen(std::int32_t neu, std::int32_t gewaehlt, std::int32_t aktiv,
                       double sekundenSeitAuswahl);
}  // namespace Enginewechsel
