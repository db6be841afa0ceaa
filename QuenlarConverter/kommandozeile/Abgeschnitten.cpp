/*
 * Gathers a folder's entries, puts each FLAC file through two independent checks, and prints the
 * totals once the loop is done, followed by a short list of names.
 */
#include "QuenlarConverter/kommandozeile/Abgeschnitten.h"

#include <fmt/printf.h>

#include <vector>

#include "ConverterKern/auftrag/Auftrag.h"
#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "QuenlarConverter/kommandozeile/Ausgabe.h"
#include "ConverterKern/auftrag/Datenquelle.h"
#include "Etiketten/Metadaten.h"
#include "ConverterKern/audio/Tondatei.h"
#include "ConverterKern/allgemein/Schrift.h"

namespace Abschnittsprobe {

int lauf(const std::string& ordner) {
  using Ausgabe::ausZeile;
  std::vector<Eintrag> eintraege;
  try {
    eintraege = Auftrag::sammle(ordner, LokalerOrdner());
  } catch (const std::exception&) {
    ausZeile(QuenlarConverter::lok("probelauf.keinOrdner", Schrift::sichtbar(ordner)));
    return 2;
  }
  long long flac = 0, ohneLaenge = 0, abgeschnitten = 0;
  std::vector<std::string> namen;
  for (const auto& e : eintraege) {
    if (e.endung() != "flac") continue;
    ++flac;
    // The two checks do not exclude each other, so one file can raise both counts.
    if (!Metadaten::angekuendigteLaenge(e.pfad)) ++ohneLaenge;
    if (!Tondatei::endeLesbar(e.pfad)) {
      ++abgeschnitten;
      // The cap limits only the list: with 12 cut-off files the count says 12 and five names
      // follow.
      if (namen.size() < hoechstensNamen) namen.push_back(e.name);
    }
  }
  ausZeile(QuenlarConverter::lok("abgeschnitten.flac", flac));
  ausZeile(QuenlarConverter::lok("abgeschnitten.ohneLaenge", ohneLaenge));
  std::string zeile = QuenlarConverter::lok("abgeschnitten.zahl", abgeschnitten);
  // Without FLAC files the share is left out, which avoids dividing by zero; 3 of 12 adds "  (25
  // %)".
  if (flac > 0) zeile += fmt::sprintf("  (%.0f %%)", static_cast<double>(abgeschnitten) / static_cast<double>(flac) * 100);
  ausZeile(zeile);
  if (!namen.empty()) {
    ausZeile("");
    for (const auto& n : namen) ausZeile("  · " + Schrift::sichtbar(n));
  }
  // Cut-off files do not change the exit code; starte() still turns this 0 into 1 when standard
  // output could not be written.
  return 0;
}

}  // namespace Abschnittsprobe
