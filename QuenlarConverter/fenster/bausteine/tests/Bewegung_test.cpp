// The window's animation clock and its pieces: the clock runs only while an
// animation does, eased values reach their targets, a redrawn view stops
// costing ticks when it is hidden, and a view drawn into a picture shows
// end states at once.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "QuenlarConverter/fenster/bausteine/Bewegung.h"
#include "QuenlarConverter/fenster/bausteine/Taktgeber.h"
#include "QuenlarConverter/fenster/bausteine/Vorlage.h"
#include "Testhilfe/QtTesthilfe.h"

namespace {

// Ticks the clock by hand until `fertig` holds or `sekunden` have passed.
template <class F>
bool tickeBis(F fertig, double sekunden = 3) {
  Taktgeber& t = Taktgeber::instanz();
  const double ende = t.jetzt() + sekunden;
  while (t.jetzt() < ende) {
    if (fertig()) return true;
    QTest::qWait(Taktgeber::taktMs);
  }
  return fertig();
}

}  // namespace

TEST(Kurve, EndpunkteUndVerlauf) {
  struct Fall {
    Kurve kurve;
    double mitte_min, mitte_max;  // value at half the duration
  };
  const Fall faelle[] = {
      {Kurve::linear(1), 0.5, 0.5},
      {Kurve::einfahren(1), 0.2, 0.45},   // slow start
      {Kurve::ausfahren(1), 0.55, 0.8},   // slow end
      {Kurve::einUndAus(1), 0.45, 0.55},  // symmetric
  };
  for (const Fall& f : faelle) {
    EXPECT_EQ(f.kurve.bei(0), 0);
    EXPECT_EQ(f.kurve.bei(1), 1);
    EXPECT_EQ(f.kurve.bei(5), 1);
    EXPECT_GE(f.kurve.bei(0.5), f.mitte_min);
    EXPECT_LE(f.kurve.bei(0.5), f.mitte_max);
    double vorher = 0;
    for (double t = 0; t <= 1.0001; t += 0.01) {  // never runs backwards
      EXPECT_GE(f.kurve.bei(t) + 1e-9, vorher);
      vorher = f.kurve.bei(t);
    }
  }
}

TEST(Kurve, FederSchwingtUndKommtZurRuhe) {
  const Kurve weich = Kurve::feder(0.45, 0.6);
  double hoechstens = 0;
  for (double t = 0; t < weich.ende(); t += 0.005) hoechstens = std::max(hoechstens, weich.bei(t));
  EXPECT_GT(hoechstens, 1.02);  // overshoots below a damping of 1
  EXPECT_NEAR(weich.bei(weich.ende() - 1e-6), 1.0, 2e-3);
  EXPECT_EQ(weich.bei(weich.ende()), 1.0);

  const Kurve fest = Kurve::feder(0.45, 1.0);
  for (double t = 0; t < fest.ende(); t += 0.005) EXPECT_LE(fest.bei(t), 1.0 + 1e-9);
  EXPECT_NEAR(fest.bei(fest.ende() - 1e-6), 1.0, 2e-3);
}

TEST(Uebergang, ErreichtDasZielUndDerTaktStehtDanach) {
  QWidget w;
  w.show();
  Uebergang u(&w, 0);
  u.zu(10, Kurve::ausfahren(0.1));
  EXPECT_TRUE(u.bewegtSich());
  EXPECT_TRUE(Taktgeber::instanz().laeuft());
  EXPECT_LT(u.wert(), 10);
  ASSERT_TRUE(tickeBis([&] { return !u.bewegtSich(); }));
  EXPECT_EQ(u.wert(), 10);
  EXPECT_FALSE(Taktgeber::instanz().laeuft());
}

TEST(Uebergang, NeuesZielUnterwegsBeginntBeimGezeigtenWert) {
  QWidget w;
  w.show();
  Uebergang u(&w, 0);
  u.zu(1, Kurve::linear(0.4));
  QTest::qWait(120);
  const double mitten = u.wert();
  EXPECT_GT(mitten, 0);
  u.zu(-1, Kurve::linear(0.4));
  EXPECT_NEAR(u.wert(), mitten, 0.1);  // no jump back to 0 or to 1
  ASSERT_TRUE(tickeBis([&] { return !u.bewegtSich(); }));
  EXPECT_EQ(u.wert(), -1);
}

TEST(Uebergang, ImBildSofortAmZiel) {
  QWidget fenster;
  QWidget innen(&fenster);
  Vorlage::setze(&fenster, true);
  EXPECT_TRUE(Vorlage::zeichnet(&innen));
  Uebergang u(&innen, 0);
  u.zu(3, Kurve::feder(0.5, 0.7));
  EXPECT_FALSE(u.bewegtSich());
  EXPECT_EQ(u.wert(), 3);
  EXPECT_FALSE(Taktgeber::instanz().laeuft());
}

TEST(Uebergang, EndetMitSeinerAnsicht) {
  auto* w = new QWidget;
  auto* u = new Uebergang(w, 0);
  u->zu(1, Kurve::linear(10));
  EXPECT_TRUE(Taktgeber::instanz().laeuft());
  delete u;
  delete w;
  EXPECT_EQ(Taktgeber::instanz().anzahl(), 0u);
  EXPECT_FALSE(Taktgeber::instanz().laeuft());
}

TEST(Zeitleiste, TicktNurSichtbarUndNurBisZumHalt) {
  QWidget eltern;
  QWidget w(&eltern);
  Zeitleiste z(&w);
  z.starte();
  EXPECT_TRUE(z.laeuft());
  EXPECT_FALSE(z.tickt());  // not shown yet
  eltern.show();
  EXPECT_TRUE(z.tickt());
  EXPECT_TRUE(Taktgeber::instanz().laeuft());
  eltern.hide();  // hiding a parent hides the view
  EXPECT_FALSE(z.tickt());
  EXPECT_FALSE(Taktgeber::instanz().laeuft());
  eltern.show();
  EXPECT_TRUE(z.tickt());
  z.halte();
  EXPECT_FALSE(z.tickt());
  EXPECT_FALSE(Taktgeber::instanz().laeuft());
}

TEST(Zeitleiste, ImBildSteht) {
  QWidget w;
  Vorlage::setze(&w, true);
  w.show();
  Zeitleiste z(&w);
  z.starte();
  EXPECT_FALSE(z.laeuft());
  EXPECT_FALSE(Taktgeber::instanz().laeuft());
}

TEST(Taktgeber, SchritteDuerfenSichSelbstUndAndereAbmelden) {
  Taktgeber& t = Taktgeber::instanz();
  int a = 0, b = 0;
  Taktgeber::Anmeldung zweite = 0;
  const auto erste = t.melde([&](double) {
    ++a;
    t.beende(zweite);  // unregisters the other one before it runs
    return false;      // and itself
  });
  zweite = t.melde([&](double) { return ++b < 100; });
  t.schreite();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  EXPECT_FALSE(t.gemeldet(erste));
  EXPECT_FALSE(t.gemeldet(zweite));
  EXPECT_FALSE(t.laeuft());
}
