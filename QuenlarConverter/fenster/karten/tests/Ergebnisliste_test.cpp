// The result list: it lays out and paints only what is in view, a list
// grown item by item looks like the same list given at once, rows follow
// the run (taller while running or done), the pointer shows a row's detail
// line and its tooltip, a row that turns done pops its glyph once, the
// pulse of running rows stops when nothing runs or the list is hidden, a
// row that changes state glides into its new height and a card's border
// into green (the cards below following), and a picture shows the first
// cards without a scroll bar and every end state at once.
#include <QScrollBar>
#include <QImage>
#include <QTest>
#include <QToolTip>

#include <tuple>

#include "QuenlarConverter/fenster/karten/Coverlager.h"
#include "QuenlarConverter/fenster/karten/Ergebnisliste.h"
#include "QuenlarConverter/fenster/karten/StueckZeile.h"
#include "QuenlarConverter/fenster/bausteine/Taktgeber.h"
#include "QuenlarConverter/fenster/bausteine/Vorlage.h"
#include "QuenlarConverter/fenster/testhilfe/FensterTestHilfe.h"

using namespace fenstertest;

namespace {

// Holds the window's clock at a time the test sets, from the time it is
// made on; the clock runs again when it goes.
class GestellteUhr {
 public:
  GestellteUhr() : null_(Taktgeber::instanz().jetzt()) { Taktgeber::instanz().stelle(null_); }
  ~GestellteUhr() { Taktgeber::instanz().stelle(std::nullopt); }
  // `sekunden` after the clock was held.
  void auf(double sekunden) { Taktgeber::instanz().stelle(null_ + sekunden); }

 private:
  double null_;
};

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

  GestellteUhr uhr;
  inArbeit_.insert(a.id());
  teil_[a.id()] = 0.3;
  liste_.laufGeaendert();
  uhr.auf(0.25);  // past the row's change
  EXPECT_EQ(liste_.zustand(a), StueckZustand::laeuft(0.3));
  EXPECT_GT(liste_.zeile(a.id())->height(), vorher);
  EXPECT_GT(liste_.inhaltshoehe(), hoehe);
  // The next card moves down with it.
  EXPECT_GT(liste_.karte(1).top(), Ergebnisliste::randOben);

  inArbeit_.clear();
  teil_.clear();
  fertig_.insert(a.id());
  liste_.laufGeaendert();
  uhr.auf(0.5);
  EXPECT_EQ(liste_.zustand(a), StueckZustand::fertig());
  EXPECT_GT(liste_.zeile(a.id())->height(), vorher);
}

// A row whose state changes moves from its old height to the new one along
// an ease-in-out curve of a quarter second, and the card below moves with
// it; then the clock stops.
TEST_F(Liste, ZustandswechselGleitetInDieNeueHoehe) {
  const Postenliste l = grosseListe(2, 3);
  liste_.setzePosten(l);
  zeige();
  const Posten& a = l[0];
  const double alt = liste_.zeile(a.id())->height();
  const double neu = StueckZeile::hoehe(StueckZustand::fertig(), false);
  ASSERT_GT(neu, alt + 2);
  const double karteAlt = liste_.karte(1).top();

  GestellteUhr uhr;
  fertig_.insert(a.id());
  liste_.laufGeaendert();
  male();
  EXPECT_TRUE(liste_.wechselt(a.id()));
  EXPECT_EQ(liste_.zeile(a.id())->height(), alt);

  uhr.auf(0.125);  // half way: half the growth (the curve is symmetric)
  male();
  const double mitte = alt + (neu - alt) * Kurve::einUndAus(0.25).bei(0.125);
  EXPECT_NEAR(liste_.zeile(a.id())->height(), mitte, 1e-6);
  EXPECT_GT(liste_.zeile(a.id())->height(), alt + 1);
  EXPECT_LT(liste_.zeile(a.id())->height(), neu - 1);
  EXPECT_NEAR(liste_.karte(1).top(), karteAlt + (mitte - alt), 1e-6);
  // A row of another card keeps its height.
  EXPECT_EQ(liste_.zeile(l[3].id())->height(), alt);

  uhr.auf(0.25);
  male();
  EXPECT_EQ(liste_.zeile(a.id())->height(), neu);
  EXPECT_EQ(liste_.karte(1).top(), karteAlt + (neu - alt));

  // Every animation of the change (pop, ring) has ended: the clock stops.
  uhr.auf(5);
  Taktgeber::instanz().schreite();
  male();
  Taktgeber::instanz().schreite();
  EXPECT_FALSE(liste_.wechselt(a.id()));
  EXPECT_FALSE(Taktgeber::instanz().laeuft());
  EXPECT_EQ(liste_.zeile(a.id())->height(), neu);
}

// The border of a card turns green over 0.4 seconds once all is done.
TEST_F(Liste, RandWirdLangsamGruen) {
  const Postenliste l = grosseListe(1, 2);
  fertig_.insert(l[0].id());
  liste_.setzePosten(l);
  zeige();
  EXPECT_EQ(liste_.randGruen(0), 0);

  GestellteUhr uhr;
  fertig_.insert(l[1].id());
  liste_.laufGeaendert();
  male();
  EXPECT_EQ(liste_.randGruen(0), 0);
  uhr.auf(0.2);
  EXPECT_NEAR(liste_.randGruen(0), Kurve::einUndAus(0.4).bei(0.2), 1e-9);
  EXPECT_GT(liste_.randGruen(0), 0.3);
  EXPECT_LT(liste_.randGruen(0), 0.7);
  uhr.auf(0.4);
  EXPECT_EQ(liste_.randGruen(0), 1);

  uhr.auf(5);
  Taktgeber::instanz().schreite();
  male();
  Taktgeber::instanz().schreite();
  EXPECT_FALSE(Taktgeber::instanz().laeuft());
  EXPECT_EQ(liste_.randGruen(0), 1);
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
  // The change starts it, not a paint.
  EXPECT_GT(liste_.glyphSkala(l[0].id()), 1.2);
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
  EXPECT_FALSE(liste_.wechselt(l[0].id()));
  EXPECT_EQ(liste_.zeile(l[0].id())->height(), StueckZeile::hoehe(StueckZustand::laeuft(0), false));
  // A change of state, a card done: their end at once.
  for (size_t i = 0; i < 5; ++i) fertig_.insert(l[i].id());
  inArbeit_.clear();
  liste_.laufGeaendert();
  male();
  EXPECT_FALSE(liste_.wechselt(l[0].id()));
  EXPECT_EQ(liste_.zeile(l[0].id())->height(), StueckZeile::hoehe(StueckZustand::fertig(), false));
  EXPECT_EQ(liste_.randGruen(0), 1);
  EXPECT_FALSE(Taktgeber::instanz().laeuft());
}

// The list follows the model, not its paints: after a change nothing is
// painted, yet the cards are laid out with their scroll range, the pulse of
// a row gone into work runs and the cover of a card in view is asked for;
// painting then leaves all of that as it was.
TEST_F(Liste, FolgtDemModellNichtDemMalen) {
  testhilfe::TempOrdner t("quenlar-liste-cover");
  QImage cover(40, 40, QImage::Format_RGB32);
  cover.fill(Qt::darkRed);
  ASSERT_TRUE(cover.save(QString::fromStdString(t / "cover.png")));
  Postenliste l = grosseListe(30, 4);
  for (Posten& p : l) p.pfad = t / (p.id().text() + ".flac");  // one folder, with a cover
  liste_.setzePosten(grosseListe(1, 1));
  zeige();
  ASSERT_TRUE(warte([] { return !Coverlager::gemeinsam().beschaeftigt(); }, 10));
  // From here on the list is not painted.
  struct Maler : QObject {
    int anzahl = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      anzahl += e->type() == QEvent::Paint;
      return false;
    }
  } maler;
  liste_.viewport()->installEventFilter(&maler);

  GestellteUhr uhr;  // nothing moves but what the test moves
  liste_.setzePosten(l);
  EXPECT_EQ(liste_.verticalScrollBar()->maximum(),
            int(std::ceil(liste_.inhaltshoehe())) - liste_.viewport()->height());
  EXPECT_TRUE(Coverlager::gemeinsam().beschaeftigt()) << "the cover of the first card was not asked for";
  inArbeit_.insert(l[0].id());
  teil_[l[0].id()] = 0.4;
  liste_.laufGeaendert();
  EXPECT_TRUE(liste_.pulsiert()) << "the running row's pulse waits for a paint";
  uhr.auf(0.3);  // the row has grown into its running height
  EXPECT_GT(liste_.zeile(l[0].id())->height(), liste_.zeile(l[1].id())->height());
  EXPECT_EQ(maler.anzahl, 0);

  const auto stand = [&] {
    return std::tuple(liste_.pulsiert(), liste_.verticalScrollBar()->maximum(), Coverlager::gemeinsam().suchen(),
                      Taktgeber::instanz().anzahl(), liste_.inhaltshoehe());
  };
  const auto vorher = stand();
  male();
  male();
  EXPECT_EQ(maler.anzahl, 2);
  EXPECT_EQ(stand(), vorher) << "painting changed what the list shows";
}
