#pragma once
// The text lookup every module offers: `lok("key", args...)` gives the key's
// text in the process language from the module's compiled-in tables, with
// its printf-style conversions filled ("%d", "%.1f", "%@" for a string,
// "%%"), always with "." as the decimal separator; a missing key yields the
// key itself. A module declares its lookup once:
//
//   const TexteRoh& etikettenTexteRoh();   // generated from texte/*.tsv
//   namespace Etiketten {
//   inline constexpr Modultexte<"Etiketten", etikettenTexteRoh> lok{};
//   }
//
// The module's Paket (its tables and resource folder) is made once, on first
// use, safe against concurrent first use: `lok.paket()`.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "TovraneCore/Paket.h"
#include "TovraneCore/Texte.h"

// A module name as a template argument ("Etiketten").
template <size_t N>
struct Modulname {
  char text[N];
  constexpr Modulname(const char (&name)[N]) { std::copy_n(name, N, text); }
};

template <Modulname Modul, const TexteRoh& (*Tabellen)()>
struct Modultexte {
  static const Paket& paket() {
    static const Paket p(Modul.text, Tabellen());
    return p;
  }

  template <class... A>
  std::string operator()(std::string_view schluessel, const A&... args) const {
    return Texte::formatiere(paket().text(schluessel), args...);
  }
};
