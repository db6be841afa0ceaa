// Vorbis comment bodies under arbitrary bytes: the walk never reads past the
// body; carried over with a marker, every comment that stays keeps its bytes
// and order, and the marker comes last; a body that must fit a block fits.
#include <string>

#include "Etiketten/Metadaten.h"
#include "Etiketten/flac/FlacKommentar.h"
#include "Etiketten/fuzz/Fuzzhilfe.h"

using namespace Metadaten;
using fuzzhilfe::bruch;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const BytesSicht b(data, size);
  const std::vector<Bytes> alt = kommentare(b);
  (void)vendorVon(b);

  const Bytes neu = kommentareMitHerkunft(b, "Marke", std::string("von=440"));
  const std::vector<Bytes> liste = kommentare(neu);
  std::vector<Bytes> erwartet;
  for (const Bytes& k : alt)
    if (!bleibtDraussen(k)) erwartet.push_back(k);
  const std::string marke = std::string(herkunftsFeld) + "=Marke";
  const std::string daten = std::string(herkunftsDatenFeld) + "=von=440";
  erwartet.emplace_back(marke.begin(), marke.end());
  erwartet.emplace_back(daten.begin(), daten.end());
  if (liste != erwartet) bruch("uebertragene Kommentare weichen ab");

  const PassenderKommentar p = kommentarDerPasst(neu, "Marke", std::string("von=440"));
  if (!p.inhalt || static_cast<int64_t>(p.inhalt->size()) > hoechsteBlocklaenge) bruch("Kommentar passt nicht");
  return 0;
}
