/*
 * Checks how the mark and its faint background version find their pictures, size themselves and
 * paint, with the picture files present and absent. Absent files are staged by Ordner, a temporary
 * resource root whose package is passed to the code under test. Sizes are compared with the
 * picture's own proportions, painting by the colour distance of rendered pixels from the window
 * ground. The last test clicks through a shown window, so it needs a platform that exposes
 * windows.
 */
#include "TovraneCore/Stil/Marke.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "Testhilfe/QtTesthilfe.h"
#include "TovraneCore/Kerntexte.h"
#include "TovraneCore/Stil/Stilfarben.h"

// Goes into the package that Ordner builds, so that a test varies the pictures while the texts
// stay those of the core.
const TexteRoh& tovraneCoreTexteRoh();

namespace {

const Erscheinung beide[] = {Erscheinung::hell, Erscheinung::dunkel};

// A resource root whose TovraneCore folder holds only the named pictures
// (copied from the shared core's real folder).
struct Ordner {
  // Declared before the package and so destroyed after it: the folder on disk outlives the package
  // that points to it.
  QTemporaryDir wurzel;
  std::unique_ptr<Paket> paket;

  // An empty list leaves the TovraneCore folder in place but empty. Failures use EXPECT because
  // gtest's ASSERT macros return and do not compile in a constructor; the test of `quelle` then
  // keeps a missing picture from being dereferenced.
  explicit Ordner(std::initializer_list<const char*> bilder) {
    QDir(wurzel.path()).mkpath(QStringLiteral("TovraneCore"));
    for (const char* b : bilder) {
      const auto quelle = TovraneCore::Ressourcen::paket().pfad(b);
      EXPECT_TRUE(quelle.has_value()) << b;
      if (quelle) {
        QFile::copy(QString::fromStdString(*quelle), wurzel.path() + QStringLiteral("/TovraneCore/") + QString::fromLatin1(b));
      }
    }
    paket = std::make_unique<Paket>("TovraneCore", tovraneCoreTexteRoh(),
                                    std::vector<std::string>{wurzel.path().toStdString()});
  }
};

// Largest colour distance from `grund` found in the image; 0 means that no pixel differs from the
// ground.
int hoechsterAbstand(const QImage& b, const QColor& grund) {
  int m = 0;
  for (int y = 0; y < b.height(); ++y) {
    for (int x = 0; x < b.width(); ++x) m = std::max(m, qttest::abstand(b.pixelColor(x, y), grund));
  }
  return m;
}

}  // namespace

TEST(Marke, BildAusDemRessourcenordner) {
  const QImage b = Marke::bild();
  ASSERT_FALSE(b.isNull());
  EXPECT_EQ(b.height(), 120);
  const QImage g = Marke::bildGross();
  ASSERT_FALSE(g.isNull());
  EXPECT_EQ(g.width(), 2048);
  EXPECT_NEAR(static_cast<double>(g.width()) / g.height(), static_cast<double>(b.width()) / b.height(), 0.01);
}

TEST(Marke, HoeheUndBreiteNachDemBild) {
  Marke m(30);
  ASSERT_TRUE(m.hatBild());
  const QImage b = Marke::bild();
  // The width follows from the asked height and the picture's ratio. The render has two device
  // pixels to a logical one, hence 60 rows for a mark of 30.
  const double breite = 30.0 * b.width() / b.height();
  EXPECT_DOUBLE_EQ(m.passendeGroesse().width(), breite);
  EXPECT_DOUBLE_EQ(m.passendeGroesse().height(), 30);
  EXPECT_EQ(m.accessibleName(), QString::fromStdString(TovraneCore::kernText("QUENLAR")));
  for (const char* sprache : {"de", "en"}) EXPECT_NE(TovraneCore::Ressourcen::paket().text(sprache, "QUENLAR"), nullptr);
  for (Erscheinung e : beide) {
    SCOPED_TRACE(Erscheinungen::name(e));
    const QImage bild = qttest::bildVon(m, e);
    EXPECT_EQ(bild.width(), std::lround(breite * 2));
    EXPECT_EQ(bild.height(), 60);
    // The picture's gold on the window ground: something far from the ground.
    EXPECT_GT(hoechsterAbstand(bild, Systemfarben::fenster(e)), 80);
  }
}

TEST(Marke, OhneBildDerNameInGold) {
  Ordner ohne({});
  EXPECT_TRUE(Marke::bild(*ohne.paket).isNull());
  EXPECT_TRUE(Marke::bildGross(*ohne.paket).isNull());
  Marke m(30, *ohne.paket);
  EXPECT_FALSE(m.hatBild());
  // Without a picture the asked height of 30 is no longer the widget's height: the size is that of
  // the name in this font, which is built again here to measure it.
  const QFont bold = Schriften::system(13.5, Schriften::Gewicht::fett);
  const QFontMetricsF metrik(bold);
  EXPECT_DOUBLE_EQ(m.passendeGroesse().width(), metrik.horizontalAdvance(QStringLiteral("QUENLAR")));
  EXPECT_DOUBLE_EQ(m.passendeGroesse().height(), metrik.height());
  for (Erscheinung e : beide) {
    SCOPED_TRACE(Erscheinungen::name(e));
    const QImage bild = qttest::bildVon(m, e);
    // The fully covered pixels of the letters are the appearance's gold.
    const QColor gold = Markenfarbe::gold(e);
    // Smoothed letter edges blend gold with the ground and mostly miss the tolerance of 2, so the
    // count stands for the letters' interiors.
    int treffer = 0;
    for (int y = 0; y < bild.height(); ++y) {
      for (int x = 0; x < bild.width(); ++x) treffer += qttest::abstand(bild.pixelColor(x, y), gold) <= 2;
    }
    EXPECT_GT(treffer, 50);
  }
}

TEST(Marke, GrossesBildFaelltAufDasKleineZurueck) {
  Ordner nurKlein({"quenlar-marke.png"});
  const QImage klein = Marke::bild(*nurKlein.paket);
  ASSERT_FALSE(klein.isNull());
  EXPECT_EQ(Marke::bildGross(*nurKlein.paket).size(), klein.size());
  Wasserzeichen w(1.35, QSizeF(0.22, 0.18), *nurKlein.paket);
  EXPECT_TRUE(w.hatBild());
}

TEST(Wasserzeichen, LageUndGroesse) {
  const QSizeF bild(2048, 545);
  // Traced: the width is 1.35 · 600 = 810, and the height keeps the picture's ratio, about 215.6.
  // The offset counts from the centre in shares of the area: 400 + 0.22 · 800 = 576 and 300 + 0.18
  // · 600 = 408. An offset of -0.5 thus puts the centre on the top left corner.
  const QRectF r = Wasserzeichen::rahmen(QSizeF(800, 600), bild, 1.35, QSizeF(0.22, 0.18));
  EXPECT_DOUBLE_EQ(r.width(), 810);
  EXPECT_DOUBLE_EQ(r.height(), 810 * 545.0 / 2048);
  EXPECT_DOUBLE_EQ(r.center().x(), 576);
  EXPECT_DOUBLE_EQ(r.center().y(), 408);
  const QRectF ecke = Wasserzeichen::rahmen(QSizeF(800, 600), bild, 1.35, QSizeF(-0.5, -0.5));
  EXPECT_DOUBLE_EQ(ecke.center().x(), 0);
  EXPECT_DOUBLE_EQ(ecke.center().y(), 0);
  // A picture without a size has no ratio to work from, so the frame is empty.
  EXPECT_TRUE(Wasserzeichen::rahmen(QSizeF(800, 600), QSizeF(), 1.35, QSizeF()).isEmpty());
  EXPECT_EQ(Wasserzeichen::deckkraft(Erscheinung::hell), 0.07);
  EXPECT_EQ(Wasserzeichen::deckkraft(Erscheinung::dunkel), 0.045);
}

TEST(Wasserzeichen, FolgtDemElternteilUndIstBlass) {
  QWidget raum;
  raum.setFixedSize(800, 600);
  auto* w = new Wasserzeichen(1.35, QSizeF(0.22, 0.18), &raum);
  EXPECT_EQ(w->geometry(), QRect(0, 0, 800, 600));
  EXPECT_DOUBLE_EQ(w->rahmen().width(), 810);
  EXPECT_DOUBLE_EQ(w->rahmen().center().x(), 576);
  for (Erscheinung e : beide) {
    SCOPED_TRACE(Erscheinungen::name(e));
    const QImage bild = qttest::bildVon(raum, e, 1);
    const QColor grund = Systemfarben::fenster(e);
    // Faint: at most the opacity's share of the full distance to the mark's gold.
    const int weit = hoechsterAbstand(bild, grund);
    EXPECT_GT(weit, 2);
    // In light 0.07 · 255 = 17.85 is rounded up to 18, and one more for rounding makes 19; in dark
    // the bound is 13.
    EXPECT_LE(weit, std::ceil(Wasserzeichen::deckkraft(e) * 255) + 1);
    // Left of the mark's frame the ground is untouched.
    EXPECT_EQ(qttest::punkt(bild, 100, 300), grund);
  }
  raum.setFixedSize(400, 300);
  const QImage kleiner = qttest::bildVon(raum, Erscheinung::hell, 1);
  EXPECT_EQ(kleiner.size(), QSize(400, 300));
  EXPECT_EQ(w->geometry(), QRect(0, 0, 400, 300));
}

TEST(Wasserzeichen, OhneBildNichts) {
  Ordner ohne({});
  QWidget raum;
  raum.setFixedSize(200, 100);
  auto* w = new Wasserzeichen(1.35, QSizeF(0.22, 0.18), *ohne.paket, &raum);
  EXPECT_FALSE(w->hatBild());
  EXPECT_TRUE(w->rahmen().isEmpty());
  const QImage bild = qttest::bildVon(raum, Erscheinung::hell, 1);
  EXPECT_EQ(hoechsterAbstand(bild, Systemfarben::fenster(Erscheinung::hell)), 0);
}

TEST(Wasserzeichen, KlicksGehenHindurch) {
  QWidget fenster;
  fenster.resize(300, 200);
  auto* knopf = new QPushButton(QStringLiteral("Darunter"), &fenster);
  knopf->setGeometry(100, 80, 100, 30);
  auto* w = new Wasserzeichen(1.35, QSizeF(0, 0), &fenster);
  w->raise();  // even when it lies above the button
  fenster.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenster));
  QSignalSpy geklickt(knopf, &QPushButton::clicked);
  // childAt passes over widgets that are transparent for mouse events, so it names the button
  // although the watermark is on top.
  EXPECT_EQ(fenster.childAt(150, 95), knopf);
  // Through the window, as a real click: delivered to what lies under the pointer.
  QTest::mouseClick(fenster.windowHandle(), Qt::LeftButton, {}, QPoint(150, 95));
  EXPECT_EQ(geklickt.count(), 1);
}
