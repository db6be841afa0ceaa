#pragma once
// Text lookup of the tags module: keys of its own tables (Etiketten/texte/*.tsv),
// `Etiketten::lok("key", args...)` (see TovraneCore/Modultexte.h).
#include "TovraneCore/Modultexte.h"

const TexteRoh& etikettenTexteRoh();

namespace Etiketten {

inline constexpr Modultexte<"Etiketten", etikettenTexteRoh> lok{};

}  // namespace Etiketten
