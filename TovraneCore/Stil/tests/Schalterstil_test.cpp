/*
 * Checks the labelled switch: its measurements, its colours in both appearances, and which clicks
 * and keys flip it. Geometry is compared with numbers worked out from the font and the fixed track
 * of 38 × 22; colours are read from rendered pixels. Mouse input goes through the shown window and
 * key input follows a real focus change, so both tests wait until the window is exposed.
 */
#include "TovraneCore/Stil/Schalterstil.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "Testhilfe/QtTesthilfe.h"
#include "TovraneCore/Stil/Stilfarben.h"

namespace {

const Erscheinung beide[] = {Erscheinung::hell, Erscheinung::dunkel};

}  // namespace

TEST(Schalterstil, GroesseUndLage) {
  Schalterstil s(QStringLiteral("Eingang leeren"));
  s.setFont(Schriften::system(12, Schriften::Gewicht::mittel));
  const QFontMetricsF m(s.font());
  const QSize g = s.sizeHint();
  // Label, spacing and track add up to the width, rounded up so that the label is not cut. The
  // height is at least the track's 22. At a width of 300 the track starts at 300 - 38 = 262, and
  // the knob moves from 262 + 2 to 300 - 2 - 18 = 280.
  EXPECT_EQ(g.width(), static_cast<int>(std::ceil(m.horizontalAdvance(s.text()) + 8 + 6 + 8 + 38)));
  EXPECT_EQ(g.height(), static_cast<int>(std::ceil(std::max(22.0, m.height()))));
  s.resize(300, 22);
  EXPECT_EQ(s.spur(), QRectF(262, 0, 38, 22));
  EXPECT_EQ(s.knopf(), QRectF(264, 2, 18, 18));  // off: at the leading end, 2 inside
  s.setChecked(true);
  EXPECT_EQ(s.knopf(), QRectF(280, 2, 18, 18));  // on: at the trailing end
}

TEST(Schalterstil, AnGoldAusGrauInBeidenErscheinungen) {
  for (Erscheinung e : beide) {
    for (bool an : {false, true}) {
      SCOPED_TRACE(testing::Message() << Erscheinungen::name(e) << (an ? " an" : " aus"));
      Schalterstil s(QStringLiteral("Einsortieren"));
      s.setChecked(an);
      const QImage b = qttest::bildVon(s, e);
      const QSize g = s.sizeHint();
      ASSERT_EQ(b.size(), g * 2);
      const QRectF spur(g.width() - 38, (g.height() - 22) / 2.0, 38, 22);
      // The track beside the knob: gold when on, primary text at 0.2 when off.
      const double frei = an ? spur.left() + 7 : spur.right() - 7;
      const QColor erwartet = an ? Markenfarbe::gold(e) : [&] {
        QColor c = Systemfarben::text(e);
        // Scales the alpha the text colour already has instead of replacing it, then blends with
        // the ground, because the render shows the mixed colour.
        c.setAlphaF(c.alphaF() * 0.2f);
        return qttest::ueber(c, Systemfarben::fenster(e));
      }();
      EXPECT_LE(qttest::abstand(qttest::punkt(b, frei, spur.center().y()), erwartet), 2);
      // The knob is white, at its end of the track.
      const double knopfMitte = an ? spur.right() - 11 : spur.left() + 11;
      EXPECT_EQ(qttest::punkt(b, knopfMitte, spur.center().y()), QColor(Qt::white));
      const double andereSeite = an ? spur.left() + 11 : spur.right() - 11;
      EXPECT_NE(qttest::punkt(b, andereSeite, spur.center().y()), QColor(Qt::white));
    }
  }
}

TEST(Schalterstil, NurDieSpurNimmtKlicks) {
  QWidget fenster;
  auto* s = new Schalterstil(QStringLiteral("Ersetzen"), &fenster);
  s->setGeometry(0, 0, 240, 22);
  fenster.resize(240, 22);
  fenster.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenster));
  QSignalSpy umgelegt(s, &QAbstractButton::toggled);
  // The track spans x = 202 to 240. A click at 20 must not emit a signal either, which the final
  // count of two confirms.
  QTest::mouseClick(fenster.windowHandle(), Qt::LeftButton, {}, QPoint(20, 11));  // on the label
  EXPECT_FALSE(s->isChecked());
  QTest::mouseClick(fenster.windowHandle(), Qt::LeftButton, {}, QPoint(215, 11));  // on the track
  EXPECT_TRUE(s->isChecked());
  QTest::mouseClick(fenster.windowHandle(), Qt::LeftButton, {}, QPoint(230, 11));
  EXPECT_FALSE(s->isChecked());
  EXPECT_EQ(umgelegt.count(), 2);
}

TEST(Schalterstil, TastaturTabLeertasteEingabe) {
  QWidget fenster;
  auto* reihe = new QHBoxLayout(&fenster);
  auto* vorher = new QLineEdit(&fenster);
  auto* s = new Schalterstil(QStringLiteral("Einsortieren"), &fenster);
  reihe->addWidget(vorher);
  reihe->addWidget(s);
  fenster.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenster));
  vorher->setFocus();
  // Tab follows the order in which the widgets were created, so the field made first leads to the
  // switch.
  QTest::keyClick(vorher, Qt::Key_Tab);
  ASSERT_TRUE(s->hasFocus());
  QTest::keyClick(s, Qt::Key_Space);
  EXPECT_TRUE(s->isChecked());
  // Return and Enter are the window's: the switch stays.
  QTest::keyClick(s, Qt::Key_Return);
  QTest::keyClick(s, Qt::Key_Enter);
  EXPECT_TRUE(s->isChecked());
}
