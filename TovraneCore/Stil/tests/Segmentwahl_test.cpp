/*
 * Checks the row of choice fields: its layout with and without a fixed field width, how the chosen
 * value marks fields, and choosing by mouse and keyboard. The choice is a QVariant compared with
 * the fields' values, so it can match no field, one or several. The keyboard ring is a separate
 * state: arrows move it, and Space turns its position into the choice. Tests of input and of the
 * shared width show the widget first.
 */
#include "TovraneCore/Stil/Segmentwahl.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "Testhilfe/QtTesthilfe.h"
#include "TovraneCore/Stil/Stilfarben.h"

namespace {

const Erscheinung beide[] = {Erscheinung::hell, Erscheinung::dunkel};

// Values 10, 20 and 30 differ from the first arguments 1, 2 and 3, so a mix-up of the two would
// show. The long middle name must not widen its field.
std::vector<Segmentwahl::Feld> drei() {
  return {Segmentwahl::feld(1, 10, QStringLiteral("Aus"), QStringLiteral("Kein Ton")),
          Segmentwahl::feld(2, 20, QStringLiteral("Ein sehr langer Name"), QStringLiteral("Mitte")),
          Segmentwahl::feld(3, 30, QStringLiteral("An"), QStringLiteral("Voll"))};
}

// Reads the marks from the field buttons rather than from the widget's value, so that the tests
// can compare the two.
std::vector<bool> gewaehlt(const Segmentwahl& w) {
  std::vector<bool> out;
  for (size_t i = 0; i < w.felder().size(); ++i) out.push_back(w.feldKnopf(i)->gewaehlt());
  return out;
}

// A failed ASSERT leaves this helper, not the calling test, which goes on with the failure
// recorded.
void zeige(QWidget& w) {
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
}

}  // namespace

TEST(Segmentwahl, FesteFeldbreiteUndGewaehltesFeldInGold) {
  for (Erscheinung e : beide) {
    SCOPED_TRACE(Erscheinungen::name(e));
    Segmentwahl w(drei(), QVariant(20), 62);
    const QImage b = qttest::bildVon(w, e);
    // 2 + 3 · 62 + 2 · 2 + 2 wide, 2 + 20 + 2 high, whatever the names.
    EXPECT_EQ(b.size(), QSize(194, 24) * 2);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(w.feldKnopf(i)->geometry(), QRect(2 + 64 * static_cast<int>(i), 2, 62, 20));
    EXPECT_EQ(gewaehlt(w), (std::vector<bool>{false, true, false}));
    // The chosen field's ground is gold, the others show the row's ground.
    EXPECT_LE(qttest::abstand(qttest::punkt(b, 97, 3), Markenfarbe::gold(e)), 1);
    QColor reihe = Systemfarben::text(e);
    reihe.setAlphaF(reihe.alphaF() * 0.07f);
    EXPECT_LE(qttest::abstand(qttest::punkt(b, 5, 12), qttest::ueber(reihe, Systemfarben::fenster(e))), 1);
    EXPECT_EQ(w.feldKnopf(1)->toolTip(), QStringLiteral("Mitte"));
    EXPECT_EQ(w.feldKnopf(1)->accessibleName(), QStringLiteral("Ein sehr langer Name"));
  }
}

TEST(Segmentwahl, OhneFeldbreiteTeilenSichDieFelderDieReihe) {
  Segmentwahl w({Segmentwahl::feld(1, 1, QStringLiteral("A")), Segmentwahl::feld(2, 2, QStringLiteral("B")),
                 Segmentwahl::feld(3, 3, QStringLiteral("C"))},
                QVariant(1));
  w.resize(302, 24);
  zeige(w);
  // 302 less two margins of 2 and two gaps of 2 leaves 294, or 98 a field. The third starts at
  // 202; QRect::right() is inclusive, so it ends at 299 and the margin of 2 remains.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(w.feldKnopf(i)->width(), 98) << i;
  EXPECT_EQ(w.feldKnopf(2)->geometry().right(), 299);
}

TEST(Segmentwahl, KeinPassendesFeldUndGleicheWerte) {
  Segmentwahl keiner(drei(), QVariant(99), 62);
  EXPECT_EQ(gewaehlt(keiner), (std::vector<bool>{false, false, false}));
  Segmentwahl doppelt({Segmentwahl::feld(1, 5, QStringLiteral("A")), Segmentwahl::feld(2, 6, QStringLiteral("B")),
                       Segmentwahl::feld(3, 5, QStringLiteral("C"))},
                      QVariant(5), 62);
  // Marking goes by value: both fields holding 5 are marked, although they are separate fields.
  EXPECT_EQ(gewaehlt(doppelt), (std::vector<bool>{true, false, true}));
  // Values of another type: strings.
  Segmentwahl texte({Segmentwahl::feld(1, QStringLiteral("hell"), QStringLiteral("Hell")),
                     Segmentwahl::feld(2, QStringLiteral("dunkel"), QStringLiteral("Dunkel"))},
                    QVariant(QStringLiteral("dunkel")));
  EXPECT_EQ(gewaehlt(texte), (std::vector<bool>{false, true}));
  EXPECT_EQ(texte.gewaehltAls<QString>(), QStringLiteral("dunkel"));
}

TEST(Segmentwahl, KlickWaehlt) {
  Segmentwahl w(drei(), QVariant(99), 62);
  zeige(w);
  QSignalSpy geaendert(&w, &Segmentwahl::gewaehltGeaendert);
  // x = 160 is inside the third field, which spans 130 to 191.
  QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, QPoint(2 + 64 * 2 + 30, 12));
  EXPECT_EQ(w.gewaehlt(), QVariant(30));
  EXPECT_EQ(gewaehlt(w), (std::vector<bool>{false, false, true}));
  // Again on the chosen field: it stays chosen.
  QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, QPoint(2 + 64 * 2 + 30, 12));
  EXPECT_EQ(gewaehlt(w), (std::vector<bool>{false, false, true}));
  QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, QPoint(10, 12));
  EXPECT_EQ(w.gewaehlt(), QVariant(10));
  // Three clicks but two signals: clicking the field already chosen reports no change.
  ASSERT_EQ(geaendert.count(), 2);
  EXPECT_EQ(geaendert.at(1).at(0).value<QVariant>(), QVariant(10));
}

TEST(Segmentwahl, TastaturPfeileUndLeertaste) {
  QWidget fenster;
  auto* reihe = new QHBoxLayout(&fenster);
  auto* vorher = new QLineEdit(&fenster);
  auto* w = new Segmentwahl(drei(), QVariant(20), 62, &fenster);
  reihe->addWidget(vorher);
  reihe->addWidget(w);
  zeige(fenster);
  vorher->setFocus();
  QTest::keyClick(vorher, Qt::Key_Tab);
  ASSERT_TRUE(w->hasFocus());
  EXPECT_EQ(w->fokusfeld(), 1);  // the ring starts on the chosen field
  EXPECT_TRUE(w->feldKnopf(1)->fokusmarke());
  // The ring shows on the chosen field's gold: in the colour of its label.
  for (Erscheinung e : beide) {
    const QImage b = qttest::bildVon(*w->feldKnopf(1), e);
    // y = 3 meets the ring, while y = 1 is still the gold outside it: the ring is drawn inside the
    // field, not along its edge.
    EXPECT_LE(qttest::abstand(qttest::punkt(b, 31, 3), Markenfarbe::aufGold(e)), 40) << Erscheinungen::name(e);
    EXPECT_LE(qttest::abstand(qttest::punkt(b, 31, 1), Markenfarbe::gold(e)), 1) << Erscheinungen::name(e);
  }
  QTest::keyClick(w, Qt::Key_Right);
  EXPECT_EQ(w->fokusfeld(), 2);
  QTest::keyClick(w, Qt::Key_Right);  // stays at the end
  EXPECT_EQ(w->fokusfeld(), 2);
  EXPECT_EQ(w->gewaehlt(), QVariant(20));  // moving the ring does not choose
  QTest::keyClick(w, Qt::Key_Space);
  EXPECT_EQ(w->gewaehlt(), QVariant(30));
  // From the last field two steps left reach the first. Return leaves 30 chosen, and Space then
  // takes 10.
  QTest::keyClick(w, Qt::Key_Left);
  QTest::keyClick(w, Qt::Key_Left);
  QTest::keyClick(w, Qt::Key_Return);  // Return is the window's, not the field's
  EXPECT_EQ(w->gewaehlt(), QVariant(30));
  QTest::keyClick(w, Qt::Key_Space);
  EXPECT_EQ(w->gewaehlt(), QVariant(10));
  EXPECT_EQ(gewaehlt(*w), (std::vector<bool>{true, false, false}));
  // Leaving takes the ring away.
  QTest::keyClick(w, Qt::Key_Tab);
  EXPECT_FALSE(w->hasFocus());
  EXPECT_FALSE(w->feldKnopf(0)->fokusmarke());
}
