// The per-file decision of a folder: how often it opens each source, and how
// long the folder takes to decide (wall time, the files in the page cache).
//
//   entscheidung-bench <folder> [rounds]
//
// Prints one line: the files decided, the most and the mean opens of a source
// per decision, and the median time of the folder over the rounds. Fails
// (exit 1) when a decision opens a source more than 3 times.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ConverterKern/auftrag/Auftrag.h"
#include "ConverterKern/lauf/AuftragEntscheidung.h"
#include "ConverterKern/testhilfe/Oeffnungen.h"
#include "TovraneCore/Pfadteile.h"

namespace {

constexpr int hoechstensOeffnungen = 3;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: entscheidung-bench <folder> [rounds]\n");
    return 2;
  }
  const std::string ordner = argv[1];
  const int runden = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::vector<Eintrag> eintraege = Auftrag::sammle(ordner, LokalerOrdner());
  const Auftrag::Einstellungen einstellungen;

  // Opens, in a round of their own.
  int meiste = 0;
  long summe = 0;
  std::string meisteBei;
  for (const Eintrag& e : eintraege) {
    oeffnungen::Oeffnungen zaehler;
    (void)Auftrag::entscheide(e, einstellungen);
    const int n = zaehler.von(e.pfad);
    summe += n;
    if (n > meiste) meiste = n, meisteBei = e.name;
  }

  std::vector<double> zeiten;
  for (int r = 0; r < runden; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    for (const Eintrag& e : eintraege) (void)Auftrag::entscheide(e, einstellungen);
    zeiten.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(zeiten.begin(), zeiten.end());
  const double median = zeiten[zeiten.size() / 2];

  const size_t anzahl = eintraege.size();
  std::printf("%-24s %2zu files: opens per decision max %d (%s), mean %.1f; folder decided in %.3f s (%.0f ms a file, median of %d)\n",
              Pfadteile::name(ordner).c_str(), anzahl, meiste, meisteBei.empty() ? "-" : meisteBei.c_str(),
              anzahl ? double(summe) / double(anzahl) : 0.0, median, anzahl ? median * 1000 / double(anzahl) : 0.0, runden);
  if (anzahl == 0) {
    std::fprintf(stderr, "no files in %s\n", ordner.c_str());
    return 1;
  }
  if (meiste > hoechstensOeffnungen) {
    std::fprintf(stderr, "TARGET MISSED: a decision opens %s %d times (at most %d)\n", meisteBei.c_str(), meiste,
                 hoechstensOeffnungen);
    return 1;
  }
  return 0;
}
