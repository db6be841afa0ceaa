// Files read for their foreign tags (ID3v2 and ID3v1 of MP3, WAV and AIFF,
// through TagLib) under arbitrary bytes: the mapping gives legal Vorbis
// names and no loudness field, and several values only of fields it holds;
// an ID3v2.4 tag written from what was read reads back with its provenance
// marker.
#include <string>

#include "Etiketten/Bytefolge.h"
#include "Etiketten/FremdeEtiketten.h"
#include "Etiketten/ID3Schreiber.h"
#include "Etiketten/Metadaten.h"
#include "Etiketten/fuzz/Fuzzhilfe.h"

using fuzzhilfe::bruch;

namespace {

void pruefeNamen(const FremdeEtiketten::Gelesen& g) {
  for (const auto& [name, wert] : g.etiketten) {
    if (name.empty() || wert.empty()) bruch("leerer Name oder Wert");
    for (const char z : name)
      if (z < 0x20 || z > 0x7D || z == '=') bruch("kein gueltiger Vorbis-Name");
    if (Metadaten::istLautheitsfeld(name)) bruch("Lautheitsfeld durchgelassen");
  }
  for (const auto& [name, werte] : g.mehrfach) {
    if (!g.etiketten.count(name) || werte.size() < 2) bruch("mehrere Werte ohne ihr Feld");
    for (const std::string& w : werte)
      if (w.empty()) bruch("leerer Wert unter mehreren");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const uint8_t> b(data, size);
  (void)Bytefolge::id3v2Laenge(b);
  const fuzzhilfe::Speicherdatei datei(b);
  const FremdeEtiketten::Gelesen g = FremdeEtiketten::lies(datei.pfad());
  pruefeNamen(g);

  const std::vector<uint8_t> tag = ID3Schreiber::block(g.etiketten, g.bild, "Marke", std::string("von=440"), g.mehrfach);
  const fuzzhilfe::Speicherdatei neu(tag);
  const FremdeEtiketten::Gelesen zurueck = FremdeEtiketten::lies(neu.pfad());
  pruefeNamen(zurueck);
  const auto marke = zurueck.etiketten.find(std::string(Metadaten::herkunftsFeld));
  if (marke == zurueck.etiketten.end() || marke->second != "Marke") bruch("geschriebener Tag ohne Marke");
  return 0;
}
