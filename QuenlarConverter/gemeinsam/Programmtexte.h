#pragma once
// Resources of the program: its text tables (QuenlarConverter/texte/*.tsv,
// compiled in), `QuenlarConverter::lok("key", args...)` (see
// TovraneCore/Modultexte.h), and its installed resource folder
// (share/quenlar-converter/QuenlarConverter, see Paket.h for the search order):
// `QuenlarConverter::lok.paket()`.
#include "TovraneCore/Modultexte.h"

const TexteRoh& quenlarConverterTexteRoh();

namespace QuenlarConverter {

inline constexpr Modultexte<"QuenlarConverter", quenlarConverterTexteRoh> lok{};

}  // namespace QuenlarConverter
