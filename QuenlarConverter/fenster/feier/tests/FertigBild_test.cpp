// The completion screen: the figures and texts of a record, the duration
// text, the continue button clearing the model's record (by mouse and by
// keyboard), the report button, the entrance on the clock, and the end
// state of a picture in the colours of a finished and a stopped run.
#include <gtest/gtest.h>

#include <QGraphicsOpacityEffect>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <limits>

#include "QuenlarConverter/fenster/bausteine/Fensterfarben.h"
#include "QuenlarConverter/fenster/feier/FertigBild.h"
#include "QuenlarConverter/fenster/bausteine/Knopf.h"
#include "QuenlarConverter/fenster/feier/Konfetti.h"
#include "QuenlarConverter/fenster/bausteine/Taktgeber.h"
#include "QuenlarConverter/fenster/bausteine/Vorlage.h"
#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "QuenlarConverter/modell/Modell.h"
#include "Testhilfe/Nachrichtenbus.h"
#include "Testhilfe/QtTesthilfe.h"
#include "Testhilfe/Testhilfe.h"

namespace {

using Zahl = FertigBild::Kennzahl;
using F = Zahl::Farbe;

QString wort(const char* schluessel) { return QString::fromStdString(QuenlarConverter::lok(schluessel)); }

Feier feier(int64_t stuecke, int64_t alben, int64_t passt, double dauer, bool angehalten,
            std::optional<QString> bericht = std::nullopt, int64_t fehler = 0) {
  return Feier{stuecke, alben, passt, dauer, QStringLiteral("432"), angehalten, std::move(bericht), fehler};
}

// The screen in a plain window of the main window's content size.
struct Huelle {
  QWidget fenster;
  FertigBild* bild;
  explicit Huelle(
      const Feier& f, std::function<void()> weiter = [] {}, bool vorlage = false) {
    fenster.resize(760, 462);
    Vorlage::setze(&fenster, vorlage);
    auto* l = new QVBoxLayout(&fenster);
    l->setContentsMargins(0, 0, 0, 0);
    bild = new FertigBild(f, std::move(weiter));
    l->addWidget(bild);
  }
};

template <class B>
bool warteBis(B fertig, double sekunden) {
  const double ende = Taktgeber::instanz().jetzt() + sekunden;
  while (!fertig() && Taktgeber::instanz().jetzt() < ende) QTest::qWait(Taktgeber::taktMs);
  return fertig();
}

}  // namespace

TEST(FertigBild, Dauertexte) {
  const std::pair<double, const char*> faelle[] = {
      {0, "0 s"},
      {59.4, "59 s"},
      {59.5, "1 Min."},
      {119.4, "1 Min."},
      {119.5, "2 Min."},
      {3599.4, "59 Min."},
      {3599.5, "1:00 h"},
      {3725, "1:02 h"},
      {36000, "10:00 h"},
      {-5, "0 s"},
      {std::numeric_limits<double>::quiet_NaN(), "0 s"},
  };
  for (const auto& [sekunden, text] : faelle) EXPECT_EQ(FertigBild::dauerText(sekunden), text) << sekunden;
}

TEST(FertigBild, KennzahlenNachDemDatensatz) {
  struct Fall {
    Feier f;
    std::vector<Zahl> zahlen;
  };
  const Fall faelle[] = {
      {feier(0, 0, 0, 12, false), {{"0", wort("feier.stuecke"), F::gruen}, {"12 s", wort("feier.dauer"), F::text}}},
      {feier(5, 2, 0, 75, false),
       {{"5", wort("feier.stuecke"), F::gruen},
        {"2", wort("feier.alben"), F::gold},
        {"1 Min.", wort("feier.dauer"), F::text}}},
      {feier(3, 0, 4, 3725, true),
       {{"3", wort("feier.stuecke"), F::gruen},
        {"4", wort("feier.passt"), F::leise},
        {"1:02 h", wort("feier.dauer"), F::text}}},
      {feier(15600, 1200, 12600, 2280, false),
       {{"15600", wort("feier.stuecke"), F::gruen},  // no grouping
        {"1200", wort("feier.alben"), F::gold},
        {"12600", wort("feier.passt"), F::leise},
        {"38 Min.", wort("feier.dauer"), F::text}}},
      {feier(2, 1, 0, 20, false, std::nullopt, 3),
       {{"2", wort("feier.stuecke"), F::gruen},
        {"1", wort("feier.album"), F::gold},
        {"3", wort("feier.fehler"), F::rot},
        {"20 s", wort("feier.dauer"), F::text}}},
      // A figure of 1 takes the singular caption.
      {feier(1, 1, 1, 4, false),
       {{"1", wort("feier.stueck"), F::gruen},
        {"1", wort("feier.album"), F::gold},
        {"1", wort("feier.passte"), F::leise},
        {"4 s", wort("feier.dauer"), F::text}}},
  };
  for (const Fall& fall : faelle) {
    FertigBild b(fall.f, [] {});
    EXPECT_EQ(b.kennzahlen(), fall.zahlen) << fall.f.stuecke;
  }
}

TEST(FertigBild, FehlerStehenAufDemBildUndNichtsWirdGefeiert) {
  // Nothing converted, everything failed: no success claimed, no confetti.
  FertigBild nichts(feier(0, 0, 0, 5, false, QStringLiteral("/tmp/QUENLAR-Bericht.txt"), 3), [] {});
  EXPECT_TRUE(nichts.misslungen());
  EXPECT_EQ(nichts.titel(), wort("feier.titelFehler"));
  EXPECT_EQ(nichts.untertitel(), wort("feier.untertitelFehler"));
  EXPECT_EQ(nichts.konfetti(), nullptr);
  // Some converted, some failed: the title stands, the subtitle and the
  // figures name the failures, no confetti either.
  FertigBild teils(feier(4, 1, 0, 30, false, std::nullopt, 1), [] {});
  EXPECT_FALSE(teils.misslungen());
  EXPECT_EQ(teils.titel(), wort("feier.titel"));
  EXPECT_EQ(teils.untertitel(), wort("feier.untertitelFehler"));
  EXPECT_EQ(teils.konfetti(), nullptr);
  // Nothing converted, nothing failed, nothing at the target already (every
  // file left as unsure): no success claimed either.
  FertigBild leer(feier(0, 0, 0, 5, false, QStringLiteral("/tmp/QUENLAR-Bericht.txt")), [] {});
  EXPECT_TRUE(leer.misslungen());
  EXPECT_EQ(leer.titel(), wort("feier.titelFehler"));
  EXPECT_EQ(leer.untertitel(), wort("feier.untertitelNichts"));
  EXPECT_EQ(leer.konfetti(), nullptr);
  // Everything was at the target already: that is the music tuned as asked.
  FertigBild passt(feier(0, 0, 3, 5, false), [] {});
  EXPECT_FALSE(passt.misslungen());
  EXPECT_EQ(passt.titel(), wort("feier.titel"));
  EXPECT_NE(passt.konfetti(), nullptr);
}

TEST(FertigBild, TitelKonfettiUndKnoepfeFertigOderAngehalten) {
  FertigBild fertig(feier(4, 1, 0, 30, false, QStringLiteral("/tmp/QUENLAR-Bericht.txt")), [] {});
  EXPECT_EQ(fertig.titel(), wort("feier.titel"));
  EXPECT_EQ(fertig.untertitel(), QString::fromStdString(QuenlarConverter::lok("feier.untertitel", "432")));
  EXPECT_TRUE(fertig.untertitel().contains("432"));
  EXPECT_NE(fertig.konfetti(), nullptr);
  ASSERT_NE(fertig.berichtKnopf(), nullptr);
  EXPECT_EQ(fertig.berichtKnopf()->titel(), wort("abschluss.bericht"));
  EXPECT_EQ(fertig.berichtKnopf()->art(), Knopf::Art::leise);
  EXPECT_EQ(fertig.weiterKnopf()->art(), Knopf::Art::gold);

  FertigBild halt(feier(4, 1, 0, 30, true), [] {});
  EXPECT_EQ(halt.titel(), wort("feier.angehalten"));
  EXPECT_EQ(halt.untertitel(), wort("feier.untertitelHalt"));
  EXPECT_EQ(halt.konfetti(), nullptr);
  EXPECT_EQ(halt.berichtKnopf(), nullptr);  // no report: only the continue button
  EXPECT_EQ(halt.findChildren<Knopf*>().size(), 1);
}

// A stopped run's subtitle says what waits for the next run: the
// stretches of an album the stop cut short, one or several, or none.
TEST(FertigBild, AngehaltenSagtWasWartet) {
  const struct {
    int64_t aufbewahrt;
    QString untertitel;
  } faelle[] = {
      {0, wort("feier.untertitelHalt")},
      {1, wort("feier.untertitelHaltGestrecktEins")},
      {7, QString::fromStdString(QuenlarConverter::lok("feier.untertitelHaltGestreckt", 7))},
  };
  for (const auto& f : faelle) {
    Feier r = feier(3, 1, 0, 30, true);
    r.aufbewahrt = f.aufbewahrt;
    FertigBild bild(r, [] {});
    EXPECT_EQ(bild.titel(), wort("feier.angehalten")) << f.aufbewahrt;
    EXPECT_EQ(bild.untertitel(), f.untertitel) << f.aufbewahrt;
  }
  EXPECT_TRUE(QString::fromStdString(QuenlarConverter::lok("feier.untertitelHaltGestreckt", 7)).contains("7"));
}

TEST(FertigBild, WeiterLeertDenDatensatzDesModells) {
  Modell modell({}, QStringLiteral("/tmp/quenlar-eingang"));  // preview mode: stores nothing
  const Feier f = feier(7, 2, 1, 90, false);
  modell.setzeFeier(f);
  int geleert = 0;
  QObject::connect(&modell, &Modell::feierGeaendert, [&] { geleert += !modell.feier().has_value(); });

  // With the mouse.
  {
    Huelle h(f, [&] { modell.setzeFeier(std::nullopt); });
    h.fenster.show();
    Knopf* w = h.bild->weiterKnopf();
    QTest::mouseClick(w, Qt::LeftButton, {}, w->kapsel().center().toPoint());
    EXPECT_FALSE(modell.feier());
    EXPECT_EQ(geleert, 1);
  }
  // With the keyboard: the continue button has the focus when the screen shows.
  modell.setzeFeier(f);
  {
    Huelle h(f, [&] { modell.setzeFeier(std::nullopt); });
    h.fenster.show();
    QApplication::setActiveWindow(&h.fenster);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&h.fenster));
    EXPECT_TRUE(h.bild->weiterKnopf()->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(modell.feier());
    EXPECT_EQ(geleert, 2);
  }
}

TEST(FertigBild, BerichtKnopfZeigtDieDateiJedesMal) {
  const QString pfad = QStringLiteral("/tmp/QUENLAR-Berichte/QUENLAR-Bericht-2024-01-01-120000.txt");
  Huelle h(feier(1, 1, 0, 5, false, pfad));
  QStringList gezeigt;
  h.bild->setzeAnzeiger([&](const QString& d) { gezeigt << d; });
  h.fenster.show();
  Knopf* b = h.bild->berichtKnopf();
  ASSERT_NE(b, nullptr);
  QTest::mouseClick(b, Qt::LeftButton, {}, b->kapsel().center().toPoint());
  QTest::mouseClick(b, Qt::LeftButton, {}, b->kapsel().center().toPoint());
  EXPECT_EQ(gezeigt, (QStringList{pfad, pfad}));
}

TEST(FertigBild, AuftrittFedertEinUndDerTaktStehtDanach) {
  Huelle h(feier(2, 1, 0, 5, true));  // stopped: no confetti keeps the clock going
  EXPECT_EQ(h.bild->auftritt(), 0);
  h.fenster.show();
  EXPECT_TRUE(h.bild->trittAuf());
  EXPECT_LT(h.bild->auftritt(), 0.5);
  h.fenster.hide();  // gone from the screen: no ticks
  EXPECT_FALSE(h.bild->trittAuf());
  EXPECT_FALSE(Taktgeber::instanz().laeuft());
  h.fenster.show();
  EXPECT_TRUE(h.bild->trittAuf());
  double hoechstens = 0;
  ASSERT_TRUE(warteBis(
      [&] {
        hoechstens = std::max(hoechstens, h.bild->auftritt());
        return !h.bild->trittAuf();
      },
      3));
  EXPECT_GT(hoechstens, 1.0);  // the spring overshoots on its way
  EXPECT_EQ(h.bild->auftritt(), 1);
  EXPECT_FALSE(Taktgeber::instanz().laeuft());

  // A finished run starts its confetti with the entrance.
  Huelle f(feier(2, 1, 0, 5, false));
  ASSERT_NE(f.bild->konfetti(), nullptr);
  EXPECT_FALSE(f.bild->konfetti()->laeuft());
  f.fenster.show();
  EXPECT_TRUE(f.bild->konfetti()->laeuft());
  EXPECT_TRUE(f.bild->konfetti()->tickt());
}

TEST(FertigBild, ImBildSofortImEndzustandInDerFarbeDesLaufs) {
  for (Erscheinung e : {Erscheinung::hell, Erscheinung::dunkel}) {
    for (bool angehalten : {false, true}) {
      Huelle h(
          feier(156, 12, 126, 2280, angehalten, QStringLiteral("/tmp/b.txt")), [] {}, true);
      const QImage bild = qttest::bildVon(h.fenster, e);
      ASSERT_FALSE(bild.isNull());
      EXPECT_EQ(h.bild->auftritt(), 1);
      EXPECT_FALSE(h.bild->trittAuf());
      if (!angehalten) {
        EXPECT_FALSE(h.bild->konfetti()->tickt());
      }

      // The top of the ring, full drawn, in the run's accent.
      const QRectF a = h.bild->abzeichen();
      const QColor oben = qttest::punkt(bild, a.center().x(), a.center().y() - 48);
      const QColor gruen = Signalfarben::gruen(e), gold = Farben::gold(&h.fenster);
      const QColor erwartet = angehalten ? gold : gruen, andere = angehalten ? gruen : gold;
      EXPECT_LT(qttest::abstand(oben, erwartet), qttest::abstand(oben, andere))
          << Erscheinungen::name(e) << " angehalten=" << angehalten;
      // The ring closes: its left point is drawn too (the end of the sweep).
      const QColor links = qttest::punkt(bild, a.center().x() - 48, a.center().y());
      EXPECT_GT(qttest::abstand(links, Systemfarben::fenster(e)), 60) << Erscheinungen::name(e);
      // The buttons stand in full opacity: the light end of the gold, as
      // far moved as its label needs.
      Knopf* w = h.bild->weiterKnopf();
      const QPointF innen =
          w->mapTo(&h.fenster, w->kapsel().center().toPoint()) + QPointF(w->kapsel().width() / 2 - 3, 0);
      const QColor ende =
          Signalfarben::lesbarGemacht(QColor::fromRgbF(0.99f, 0.8f, 0.38f), Farben::aufGold(&h.fenster));
      EXPECT_LT(qttest::abstand(qttest::punkt(bild, innen.x(), innen.y()), ende), 40) << Erscheinungen::name(e);
    }
  }
}


// Every text of the screen against every pixel of its box (the glow is
// strongest under the subtitle and the figures), in both appearances and
// in the accent of every kind of run: at least 4.5:1. The confetti strips,
// which fly through for three seconds, are left out.
TEST(FertigBild, JederTextLiestAufDemGlanzBisInSeineMitte) {
  struct Fall {
    const char* name;
    Feier f;
  };
  const Fall faelle[] = {
      {"fertig", feier(156, 12, 126, 2280, false, QStringLiteral("/tmp/b.txt"))},
      {"teils", feier(4, 1, 2, 30, false, QStringLiteral("/tmp/b.txt"), 1)},
      {"misslungen", feier(0, 0, 0, 5, false, QStringLiteral("/tmp/b.txt"), 3)},
      {"angehalten", feier(3, 1, 4, 3725, true, QStringLiteral("/tmp/b.txt"))},
  };
  for (Erscheinung e : {Erscheinung::hell, Erscheinung::dunkel}) {
    for (const Fall& fall : faelle) {
      Huelle h(fall.f, [] {}, true);
      if (h.bild->konfetti()) h.bild->konfetti()->hide();
      const std::vector<Abbildner::Textkontrast> texte = Abbildner::kontraste(h.fenster, e, 2);
      EXPECT_GE(texte.size(), 7u) << fall.name;
      double tiefster = 21;
      for (const Abbildner::Textkontrast& t : texte) {
        if (!t.aktiv) continue;
        tiefster = std::min(tiefster, t.schwaechster);
        EXPECT_GE(t.schwaechster, 4.5) << Erscheinungen::name(e) << " " << fall.name << ": "
                                       << t.text.toStdString() << " on " << t.schwaechsterGrund.name().toStdString();
      }
      std::printf("%-7s %-11s niedrigster %5.2f:1\n", std::string(Erscheinungen::name(e)).c_str(), fall.name, tiefster);
    }
  }
}

// Nothing could show the report: the subtitle says where it lies, on as
// many lines as it takes, all of them inside the screen of the smallest
// window, above the figures and the buttons.
TEST(FertigBild, BerichtOhneDateimanagerSagtImBildWoErLiegt) {
  // A session bus of the test's own, on which no file manager answers.
  testhilfe::Nachrichtenbus bus;
  TESTHILFE_BRAUCHT(bus.starte(), "dbus-daemon");
  ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.adresse().c_str(), 1);
  const QString pfad = QStringLiteral(
      "/home/anna-lena.musterfrau/Musik/Sammlung der klassischen Aufnahmen/QUENLAR-Berichte/"
      "QUENLAR-Bericht-2024-01-01-120000.txt");
  Huelle h(feier(1, 1, 0, 5, false, pfad));
  h.fenster.resize(720, 462);
  h.fenster.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.fenster));
  const QString hinweis = QString::fromStdString(QuenlarConverter::lok("bericht.liegt", pfad.toStdString()));
  Knopf* b = h.bild->berichtKnopf();
  QTest::mouseClick(b, Qt::LeftButton, {}, b->kapsel().center().toPoint());
  ASSERT_TRUE(warteBis([&] { return h.bild->untertitel() == hinweis; }, 40)) << h.bild->untertitel().toStdString();

  const double breite = h.fenster.width() * 2.0;
  QString gezeigt;
  double unten = 0;
  for (const Abbildner::Textkontrast& t : Abbildner::kontraste(h.fenster, Erscheinung::hell, 2)) {
    if (!hinweis.contains(t.text) || t.text.size() < 8) continue;
    gezeigt += (gezeigt.isEmpty() ? "" : " ") + t.text;
    EXPECT_GE(t.rahmen.left(), 0) << t.text.toStdString();
    EXPECT_LE(t.rahmen.right(), breite) << t.text.toStdString();
    unten = std::max(unten, t.rahmen.bottom());
  }
  EXPECT_EQ(gezeigt.remove(' '), QString(hinweis).remove(' '));
  // The buttons moved down below it.
  EXPECT_LE(unten, b->mapTo(&h.fenster, QPoint(0, 0)).y() * 2.0);
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// A screen made apart and then put into a picture stands in its end state
// (its buttons at full opacity) before anything is drawn; drawing it
// changes nothing.
TEST(FertigBild, InsBildGelegtStehtEsVorDemMalenImEndzustand) {
  QWidget fenster;
  Vorlage::setze(&fenster, true);
  auto* bild = new FertigBild(feier(2, 1, 0, 10, false, QStringLiteral("/tmp/b.txt")), [] {});
  auto* zeile = bild->weiterKnopf()->parentWidget();
  auto deckkraft = [&] {
    auto* w = qobject_cast<QGraphicsOpacityEffect*>(zeile->graphicsEffect());
    return !w || !w->isEnabled() ? 1.0 : w->opacity();
  };
  EXPECT_EQ(deckkraft(), 0.0);  // apart, the entrance has not begun
  bild->setParent(&fenster);
  EXPECT_EQ(deckkraft(), 1.0);
  fenster.resize(760, 462);
  bild->resize(760, 462);
  const QImage vorher = qttest::bildVon(fenster, Erscheinung::hell);
  EXPECT_EQ(deckkraft(), 1.0);
  EXPECT_EQ(qttest::bildVon(fenster, Erscheinung::hell), vorher);
}
