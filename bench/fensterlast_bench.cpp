// Benchmark of the main window while it converts (Qt's offscreen platform,
// painting into the window's backing store as on screen):
//
//   fensterlast-bench <scratch folder> <tracks> <seconds>
//
// An album of <tracks> generated music files of <seconds> each (every
// worker stretches, then writes) is dropped on the window, its dry run
// fills the list, and its run converts it while a
// thread pings the main thread every 10 ms, as the desktop does to learn
// whether a window answers: a queued call, and the time from when it was
// due until the main thread runs it (a ping the sending thread itself sent
// late counts late; after a stall the next one is due at once, not the
// missed ones). The script (bench/fenster-last.sh) loads every processor
// with other processes meanwhile.
//
// Prints the pings' 99th percentile during the run, their longest and how
// many took over 50 ms, and the same over five idle seconds before, in one
// "ERGEBNIS" line. Target: the 99th percentile during the run at most
// 50 ms; exit code 1 when it is missed (or a file is not converted).
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "QuenlarConverter/fenster/Hauptfenster.h"
#include "bench/Hauptfadenping.h"
#include "QuenlarConverter/testhilfe/CliTestHilfe.h"  // music files, as the tests make them
#include "TovraneCore/Stil/Schriften.h"

namespace fs = std::filesystem;

namespace {

// CPU seconds of the calling thread.
double fadenSekunden() {
  struct timespec t {};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void ruhe(int msLang) {
  QEventLoop schleife;
  QTimer::singleShot(msLang, &schleife, &QEventLoop::quit);
  schleife.exec();
}

void warteBisRuhe(Modell& m) {
  while (m.laeuft()) ruhe(20);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "Aufruf: fensterlast-bench <ordner> <stuecke> <sekunden>\n");
    return 2;
  }
  const std::string wurzel = argv[1];
  const int stuecke = std::max(1, std::atoi(argv[2]));
  const double sekunden = std::max(0.5, std::atof(argv[3]));
  QApplication anwendung(argc, argv);
  Schriften::einrichten();

  const std::string ordner = wurzel + "/Stuecke";
  fs::create_directories(ordner);
  clitest::musik(ordner + "/00001 Stueck.flac", 440.0, sekunden, {{"ALBUM", "Probe"}, {"ARTIST", "Bank"}});
  for (int i = 2; i <= stuecke; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "/%05d Stueck.flac", i);
    fs::copy_file(ordner + "/00001 Stueck.flac", ordner + name);
  }

  Hauptfenster fenster;
  fenster.resize(760, 900);
  fenster.show();
  benchhilfe::Hauptfadenping ping;
  ping.start();
  ruhe(5000);
  const benchhilfe::Pings leer = benchhilfe::zaehle(ping.stop());

  Modell& m = fenster.modell();
  m.uebernimm(QStringList{QString::fromStdString(ordner)});
  m.probelauf();
  warteBisRuhe(m);
  int umrechnen = 0;
  for (const auto& p : m.posten()) umrechnen += p.absicht == Auftrag::Absicht::umrechnen;

  QElapsedTimer uhr;
  uhr.start();
  const double cpu0 = fadenSekunden();
  ping.start();
  m.wandle();
  warteBisRuhe(m);
  const benchhilfe::Pings lauf = benchhilfe::zaehle(ping.stop());
  const double hauptfaden = fadenSekunden() - cpu0;
  const long umgerechnet = m.feier() ? long(m.feier()->stuecke) : -1;

  std::printf("Leerlauf 5 s: %zu Pings, 99 %% bis %.1f ms, laengster %.1f ms\n", leer.anzahl, leer.p99, leer.laengster);
  std::printf("Lauf ueber %d Stuecke zu %.0f s: %.1f s, %ld umgerechnet; %zu Pings, 99 %% bis %.1f ms, laengster "
              "%.1f ms, %zu ueber 50 ms; der Hauptfaden rechnete %.1f s davon\n",
              stuecke, sekunden, double(uhr.elapsed()) / 1000, umgerechnet, lauf.anzahl, lauf.p99, lauf.laengster,
              lauf.ueber50, hauptfaden);
  std::printf("ERGEBNIS ping_p99_leer_ms=%.1f ping_p99_ms=%.1f ping_max_ms=%.1f ping_ueber50=%zu pings=%zu\n", leer.p99,
              lauf.p99, lauf.laengster, lauf.ueber50, lauf.anzahl);
  int status = 0;
  if (lauf.p99 > 50) {
    std::printf("Ziel verfehlt: 99 %% der Pings erst nach ueber 50 ms beantwortet\n");
    status = 1;
  }
  if (umrechnen != stuecke || umgerechnet != stuecke) {
    std::printf("Fehler: nicht jede Datei wurde gemessen und umgerechnet\n");
    status = 1;
  }
  return status;
}
