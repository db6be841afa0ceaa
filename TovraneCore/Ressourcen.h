#pragma once
// Text lookup and resources of the shared core (tables in TovraneCore/texte/).
#include <string>
#include <string_view>

#include "TovraneCore/Paket.h"
#include "TovraneCore/Texte.h"

namespace TovraneCore {

namespace Ressourcen {
// Made once, on first use; safe against concurrent first use.
const Paket& paket();
}  // namespace Ressourcen

// The key's text in the process language; a missing key yields the key itself.
std::string lok(std::string_view schluessel);

template <class A0, class... A>
std::string lok(std::string_view schluessel, const A0& a0, const A&... args) {
  return Texte::formatiere(lok(schluessel), a0, args...);
}

// The same lookup under the name the styling code uses.
std::string kernText(std::string_view schluessel);

}  // namespace TovraneCore
