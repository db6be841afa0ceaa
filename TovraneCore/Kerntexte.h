#pragma once
// Text lookup and resources of the shared core (tables in TovraneCore/texte/):
// `TovraneCore::lok("key", args...)` (see TovraneCore/Modultexte.h).
#include <string>
#include <string_view>

#include "TovraneCore/Modultexte.h"

const TexteRoh& tovraneCoreTexteRoh();

namespace TovraneCore {

inline constexpr Modultexte<"TovraneCore", tovraneCoreTexteRoh> lok{};

namespace Ressourcen { inline const Paket& paket() { return lok.paket(); } }  // its tables and resource folder

// The same lookup under the name the styling code uses.
inline std::string kernText(std::string_view schluessel) { return lok(schluessel); }

}  // namespace TovraneCore
