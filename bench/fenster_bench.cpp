// Benchmark of the main window's views (Qt's offscreen platform, painting
// into the window's backing store as on screen):
//
//   fenster-bench <scratch folder> [albums] [tracks per album] [covers]
//
// 1. Full repaint of the visible result list holding <albums> × <tracks>
//    items (default 500 × 10 = 5000), at rest and during a run (bars,
//    rings, the pulse), window 760 × 900. Target: median under 8 ms.
// 2. Scrolling: one page per frame from the top to the bottom of the list,
//    each frame the scroll plus its repaint. Target: under 16 ms per frame
//    (95th percentile).
// 3. An idle window (the same list, nothing moving) for 5 seconds: the
//    process's CPU time against the wall clock. Target: under 1 % of one
//    core.
// 4. A dry run's list growing item by item (each appended item laid out
//    and the view repainted, as the window does on every measured file):
//    the cost per item of the last tenth against the first. Target: at
//    most 1.5 times (a list that re-measured everything per file would
//    grow with the list).
// 5. The cover store over <covers> (default 2000) distinct album folders,
//    each with a 3000 × 3000 JPEG cover (a few pictures made with Qt,
//    linked into every folder), asked for the way the list asks while it
//    scrolls: the store's bytes at their highest and the growth of the
//    process's resident memory. Target: the store under 64 MB.
//
// Prints one "ERGEBNIS" line per figure; exit code 1 when a target is
// missed. The scratch folder receives the covers (the script removes it).
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "QuenlarConverter/fenster/karten/Coverlager.h"
#include "QuenlarConverter/fenster/karten/Ergebnisliste.h"
#include "QuenlarConverter/fenster/Hauptfenster.h"
#include "QuenlarConverter/fenster/bausteine/Taktgeber.h"
#include "QuenlarConverter/fenster/testhilfe/Beispielposten.h"
#include "TovraneCore/Stil/Schriften.h"
#include "bench/Bankzeit.h"

namespace fs = std::filesystem;

namespace {

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

struct Zahlen {
  double median = 0, p95 = 0, hoechstens = 0;
};

Zahlen zahlen(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return {};
  return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 95 / 100)], v.back()};
}

void ruhe(int msLang) {
  QEventLoop schleife;
  QTimer::singleShot(msLang, &schleife, &QEventLoop::quit);
  schleife.exec();
}

// Counts the paint events of the widgets it watches.
struct Malzaehler : QObject {
  long anzahl = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++anzahl;
    return false;
  }
};

long rssKb() {
  std::ifstream f("/proc/self/status");
  std::string zeile;
  while (std::getline(f, zeile))
    if (zeile.rfind("VmRSS:", 0) == 0) return std::stol(zeile.substr(6));
  return 0;
}

bool ziel(const char* was, double wert, double grenze, const char* einheit) {
  const bool gut = wert < grenze;
  std::printf("ERGEBNIS %-44s %9.2f %s (Ziel < %g %s) %s\n", was, wert, einheit, grenze, einheit,
              gut ? "ok" : "VERFEHLT");
  return gut;
}

// Repaints of the visible list, `anzahl` times.
Zahlen neuMalen(Ergebnisliste& liste, int anzahl) {
  std::vector<double> zeiten;
  for (int i = 0; i < anzahl; ++i) {
    QElapsedTimer t;
    t.start();
    liste.viewport()->repaint();
    zeiten.push_back(ms(t));
  }
  return zahlen(zeiten);
}

// One page per frame from the top to the end.
Zahlen blaettern(Ergebnisliste& liste) {
  QScrollBar* leiste = liste.verticalScrollBar();
  leiste->setValue(0);
  liste.viewport()->repaint();
  std::vector<double> zeiten;
  while (leiste->value() < leiste->maximum()) {
    QElapsedTimer t;
    t.start();
    leiste->setValue(leiste->value() + leiste->pageStep());
    liste.viewport()->repaint();
    zeiten.push_back(ms(t));
  }
  return zahlen(zeiten);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "Aufruf: fenster-bench <Arbeitsordner> [Alben] [Stücke] [Cover]\n");
    return 2;
  }
  const std::string arbeit = argv[1];
  const int alben = argc > 2 ? std::atoi(argv[2]) : 500;
  const int stuecke = argc > 3 ? std::atoi(argv[3]) : 10;
  const int cover = argc > 4 ? std::atoi(argv[4]) : 2000;
  QApplication anwendung(argc, argv);
  Schriften::einrichten();
  bool gut = true;

  // 1. and 2.: the list of the window, at rest and running.
  {
    const Postenliste posten = fenstertest::grosseListe(alben, stuecke);
    Hauptfenster fenster(posten, QStringLiteral("/home/nutzer/Musik/Neu eingetroffen"));
    fenster.resize(760, 900);
    fenster.show();
    ruhe(300);
    Ergebnisliste& liste = *fenster.ergebnisliste();
    std::printf("Liste: %zu Stücke in %zu Karten, %.0f Punkte hoch, Sicht %d × %d\n", liste.anzahlPosten(),
                liste.gruppen().size(), liste.inhaltshoehe(), liste.viewport()->width(), liste.viewport()->height());
    (void)neuMalen(liste, 20);  // warm caches (fonts, symbols)
    const Zahlen ruhig = neuMalen(liste, 300);
    std::printf("  neu malen in Ruhe: Median %.2f ms, 95 %% %.2f ms, höchstens %.2f ms (%d Zeilen, %d Karten)\n",
                ruhig.median, ruhig.p95, ruhig.hoechstens, liste.gemalteZeilen(), liste.gemalteKarten());
    gut &= ziel("Liste neu malen (Median, in Ruhe)", ruhig.median, 8, "ms");

    const Zahlen seiten = blaettern(liste);
    std::printf("  eine Seite blättern: Median %.2f ms, 95 %% %.2f ms, höchstens %.2f ms\n", seiten.median, seiten.p95,
                seiten.hoechstens);
    gut &= ziel("Eine Seite blättern (95 %)", seiten.p95, 16, "ms");

    // A run over the first cards: items in work with progress, some done.
    Modell& m = fenster.modell();
    Kennungen inArbeit, fertig;
    Teilfortschritte teil;
    for (size_t i = 0; i < 40 && i < m.posten().size(); ++i) {
      if (i % 3 == 0) {
        inArbeit.insert(m.posten()[i].id());
        teil[m.posten()[i].id()] = 0.1 + 0.02 * double(i);
      } else {
        fertig.insert(m.posten()[i].id());
      }
    }
    m.setzeLaeuft(true);
    m.setzeVorbereiten(false);
    m.setzeFertig(fertig);
    m.setzeInArbeit(inArbeit);
    m.setzeTeilfortschritt(teil);
    m.setzeFortschritt(0.6);
    liste.verticalScrollBar()->setValue(0);
    ruhe(600);  // the bars settle
    (void)neuMalen(liste, 20);
    const Zahlen laufend = neuMalen(liste, 300);
    std::printf("  neu malen im Lauf: Median %.2f ms, 95 %% %.2f ms, höchstens %.2f ms (%d Zeilen, %d Karten)\n",
                laufend.median, laufend.p95, laufend.hoechstens, liste.gemalteZeilen(), liste.gemalteKarten());
    gut &= ziel("Liste neu malen (Median, im Lauf)", laufend.median, 8, "ms");
    m.setzeInArbeit({});
    m.setzeTeilfortschritt({});
    m.setzeLaeuft(false);

    // 3. Idle: once every animation has ended and the covers asked for
    // while scrolling are answered.
    for (int i = 0; i < 100 && (Taktgeber::instanz().laeuft() || Coverlager::gemeinsam().beschaeftigt()); ++i) ruhe(100);
    ruhe(500);
    Malzaehler zaehler;
    fenster.installEventFilter(&zaehler);
    for (QWidget* w : fenster.findChildren<QWidget*>()) w->installEventFilter(&zaehler);
    const double cpu0 = cpuSekunden();
    QElapsedTimer wand;
    wand.start();
    ruhe(5000);
    const double anteil = (cpuSekunden() - cpu0) / (double(wand.nsecsElapsed()) / 1e9) * 100;
    std::printf("  Leerlauf: %.3f %% eines Kerns, %ld Malvorgänge, Uhr des Fensters %s (%zu Schritte)\n", anteil,
                zaehler.anzahl, Taktgeber::instanz().laeuft() ? "läuft" : "steht", Taktgeber::instanz().anzahl());
    gut &= ziel("Fenster im Leerlauf", anteil, 1, "% CPU");
  }

  // 4. A growing list.
  {
    const Postenliste posten = fenstertest::grosseListe(alben, stuecke);
    Ergebnisliste liste;
    liste.resize(760, 720);
    liste.show();
    ruhe(200);
    const size_t zehntel = std::max<size_t>(1, posten.size() / 10);
    double erstes = 0, letztes = 0;
    for (size_t i = 0; i < posten.size(); ++i) {
      QElapsedTimer t;
      t.start();
      liste.haengeAn({posten[i]});
      (void)liste.inhaltshoehe();
      liste.viewport()->repaint();
      if (i < zehntel) erstes += ms(t);
      if (i >= posten.size() - zehntel) letztes += ms(t);
    }
    std::printf("Wachsende Liste: erstes Zehntel %.3f ms, letztes Zehntel %.3f ms je Stück\n", erstes / double(zehntel),
                letztes / double(zehntel));
    gut &= ziel("Wachsende Liste: letztes zu erstem Zehntel", letztes / std::max(erstes, 1e-9), 1.5, "×");
  }

  // 5. Covers.
  if (cover > 0) {
    const fs::path bilder = fs::path(arbeit) / "bilder";
    fs::create_directories(bilder);
    const int vorlagen = 8;
    for (int i = 0; i < vorlagen; ++i) {
      QImage b(3000, 3000, QImage::Format_RGB32);
      QPainter p(&b);
      p.fillRect(b.rect(), QColor::fromHsv(i * 40, 160, 200));
      p.setPen(QPen(Qt::white, 40));
      for (int k = 0; k < 30; ++k) p.drawEllipse(QPoint(1500, 1500), 80 * k + 40 * i, 60 * k + 20);
      p.end();
      b.save(QString::fromStdString((bilder / ("v" + std::to_string(i) + ".jpg")).string()), "JPG", 90);
    }
    std::vector<QString> pfade;
    for (int i = 0; i < cover; ++i) {
      const fs::path o = fs::path(arbeit) / "alben" / ("Album " + std::to_string(i));
      fs::create_directories(o);
      std::error_code ec;
      fs::create_hard_link(bilder / ("v" + std::to_string(i % vorlagen) + ".jpg"), o / "cover.jpg", ec);
      if (ec) fs::copy_file(bilder / ("v" + std::to_string(i % vorlagen) + ".jpg"), o / "cover.jpg");
      pfade.push_back(QString::fromStdString((o / "01.flac").string()));
    }
    Coverlager lager;
    const long rss0 = rssKb();
    qsizetype hoechstBytes = 0;
    long hoechstRss = rss0;
    int angekommen = 0;
    QObject::connect(&lager, &Coverlager::angekommen, [&] {
      ++angekommen;
      hoechstBytes = std::max(hoechstBytes, lager.bytes());
      hoechstRss = std::max(hoechstRss, rssKb());
    });
    QElapsedTimer t;
    t.start();
    // A page of cards at a time, as a scrolling list asks.
    const int seite = 6;
    for (int i = 0; i < cover; i += seite) {
      const int bis = std::min(cover, i + seite);
      for (int k = i; k < bis; ++k) (void)lager.bild(pfade[size_t(k)]);
      while (lager.beschaeftigt()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    const double sekunden = double(t.nsecsElapsed()) / 1e9;
    std::printf("Cover: %d Ordner, %d Vorschauen, je %.1f ms; Lager zuletzt %d Bilder, %.1f MB; "
                "Speicher des Prozesses +%.1f MB\n",
                angekommen, lager.suchen(), sekunden * 1000 / std::max(1, lager.suchen()), lager.anzahl(),
                double(lager.bytes()) / 1048576.0, double(hoechstRss - rss0) / 1024.0);
    gut &= ziel("Cover-Lager bei 2000 Covern 3000 × 3000 (höchstens)", double(hoechstBytes) / 1048576.0, 64, "MB");
  }
  return gut ? 0 : 1;
}
