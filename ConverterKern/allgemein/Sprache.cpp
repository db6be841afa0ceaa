/*
 * Passes language queries on to the module's text package; text returns its own copy, so callers
 * hold no pointer into the tables.
 */
#include "ConverterKern/allgemein/Sprache.h"

namespace Sprachen {
std::vector<std::string> vorhanden() { return Ressourcen::paket().sprachen(); }

std::string text(std::string_view schluessel, std::string_view sprache) {
  if (const std::string* t = Ressourcen::paket().text(sprache, schluessel)) return *t;
  return std::string(schluessel);
}

std::vector<std::string> bevorzugt() { return Ressourcen::paket().bevorzugteSprachen(); }
}  // namespace Sprachen
