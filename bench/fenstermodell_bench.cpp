// Benchmark of the window's view model: does the main thread stay free
// while the model works, and does publishing a long list stay linear?
//
//   fenstermodell-bench <scratch folder> [files] [entries]
//
// 0. The same timer over five idle seconds: what the machine (other
//    programs) costs the main thread anyway, for reading the figures below.
// 1. A dry run and a run over <files> (default 500) generated music files
//    of two seconds, with a view that follows every published change the way the
//    window does. A timer on the main thread fires every 5 ms and measures
//    its own lateness: the longest lateness is the longest stall of the
//    main thread. Target: no stall over 50 ms. Also printed: the longest
//    single step of the model on the main thread.
// 2. Dry runs over <entries> / 2 and <entries> (default 5000) copies of a
//    tiny file, measured by a stand-in that answers at once, so that the
//    publication dominates: the main-thread time spent in the model's
//    queued steps is summed per run. Target: per entry, the larger run
//    costs at most 1.5 times the smaller one (a copy of the whole list per
//    file would double it).
//
// Settings go to $XDG_CONFIG_HOME (the script points it at the scratch
// folder). Prints one "ERGEBNIS" line per figure; exit code 1 when a target
// is missed.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "ConverterKern/umrechnung/Messung.h"
#include "QuenlarConverter/modell/Modell.h"
#include "QuenlarConverter/testhilfe/CliTestHilfe.h"  // music files of a chosen pitch, as the tests make them

namespace fs = std::filesystem;

namespace {

// The application, timing every event delivered to the model.
class Anwendung : public QCoreApplication {
 public:
  using QCoreApplication::QCoreApplication;
  QObject* beobachtet = nullptr;
  double summeMs = 0;
  double laengsterMs = 0;
  long ereignisse = 0;

  bool notify(QObject* empfaenger, QEvent* e) override {
    if (empfaenger != beobachtet) return QCoreApplication::notify(empfaenger, e);
    QElapsedTimer t;
    t.start();
    const bool r = QCoreApplication::notify(empfaenger, e);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    summeMs += ms;
    laengsterMs = std::max(laengsterMs, ms);
    ++ereignisse;
    return r;
  }
  void zurueck() {
    summeMs = laengsterMs = 0;
    ereignisse = 0;
  }
};

// A timer that measures how late it comes: the main thread was busy (or,
// with every core converting, not scheduled) for that long.
class Wecker {
 public:
  explicit Wecker(int intervallMs) : intervall_(intervallMs) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(intervallMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const double ms = double(uhr_.nsecsElapsed()) / 1e6;
      spaetestens_ = std::max(spaetestens_, ms - intervall_);
      uhr_.restart();
    });
  }
  void start() {
    spaetestens_ = 0;
    uhr_.start();
    timer_.start();
  }
  double stop() {
    timer_.stop();
    return spaetestens_;
  }

 private:
  QTimer timer_;
  QElapsedTimer uhr_;
  int intervall_;
  double spaetestens_ = 0;
};

void warteBisRuhe(Modell& m) {
  QEventLoop schleife;
  QTimer blick;
  QObject::connect(&blick, &QTimer::timeout, [&] {
    if (!m.laeuft()) schleife.quit();
  });
  blick.start(2);
  schleife.exec();
}

struct Beobachtet {
  double stauMs;     // the timer's longest lateness
  double sekunden;   // how long it took
  double schrittMs;  // the longest single step of the model on the main thread
};

// Starts a dry run or run and waits for its end.
Beobachtet beobachte(Anwendung& app, Modell& m, Wecker& wecker, void (Modell::*schritt)()) {
  QElapsedTimer uhr;
  uhr.start();
  app.beobachtet = &m;
  app.zurueck();
  wecker.start();
  (m.*schritt)();
  const double aufrufMs = double(uhr.nsecsElapsed()) / 1e6;
  warteBisRuhe(m);
  app.beobachtet = nullptr;
  return {wecker.stop(), double(uhr.elapsed()) / 1000, std::max(aufrufMs, app.laengsterMs)};
}

// What a window does with every change: reads what changed.
struct Ansicht {
  size_t gelesen = 0;
  double summe = 0;
  explicit Ansicht(Modell& m) {
    QObject::connect(&m, &Modell::postenGeaendert, [this, &m] {
      gelesen = 0;
      for (const auto& p : m.posten()) summe += p.name.size(), ++gelesen;
    });
    QObject::connect(&m, &Modell::postenAngehaengt, [this, &m](int von, int bis) {
      for (int i = von; i < bis; ++i) summe += m.posten()[size_t(i)].name.size(), ++gelesen;
    });
    QObject::connect(&m, &Modell::fortschrittGeaendert, [this, &m] { summe += m.fortschritt(); });
    QObject::connect(&m, &Modell::teilfortschrittGeaendert, [this, &m] {
      for (const auto& [id, w] : m.teilfortschritt()) summe += w;
    });
    QObject::connect(&m, &Modell::standGeaendert, [this, &m] { summe += m.stand().size(); });
  }
};

std::string vervielfaeltige(const std::string& vorlage, const std::string& ordner, int anzahl) {
  fs::create_directories(ordner);
  for (int i = 0; i < anzahl; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "/%05d Stueck.flac", i + 1);
    fs::copy_file(vorlage, ordner + name, fs::copy_options::overwrite_existing);
  }
  return ordner;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "Aufruf: fenstermodell-bench <ordner> [dateien] [eintraege]\n");
    return 2;
  }
  const std::string wurzel = argv[1];
  const int dateien = argc > 2 ? std::max(1, std::atoi(argv[2])) : 500;
  const int eintraege = argc > 3 ? std::max(2, std::atoi(argv[3])) : 5000;
  Anwendung app(argc, argv);
  int status = 0;

  // 0. The timer's lateness with nothing to do, for comparison: what the
  //    machine itself (other programs) costs the main thread.
  {
    Wecker wecker(5);
    wecker.start();
    QEventLoop schleife;
    QTimer::singleShot(5000, &schleife, &QEventLoop::quit);
    schleife.exec();
    std::printf("Leerlauf 5 s: laengste Verspaetung des Weckers %.1f ms\n", wecker.stop());
  }

  // 1. Stalls over a dry run and a run of short files.
  {
    const std::string vorlage = wurzel + "/vorlage.flac";
    clitest::musik(vorlage, 440.0, 2.0);
    const std::string ordner = vervielfaeltige(vorlage, wurzel + "/Kurz", dateien);
    Modell m;
    Ansicht ansicht(m);
    Wecker wecker(5);
    m.uebernimm(QStringList{QString::fromStdString(ordner)});

    const Beobachtet probe = beobachte(app, m, wecker, &Modell::probelauf);
    int umrechnen = 0;
    for (const auto& p : m.posten()) umrechnen += p.absicht == Auftrag::Absicht::umrechnen;
    const Beobachtet lauf = beobachte(app, m, wecker, &Modell::wandle);
    const long umgerechnet = m.feier() ? long(m.feier()->stuecke) : -1;

    std::printf("Probelauf ueber %d Dateien: %.1f s, %zu Posten, davon %d umzurechnen; laengste Stockung %.1f ms, "
                "laengster Schritt des Modells %.2f ms\n",
                dateien, probe.sekunden, m.posten().size(), umrechnen, probe.stauMs, probe.schrittMs);
    std::printf("Lauf ueber %d Dateien: %.1f s, %ld umgerechnet; laengste Stockung %.1f ms, laengster Schritt des "
                "Modells %.2f ms\n",
                dateien, lauf.sekunden, umgerechnet, lauf.stauMs, lauf.schrittMs);
    std::printf("ERGEBNIS stockung_probelauf_ms=%.1f stockung_lauf_ms=%.1f\n", probe.stauMs, lauf.stauMs);
    if (std::max(probe.stauMs, lauf.stauMs) > 50) {
      std::printf("Ziel verfehlt: Stockung des Hauptfadens ueber 50 ms\n");
      status = 1;
    }
    if (umrechnen != dateien || umgerechnet != dateien) {
      std::printf("Fehler: nicht jede Datei wurde gemessen und umgerechnet\n");
      status = 1;
    }
  }

  // 2. Publication time of long dry runs at two sizes.
  {
    const std::string vorlage = wurzel + "/winzig.flac";
    clitest::musik(vorlage, 440.0, 0.2);
    Messung::Ergebnis fest{};
    fest.a4Hz = 440.0;
    fest.sicherheit = 0.9;
    fest.anteilMitTon = 1.0;
    fest.anteilGelesen = 1.0;
    fest.anteilEinig = 1.0;
    double jeEintrag[2] = {0, 0};
    const int groessen[2] = {eintraege / 2, eintraege};
    for (int g = 0; g < 2; ++g) {
      const std::string ordner = vervielfaeltige(vorlage, wurzel + "/Lang" + std::to_string(g), groessen[g]);
      Modell m;
      Ansicht ansicht(m);
      m.setzeMesser([fest](const std::string&, double) { return fest; });
      m.uebernimm(QStringList{QString::fromStdString(ordner)});
      app.beobachtet = &m;
      app.zurueck();
      QElapsedTimer uhr;
      uhr.start();
      m.probelauf();
      warteBisRuhe(m);
      app.beobachtet = nullptr;
      jeEintrag[g] = app.summeMs * 1000.0 / groessen[g];
      std::printf("Probelauf ueber %d Eintraege: %.1f s; Veroeffentlichung %.1f ms im Hauptfaden (%.1f us je Eintrag, "
                  "%ld Schritte, laengster %.2f ms), angezeigt %zu\n",
                  groessen[g], double(uhr.elapsed()) / 1000, app.summeMs, jeEintrag[g], app.ereignisse,
                  app.laengsterMs, ansicht.gelesen);
      if (m.posten().size() != size_t(groessen[g]) || ansicht.gelesen != size_t(groessen[g])) {
        std::printf("Fehler: %zu Posten statt %d\n", m.posten().size(), groessen[g]);
        status = 1;
      }
      fs::remove_all(ordner);
    }
    const double verhaeltnis = jeEintrag[0] > 0 ? jeEintrag[1] / jeEintrag[0] : 0;
    std::printf("ERGEBNIS veroeffentlichung_us_je_eintrag_%d=%.1f veroeffentlichung_us_je_eintrag_%d=%.1f "
                "verhaeltnis=%.2f\n",
                groessen[0], jeEintrag[0], groessen[1], jeEintrag[1], verhaeltnis);
    if (verhaeltnis > 1.5) {
      std::printf("Ziel verfehlt: die Veroeffentlichung waechst schneller als die Zahl der Eintraege\n");
      status = 1;
    }
  }
  return status;
}
