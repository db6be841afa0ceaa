/*
 * Builds the module's text package once, on first use, and looks up the keys for lok in it.
 */
#include "Etiketten/EtikettenSprache.h"

const TexteRoh& etikettenTexteRoh();

namespace Etiketten {

namespace Ressourcen {
const Paket& paket() {
  static const Paket p("Etiketten", etikettenTexteRoh());
  return p;
}
}  // namespace Ressourcen

std::string lok(std::string_view schluessel) { return Ressourcen::paket().text(schluessel); }

}  // namespace Etiketten
