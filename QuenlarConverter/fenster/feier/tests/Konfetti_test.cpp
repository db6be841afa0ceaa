// The confetti: the fixed list of strips, the fade, a burst that ends by
// itself and releases the clock (also when hidden or destroyed), the still
// frame of a picture, and clicks that pass through.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <map>

#include "QuenlarConverter/fenster/feier/Konfetti.h"
#include "QuenlarConverter/fenster/bausteine/Taktgeber.h"
#include "QuenlarConverter/fenster/bausteine/Vorlage.h"
#include "Testhilfe/QtTesthilfe.h"
#include "QuenlarConverter/fenster/bausteine/Fensterfarben.h"

namespace {

// Runs the event loop (and so the clock) until `fertig` holds or `sekunden` pass.
template <class F>
bool warteBis(F fertig, double sekunden) {
  const double ende = Taktgeber::instanz().jetzt() + sekunden;
  while (!fertig() && Taktgeber::instanz().jetzt() < ende) QTest::qWait(Taktgeber::taktMs);
  return fertig();
}

// Pixels that differ clearly from the window background.
int farbige(const QImage& bild, const QColor& grund) {
  int n = 0;
  for (int y = 0; y < bild.height(); ++y)
    for (int x = 0; x < bild.width(); ++x) n += qttest::abstand(bild.pixelColor(x, y), grund) > 40;
  return n;
}

}  // namespace

TEST(Konfetti, DieListeIstFestUndVollstaendig) {
  const auto& liste = Konfetti::teilchen();
  ASSERT_EQ(liste.size(), 90u);
  EXPECT_EQ(&liste, &Konfetti::teilchen());  // computed once
  const Konfetti::Teilchen& erstes = liste.front();
  EXPECT_NEAR(erstes.x, 0.2544, 5e-5);
  EXPECT_NEAR(erstes.vx, 0.3506, 5e-5);
  EXPECT_NEAR(erstes.vy, -0.9253, 5e-5);
  EXPECT_NEAR(erstes.drehung, 0.1463, 5e-5);
  EXPECT_EQ(erstes.farbe, 1);
  EXPECT_NEAR(erstes.groesse, 6.7756, 5e-5);
  std::map<int, int> farben;
  for (const auto& t : liste) {
    EXPECT_GE(t.x, 0.2);
    EXPECT_LT(t.x, 0.8);
    EXPECT_LT(t.vy, 0);
    EXPECT_GE(t.groesse, 5);
    EXPECT_LT(t.groesse, 9);
    ++farben[t.farbe];
  }
  EXPECT_EQ(farben, (std::map<int, int>{{0, 25}, {1, 21}, {2, 16}, {3, 13}, {4, 15}}));
}

TEST(Konfetti, BlendetInDerLetztenSekundeAus) {
  const std::pair<double, double> faelle[] = {{0, 1}, {2.2, 1}, {2.7, 0.5}, {3.2, 0}, {5, 0}};
  for (const auto& [t, d] : faelle) EXPECT_NEAR(Konfetti::deckkraft(t), d, 1e-12) << t;
}

TEST(Konfetti, DerWurfEndetVonSelbstUndGibtDenTaktFrei) {
  QWidget w;
  w.resize(300, 200);
  auto* k = new Konfetti(false, &w);
  k->resize(w.size());
  w.show();
  // Not yet running: nothing drawn, nothing ticks.
  EXPECT_FALSE(k->tickt());
  EXPECT_FALSE(k->zeit());

  k->setzeLaeuft(true);
  EXPECT_TRUE(k->tickt());
  ASSERT_TRUE(k->zeit());
  EXPECT_LT(*k->zeit(), 0.5);

  // Hidden, it costs no tick; shown again, it goes on.
  w.hide();
  EXPECT_FALSE(k->tickt());
  w.show();
  EXPECT_TRUE(k->tickt());

  ASSERT_TRUE(warteBis([&] { return !k->tickt(); }, Konfetti::dauer + 1.5));
  EXPECT_TRUE(k->vorbei());
  EXPECT_FALSE(k->zeit());
  EXPECT_FALSE(Taktgeber::instanz().laeuft());
  // Showing it again after the end does not bring the burst back.
  w.hide();
  w.show();
  EXPECT_FALSE(k->tickt());
}

TEST(Konfetti, WegGenommenMeldetEsSichAb) {
  QWidget w;
  w.resize(300, 200);
  w.show();
  const std::size_t vorher = Taktgeber::instanz().anzahl();
  auto* k = new Konfetti(true, &w);
  k->show();
  EXPECT_TRUE(k->tickt());
  EXPECT_EQ(Taktgeber::instanz().anzahl(), vorher + 1);
  delete k;
  EXPECT_EQ(Taktgeber::instanz().anzahl(), vorher);
}

TEST(Konfetti, ImBildEinFesterAugenblick) {
  for (Erscheinung e : {Erscheinung::hell, Erscheinung::dunkel}) {
    QWidget huelle;
    huelle.setFixedSize(400, 300);
    Vorlage::setze(&huelle, true);
    auto* k = new Konfetti(true, &huelle);
    k->setGeometry(huelle.rect());
    const QImage a = qttest::bildVon(huelle, e);
    EXPECT_FALSE(k->tickt());
    ASSERT_TRUE(k->zeit());
    EXPECT_EQ(*k->zeit(), Konfetti::vorlagenZeit);
    const QImage b = qttest::bildVon(huelle, e);
    EXPECT_EQ(a, b) << Erscheinungen::name(e);
    EXPECT_GT(farbige(a, Systemfarben::fenster(e)), 1000) << Erscheinungen::name(e);
  }
}

TEST(Konfetti, KlicksGehenHindurch) {
  QWidget w;
  w.resize(300, 200);
  auto* knopf = new QPushButton("Darunter", &w);
  knopf->setGeometry(100, 80, 100, 40);
  auto* k = new Konfetti(true, &w);
  k->setGeometry(w.rect());
  k->raise();
  w.show();
  int geklickt = 0;
  QObject::connect(knopf, &QPushButton::clicked, [&] { ++geklickt; });
  // A click at the button's place, delivered where the window sends it.
  QWidget* ziel = w.childAt(150, 100);
  ASSERT_NE(ziel, nullptr);
  EXPECT_EQ(ziel, knopf);
  QTest::mouseClick(ziel, Qt::LeftButton, {}, ziel->mapFrom(&w, QPoint(150, 100)));
  EXPECT_EQ(geklickt, 1);
}
