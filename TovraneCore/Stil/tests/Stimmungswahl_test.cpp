/*
 * Checks the tuning picker: highlighted entries become segments, the others go into a list opened
 * by a last button. The chosen id is the common state from which the segment marks, the button's
 * label, the tooltip and the marked row follow. Most input tests build Fenster, which puts the
 * picker into a shown window, and then follow the list through opening, choosing and closing. The
 * list is a popup with a window of its own, so keys and clicks meant for it are sent to it
 * directly.
 */
#include "TovraneCore/Stil/Stimmungswahl.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "Testhilfe/QtTesthilfe.h"
#include "TovraneCore/Kerntexte.h"
#include "TovraneCore/Stil/Stilfarben.h"
#include "TovraneCore/TuningPreset.h"

namespace {

const Erscheinung beide[] = {Erscheinung::hell, Erscheinung::dunkel};

// 432 and 528 highlighted, the nine others in the list.
std::vector<Stimmungsknopf> elf() { return TuningPreset::knoepfe(); }

// The list button's label as long as the choice is not one of the list's entries.
QString weitere() { return QString::fromStdString(TovraneCore::kernText("wahl.weitere")); }

// Walks the segments until feldKnopf returns null. The list button is not a segment and has to be
// asked separately.
std::vector<bool> segmenteGewaehlt(const Stimmungswahl& w) {
  std::vector<bool> out;
  for (size_t i = 0; w.feldKnopf(i); ++i) out.push_back(w.feldKnopf(i)->gewaehlt());
  return out;
}

// A window with the picker at the bottom, a text field before it.
struct Fenster {
  // Owns the layout and both widgets below, which are its children; the pointers end with it.
  QWidget fenster;
  QLineEdit* vorher;
  Stimmungswahl* wahl;

  explicit Fenster(const QString& gewaehlt, int hoehe = 400) {
    auto* spalte = new QVBoxLayout(&fenster);
    vorher = new QLineEdit(&fenster);
    wahl = new Stimmungswahl(elf(), gewaehlt, 62, &fenster);
    spalte->addWidget(vorher);
    // Takes up the free height, which pushes the picker to the lower edge; the left alignment then
    // keeps it at its own width.
    spalte->addStretch();
    spalte->addWidget(wahl, 0, Qt::AlignLeft);
    fenster.resize(480, hoehe);
    fenster.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&fenster));
  }
  void klick(QWidget* w) {
    // Sent to the window at the widget's centre, so Qt decides who receives it, including when the
    // list is open. The widget must lie inside `fenster` for mapTo to work.
    QTest::mouseClick(fenster.windowHandle(), Qt::LeftButton, {}, w->mapTo(&fenster, w->rect().center()));
  }
};

}  // namespace

TEST(Stimmungswahl, ZweiSegmenteUndDieListe) {
  Stimmungswahl w(elf(), QStringLiteral("432"), 62);
  ASSERT_EQ(w.vorn().size(), 2u);
  ASSERT_EQ(w.weitere().size(), 9u);
  EXPECT_EQ(w.feldKnopf(0)->text(), QStringLiteral("432 Hz"));
  EXPECT_EQ(w.feldKnopf(0)->accessibleName(), QStringLiteral("432 Hz"));
  EXPECT_EQ(w.feldKnopf(1)->text(), QStringLiteral("528 Hz"));
  EXPECT_EQ(w.feldKnopf(2), nullptr);
  ASSERT_NE(w.listenKnopf(), nullptr);
  EXPECT_EQ(w.listenKnopf()->text(), weitere());
  EXPECT_FALSE(w.listenKnopf()->gewaehlt());
  EXPECT_EQ(segmenteGewaehlt(w), (std::vector<bool>{true, false}));
  EXPECT_EQ(w.toolTip(), QString::fromStdString(TuningPreset::preset("432")->keyword()));
  for (Erscheinung e : beide) {
    SCOPED_TRACE(Erscheinungen::name(e));
    const QImage b = qttest::bildVon(w, e);
    const int hinten = w.listenKnopf()->sizeHint().width();
    // Margins and gaps of 2 around two segments of 62 and a list button as wide as its label
    // needs. The segments therefore start at 2 and 66, and the points at x = 33 and 97 are their
    // middles.
    EXPECT_EQ(b.size(), QSize(2 + 62 + 2 + 62 + 2 + hinten + 2, 24) * 2);
    EXPECT_EQ(w.feldKnopf(0)->geometry(), QRect(2, 2, 62, 20));
    EXPECT_EQ(w.feldKnopf(1)->geometry(), QRect(66, 2, 62, 20));
    EXPECT_LE(qttest::abstand(qttest::punkt(b, 33, 3), Markenfarbe::gold(e)), 1);
    EXPECT_GT(qttest::abstand(qttest::punkt(b, 97, 3), Markenfarbe::gold(e)), 40);
  }
}

TEST(Stimmungswahl, AlleOderKeineHervorgehoben) {
  auto alle = elf();
  for (auto& k : alle) k.hervorgehoben = true;
  Stimmungswahl vorn(alle, QStringLiteral("741"), 62);
  EXPECT_EQ(vorn.listenKnopf(), nullptr);
  // Index 10 is the last of the eleven: all became segments, so there is no list button.
  EXPECT_NE(vorn.feldKnopf(10), nullptr);
  for (auto& k : alle) k.hervorgehoben = false;
  Stimmungswahl hinten(alle, QStringLiteral("741"), 62);
  EXPECT_EQ(hinten.feldKnopf(0), nullptr);
  ASSERT_NE(hinten.listenKnopf(), nullptr);
  // With nothing highlighted the list button stands alone and shows the choice itself, not the
  // general label.
  EXPECT_EQ(hinten.listenKnopf()->text(), QStringLiteral("741 Hz"));
  Stimmungswahl leer({}, QStringLiteral("432"), 62);
  // Without entries there is nothing to fall back on, so the current entry is null and the tooltip
  // stays empty.
  EXPECT_EQ(leer.aktuell(), nullptr);
  EXPECT_EQ(leer.listenKnopf(), nullptr);
  EXPECT_EQ(leer.toolTip(), QString());
}

TEST(Stimmungswahl, UnbekannteWahl) {
  Stimmungswahl w(elf(), QStringLiteral("999"), 62);
  EXPECT_EQ(segmenteGewaehlt(w), (std::vector<bool>{false, false}));
  EXPECT_FALSE(w.hintenGewaehlt());
  EXPECT_EQ(w.listenKnopf()->text(), weitere());
  // An unknown id marks nothing, yet the current entry falls back to the first one, which supplies
  // the tooltip.
  ASSERT_NE(w.aktuell(), nullptr);
  EXPECT_EQ(w.aktuell()->id, "432");
  EXPECT_EQ(w.toolTip(), QString::fromStdString(elf().front().erklaerung));
}

TEST(Stimmungswahl, BeschriftungMitUndOhneHz) {
  Stimmungsknopf mit{"432", "432", "warm", true, true};
  Stimmungsknopf ohne{"frei", "Frei", "eigen", false, false};
  EXPECT_EQ(Stimmungswahl::beschriftung(mit), QStringLiteral("432 Hz"));
  EXPECT_EQ(Stimmungswahl::beschriftung(ohne), QStringLiteral("Frei"));
  Stimmungsknopf lang{"lang", "Ein sehr langer Name", "x", true, false};
  Stimmungswahl w({lang, mit, ohne}, QStringLiteral("frei"), 62);
  // The segment keeps its 62, and the chosen entry, which is not highlighted, lends its name to
  // the list button.
  EXPECT_EQ(w.feldKnopf(0)->sizeHint().width(), 62);  // exactly the field width
  EXPECT_EQ(w.listenKnopf()->text(), QStringLiteral("Frei"));
}

TEST(Stimmungswahl, WahlInDerListeSchliesstSie) {
  Fenster f(QStringLiteral("432"));
  QSignalSpy geaendert(f.wahl, &Stimmungswahl::gewaehltGeaendert);
  f.klick(f.wahl->listenKnopf());
  ASSERT_TRUE(f.wahl->listeOffen());
  Stimmungsliste* liste = f.wahl->liste();
  EXPECT_TRUE(liste->isVisible());
  EXPECT_EQ(liste->windowType(), Qt::Popup);
  ASSERT_EQ(liste->zeilen().size(), 9u);
  EXPECT_EQ(liste->width(), 320);
  EXPECT_EQ(liste->zeilen()[5]->accessibleName(), QStringLiteral("741 Hz"));
  EXPECT_FALSE(liste->zeilen()[5]->gewaehlt());
  // Over the window, inside it.
  EXPECT_TRUE(f.fenster.geometry().contains(liste->geometry()));
  auto* zeile = liste->zeilen()[5];
  // Goes to the row itself: it belongs to the popup's window, so coordinates of `f.fenster` would
  // not reach it.
  QTest::mouseClick(zeile, Qt::LeftButton, {}, zeile->rect().center());
  EXPECT_EQ(f.wahl->gewaehlt(), QStringLiteral("741"));
  EXPECT_FALSE(f.wahl->listeOffen());
  EXPECT_TRUE(f.wahl->listenKnopf()->gewaehlt());
  EXPECT_EQ(f.wahl->listenKnopf()->text(), QStringLiteral("741 Hz"));
  // Choosing from the list clears the mark on 432, so the choice never shows in two places here.
  EXPECT_EQ(segmenteGewaehlt(*f.wahl), (std::vector<bool>{false, false}));
  ASSERT_EQ(geaendert.count(), 1);
  EXPECT_EQ(geaendert.at(0).at(0).toString(), QStringLiteral("741"));
  // Opened again, the chosen row is marked.
  f.klick(f.wahl->listenKnopf());
  ASSERT_TRUE(f.wahl->listeOffen());
  EXPECT_TRUE(f.wahl->liste()->zeilen()[5]->gewaehlt());
  f.wahl->schliesseListe();
  EXPECT_FALSE(f.wahl->listeOffen());
}

TEST(Stimmungswahl, ListeOeffnetUnterOderUeberDemKnopf) {
  {
    Fenster oben(QStringLiteral("432"), 600);
    // Room below: move the picker to the top.
    oben.wahl->move(10, 10);
    oben.wahl->listenKnopf();
    oben.wahl->oeffneListe();
    ASSERT_TRUE(oben.wahl->listeOffen());
    // The button is converted to global coordinates because the list, as a window of its own, has
    // its geometry there.
    const QRect knopf(oben.wahl->listenKnopf()->mapToGlobal(QPoint(0, 0)), oben.wahl->listenKnopf()->size());
    EXPECT_GE(oben.wahl->liste()->geometry().top(), knopf.bottom());
    oben.wahl->schliesseListe();
  }
  Fenster unten(QStringLiteral("432"), 400);  // the picker at the bottom: the list opens above it
  unten.wahl->oeffneListe();
  ASSERT_TRUE(unten.wahl->listeOffen());
  const QRect knopf(unten.wahl->listenKnopf()->mapToGlobal(QPoint(0, 0)), unten.wahl->listenKnopf()->size());
  EXPECT_LE(unten.wahl->liste()->geometry().bottom(), knopf.top());
  EXPECT_TRUE(unten.fenster.geometry().contains(unten.wahl->liste()->geometry()));
}

TEST(Stimmungswahl, EscapeUndKlickDanebenSchliessen) {
  Fenster f(QStringLiteral("528"));
  QSignalSpy offen(f.wahl, &Stimmungswahl::listeOffenGeaendert);
  f.klick(f.wahl->listenKnopf());
  ASSERT_TRUE(f.wahl->listeOffen());
  QTest::keyClick(f.wahl->liste(), Qt::Key_Escape);
  EXPECT_FALSE(f.wahl->listeOffen());
  EXPECT_EQ(f.wahl->gewaehlt(), QStringLiteral("528"));
  // The list button flips the list: open, then closed again.
  f.klick(f.wahl->listenKnopf());
  ASSERT_TRUE(f.wahl->listeOffen());
  // This press falls outside the popup and on its button at once. It must count as one closing; if
  // the popup closed first and the button then opened it again, the list would still be open.
  f.klick(f.wahl->listenKnopf());
  EXPECT_FALSE(f.wahl->listeOffen());
  // A click elsewhere in the window closes it too.
  f.klick(f.wahl->listenKnopf());
  ASSERT_TRUE(f.wahl->listeOffen());
  QTest::mouseClick(f.fenster.windowHandle(), Qt::LeftButton, {}, QPoint(400, 100));
  EXPECT_FALSE(f.wahl->listeOffen());
  // Three rounds of opening and closing, each reported once: by Escape, by the button and by a
  // click elsewhere.
  EXPECT_EQ(offen.count(), 6);
  EXPECT_EQ(f.wahl->gewaehlt(), QStringLiteral("528"));
}

TEST(Stimmungswahl, GanzMitDerTastatur) {
  Fenster f(QStringLiteral("432"));
  f.vorher->setFocus();
  QTest::keyClick(f.vorher, Qt::Key_Tab);
  ASSERT_TRUE(f.wahl->hasFocus());
  EXPECT_EQ(f.wahl->fokusfeld(), 0);
  QTest::keyClick(f.wahl, Qt::Key_Right);
  QTest::keyClick(f.wahl, Qt::Key_Space);  // chooses 528
  EXPECT_EQ(f.wahl->gewaehlt(), QStringLiteral("528"));
  QTest::keyClick(f.wahl, Qt::Key_Right);
  // Position 2 is the list button, after the segments 0 and 1, so the arrows treat it as one more
  // field.
  EXPECT_EQ(f.wahl->fokusfeld(), 2);
  EXPECT_TRUE(f.wahl->listenKnopf()->fokusmarke());
  QTest::keyClick(f.wahl, Qt::Key_Return);  // the window's key: no list
  EXPECT_FALSE(f.wahl->listeOffen());
  QTest::keyClick(f.wahl, Qt::Key_Space);  // opens the list
  ASSERT_TRUE(f.wahl->listeOffen());
  Stimmungsliste* liste = f.wahl->liste();
  // 528 is not among the rows, so marking starts at the first.
  EXPECT_EQ(liste->markiert(), 0);
  EXPECT_TRUE(liste->zeilen()[0]->fokusmarke());
  QTest::keyClick(liste, Qt::Key_Up);  // stays on the first
  EXPECT_EQ(liste->markiert(), 0);
  for (int i = 0; i < 3; ++i) QTest::keyClick(liste, Qt::Key_Down);
  EXPECT_EQ(liste->markiert(), 3);
  // Inside the open list Enter chooses, unlike Return on the picker, which belongs to the window.
  QTest::keyClick(liste, Qt::Key_Enter);
  EXPECT_FALSE(f.wahl->listeOffen());
  EXPECT_EQ(f.wahl->gewaehlt(), QStringLiteral("417"));
  // Space opens it again, on the chosen row; Escape leaves the choice.
  QTest::keyClick(f.wahl, Qt::Key_Space);
  ASSERT_TRUE(f.wahl->listeOffen());
  EXPECT_EQ(f.wahl->liste()->markiert(), 3);
  // Moves the mark away from 417 before Escape, so that the check below proves the mark alone does
  // not choose.
  QTest::keyClick(f.wahl->liste(), Qt::Key_Down);
  QTest::keyClick(f.wahl->liste(), Qt::Key_Escape);
  EXPECT_FALSE(f.wahl->listeOffen());
  EXPECT_EQ(f.wahl->gewaehlt(), QStringLiteral("417"));
}

TEST(Stimmungswahl, ListeInBeidenErscheinungen) {
  Stimmungswahl w(elf(), QStringLiteral("741"), 62);
  for (Erscheinung e : beide) {
    SCOPED_TRACE(Erscheinungen::name(e));
    // Built without a picker, straight from the entries and the chosen id, so the list's painting
    // is tested apart from opening and placing it.
    Stimmungsliste liste(w.weitere(), w.gewaehlt(), nullptr, nullptr);
    const QImage b = qttest::bildVon(liste, e);
    ASSERT_FALSE(b.isNull());
    EXPECT_EQ(b.width(), 640);
    // Rows at their preferred heights plus 12 for the list's own edges, doubled below because the
    // render has two device pixels to a logical one.
    int hoehe = 12;
    for (auto* z : liste.zeilen()) hoehe += z->sizeHint().height();
    EXPECT_EQ(b.height(), hoehe * 2);
    // The chosen row (741, the sixth) on gold at 0.18, the others on the window ground.
    const auto* zeile = liste.zeilen()[5];
    QColor gold = Markenfarbe::gold(e);
    gold.setAlphaF(0.18f);
    const double y = zeile->geometry().center().y();
    // x = 300 is near the right end of the 320 wide row. The expected colour is blended by hand,
    // since the gold is partly transparent.
    EXPECT_LE(qttest::abstand(qttest::punkt(b, 300, y), qttest::ueber(gold, Systemfarben::fenster(e))), 2);
    const double andere = liste.zeilen()[4]->geometry().center().y();
    EXPECT_EQ(qttest::punkt(b, 300, andere), Systemfarben::fenster(e));
  }
}

TEST(Stimmungswahl, VerschwindetMitOffenerListe) {
  auto f = std::make_unique<Fenster>(QStringLiteral("432"));
  f->wahl->oeffneListe();
  ASSERT_TRUE(f->wahl->listeOffen());
  QPointer<Stimmungsliste> liste = f->wahl->liste();
  // Set up after the list was opened, so that opening is not counted and 0 really means silence
  // during destruction.
  QSignalSpy offen(f->wahl, &Stimmungswahl::listeOffenGeaendert);
  f.reset();
  // The QPointer is cleared as soon as the list is destroyed. No event loop runs in between, so
  // the list has to go together with the picker and not at some later time.
  EXPECT_TRUE(liste.isNull());
  EXPECT_EQ(offen.count(), 0);  // no signal from a picker that is going away
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<Stimmungsliste*>(w), nullptr);
}
