// M4A files under arbitrary bytes: the box check and the item reading
// (through TagLib) never fail; the mapped names are legal Vorbis names; the
// item list built from what was read carries the marker.
#include <string>

#include "Etiketten/FremdeEtiketten.h"
#include "Etiketten/M4aKisten.h"
#include "Etiketten/Metadaten.h"
#include "Etiketten/NachM4A.h"
#include "Etiketten/fuzz/Fuzzhilfe.h"

using fuzzhilfe::bruch;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzzhilfe::Speicherdatei datei(std::span<const uint8_t>(data, size));
  (void)M4aKisten::lueckenlos(datei.pfad());
  (void)M4aKisten::postenlisteHeil(datei.fd());
  const FremdeEtiketten::Gelesen g = FremdeEtiketten::lies(datei.pfad());
  for (const auto& [name, wert] : g.etiketten)
    for (const char z : name)
      if (z < 0x20 || z > 0x7D || z == '=') bruch("kein gueltiger Vorbis-Name");
  const NachM4A::Liste liste = NachM4A::postenFuer(g.etiketten, g.bild, "Marke", std::nullopt, g.mehrfach);
  bool marke = false;
  for (const NachM4A::Posten& p : liste.posten)
    marke = marke || p.kennung == std::string(NachM4A::freiformPraefix) + std::string(Metadaten::herkunftsFeld);
  if (!marke) bruch("Postenliste ohne Marke");
  return 0;
}
