/*
 * Routes both text lookups to one function-local static Paket, built from the table that
 * tovraneCoreTexteRoh() returns.
 */
#include "TovraneCore/Ressourcen.h"

const TexteRoh& tovraneCoreTexteRoh();

namespace TovraneCore {

namespace Ressourcen {
const Paket& paket() {
  static const Paket p("TovraneCore", tovraneCoreTexteRoh());
  return p;
}
}  // namespace Ressourcen

std::string lok(std::string_view schluessel) { return Ressourcen::paket().text(schluessel); }

std::string kernText(std::string_view schluessel) { return lok(schluessel); }

}  // namespace TovraneCore
