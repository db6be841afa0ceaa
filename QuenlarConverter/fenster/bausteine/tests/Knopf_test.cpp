// The capsule button: clicks and keys call the action once when active and
// never when inactive, Tab skips an inactive one, hovering grows the glow,
// and the label stands alone without a symbol.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QTest>
#include <QWidget>

#include "QuenlarConverter/fenster/bausteine/Knopf.h"
#include "QuenlarConverter/fenster/bausteine/Vorlage.h"
#include "Testhilfe/QtTesthilfe.h"
#include "QuenlarConverter/fenster/bausteine/Fensterfarben.h"

namespace {

QPoint mitte(const Knopf& k) { return k.kapsel().center().toPoint(); }

}  // namespace

TEST(Knopf, KlickUndTastenRufenDieAktionGenauEinmal) {
  for (bool aktiv : {true, false}) {
    int gerufen = 0;
    Knopf k("Weiter", QString("arrow.right"), Knopf::Art::gold, aktiv, [&] { ++gerufen; });
    k.show();
    QTest::mouseClick(&k, Qt::LeftButton, {}, mitte(k));
    const int nachKlick = gerufen;
    k.setFocus();
    QTest::keyClick(&k, Qt::Key_Space);
    QTest::keyClick(&k, Qt::Key_Return);
    QTest::keyClick(&k, Qt::Key_Enter);
    QTest::qWait(300);  // Space clicks on release
    if (aktiv) {
      // Space presses it; Return and Enter are the window's.
      EXPECT_EQ(nachKlick, 1);
      EXPECT_EQ(gerufen, 2);
    } else {
      EXPECT_EQ(gerufen, 0);
    }
  }
}

TEST(Knopf, KlickNebenDieKapselZaehltNicht) {
  int gerufen = 0;
  Knopf k("Bericht", QString("doc.text"), Knopf::Art::leise, true, [&] { ++gerufen; });
  k.show();
  QTest::mouseClick(&k, Qt::LeftButton, {}, QPoint(1, 1));  // in the glow margin
  EXPECT_EQ(gerufen, 0);
}

TEST(Knopf, TabUeberspringtInaktive) {
  QWidget w;
  auto* l = new QHBoxLayout(&w);
  auto* a = new Knopf("A", std::nullopt, Knopf::Art::leise, true, [] {});
  auto* b = new Knopf("B", std::nullopt, Knopf::Art::leise, false, [] {});
  auto* c = new Knopf("C", std::nullopt, Knopf::Art::gold, true, [] {});
  l->addWidget(a);
  l->addWidget(b);
  l->addWidget(c);
  w.show();
  QApplication::setActiveWindow(&w);
  a->setFocus();
  QTest::keyClick(&w, Qt::Key_Tab);
  EXPECT_TRUE(c->hasFocus());
  b->setzeAktiv(true);
  a->setFocus();
  QTest::keyClick(&w, Qt::Key_Tab);
  EXPECT_TRUE(b->hasFocus());
}

TEST(Knopf, OhneSymbolSchmalerUndGleichHoch) {
  Knopf mit("Weiter", QString("arrow.right"), Knopf::Art::gold, true, [] {});
  Knopf ohne("Weiter", std::nullopt, Knopf::Art::gold, true, [] {});
  EXPECT_EQ(mit.kapsel().height(), ohne.kapsel().height());
  EXPECT_GT(mit.kapsel().width(), ohne.kapsel().width() + 6);
  EXPECT_EQ(mit.sizeHint().height(),
            static_cast<int>(mit.kapsel().height() + Knopf::randOben + Knopf::randUnten));
}

TEST(Knopf, SchwebenLaesstDasGoldLeuchtenUndInaktivHalbDurchsichtig) {
  for (Erscheinung e : {Erscheinung::hell, Erscheinung::dunkel}) {
    QWidget huelle;
    Vorlage::setze(&huelle, true);  // end states at once
    auto* l = new QHBoxLayout(&huelle);
    l->setContentsMargins(0, 0, 0, 0);
    auto* k = new Knopf("Weiter", std::nullopt, Knopf::Art::gold, true, [] {});
    l->addWidget(k);
    const QImage ruhig = qttest::bildVon(huelle, e);
    QEnterEvent rein(QPointF(mitte(*k)), QPointF(mitte(*k)), QPointF(mitte(*k)));
    QApplication::sendEvent(k, &rein);
    EXPECT_TRUE(k->schwebt());
    const QImage hell = qttest::bildVon(huelle, e);
    // Just below the capsule the glow is stronger while hovered.
    const double x = k->kapsel().center().x(), y = k->kapsel().bottom() + 3;
    const QColor grund = Systemfarben::fenster(e);
    EXPECT_GT(qttest::abstand(qttest::punkt(hell, x, y), grund), qttest::abstand(qttest::punkt(ruhig, x, y), grund))
        << Erscheinungen::name(e);

    k->setzeAktiv(false);
    QEvent raus(QEvent::Leave);
    QApplication::sendEvent(k, &raus);
    const QImage halb = qttest::bildVon(huelle, e);
    const QColor innen = qttest::punkt(halb, k->kapsel().left() + 4, k->kapsel().center().y());
    const QColor voll = qttest::punkt(ruhig, k->kapsel().left() + 4, k->kapsel().center().y());
    // Half opacity: the capsule lies between the background and its full
    // colour, nearer the background than the full colour does.
    EXPECT_LT(qttest::abstand(innen, grund), qttest::abstand(voll, grund) * 3 / 4) << Erscheinungen::name(e);
    EXPECT_GT(qttest::abstand(innen, grund), qttest::abstand(voll, grund) / 4) << Erscheinungen::name(e);
  }
}

TEST(Knopf, FokusringNurNachDerTastatur) {
  QWidget w;
  auto* l = new QHBoxLayout(&w);
  auto* a = new Knopf("A", std::nullopt, Knopf::Art::leise, true, [] {});
  auto* b = new Knopf("B", std::nullopt, Knopf::Art::leise, true, [] {});
  l->addWidget(a);
  l->addWidget(b);
  w.show();
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  // The ring's colour on the capsule's left edge, just outside the face.
  const auto ringZuSehen = [&] {
    const QImage bild = qttest::bildVon(*b, Erscheinung::hell, 1);
    const QColor ring = Systemfarben::fokus(Erscheinung::hell);
    const QRectF k = b->kapsel();
    int treffer = 0;
    for (int y = static_cast<int>(k.top()); y < k.bottom(); ++y)
      for (int x = static_cast<int>(k.left()) - 3; x <= static_cast<int>(k.left()); ++x)
        treffer += qttest::abstand(qttest::punkt(bild, x, y), ring) < 60;
    return treffer > 0;
  };
  // The mouse gives the focus: no ring.
  QTest::mouseClick(b, Qt::LeftButton, {}, mitte(*b));
  ASSERT_TRUE(b->hasFocus());
  EXPECT_FALSE(ringZuSehen());
  // Tab brings it: the ring, in the window's gold.
  a->setFocus(Qt::MouseFocusReason);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_TRUE(b->hasFocus());
  EXPECT_TRUE(ringZuSehen());
  // A mouse press anywhere ends the keyboard's ring.
  QTest::mousePress(a, Qt::LeftButton, {}, mitte(*a));
  QTest::mouseRelease(a, Qt::LeftButton, {}, mitte(*a));
  b->setFocus(Qt::OtherFocusReason);
  EXPECT_FALSE(ringZuSehen());
}
