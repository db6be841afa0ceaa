/*
 * Pins the colour arithmetic with worked values, from luminance and contrast through rgb and the
 * candidate lists up to lesbar, which searches those lists for a colour that reaches a wanted
 * contrast. Further tests fix the hue for a target frequency and the values given for each
 * Zustand. The tests share no state. Exact comparisons mark values that must come out bit for bit,
 * such as list ends and thresholds.
 */
#include "TovraneCore/Leistenfarbe.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Leistenfarbe;

namespace {

// Luminance of a neutral grey given as an 8-bit level, used as a background below.
double grau(int stufe) {
  const double c = stufe / 255.0;
  return luminanz(c, c, c);
}

double kontrastVon(const RGB& f, double grund) { return kontrast(luminanz(f.rot, f.gruen, f.blau), grund); }

}  // namespace

TEST(Leistenfarbe, LuminanzUndKontrast) {
  EXPECT_DOUBLE_EQ(luminanz(1, 1, 1), 1.0);
  EXPECT_DOUBLE_EQ(luminanz(0, 0, 0), 0.0);
  // The threshold itself takes the linear branch.
  EXPECT_DOUBLE_EQ(luminanz(0.03928, 0.03928, 0.03928), 0.03928 / 12.92);
  // The pure primaries show the three weights, which add up to the 1.0 of white.
  EXPECT_DOUBLE_EQ(luminanz(1, 0, 0), 0.2126);
  EXPECT_DOUBLE_EQ(luminanz(0, 1, 0), 0.7152);
  EXPECT_DOUBLE_EQ(luminanz(0, 0, 1), 0.0722);
  // (1 + 0.05) / (0 + 0.05) = 21 is the highest contrast there is; the order of the arguments must
  // not matter.
  EXPECT_DOUBLE_EQ(kontrast(1, 0), 21.0);
  EXPECT_DOUBLE_EQ(kontrast(0, 1), 21.0);
  EXPECT_DOUBLE_EQ(kontrast(0.2, 0.7), kontrast(0.7, 0.2));
  EXPECT_DOUBLE_EQ(kontrast(0.4, 0.4), 1.0);
}

// The hue times 6 splits into sector i and fraction f. Negative hues are not wrapped or clamped: f
// = -0.5 gives t = 1 - 0.5 · 1.5 = 0.25 in sector 0, and q = 1 + 0.5 · 0.5 = 1.25 at i = -1.
TEST(Leistenfarbe, RgbJeSektor) {
  struct Fall {
    double h;
    RGB erwartet;
  };
  // v = 1, s = 0.5: p = 0.5; f = 0.5 in the middle of each sector: q = t = 0.75.
  const Fall faelle[] = {
      {0.5 / 6, {1, 0.75, 0.5}}, {1.5 / 6, {0.75, 1, 0.5}}, {2.5 / 6, {0.5, 1, 0.75}},
      {3.5 / 6, {0.5, 0.75, 1}}, {4.5 / 6, {0.75, 0.5, 1}}, {5.5 / 6, {1, 0.5, 0.75}},
      {1.0, {1, 0.5, 0.5}},       // i = 6 gives remainder 0, f = 0
      {-0.5 / 6, {1, 0.25, 0.5}},  // truncated towards zero: i = 0 with f = -0.5
      {-1.5 / 6, {1, 0.5, 1.25}},  // a negative remainder takes the last sector's rule
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.h);
    const RGB c = rgb(f.h, 0.5, 1.0);
    EXPECT_NEAR(c.rot, f.erwartet.rot, 1e-12);
    EXPECT_NEAR(c.gruen, f.erwartet.gruen, 1e-12);
    EXPECT_NEAR(c.blau, f.erwartet.blau, 1e-12);
  }
  EXPECT_EQ(rgb(0.3, 0, 0.4), (RGB{0.4, 0.4, 0.4}));
  // A negative saturation has to give plain grey as well; the sector formula would yield p = 0.4 ·
  // 1.1 = 0.44.
  EXPECT_EQ(rgb(0.3, -0.1, 0.4), (RGB{0.4, 0.4, 0.4}));
}

TEST(Leistenfarbe, KandidatenlistenTreffenIhrEndeNurGenau) {
  // 44 steps lead from 1.0 to 0.12. On paper one more would hit 0.1, but in binary floating point
  // it does not, so the list ends earlier.
  const auto hell = stufen(1.0, -0.02, 0.1);
  ASSERT_EQ(hell.size(), 45u);
  EXPECT_DOUBLE_EQ(hell.front(), 1.0);
  EXPECT_NEAR(hell.back(), 0.12, 1e-12);
  const auto dunkel = stufen(0.1, 0.02, 1.0);
  ASSERT_EQ(dunkel.size(), 46u);
  EXPECT_EQ(dunkel.back(), 1.0);
  // Nine steps of 0.06 lead from 0.78 to 0.24, and a tenth would pass the end at 0.18; from 0.5,
  // five steps land on 0.2.
  const auto gold = stufen(0.78, -0.06, 0.2);
  ASSERT_EQ(gold.size(), 10u);
  EXPECT_NEAR(gold.back(), 0.24, 1e-12);
  const auto halb = stufen(0.5, -0.06, 0.2);
  ASSERT_EQ(halb.size(), 6u);
  EXPECT_EQ(halb.back(), 0.2);
}

TEST(Leistenfarbe, LesbarSuchtHellstesAufHellemUndDunkelstesAufDunklemGrund) {
  // The two searches come from opposite ends: on white the brightness falls from 1.0 and stops at
  // 0.58, on black it rises from 0.1 and stops at 0.6.
  EXPECT_EQ(lesbar(0.11, 0.78, 1.0, 4.5), (Lesbar{0.78, 0.58}));
  EXPECT_EQ(lesbar(0.11, 0.78, 0.0, 4.5), (Lesbar{0.78, 0.6}));
  EXPECT_DOUBLE_EQ(helligkeit(0.11, 0.78, 1.0, 4.5), 0.58);
  // The found colour reaches the goal, the next candidate towards the
  // background would not.
  const RGB gefunden = rgb(0.11, 0.78, 0.58);
  EXPECT_GE(kontrastVon(gefunden, 1.0), 4.5);
  EXPECT_LT(kontrastVon(rgb(0.11, 0.78, 0.60), 1.0), 4.5);
}

// A goal of 30 lies above the highest possible contrast of 21, so every candidate fails and the
// fallback is what gets tested.
TEST(Leistenfarbe, UnerreichbaresZielGibtDenHoechstenKontrast) {
  // On white the darkest light candidate, 0.12 (0.1 is not among them).
  const Lesbar l = lesbar(0.11, 0.78, 1.0, 30);
  EXPECT_EQ(l.saettigung, 0.78);
  EXPECT_NEAR(l.helligkeit, 0.12, 1e-12);
  // On black the brightest colour at the lowest saturation tried: 0.78 steps
  // down to 0.24 (0.2 is not hit exactly), 0.5 reaches 0.2 itself.
  const Lesbar g = lesbar(0.11, 0.78, 0.0, 30);
  EXPECT_NEAR(g.saettigung, 0.24, 1e-12);
  EXPECT_EQ(g.helligkeit, 1.0);
  const Lesbar h = lesbar(0.11, 0.5, 0.0, 30);
  EXPECT_EQ(h.saettigung, 0.2);
  EXPECT_EQ(h.helligkeit, 1.0);
}

TEST(Leistenfarbe, GrenzenDesDunklenGrundes) {
  // A goal of 1 is met by the first candidate: on a dark background that is
  // the darkest brightness 0.1, on a light one the brightest 1.0.
  EXPECT_EQ(lesbar(0.11, 0.78, 0.3, 1.0), (Lesbar{0.78, 0.1}));
  // The very next double above 0.3 already counts as a light background, so 0.3 itself is the last
  // dark one.
  EXPECT_EQ(lesbar(0.11, 0.78, std::nextafter(0.3, 1.0), 1.0), (Lesbar{0.78, 1.0}));
  // Below a saturation of 0.2 nothing is searched on a dark background.
  EXPECT_EQ(lesbar(0.11, 0.19, 0.0, 1.0), (Lesbar{0.19, 1.0}));
  // 0.2 is still searched and yields the first candidate 0.1, whereas 0.19 above came back with
  // brightness 1.0.
  EXPECT_EQ(lesbar(0.11, 0.2, 0.0, 1.0), (Lesbar{0.2, 0.1}));
}

TEST(Leistenfarbe, GoldAufDenFenstergruenden) {
  const RGB gold = rgb(0.11, 0.78, 0.72);
  // Red is 0.72 · 255 = 183.6. With f = 0.11 · 6 = 0.66, green is 0.72 · (1 - 0.78 · 0.34) · 255 =
  // 134.9 and blue 0.72 · 0.22 · 255 = 40.4.
  EXPECT_EQ(std::lround(gold.rot * 255), 184);
  EXPECT_EQ(std::lround(gold.gruen * 255), 135);
  EXPECT_EQ(std::lround(gold.blau * 255), 40);
  EXPECT_NEAR(luminanz(gold.rot, gold.gruen, gold.blau), 0.276, 0.001);
  // Level 236 is darker than white, so the gold must go down to 0.52 instead of 0.58.
  EXPECT_DOUBLE_EQ(helligkeit(0.11, 0.78, grau(236), 4.5), 0.52);
  EXPECT_DOUBLE_EQ(helligkeit(0.11, 0.78, grau(50), 4.5), 0.78);
  EXPECT_NEAR(kontrastVon(gold, grau(30)), 5.18, 0.01);
}

TEST(Leistenfarbe, LesbarErreichtDasZielUeberAlleFarbtoene) {
  for (double grund : {grau(236), grau(50), 1.0, 0.0}) {
    for (int i = 0; i <= 20; ++i) {
      const double h = i / 20.0;
      for (double s : {0.3, 0.78, 1.0}) {
        SCOPED_TRACE(testing::Message() << "grund " << grund << " farbton " << h << " saettigung " << s);
        const Lesbar l = lesbar(h, s, grund, mindestKontrast);
        // The colour is built from the saturation lesbar returned, not from `s`, since on dark
        // backgrounds the search may lower it.
        EXPECT_GE(kontrastVon(rgb(h, l.saettigung, l.helligkeit), grund), mindestKontrast);
      }
    }
  }
}

TEST(Leistenfarbe, FarbtonJeZiel) {
  EXPECT_EQ(farbton(std::nullopt), 0.58);
  // Targets count by their nearest whole hertz: 431.6 and 432.4 are 432, while 432.5 rounds to
  // 433, which has no hue of its own and gets 0.58.
  EXPECT_EQ(farbton(432.4), 0.11);
  EXPECT_EQ(farbton(431.6), 0.11);
  EXPECT_EQ(farbton(432.5), 0.58);
  EXPECT_EQ(farbton(528.3), 0.515);
  EXPECT_EQ(farbton(440), 0.58);
  // Nine hues evenly spaced from 0.17 to 0.86, so 0.69 / 8 = 0.08625 apart; the fifth is 0.17 + 4
  // · 0.08625 = 0.515.
  const double erwartet[] = {0.17, 0.25625, 0.3425, 0.42875, 0.515, 0.60125, 0.6875, 0.77375, 0.86};
  for (size_t n = 0; n < solfeggio.size(); ++n) {
    SCOPED_TRACE(solfeggio[n]);
    EXPECT_DOUBLE_EQ(farbton(solfeggio[n]), erwartet[n]);
  }
  EXPECT_EQ(farbtonFuerFreiesA4(432.49), 0.11);
  EXPECT_EQ(farbtonFuerFreiesA4(432.5), 0.58);
}

// With `sicher`, a missing target differs from an unlisted one such as 500 only in the second
// value, 0.3 against 0.78. `unsicher` keeps the target's hue, while `aus` and `fehler` ignore the
// target: 432 gives 0.58 and 0 there, not 0.11.
TEST(Leistenfarbe, Anweisungen) {
  EXPECT_EQ(anweisung(std::nullopt, Zustand::sicher), (Anweisung{0.58, 0.3, 1.0, false}));
  EXPECT_EQ(anweisung(432, Zustand::sicher), (Anweisung{0.11, 0.78, 1.0, false}));
  EXPECT_EQ(anweisung(500, Zustand::sicher), (Anweisung{0.58, 0.78, 1.0, false}));
  EXPECT_EQ(anweisung(741, Zustand::unsicher), (Anweisung{0.6875, 0.68, 0.25, true}));
  EXPECT_EQ(anweisung(std::nullopt, Zustand::unsicher), (Anweisung{0.58, 0.68, 0.25, true}));
  EXPECT_EQ(anweisung(432, Zustand::aus), (Anweisung{0.58, 0, 0.25, false}));
  EXPECT_EQ(anweisung(432, Zustand::fehler), (Anweisung{0, 0.8, 1.0, false}));
  EXPECT_EQ(anweisungFuerFreiesA4(431.6, Zustand::sicher), anweisung(432, Zustand::sicher));
  // A free A4 of 440 is treated as no target at all, hence 0.3 and not 0.78 as the second value.
  EXPECT_EQ(anweisungFuerFreiesA4(440, Zustand::sicher), anweisung(std::nullopt, Zustand::sicher));
  EXPECT_EQ(anweisungFuerFreiesA4(440, Zustand::unsicher), (Anweisung{0.58, 0.68, 0.25, true}));
}
