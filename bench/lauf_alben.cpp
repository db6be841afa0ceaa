// Benchmark of a job of several albums, album by album as the command line
// and the window run it:
//
//   lauf-alben <folder> <workers> [stop-after-seconds]
//
// Every FLAC file of the folder (not results) is taken as measured at
// 440 Hz; albums come from the files' tags. Prints one line
//   ERGEBNIS wand=<s> erstes=<s> signalbytes=<peak bytes of kept signals>
//            floatbytes=<the collection as 32-bit float> fertig=<results> von=<files>
// With a stop time, the run is stopped then (stretches in work given up,
// written albums kept). Results are written beside the sources
// ("... (432 Hz).flac"); the caller removes them.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/audio/Tondatei.h"
#include "ConverterKern/lauf/AuftragLauf.h"
#include "bench/Bankquellen.h"
#include "ConverterKern/lauf/Signalvorrat.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "Aufruf: lauf-alben <ordner> <arbeiter> [halt-nach-sekunden]\n");
    return 2;
  }
  const std::string ordner = argv[1];
  const int arbeiter = std::max(1, std::atoi(argv[2]));
  const double haltNach = argc > 3 ? std::atof(argv[3]) : 0.0;

  const std::vector<std::string> dateien = bankquellen(ordner);
  std::vector<Auftrag::Posten> posten;
  uint64_t floatbytes = 0;
  for (const std::string& d : dateien) {
    posten.push_back({.pfad = d, .name = Pfadteile::name(d), .format = "FLAC", .gemessenHz = 440.0, .sicherheit = 0.9,
                      .absicht = Auftrag::Absicht::umrechnen});
    const Tondatei::Kopf k = Tondatei::kopf(d);
    floatbytes += static_cast<uint64_t>(k.laenge) * static_cast<uint64_t>(k.kanalzahl) * 4;
  }
  const Auftrag::Einstellungen einstellungen(432.0, 1.0, {}, std::nullopt, std::nullopt);

  const auto start = std::chrono::steady_clock::now();
  const auto seit = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  std::atomic<double> erstes{0};
  const auto beendet = [&](int fertig, const Auftrag::Posten&) {
    if (fertig == 1) erstes = seit();
  };
  const Auftrag::Abbrechen halt = [&] { return haltNach > 0 && seit() >= haltNach; };

  Auftrag::Signalvorrat vorrat;
  const std::vector<Auftrag::Posten> ergebnis = Auftrag::fuehreAlbenweiseAus(
      posten, einstellungen,
      {.gleichzeitig = arbeiter, .beendet = beendet, .abbrechen = halt, .aufgeben = halt, .vorrat = &vorrat});
  const double wand = seit();
  int fertig = 0;
  for (const auto& p : ergebnis) fertig += Auftrag::istUmgerechnet(p);
  std::printf("ERGEBNIS wand=%.3f erstes=%.3f signalbytes=%llu floatbytes=%llu fertig=%d von=%zu aufbewahrt=%d\n",
              wand, erstes.load(), static_cast<unsigned long long>(vorrat.stand().hoechstensBytes),
              static_cast<unsigned long long>(floatbytes), fertig, posten.size(), vorrat.stand().aufbewahrt);
  return 0;
}
