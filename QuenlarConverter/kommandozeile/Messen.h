#pragma once
// "--messen <datei> [sekunden]": measures one file three ways (whole file in
// memory, centred excerpt in memory, streaming) and says whether they agree.
#include <string>

namespace Messvergleich {

// Highest minus lowest A4 below this counts as agreement.
inline constexpr double einigUnter = 0.5;

// 0 agreement, 1 disagreement, 2 header unreadable or fewer than two answers.
int lauf(const std::string& datei, double sekunden);

}  // namespace Messvergleich
