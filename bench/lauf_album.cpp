// Benchmark of a whole conversion job over one album: the run album by
// album that both front ends start inside Auftrag::durchlaufe
// (fuehreAlbenweiseAus with the options that run gives it; the decision's
// measurement is left out: every file is taken as measured at 440 Hz).
//
//   lauf-album <folder> [workers]
//
// Prints wall time, CPU time, CPU/wall overall and while more files than
// workers were left, the process's peak memory, and the most disk the kept
// signals took at once (and per minute of audio). Results are written beside
// the sources ("... (432 Hz).flac"); the caller removes them.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "ConverterKern/lauf/AuftragLauf.h"
#include "bench/Bankquellen.h"
#include "ConverterKern/lauf/Signalvorrat.h"
#include "ConverterKern/audio/Tondatei.h"
#include "ConverterKern/allgemein/Pfad.h"
#include "bench/Bankzeit.h"

namespace {

double jetzt() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Messpunkt {
  double wand = 0, cpu = 0;
  static Messpunkt nehmen() { return {jetzt(), cpuSekunden()}; }
};

void zeige(const char* was, const Messpunkt& a, const Messpunkt& b, const Messpunkt& voll, int arbeiter) {
  const double wand = b.wand - a.wand, cpu = b.cpu - a.cpu;
  std::printf("%-12s wand %7.2f s  cpu %7.2f s  cpu/wand %5.2f", was, wand, cpu, wand > 0 ? cpu / wand : 0.0);
  if (voll.wand > a.wand) {
    const double w = voll.wand - a.wand, c = voll.cpu - a.cpu;
    std::printf("  (solange mehr Dateien als Arbeiter: %5.2f = %.2f x %d Arbeiter)", w > 0 ? c / w : 0.0,
                w > 0 ? c / w / arbeiter : 0.0, arbeiter);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "Aufruf: lauf-album <ordner> [arbeiter]\n");
    return 2;
  }
  const std::string ordner = argv[1];
  const int arbeiter = argc > 2 ? std::max(1, std::atoi(argv[2])) : Auftrag::empfohleneGleichzeitigkeit();

  const std::vector<std::string> dateien = bankquellen(ordner);
  std::vector<Auftrag::Posten> posten;
  for (const std::string& d : dateien)
    posten.push_back({.pfad = d, .name = Pfadteile::name(d), .format = "FLAC", .gemessenHz = 440.0, .sicherheit = 0.9,
                      .absicht = Auftrag::Absicht::umrechnen, .bemerkung = "440.0 \xE2\x86\x92 432.0 Hz"});
  const int n = static_cast<int>(posten.size());
  const Auftrag::Einstellungen einstellungen(432.0, 1.0, {}, std::nullopt, std::nullopt);
  double minuten = 0;
  for (const std::string& d : dateien) {
    const Tondatei::Kopf k = Tondatei::kopf(d);
    minuten += double(k.laenge) / k.abtastrate / 60.0;
  }
  std::printf("%d Dateien (%.1f min), %d Arbeiter, albenweise\n", n, minuten, arbeiter);
  Auftrag::Signalvorrat vorrat;

  // The results are handed out in order once the album's files are
  // stretched: when n - arbeiter are written, the last is handed out, and
  // from then on fewer files than workers remain.
  std::mutex m;
  Messpunkt laufVoll;
  const Messpunkt a0 = Messpunkt::nehmen();
  const auto ergebnis = Auftrag::fuehreAlbenweiseAus(posten, einstellungen,
                                                     {.gleichzeitig = arbeiter,
                                                      .beendet =
                                                          [&](int fertig, const Auftrag::Posten&) {
                                                            if (n > arbeiter && fertig == n - arbeiter) {
                                                              std::lock_guard<std::mutex> l(m);
                                                              laufVoll = Messpunkt::nehmen();
                                                            }
                                                          },
                                                      .vorrat = &vorrat});
  const Messpunkt a1 = Messpunkt::nehmen();

  int umgerechnet = 0;
  for (const auto& p : ergebnis) {
    if (Auftrag::istUmgerechnet(p)) {
      ++umgerechnet;
    } else {
      std::printf("nicht umgerechnet: %s: %s\n", p.name.c_str(), p.bemerkung.value_or("").c_str());
    }
  }
  struct rusage r {};
  ::getrusage(RUSAGE_SELF, &r);

  zeige("Lauf", a0, a1, laufVoll, arbeiter);
  std::printf("umgerechnet: %d von %d\n", umgerechnet, n);
  std::printf("Spitzenspeicher: %.1f MB\n", double(r.ru_maxrss) / 1024.0);
  const Auftrag::Signalvorrat::Stand stand = vorrat.stand();
  const double signalMb = double(stand.hoechstensBytes) / 1e6;
  std::printf("Behaltene Signale: %d benutzt, %d ohne Platz; Platte bis %.1f MB zusaetzlich (%.1f MB je Minute Ton)\n",
              stand.benutzt, stand.ohnePlatz, signalMb, minuten > 0 ? signalMb / minuten : 0.0);
  std::printf("ERGEBNIS wand=%.3f cpu=%.3f mb=%.1f signalmb=%.1f minuten=%.3f\n", a1.wand - a0.wand, a1.cpu - a0.cpu,
              double(r.ru_maxrss) / 1024.0, signalMb, minuten);
  return umgerechnet == n ? 0 : 1;
}
