/*
 * Looks texts up in one package object, built from the compiled-in tables on first use and shared
 * by later calls.
 */
#include "QuenlarConverter/gemeinsam/Ressourcen.h"

const TexteRoh& quenlarConverterTexteRoh();

namespace QuenlarConverter {

namespace Ressourcen {
const Paket& paket() {
  static const Paket p("QuenlarConverter", quenlarConverterTexteRoh());
  return p;
}
}  // namespace Ressourcen

std::string lok(std::string_view schluessel) { return Ressourcen::paket().text(schluessel); }

}  // namespace QuenlarConverter
