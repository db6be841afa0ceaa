/*
 * Checks the symbol drawing through its pixels. The helpers paint a named symbol on a transparent
 * square and add up its opacity, so the tests can compare amounts of ink instead of reference
 * pictures. They cover the set of names, unknown names, uniform translucency, stroke weight and
 * the pixmap and icon built from a symbol.
 */
#include "TovraneCore/Stil/Symbol.h"

#include <QPainter>

#include "Testhilfe/QtTesthilfe.h"

namespace {

QImage leer(int seite) {
  QImage b(seite, seite, QImage::Format_ARGB32_Premultiplied);
  b.fill(Qt::transparent);
  return b;
}

// Sums alpha and ignores colour, so an opaque pixel counts as 1 and an opaque 48 by 48 square
// gives 2304. Half covered edge pixels count in proportion.
double tinte(const QImage& b) {
  double summe = 0;
  for (int y = 0; y < b.height(); ++y) {
    for (int x = 0; x < b.width(); ++x) summe += qAlpha(b.pixel(x, y));
  }
  return summe / 255;
}

QImage gemalt(const char* name, QColor farbe, Schriften::Gewicht g = Schriften::Gewicht::normal, int seite = 48) {
  QImage b = leer(seite);
  QPainter p(&b);
  EXPECT_TRUE(Symbol::male(p, QRectF(0, 0, seite, seite), name, farbe, g)) << name;
  p.end();
  return b;
}

}  // namespace

TEST(Symbol, JedesSymbolDesFenstersIstDaUndZeichnet) {
  const char* fenster[] = {"folder",          "tray.and.arrow.down", "tray.and.arrow.down.fill",
                           "waveform",        "checkmark",           "xmark",
                           "text.bubble",     "questionmark",        "speaker.slash",
                           "exclamationmark", "doc.on.doc",          "minus",
                           "music.note",      "stop.fill",           "pause.fill",
                           "doc.text",        "arrow.right",         "exclamationmark.triangle.fill"};
  for (const char* n : fenster) {
    SCOPED_TRACE(n);
    EXPECT_TRUE(Symbol::vorhanden(n));
    EXPECT_GT(tinte(gemalt(n, Qt::black)), 20);
  }
  // Together with the loop above, this makes a symbol added to the library fail here until its
  // name is in the list.
  EXPECT_EQ(Symbol::namen().size(), std::size(fenster));
}

TEST(Symbol, UnbekannterNameZeichnetNichts) {
  QImage b = leer(24);
  QPainter p(&b);
  EXPECT_FALSE(Symbol::male(p, QRectF(0, 0, 24, 24), "gibt.es.nicht", Qt::black));
  p.end();
  EXPECT_EQ(tinte(b), 0);
  EXPECT_FALSE(Symbol::vorhanden("gibt.es.nicht"));
  EXPECT_TRUE(Symbol::bild("gibt.es.nicht", 24, Qt::black).isNull());
  EXPECT_TRUE(Symbol::icon("gibt.es.nicht", Qt::black).isNull());
}

TEST(Symbol, FarbeUndDeckkraftGeltenFuerDasGanzeZeichen) {
  const QImage voll = gemalt("stop.fill", QColor(200, 30, 40));
  EXPECT_EQ(voll.pixelColor(24, 24), QColor(200, 30, 40));
  // Translucent: applied once, also where the two strokes of the cross meet.
  const QImage kreuz = gemalt("xmark", QColor(0, 0, 0, 128));
  // Two separately painted strokes at alpha 128 would add up to about 192 where they cross, so the
  // maximum over the picture shows whether the opacity was applied twice.
  int hoechste = 0;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 48; ++x) hoechste = std::max(hoechste, qAlpha(kreuz.pixel(x, y)));
  }
  EXPECT_NEAR(hoechste, 128, 2);
  // The crossing itself must be painted too: a hole in the middle would pass the maximum check
  // above.
  EXPECT_NEAR(qAlpha(kreuz.pixel(24, 24)), 128, 2);
}

TEST(Symbol, GewichtMachtDenStrichDicker) {
  using G = Schriften::Gewicht;
  const double duenn = tinte(gemalt("checkmark", Qt::black, G::duenn));
  const double normal = tinte(gemalt("checkmark", Qt::black, G::normal));
  const double schwer = tinte(gemalt("checkmark", Qt::black, G::schwer));
  EXPECT_LT(duenn, normal);
  EXPECT_LT(normal, schwer);
  // A filled pictogram has no stroke to change.
  EXPECT_EQ(tinte(gemalt("stop.fill", Qt::black, G::duenn)), tinte(gemalt("stop.fill", Qt::black, G::schwer)));
}

TEST(Symbol, BildUndIcon) {
  EXPECT_DOUBLE_EQ(Symbol::seite(10), 12);
  const QPixmap b = Symbol::bild("folder", 13.2, Qt::black, 2);
  // 13.2 at scale 2 is 26.4 pixels, and the expected side is 26, so the fraction is not rounded
  // up.
  EXPECT_EQ(b.size(), QSize(26, 26));
  EXPECT_EQ(b.devicePixelRatio(), 2);
  EXPECT_GT(tinte(b.toImage().convertToFormat(QImage::Format_ARGB32)), 10);
  const QIcon i = Symbol::icon("checkmark", Qt::black);
  ASSERT_FALSE(i.isNull());
  EXPECT_GT(tinte(i.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32)), 10);
}
