#pragma once
// Text lookup of the converter core: keys of its own tables (texte/*.tsv).
#include <string>
#include <string_view>
#include <vector>

#include "TovraneCore/Paket.h"
#include "TovraneCore/Texte.h"

// Converter core's resources: its text tables and its resource folder.
// Made once, on first use; safe against concurrent first use.
namespace Ressourcen {
const Paket& paket();
}

// The key's text in the process language; a missing key yields the key itself.
std::string lok(std::string_view schluessel);

// Looks the key up and fills its printf-style conversions with `args`
// ("%d" integer, "%.1f" double, "%@" string, "%%" percent sign), always
// with "." as the decimal separator.
template <class A0, class... A>
std::string lok(std::string_view schluessel, const A0& a0, const A&... args) {
  return Texte::formatiere(lok(schluessel), a0, args...);
}

namespace Sprachen {
// Language codes with a table, in ascending plain string order ("de", "en").
std::vector<std::string> vorhanden();
// The key's text in `sprache`; the key itself when that language has no table
// or the table lacks the key.
std::string text(std::string_view schluessel, std::string_view sprache);
// The languages in the order the user prefers them (the process language first).
std::vector<std::string> bevorzugt();
}  // namespace Sprachen
