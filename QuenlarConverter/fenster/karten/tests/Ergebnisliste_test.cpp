// The result list: it lays out and paints only what is in view, a list
// grown item by item looks like the same list given at once, rows follow
// the run (taller while running or done), the pointer shows a row's detail
// line and its tooltip, a row that turns done pops its glyph once, the
// pulse of running rows stops when nothing runs or the list is hidden, and
// a picture shows the first cards without a scroll bar.
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include "QuenlarConverter/fenster/karten/Ergebnisliste.h"
#include "QuenlarConverter/fenster/karten/StueckZeile.h"
#include "QuenlarConverter/fenster/bausteine/Taktgeber.h"
#include "QuenlarConverter/fenster/bausteine/Vorlage.h"
#include "QuenlarConverter/fenster/testhilfe/FensterTestHilfe.h"

using namespace fenstertest;

namespace {

class Liste : public FensterTest {
 protected:
  void SetUp() override {
    FensterTest::SetUp();
    liste_.resize(720, 560);
    liste_.setzeLauf(&inArbeit_, &fertig_, &teil_);
  }
  void zeige() {
    liste_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&liste_));
    male();
  }
  void male() { liste_.viewport()->repaint(); }
  QPoint mitte(const QRectF& inhalt) const {
    return QPoint(int(inhalt.center().x()), int(inhalt.center().y()) - liste_.versatz());
  }

  Kennungen inArbeit_, fertig_;
  Teilfortschritte teil_;
  Ergebnisliste liste_;
};

}  // namespace

TEST_F(Liste, MaltNurWasZuSehenIst) {
  const Postenliste l = grosseListe(500, 10);
  liste_.setzePosten(l);
  zeige();
  EXPECT_EQ(liste_.gruppen().size(), 500u);
  EXPECT_GT(liste_.inhaltshoehe(), 500 * 100.0);
  EXPECT_LE(liste_.gemalteKarten(), 3);
  EXPECT_GT(liste_.gemalteZeilen(), 5);
  EXPECT_LE(liste_.gemalteZeilen(), 20);
  // Far down the list: the same few.
  liste_.verticalScrollBar()->setValue(liste_.verticalScrollBar()->maximum() / 2);
  male();
  EXPECT_LE(liste_.gemalteKarten(), 3);
  EXPECT_LE(liste_.gemalteZeilen(), 20);
  EXPECT_GT(liste_.gemalteZeilen(), 5);
  // The scroll range is the content less the view.
  EXPECT_EQ(liste_.verticalScrollBar()->maximum(),
            int(std::ceil(liste_.inhaltshoehe())) - liste_.viewport()->height());
}

TEST_F(Liste, AngehaengtWieAufEinmal) {
  Postenliste l = grosseListe(4, 3);
  l.push_back(posten("/M/lose/a.flac", Absicht::sprache));
  l.push_back(l[1]);  // an item of an album that shows up later
  l.erase(l.begin() + 1);
  Ergebnisliste ganz;
  ganz.resize(liste_.size());
  ganz.setzePosten(l);
  liste_.setzePosten({});
  EXPECT_EQ(liste_.inhaltshoehe(), 0);
  for (const auto& p : l) liste_.haengeAn({p});
  ASSERT_EQ(liste_.gruppen().size(), ganz.gruppen().size());
  EXPECT_EQ(liste_.inhaltshoehe(), ganz.inhaltshoehe());
  for (size_t i = 0; i < ganz.gruppen().size(); ++i) EXPECT_EQ(liste_.karte(i), ganz.karte(i)) << i;
  for (const auto& p : l) EXPECT_EQ(liste_.zeile(p.id()), ganz.zeile(p.id()));
}

TEST_F(Liste, ZeilenFolgenDemLauf) {
  const Postenliste l = grosseListe(2, 4);
  liste_.setzePosten(l);
  zeige();
  const Posten& a = l[0];
  const double vorher = liste_.zeile(a.id())->height();
  const double hoehe = liste_.inhaltshoehe();
  EXPECT_EQ(liste_.zustand(a), StueckZustand::wartet());

  inArbeit_.insert(a.id());
  teil_[a.id()] = 0.3;
  liste_.laufGeaendert();
  EXPECT_EQ(liste_.zustand(a), StueckZustand::laeuft(0.3));
  EXPECT_GT(liste_.zeile(a.id())->height(), vorher);
  EXPECT_GT(liste_.inhaltshoehe(), hoehe);
  // The next card moves down with it.
  EXPECT_GT(liste_.karte(1).top(), Ergebnisliste::randOben);

  inArbeit_.clear();
  teil_.clear();
  fertig_.insert(a.id());
  liste_.laufGeaendert();
  EXPECT_EQ(liste_.zustand(a), StueckZustand::fertig());
  EXPECT_GT(liste_.zeile(a.id())->height(), vorher);
}

// A run as the model drives it (into work, progress, done, out of work),
// measured card by card, lays out like the same state measured whole.
TEST_F(Liste, LaufSchrittweiseWieGanzGemessen) {
  const Postenliste l = grosseListe(4, 3);
  liste_.setzePosten(l);
  auto vergleiche = [&](const char* wann) {
    Ergebnisliste ganz;
    ganz.resize(liste_.size());
    ganz.setzeLauf(&inArbeit_, &fertig_, &teil_);
    ganz.setzePosten(l);
    EXPECT_EQ(liste_.inhaltshoehe(), ganz.inhaltshoehe()) << wann;
    for (const auto& p : l) EXPECT_EQ(liste_.zeile(p.id()), ganz.zeile(p.id())) << wann;
  };
  for (size_t i = 0; i < l.size(); i += 2) {
    const auto a = l[i].id(), b = l[i + 1].id();
    inArbeit_.insert(a);
    liste_.laufGeaendert();
    inArbeit_.insert(b);
    liste_.laufGeaendert();
    teil_[a] = 0.5;
    liste_.laufGeaendert();
    vergleiche("in Arbeit");
    fertig_.insert(a);
    liste_.laufGeaendert();
    inArbeit_.erase(a);
    teil_.erase(a);
    liste_.laufGeaendert();
    vergleiche("eines fertig");
    fertig_.insert(b);
    liste_.laufGeaendert();
    inArbeit_.erase(b);
    liste_.laufGeaendert();
  }
  vergleiche("alle fertig");
  // A new run clears the sets at once.
  fertig_.clear();
  liste_.laufGeaendert();
  vergleiche("neuer Lauf");
}

TEST_F(Liste, ZeigerZeigtDetailzeileUndTooltip) {
  Postenliste l = {posten("/M/A/a.flac", Absicht::schonAmZiel, 432.04, 0.91),
                   posten("/M/A/b.flac", Absicht::formatUnbekannt, std::nullopt, std::nullopt)};
  liste_.setzePosten(l);
  zeige();
  const QRectF a = *liste_.zeile(l[0].id());
  QTest::mouseMove(liste_.viewport(), mitte(a));
  ASSERT_EQ(liste_.schwebt(), l[0].id());
  // The detail line opens under the name: the row grows.
  EXPECT_GT(liste_.zeile(l[0].id())->height(), a.height());

  QHelpEvent hilfe(QEvent::ToolTip, mitte(a), liste_.viewport()->mapToGlobal(mitte(a)));
  QCoreApplication::sendEvent(liste_.viewport(), &hilfe);
  EXPECT_EQ(QToolTip::text(), StueckZeile::tooltip(l[0], liste_.zustand(l[0]), 432));

  // A row without a detail line keeps its height under the pointer.
  const QRectF b = *liste_.zeile(l[1].id());
  QTest::mouseMove(liste_.viewport(), mitte(b));
  ASSERT_EQ(liste_.schwebt(), l[1].id());
  EXPECT_EQ(liste_.zeile(l[1].id())->height(), b.height());
  EXPECT_EQ(liste_.zeile(l[0].id())->height(), a.height());

  QEvent raus(QEvent::Leave);
  QCoreApplication::sendEvent(liste_.viewport(), &raus);
  EXPECT_FALSE(liste_.schwebt());
  QToolTip::hideText();
}

TEST_F(Liste, FertigeZeilePopptEinmal) {
  const Postenliste l = grosseListe(1, 3);
  fertig_.insert(l[1].id());  // done from the start: no pop
  liste_.setzePosten(l);
  zeige();
  EXPECT_EQ(liste_.glyphSkala(l[0].id()), 1.0);
  EXPECT_EQ(liste_.glyphSkala(l[1].id()), 1.0);

  fertig_.insert(l[0].id());
  liste_.laufGeaendert();
  male();
  EXPECT_GT(liste_.glyphSkala(l[0].id()), 1.2);
  EXPECT_EQ(liste_.glyphSkala(l[1].id()), 1.0);
  // It springs back and stays at its size.
  ASSERT_TRUE(warte([&] {
    male();
    return std::abs(liste_.glyphSkala(l[0].id()) - 1.0) < 1e-9;
  }, 5));
  male();
  EXPECT_EQ(liste_.glyphSkala(l[0].id()), 1.0);
}

TEST_F(Liste, PulsNurWennEtwasLaeuftUndZuSehenIst) {
  const Postenliste l = grosseListe(1, 3);
  liste_.setzePosten(l);
  zeige();
  EXPECT_FALSE(liste_.pulsiert());
  inArbeit_.insert(l[0].id());
  liste_.laufGeaendert();
  male();
  EXPECT_TRUE(liste_.pulsiert());
  EXPECT_TRUE(Taktgeber::instanz().laeuft());

  liste_.hide();
  EXPECT_FALSE(liste_.pulsiert());
  zeige();
  EXPECT_TRUE(liste_.pulsiert());

  inArbeit_.clear();
  fertig_.insert(l[0].id());
  liste_.laufGeaendert();
  EXPECT_TRUE(warte([&] { return !liste_.pulsiert(); }, 5));
  // Once the last animation has ended, the window's clock stops.
  EXPECT_TRUE(warte([] { return !Taktgeber::instanz().laeuft(); }, 5));
}

TEST_F(Liste, ImBildOhneRollbalkenUndVomAnfang) {
  const Postenliste l = grosseListe(20, 5);
  liste_.setzePosten(l);
  liste_.verticalScrollBar()->setValue(400);
  Vorlage::setze(&liste_, true);
  zeige();
  EXPECT_EQ(liste_.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(liste_.versatz(), 0);
  EXPECT_GE(liste_.gemalteKarten(), 1);
  EXPECT_LT(liste_.gemalteKarten(), 20);
  // Nothing moves in a picture: no pulse even with a running row.
  inArbeit_.insert(l[0].id());
  liste_.laufGeaendert();
  male();
  EXPECT_FALSE(liste_.pulsiert());
}
