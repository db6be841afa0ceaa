// Benchmark of a whole conversion job over one album: the per-album peak
// pass and the parallel run, as the command line does them (the decision's
// measurement is left out: every file is taken as measured at 440 Hz).
//
//   lauf-album <folder> [workers] [einmal|zweimal]
//
// "einmal" (the default) keeps what the album pass stretched and writes it
// in the run, as the command line does; "zweimal" stretches every file again
// in the run. Prints wall time, CPU time, CPU/wall overall and while more
// files than workers were left, the process's peak memory, and the most disk
// the kept signals took at once (and per minute of audio). Results are
// written beside the sources ("... (432 Hz).flac"); the caller removes them.
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "ConverterKern/auftrag/AuftragLauf.h"
#include "ConverterKern/auftrag/Signalvorrat.h"
#include "ConverterKern/audio/Tondatei.h"
#include "ConverterKern/allgemein/Pfad.h"

namespace {

double cpuSekunden() {
  struct rusage r {};
  ::getrusage(RUSAGE_SELF, &r);
  return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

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
    std::fprintf(stderr, "Aufruf: lauf-album <ordner> [arbeiter] [einmal|zweimal]\n");
    return 2;
  }
  const std::string ordner = argv[1];
  const int arbeiter = argc > 2 ? std::max(1, std::atoi(argv[2])) : Auftrag::empfohleneGleichzeitigkeit();
  const bool einmal = argc <= 3 || std::string(argv[3]) != "zweimal";

  std::vector<std::string> dateien;
  for (const auto& e : std::filesystem::directory_iterator(ordner)) {
    const std::string n = e.path().filename().string();
    if (e.is_regular_file() && n.size() > 5 && n.substr(n.size() - 5) == ".flac" && n[0] != '.' &&
        n.find(" Hz)") == std::string::npos)
      dateien.push_back(e.path().string());
  }
  std::sort(dateien.begin(), dateien.end());
  std::vector<Auftrag::Posten> posten;
  for (const std::string& d : dateien)
    posten.push_back({.pfad = d, .name = Pfadteile::name(d), .format = "FLAC", .gemessenHz = 440.0, .sicherheit = 0.9,
                      .absicht = Auftrag::Absicht::umrechnen, .bemerkung = "440.0 \xE2\x86\x92 432.0 Hz"});
  const int n = static_cast<int>(posten.size());
  const Auftrag::Einstellungen einstellungen(432.0, 1.0, {}, false, std::nullopt, std::nullopt);
  double minuten = 0;
  for (const std::string& d : dateien) {
    const Tondatei::Kopf k = Tondatei::kopf(d);
    minuten += double(k.laenge) / k.abtastrate / 60.0;
  }
  std::printf("%d Dateien (%.1f min), %d Arbeiter, %s gestreckt\n", n, minuten, arbeiter, einmal ? "einmal" : "zweimal");
  Auftrag::Signalvorrat vorrat;
  Auftrag::Signalvorrat* behalten = einmal ? &vorrat : nullptr;

  // Per-album peak pass. The last entry is handed out when n - arbeiter
  // entries are done; from then on fewer files than workers remain.
  std::mutex m;
  Messpunkt albumVoll;
  const Messpunkt a0 = Messpunkt::nehmen();
  const Auftrag::Daempfungen d = Auftrag::daempfungJeAlbum(
      posten, einstellungen,
      [&](int fertig, int) {
        if (n > arbeiter && fertig == n - arbeiter) {
          std::lock_guard<std::mutex> l(m);
          albumVoll = Messpunkt::nehmen();
        }
      },
      arbeiter, {}, behalten);
  const Messpunkt a1 = Messpunkt::nehmen();

  // The run.
  std::atomic<int> genommen{0};
  Messpunkt laufVoll;
  const LokalerOrdner quelle;
  const auto ergebnis = Auftrag::fuehreAlleAus(posten, einstellungen, quelle, d,
                                               {.gleichzeitig = arbeiter, .beginnt = [&](const Auftrag::Posten&) {
                                                  if (++genommen == n && n > arbeiter) {
                                                    std::lock_guard<std::mutex> l(m);
                                                    laufVoll = Messpunkt::nehmen();
                                                  }
                                                },
                                               .vorrat = behalten});
  const Messpunkt a2 = Messpunkt::nehmen();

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

  zeige("Albumpass", a0, a1, albumVoll, arbeiter);
  zeige("Lauf", a1, a2, laufVoll, arbeiter);
  zeige("Ganzer Job", a0, a2, Messpunkt{}, arbeiter);
  std::printf("Album-Daempfungen: %zu, umgerechnet: %d von %d\n", d.size(), umgerechnet, n);
  std::printf("Spitzenspeicher: %.1f MB\n", double(r.ru_maxrss) / 1024.0);
  const Auftrag::Signalvorrat::Stand stand = vorrat.stand();
  const double signalMb = double(stand.hoechstensBytes) / 1e6;
  std::printf("Behaltene Signale: %d benutzt, %d ohne Platz; Platte bis %.1f MB zusaetzlich (%.1f MB je Minute Ton)\n",
              stand.benutzt, stand.ohnePlatz, signalMb, minuten > 0 ? signalMb / minuten : 0.0);
  std::printf("ERGEBNIS wand=%.3f cpu=%.3f mb=%.1f signalmb=%.1f minuten=%.3f\n", a2.wand - a0.wand, a2.cpu - a0.cpu,
              double(r.ru_maxrss) / 1024.0, signalMb, minuten);
  return umgerechnet == n ? 0 : 1;
}
