#pragma once
// "--messen <datei> [sekunden]": measures one file three ways (whole file in
// memory, centred excerpt in memory, streaming) and says whether they agree.
#include <optional>
#include <string>

#include "ConverterKern/umrechnung/Messung.h"

namespace Messvergleich {

// Highest minus lowest A4 below this counts as agreement.
inline constexpr double einigUnter = 0.5;

// The refusal of an excerpt length that is not a positive finite number
// (without the "✘ "), none for a usable one. The snippet tool shares it.
std::optional<std::string> sekundenFehler(double sekunden);

// Whether a way's answer heard nothing: under 5 % of blocks with sound, or
// the untouched reading (440 Hz, 0 cents, no confidence: no frame held a
// peak). Such an answer is shown, never compared.
bool ohneTon(const Messung::Ergebnis& m);

// 0 agreement, 1 disagreement, 2 bad seconds, a missing path or a folder,
// header unreadable or fewer than two answers that found a tone.
int lauf(const std::string& datei, double sekunden);

}  // namespace Messvergleich
