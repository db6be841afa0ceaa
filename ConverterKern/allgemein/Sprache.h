#pragma once
// Text lookup of the converter core: keys of its own tables (texte/*.tsv),
// `lok("key", args...)` (see TovraneCore/Modultexte.h).
#include <string>
#include <string_view>
#include <vector>

#include "TovraneCore/Modultexte.h"

const TexteRoh& converterKernTexteRoh();

inline constexpr Modultexte<"ConverterKern", converterKernTexteRoh> lok{};

namespace Ressourcen { inline const Paket& paket() { return lok.paket(); } }  // its tables and resource folder

namespace Sprachen {
// Language codes with a table, in ascending plain string order ("de", "en").
std::vector<std::string> vorhanden();
// The key's text in `sprache`; the key itself when that language has no table
// or the table lacks the key.
std::string text(std::string_view schluessel, std::string_view sprache);
// The languages in the order the user prefers them (the process language first).
std::vector<std::string> bevorzugt();
}  // namespace Sprachen
