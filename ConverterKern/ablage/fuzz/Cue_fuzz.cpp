// Cue sheets under arbitrary bytes: read as UTF-8 whatever their encoding;
// the FILE lines of the file are those of its text; a rename with an empty
// table changes nothing, and a rename keeps the number of FILE lines.
#include "ConverterKern/ablage/Cue.h"
#include "Etiketten/fuzz/Fuzzhilfe.h"
#include "TovraneCore/Utf8.h"

using fuzzhilfe::bruch;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzzhilfe::Speicherdatei datei(std::span<const uint8_t>(data, size));
  const std::optional<Cue::Gelesen> g = Cue::lies(datei.pfad());
  if (!g) return 0;
  if (!Utf8::gueltig(g->text)) bruch("Cuesheet nicht als UTF-8 gelesen");
  const int zeilen = Cue::dateiZeilenIn(g->text);
  if (Cue::dateiZeilen(datei.pfad()) != zeilen) bruch("FILE-Zeilen von Datei und Text weichen ab");
  int gefunden = -1;
  if (Cue::ersetzeNamen(g->text, {}, gefunden) != g->text || gefunden != 0) bruch("leere Tabelle aendert den Text");
  const std::string neu = Cue::ersetzeNamen(g->text, {{"a.flac", "a (432 Hz).flac"}, {"b.wav", "b.flac"}}, gefunden);
  if (gefunden < 0 || gefunden > 2 || Cue::dateiZeilenIn(neu) != zeilen) bruch("Umbenennung aendert die FILE-Zeilen");
  return 0;
}
