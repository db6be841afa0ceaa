/*
 * Checks the colour rules: signal colours and gold must reach the minimum contrast on both window
 * grounds, and text on gold must take the better of black and white. The first tests measure
 * contrast and compare it with what lesbarGemacht returns, including the boundary where it starts
 * to change a colour. The last two cover how a widget finds its appearance and how the system's is
 * read from the palette. Those two alter state shared by the whole process and put it back before
 * they end.
 */
#include "TovraneCore/Stil/Stilfarben.h"

#include <QApplication>
#include <QWidget>

#include "Testhilfe/QtTesthilfe.h"
#include "TovraneCore/Leistenfarbe.h"

namespace {

using Kontrast::luminanz;

double kontrast(const QColor& a, const QColor& b) { return Kontrast::verhaeltnis(a, b); }

QColor grau(int stufe) { return QColor(stufe, stufe, stufe); }

// The mark's hue and saturation at a brightness of 0.72, before any adjustment to a ground.
QColor goldGrund() {
  const auto c = Leistenfarbe::rgb(Markenfarbe::farbton, Markenfarbe::saettigung, 0.72);
  return QColor::fromRgbF(static_cast<float>(c.rot), static_cast<float>(c.gruen), static_cast<float>(c.blau));
}

const Erscheinung beide[] = {Erscheinung::hell, Erscheinung::dunkel};

}  // namespace

TEST(Farben, SignalUndGoldLesenSichAufBeidenFenstergruenden) {
  struct Farbe {
    const char* name;
    // A function instead of a colour, because the value depends on the appearance and is resolved
    // inside the loop.
    QColor (*von)(Erscheinung);
  };
  const Farbe farben[] = {{"gruen", Signalfarben::gruen},
                          {"orange", Signalfarben::orange},
                          {"rot", Signalfarben::rot},
                          {"gold", Markenfarbe::gold}};
  for (Erscheinung e : beide) {
    for (const auto& f : farben) {
      SCOPED_TRACE(testing::Message() << f.name << " " << Erscheinungen::name(e));
      const QColor c = f.von(e);
      EXPECT_GE(kontrast(c, Systemfarben::fenster(e)), Leistenfarbe::mindestKontrast);
      EXPECT_EQ(c.alpha(), 255);
    }
  }
  // The raw system colours do not all read on light grey: the rule changes them.
  EXPECT_LT(kontrast(Systemfarben::gruen(Erscheinung::hell), Systemfarben::fenster(Erscheinung::hell)), 4.5);
  EXPECT_NE(Signalfarben::gruen(Erscheinung::hell), Systemfarben::gruen(Erscheinung::hell));
  // The two appearances resolve to different colours.
  EXPECT_NE(Markenfarbe::gold(Erscheinung::hell), Markenfarbe::gold(Erscheinung::dunkel));
}

TEST(Farben, LesbarGemachtUeberFarbtoeneUndBeideErscheinungen) {
  for (Erscheinung e : beide) {
    const QColor grund = Systemfarben::fenster(e);
    // 24 hues, three saturations, three brightness values and two grounds make 432 cases. The
    // alpha of 0.6 has to survive the change.
    for (int i = 0; i < 24; ++i) {
      const double h = i / 24.0;
      for (double s : {0.5, 0.78, 1.0}) {
        for (double v : {0.35, 0.7, 1.0}) {
          SCOPED_TRACE(testing::Message() << Erscheinungen::name(e) << " h " << h << " s " << s << " v " << v);
          const auto basis = Leistenfarbe::rgb(h, s, v);
          const QColor f = QColor::fromRgbF(static_cast<float>(basis.rot), static_cast<float>(basis.gruen),
                                            static_cast<float>(basis.blau), 0.6f);
          const QColor l = Signalfarben::lesbarGemacht(f, grund);
          EXPECT_GE(kontrast(l, grund), Leistenfarbe::mindestKontrast);
          EXPECT_NEAR(l.alphaF(), 0.6, 1e-4);
          if (l != f) {
            // Compared when the colour was changed; one that already reads comes back equal and
            // needs no check of its hue.
            EXPECT_NEAR(l.toHsv().hsvHueF(), f.toHsv().hsvHueF(), 1e-3);  // the hue stays
          }
        }
      }
    }
  }
}

TEST(Farben, GoldAufGrauenGruenden) {
  const QColor gold = goldGrund();
  EXPECT_NEAR(luminanz(gold), 0.276, 0.001);
  // With a luminance of 0.276 the gold reaches about 2.7 on grey 236 and about 4.0 on grey 50,
  // both too little. So its brightness falls from 0.72 to 0.52 on the light ground and rises to
  // 0.78 on the dark one, while the saturation is kept on the light one.
  const QColor aufHell = Signalfarben::lesbarGemacht(gold, grau(236));
  EXPECT_NEAR(aufHell.toHsv().valueF(), 0.52, 1e-4);
  EXPECT_NEAR(aufHell.toHsv().hsvSaturationF(), 0.78, 1e-4);
  const QColor aufDunkel = Signalfarben::lesbarGemacht(gold, grau(50));
  EXPECT_NEAR(aufDunkel.toHsv().valueF(), 0.78, 1e-4);
  // On grey 30 the gold already reads (contrast about 5.18): unchanged.
  EXPECT_NEAR(kontrast(gold, grau(30)), 5.18, 0.01);
  EXPECT_EQ(Signalfarben::lesbarGemacht(gold, grau(30)), gold);
  // The window backgrounds are those greys.
  EXPECT_EQ(Markenfarbe::gold(Erscheinung::hell), aufHell);
  EXPECT_EQ(Markenfarbe::gold(Erscheinung::dunkel), aufDunkel);
}

TEST(Farben, LesbarGemachtGibtLesbareFarbenUnveraendertZurueck) {
  // The very colour, in its own colour model, when it reads already.
  const QColor hsv = QColor::fromHsvF(0.6f, 0.9f, 0.3f, 0.8f);
  ASSERT_GE(kontrast(hsv, grau(236)), 4.5);
  const QColor l = Signalfarben::lesbarGemacht(hsv, grau(236));
  // The colour model is checked separately, since a conversion to RGB and back could lose it while
  // looking the same.
  EXPECT_EQ(l.spec(), QColor::Hsv);
  EXPECT_EQ(l, hsv);
  // The boundary: the darkest grey on which black reaches 4.5 keeps black,
  // the grey just below it does not (luminance about 0.175).
  auto grauAus16 = [](int stufe) {
    QColor c;
    // QColor stores 16 bits a channel. Steps of 8 bits would change the luminance by about 0.003
    // here, too coarse to meet the 1e-4 asked below.
    c.setRgbF(stufe / 65535.0f, stufe / 65535.0f, stufe / 65535.0f);
    return c;
  };
  // Searches upwards for the first grey that is light enough. Black reaches 4.5 when (L + 0.05) /
  // 0.05 = 4.5, that is at L = 0.175.
  int grenze = 0;
  while (grenze < 65535 && kontrast(Qt::black, grauAus16(grenze)) < 4.5) ++grenze;
  ASSERT_GT(grenze, 0);
  ASSERT_NEAR(luminanz(grauAus16(grenze)), 0.175, 1e-4);
  EXPECT_EQ(Signalfarben::lesbarGemacht(Qt::black, grauAus16(grenze)), QColor(Qt::black));
  EXPECT_NE(Signalfarben::lesbarGemacht(Qt::black, grauAus16(grenze - 1)), QColor(Qt::black));
  // Nothing to convert: the colour as given.
  EXPECT_FALSE(Signalfarben::lesbarGemacht(QColor(), grau(236)).isValid());
  // Without a valid ground there is no contrast to compute, so the colour comes back as it was.
  EXPECT_EQ(Signalfarben::lesbarGemacht(QColor(200, 200, 0), QColor()), QColor(200, 200, 0));
}

TEST(Farben, AufGold) {
  EXPECT_EQ(Markenfarbe::aufGoldFuer(QColor(255, 220, 120)), QColor(Qt::black));
  EXPECT_EQ(Markenfarbe::aufGoldFuer(QColor(120, 90, 20)), QColor(Qt::white));
  EXPECT_EQ(Markenfarbe::aufGoldFuer(QColor()), QColor(Qt::white));
  // Whichever reads better: white up to a luminance of sqrt(1.05 · 0.05) − 0.05
  // (about 0.1791, where both reach 4.58:1), black above.
  const auto grauMit = [](double l) {
    // Turns a luminance back into an sRGB channel value. At 0.178 white reaches about 4.61 and
    // black 4.56; at 0.181 white has about 4.55 and black 4.62, so the choice flips between them.
    const double c = 1.055 * std::pow(l, 1 / 2.4) - 0.055;
    return QColor::fromRgbF(static_cast<float>(c), static_cast<float>(c), static_cast<float>(c));
  };
  const QColor knapp = grauMit(0.178);
  const QColor drueber = grauMit(0.181);
  EXPECT_EQ(Markenfarbe::aufGoldFuer(knapp), QColor(Qt::white));
  EXPECT_EQ(Markenfarbe::aufGoldFuer(drueber), QColor(Qt::black));
  for (Erscheinung e : beide) {
    SCOPED_TRACE(Erscheinungen::name(e));
    EXPECT_EQ(Markenfarbe::aufGold(e), Markenfarbe::aufGoldFuer(Markenfarbe::gold(e)));
  }
}

TEST(Farben, FesteFarben) {
  EXPECT_EQ(Markenfarbe::kopfband(), QColor(26, 30, 54));
  // Channels are held in 16 bits, so a value such as 0.97 comes back slightly rounded and is
  // compared with a tolerance.
  EXPECT_NEAR(Markenfarbe::aufKopfband().redF(), 0.97, 1e-4);
  EXPECT_EQ(Markenfarbe::aufKopfband().red(), Markenfarbe::aufKopfband().blue());
  EXPECT_NEAR(Markenfarbe::aufKopfbandLeise().greenF(), 0.72, 1e-4);
  EXPECT_EQ(Systemfarben::fenster(Erscheinung::hell), grau(236));
  EXPECT_EQ(Systemfarben::fenster(Erscheinung::dunkel), grau(50));
}

TEST(Erscheinung, GiltFuerAllesDarinBisEtwasAnderesGesetztIst) {
  // Later lines rely on light as the default, so the test stops here if the process starts out
  // otherwise.
  ASSERT_EQ(Erscheinungen::standard(), Erscheinung::hell);
  QWidget fenster;
  auto* mitte = new QWidget(&fenster);
  auto* innen = new QWidget(mitte);
  EXPECT_EQ(Erscheinungen::von(innen), Erscheinung::hell);
  Erscheinungen::setze(&fenster, Erscheinung::dunkel);
  EXPECT_EQ(Erscheinungen::von(innen), Erscheinung::dunkel);
  EXPECT_EQ(innen->palette().color(QPalette::Window), Systemfarben::fenster(Erscheinung::dunkel));
  // The nearest ancestor with a setting wins: `innen` now takes light from `mitte`, while the
  // window above stays dark.
  Erscheinungen::setze(mitte, Erscheinung::hell);
  EXPECT_EQ(Erscheinungen::von(innen), Erscheinung::hell);
  EXPECT_EQ(Erscheinungen::von(&fenster), Erscheinung::dunkel);
  EXPECT_EQ(Erscheinungen::von(nullptr), Erscheinung::hell);
  Erscheinungen::setzeStandard(Erscheinung::dunkel);
  EXPECT_EQ(Erscheinungen::von(nullptr), Erscheinung::dunkel);
  // The default holds for the whole process; left on dark, it would change the tests that run
  // afterwards.
  Erscheinungen::setzeStandard(Erscheinung::hell);
}

TEST(Erscheinung, SystemErscheinungAusDerPalette) {
  // The application palette is shared by all widgets, so it is saved here and restored at the end.
  const QPalette vorher = QApplication::palette();
  QApplication::setPalette(Erscheinungen::palette(Erscheinung::dunkel));
  EXPECT_EQ(Erscheinungen::desSystems(), Erscheinung::dunkel);
  QApplication::setPalette(Erscheinungen::palette(Erscheinung::hell));
  EXPECT_EQ(Erscheinungen::desSystems(), Erscheinung::hell);
  QApplication::setPalette(vorher);
}
