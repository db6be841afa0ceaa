/*
 * Checks that the system fonts resolve to the expected families, sizes and weights on the machine
 * running the tests. A QFont merely holds a request, so the tests ask QFontInfo, font metrics,
 * glyph runs or drawn pixels what is really used. The families named here must be available and
 * the application font set before the tests start.
 */
#include "TovraneCore/Stil/Schriften.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include "Testhilfe/QtTesthilfe.h"

namespace {

// The family that draws the first character of `text` in `schrift`.
QString zeichnendeFamilie(const QFont& schrift, const QString& text) {
  // Laying out the text is what triggers the choice of substitute fonts: each glyph run carries
  // the raw font that supplies its glyphs. Without a line between beginLayout and endLayout there
  // would be no runs, and the result would be an empty string.
  QTextLayout satz(text, schrift);
  satz.beginLayout();
  satz.createLine();
  satz.endLayout();
  const auto laeufe = satz.glyphRuns();
  return laeufe.isEmpty() ? QString() : laeufe.first().rawFont().familyName();
}

// Height in device pixels of the ink of `text` drawn at `skala`.
int tintenhoehe(const QFont& schrift, const QString& text, double skala) {
  // The image is enlarged by `skala` and told so, which lets the painter keep working in logical
  // units: the font and the baseline at y = 40 stay the same at both scales.
  QImage b(static_cast<int>(200 * skala), static_cast<int>(60 * skala), QImage::Format_ARGB32_Premultiplied);
  b.setDevicePixelRatio(skala);
  b.fill(Qt::transparent);
  {
    QPainter p(&b);
    p.setFont(schrift);
    p.setPen(Qt::black);
    p.drawText(QPointF(5, 40), text);
  }
  // Starting values turned inside out, so that the first inked row sets both. Faint edge pixels
  // count as ink; with no ink at all the result is negative.
  int oben = b.height(), unten = -1;
  for (int y = 0; y < b.height(); ++y) {
    for (int x = 0; x < b.width(); ++x) {
      if (qAlpha(b.pixel(x, y)) > 0) {
        oben = std::min(oben, y);
        unten = std::max(unten, y);
      }
    }
  }
  return unten - oben + 1;
}

}  // namespace

TEST(Schriften, DieFestenFamilienSindDa) {
  EXPECT_TRUE(Schriften::vollstaendig());
  EXPECT_EQ(QFontInfo(Schriften::system(13)).family(), QStringLiteral("Noto Sans"));
  const QFont fest = Schriften::system(11, Schriften::Gewicht::normal, Schriften::Art::festbreit);
  EXPECT_EQ(QFontInfo(fest).family(), QStringLiteral("DejaVu Sans Mono"));
  EXPECT_TRUE(QFontInfo(fest).fixedPitch());
  // The application font is the system font of 13.
  EXPECT_EQ(QApplication::font().families(), Schriften::familien());
}

TEST(Schriften, ZeichenAndererSchriftenKommenAusDenErsatzfamilien) {
  const QFont f = Schriften::system(13);
  EXPECT_EQ(zeichnendeFamilie(f, QStringLiteral("A")), QStringLiteral("Noto Sans"));
  EXPECT_EQ(zeichnendeFamilie(f, QStringLiteral("\u2304")), QStringLiteral("DejaVu Sans"));
  EXPECT_EQ(zeichnendeFamilie(f, QStringLiteral("漢字")), QStringLiteral("Noto Sans CJK JP"));
  EXPECT_EQ(zeichnendeFamilie(f, QString::fromUtf8("\U0001F3B5")), QStringLiteral("Noto Color Emoji"));
  // The fixed-width font has its own substitutes: East Asian characters come from the Mono
  // variant, not from the one used above.
  const QFont fest = Schriften::system(11, Schriften::Gewicht::normal, Schriften::Art::festbreit);
  EXPECT_EQ(zeichnendeFamilie(fest, QStringLiteral("日本")), QStringLiteral("Noto Sans Mono CJK JP"));
}

TEST(Schriften, GroesseInLogischenPixeln) {
  // Qt's font engines take whole pixel sizes: halves round up.
  const std::pair<double, int> faelle[] = {{8.5, 9}, {11.0, 11}, {12.5, 13}, {36.0, 36}};
  for (const auto& [groesse, pixel] : faelle) {
    SCOPED_TRACE(groesse);
    const QFont f = Schriften::system(groesse);
    QFont vergleich(QStringLiteral("Noto Sans"));
    // The comparison font is asked for in whole pixels, so an equal ascent shows that 8.5 is
    // really drawn as 9 and not just reported so.
    vergleich.setPixelSize(pixel);
    EXPECT_EQ(QFontInfo(f).pixelSize(), pixel);
    EXPECT_DOUBLE_EQ(QFontMetricsF(f).ascent(), QFontMetricsF(vergleich).ascent());
  }
  // Drawn at scale 2, text is twice as high in device pixels as at scale 1.
  const QFont f = Schriften::system(11);
  const int eins = tintenhoehe(f, QStringLiteral("Hd"), 1);
  const int zwei = tintenhoehe(f, QStringLiteral("Hd"), 2);
  // Ink edges fall on whole device pixels, so doubling is exact to within 2 rows.
  EXPECT_NEAR(zwei, 2 * eins, 2);
}

TEST(Schriften, JedesGewichtMitSeinerEigenenSchnittform) {
  using G = Schriften::Gewicht;
  const std::pair<G, const char*> faelle[] = {
      {G::normal, "Regular"}, {G::mittel, "Medium"}, {G::halbfett, "SemiBold"}, {G::fett, "Bold"}, {G::schwer, "Black"}};
  // The style name tells a real face from one that is artificially thickened, which a weight
  // number alone would not.
  for (const auto& [g, schnitt] : faelle)
    EXPECT_EQ(QFontInfo(Schriften::system(11, g)).styleName(), QString::fromLatin1(schnitt)) << schnitt;
  const double normal = QFontMetricsF(Schriften::system(11)).horizontalAdvance(QStringLiteral("Weitere"));
  const double fett = QFontMetricsF(Schriften::system(11, G::halbfett)).horizontalAdvance(QStringLiteral("Weitere"));
  EXPECT_GT(fett, normal);
}

TEST(Schriften, ZiffernGleichBreit) {
  const QFontMetricsF m(Schriften::system(28, Schriften::Gewicht::fett));
  const double eins = m.horizontalAdvance(QStringLiteral("1"));
  // Equal advances keep a number from shifting sideways while its digits change.
  for (char z = '0'; z <= '9'; ++z) EXPECT_DOUBLE_EQ(m.horizontalAdvance(QChar(z)), eins) << z;
}
