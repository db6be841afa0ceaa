#pragma once
// Resources of the program: its text tables (QuenlarConverter/texte/*.tsv,
// compiled in) and its installed resource folder
// (share/quenlar-converter/QuenlarConverter, see Paket.h for the search order).
#include <string>
#include <string_view>

#include "TovraneCore/Paket.h"
#include "TovraneCore/Texte.h"

namespace QuenlarConverter {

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

}  // namespace QuenlarConverter
