// FLAC heads under arbitrary bytes: the parse of a buffer and the block walk
// over a file agree; a head rebuilt from what was parsed parses again to the
// same blocks; picture and comment blocks are read without harm.
#include <algorithm>

#include "Etiketten/Metadaten.h"
#include "Etiketten/flac/FlacBild.h"
#include "Etiketten/flac/FlacKommentar.h"
#include "Etiketten/flac/FlacKopf.h"
#include "Etiketten/flac/FlacNeuschrift.h"
#include "Etiketten/fuzz/Fuzzhilfe.h"

using namespace Metadaten;
using fuzzhilfe::bruch;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const BytesSicht b(data, size);
  const std::optional<std::vector<Block>> liste = bloecke(b);

  // The same bytes as a file: the block walk finds the same head.
  const fuzzhilfe::Speicherdatei datei(b);
  const std::optional<std::vector<Block>> gelesen = liesKopf(datei.pfad());
  if (liste) {
    if (!gelesen || gelesen->size() != liste->size()) bruch("Dateiweg findet einen anderen Kopf");
    for (size_t i = 0; i < liste->size(); ++i) {
      const Block& x = (*liste)[i];
      const Block& y = (*gelesen)[i];
      if (x.typ != y.typ || x.inhalt != y.inhalt || x.ende != y.ende || y.ausgelassen)
        bruch("Dateiweg liest einen Block anders");
    }
  }
  if (!liste) return 0;

  std::vector<Bytes> bilder;
  for (const Block& x : *liste) {
    if (x.typ == rawValue(Blocktyp::picture)) {
      (void)bildArt(x.inhalt);
      bilder.push_back(x.inhalt);
    } else if (x.typ == rawValue(Blocktyp::vorbisComment)) {
      (void)kommentare(x.inhalt);
      (void)vendorVon(x.inhalt);
    }
  }
  if (alsTitelbild(bilder).size() != bilder.size()) bruch("Titelbildwahl verliert Bilder");

  // Rebuilt from the parse, the head reads back with the same known blocks.
  const Block* si = ersterBlock(*liste, Blocktyp::streaminfo);
  if (!si) return 0;
  std::vector<Block> gewaehlt;
  for (const Block& x : *liste)
    if (&x != si && x.typ <= 6 && x.typ != rawValue(Blocktyp::padding)) gewaehlt.push_back(x);
  const Bytes neu = neuerKopf(*si, gewaehlt);
  const std::optional<std::vector<Block>> wieder = bloecke(neu);
  if (!wieder || wieder->size() != gewaehlt.size() + 2) bruch("neuer Kopf liest sich nicht zurueck");
  for (size_t i = 0; i < gewaehlt.size(); ++i)
    if ((*wieder)[i + 1].inhalt != gewaehlt[i].inhalt || (*wieder)[i + 1].typ != gewaehlt[i].typ)
      bruch("neuer Kopf hat andere Bloecke");
  return 0;
}
