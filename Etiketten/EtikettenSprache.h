#pragma once
// Text lookup of the tags module: keys of its own tables (Etiketten/texte/*.tsv).
#include <string>
#include <string_view>
#include <vector>

#include "TovraneCore/Paket.h"
#include "TovraneCore/Texte.h"

namespace Etiketten {

namespace Ressourcen {
// Made once, on first use; safe against concurrent first use.
const Paket& paket();
}  // namespace Ressourcen

// The key's text in the process language; a missing key yields the key itself.
std::string lok(std::string_view schluessel);

// Looks the key up and fills its printf-style conversions with `args`.
template <class A0, class... A>
std::string lok(std::string_view schluessel, const A0& a0, const A&... args) {
  return Texte::formatiere(lok(schluessel), a0, args...);
}

}  // namespace Etiketten
