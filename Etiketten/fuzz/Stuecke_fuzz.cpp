// RIFF and AIFF files under arbitrary bytes: the chunk walk stays within the
// container and moves forward; the text chunks read in either byte order are
// valid UTF-8.
#include "Etiketten/Etikettenblock.h"
#include "Etiketten/Stueckweg.h"
#include "Etiketten/fuzz/Fuzzhilfe.h"
#include "TovraneCore/Utf8.h"

using fuzzhilfe::bruch;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzzhilfe::Speicherdatei datei(std::span<const uint8_t>(data, size));
  if (const std::optional<Stueckweg::Kopf> kopf = Stueckweg::kopf(datei.fd())) {
    if (kopf->ende > size) bruch("Behaelterende hinter der Datei");
    uint64_t vorher = 0;
    Stueckweg::durchlaufe(datei.fd(), *kopf, [&](const Stueckweg::Stueck& s) {
      if (s.daten <= vorher || s.daten > kopf->ende) bruch("Stueckweg geht nicht voran");
      vorher = s.daten;
      return true;
    });
  }
  for (const auto art : {Etikettenblock::Behaelter::riff, Etikettenblock::Behaelter::form})
    for (const Etikettenblock::Textstueck& t : Etikettenblock::textstuecke(datei.pfad(), art)) {
      if (!Utf8::gueltig(t.text)) bruch("Text ist kein UTF-8");
      if (t.id.size() != 4) bruch("Kennung nicht vier Zeichen");
    }
  return 0;
}
