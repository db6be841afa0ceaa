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

// The pings: sent from a thread of their own, answered on the main thread.
class Ping {
 public:
  void start() {
    antworten_.clear();
    weiter_ = true;
    faden_ = std::thread([this] {
      using Uhr = std::chrono::steady_clock;
      Uhr::time_point faellig = Uhr::now();
      while (weiter_) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, faellig] {
              antworten_.push_back(std::chrono::duration<double, std::milli>(Uhr::now() - faellig).count());
            },
            Qt::QueuedConnection);
        faellig = std::max(faellig + std::chrono::milliseconds(10), Uhr::now());
        std::this_thread::sleep_until(faellig);
      }
    });
  }
  // Stops pinging; the answers still on their way come in.
  std::vector<double> stop() {
    weiter_ = false;
    faden_.join();
    QCoreApplication::processEvents();
    return antworten_;
  }

 private:
  std::atomic<bool> weiter_{false};
  std::thread faden_;
  std::vector<double> antworten_;  // main thread only
};

struct Pings {
  size_t anzahl = 0, ueber50 = 0;
  double p99 = 0, laengster = 0;
};

Pings zaehle(std::vector<double> ms) {
  Pings p;
  p.anzahl = ms.size();
  if (ms.empty()) return p;
  std::sort(ms.begin(), ms.end());
  p.p99 = ms[static_cast<size_t>(std::ceil(0.99 * double(ms.size()))) - 1];
  p.laengster = ms.back();
  p.ueber50 = static_cast<size_t>(ms.end() - std::upper_bound(ms.begin(), ms.end(), 50.0));
  return p;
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
  Ping ping;
  ping.start();
  ruhe(5000);
  const Pings leer = zaehle(ping.stop());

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
  const Pings lauf = zaehle(ping.stop());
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
