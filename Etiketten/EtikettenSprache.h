#pragma once
// Text lookup of the tags module: keys of its own tables (Etiketten/texte/*.tsv),
// `Etiketten::lok("key", args...)` (see TovraneCore/Modultexte.h).
#include "TovraneCore/Modultexte.h"

const TexteRoh& etikettenTexteRoh();

namespace Etiketten {

inline constexpr char modulName[] = "Etiketten";
inline constexpr Modultexte<modulName, etikettenTexteRoh> lok{};

namespace Ressourcen {
inline const Paket& paket() { return lok.paket(); }
}  // namespace Ressourcen

}  // namespace Etiketten
