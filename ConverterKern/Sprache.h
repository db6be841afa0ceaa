#pragma once
// Text lookup of the converter core: keys of its own tables (texte/*.tsv).
#include <string>
#include <string_view>
#include <vector>

#include "Texte.h"

// Converter core's resources: its text tables and the installed resource folder.
namespace Ressourcen {
const Texttabelle& paket();
}

// The key's text in the process language; a missing key yields the key itself.
std::string lok(std::string_view schluessel);

// Looks the key up and fills its printf-style conversions with `args`.
template <class A0, class... A>
std::string lok(std::string_view schluessel, const A0& a0, const A&... args) {
  return Texte::formatiere(lok(schluessel), a0, args...);
}

namespace Sprachen {
std::vector<std::string> vorhanden();
std::string text(std::string_view schluessel, std::string_view sprache);
}  // namespace Sprachen
