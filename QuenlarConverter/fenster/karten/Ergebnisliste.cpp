/*
 * Keeps a scrolling card list's layout, animations and painting in step with the model. Items come
 * in through setzePosten and haengeAn, a run's sets through setzeLauf and laufGeaendert; these
 * mark cards as stale and end in nachfuehren, which lays out, sets the scroll range, starts or
 * drops animations and asks for a paint. legeAus measures lazily and is also called by the const
 * getters, so the layout fields are mutable. The paint code never lays out: it relies on lagen_
 * and the transitions being current. ort_ maps an item's id to its card and row and has to match
 * the grouping.
 */
#include "QuenlarConverter/fenster/karten/Ergebnisliste.h"

#include <QCursor>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include "QuenlarConverter/fenster/bausteine/Balken.h"
#include "QuenlarConverter/fenster/karten/Coverlager.h"
#include "QuenlarConverter/fenster/karten/StueckZeile.h"
#include "QuenlarConverter/fenster/bausteine/Taktgeber.h"
#include "QuenlarConverter/fenster/bausteine/Vorlage.h"
#include "QuenlarConverter/modell/Pfadtext.h"
#include "TovraneCore/Pfadteile.h"
#include "TovraneCore/Stil/Malen.h"
#include "TovraneCore/Stil/Tasten.h"

using Art = StueckZustand::Art;

namespace {

// The pulse of a running glyph: its pictogram's opacity between 0.35 and 1,
// once a second, the same phase for every row.
double pulsBei(double jetzt) { return 0.675 + 0.325 * std::cos(2 * std::numbers::pi * jetzt / 1.0); }

// The bar of a done row stands at 1 whatever its wert, so the callers pick 1.0 for fertig
// themselves. Rows without a bar are the ones that can show a detail line under the pointer.
bool mitBalken(const StueckZustand& z) { return z.art == Art::laeuft || z.art == Art::fertig; }

// A row's change of state: ease-in-out over a quarter of a second, the
// card's border over 0.4 seconds.
const Kurve zeilenKurve = Kurve::einUndAus(0.25);
const Kurve randKurve = Kurve::einUndAus(0.4);

// Whether a row shows another state: another case, or another reason to
// stay (the progress of a running row moves its bar, not the row).
bool andererZustand(const StueckZustand& a, const StueckZustand& b) {
  return a.art != b.art || (a.art == Art::bleibt && a.grund != b.grund);
}

// Erasing an entry destroys the transition it owns. erase returns the following iterator, so the
// walk goes on without touching the removed one.
template <class Karte, class Menge>
void behalteNur(Karte& karte, const Menge& gesehen) {
  for (auto it = karte.begin(); it != karte.end();) {
    if (gesehen.count(it->first)) {
      ++it;
    } else {
      it = karte.erase(it);
    }
  }
}

}  // namespace

Ergebnisliste::Ergebnisliste(QWidget* eltern) : QAbstractScrollArea(eltern) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Reached with Tab (then the arrow and page keys scroll); a click does not
  // take the focus, so the focus ring shows only for the keyboard.
  setFocusPolicy(Qt::TabFocus);
  viewport()->setAutoFillBackground(false);
  // Without tracking, move events would arrive only while a button is held, and the hovered row
  // would not follow the pointer.
  viewport()->setMouseTracking(true);
  setAttribute(Qt::WA_TranslucentBackground);
  verticalScrollBar()->setSingleStep(40);
  // One transition serves whichever row is hovered; schwebeUeber sets it back to 0 each time the
  // row changes.
  schweben_ = std::make_unique<Uebergang>(viewport(), 0);
  puls_ = new Zeitleiste(viewport(), [this] { pulsTakt(); });
  gleiten_ = new Zeitleiste(viewport(), [this] { nachfuehren(); });
  // A cover that arrives for a card in view is drawn; others wait for their card.
  connect(&Coverlager::gemeinsam(), &Coverlager::angekommen, viewport(), [this](const QString& ordner) {
    if (erwarteteCover_.contains(ordner)) viewport()->update();
  });
}

Ergebnisliste::~Ergebnisliste() = default;

// ---------------------------------------------------------------------------
// The content

void Ergebnisliste::setzePosten(const Postenliste& posten) {
  gruppierung_.setze(posten);
  // A new list: nothing of the old one moves on into it.
  lagen_.clear();
  wechsel_.clear();
  bewegteKarten_.clear();
  balken_.clear();
  pops_.clear();
  ringe_.clear();
  haken_.clear();
  raender_.clear();
  // ort_ is rebuilt from the grouping set above. As lagen_ is empty, messe finds no earlier
  // measurement, so the new rows take their states at once instead of gliding.
  allesNeu();
  veraltet();
  nachfuehren();
}

void Ergebnisliste::haengeAn(const Postenliste& neue) {
  if (neue.empty()) return;
  // The grouping names the cards that the new items touched. Each of them is mapped again as a
  // whole, so the row numbers hold even if items within the card have shifted.
  for (size_t g : gruppierung_.haengeAn(neue)) {
    ortsNeu(g);
    veralteteKarten_.insert(g);
  }
  nachfuehren();
}

void Ergebnisliste::allesNeu() {
  // Cleared first, because ortsNeu only writes entries and would leave ids of items that are gone.
  ort_.clear();
  for (size_t g = 0; g < gruppen().size(); ++g) ortsNeu(g);
}

void Ergebnisliste::ortsNeu(size_t g) {
  const Postenliste& posten = gruppen()[g].posten;
  // If an id occurred twice, the later row would win.
  for (size_t r = 0; r < posten.size(); ++r) ort_[posten[r].id()] = {g, r};
}

void Ergebnisliste::setzeLauf(const Kennungen* inArbeit, const Kennungen* fertig, const Teilfortschritte* teil) {
  inArbeit_ = inArbeit;
  fertig_ = fertig;
  teil_ = teil;
  // The sets change in place, so their old content is gone by the next laufGeaendert. This copy
  // and the count of done items are what it compares against.
  vorigeInArbeit_ = inArbeit ? *inArbeit : Kennungen();
  vorigeFertig_ = fertig ? fertig->size() : 0;
  veraltet();
  nachfuehren();
}

void Ergebnisliste::laufGeaendert() {
  // In a run an item goes from waiting into work and from work to done:
  // what changed lies among the items in work before and now (a handful).
  // A done set that changed otherwise (a new run, a fixed state) means all.
  const Kennungen jetzt = inArbeit_ ? *inArbeit_ : Kennungen();
  const size_t fertig = fertig_ ? fertig_->size() : 0;
  std::set<Auftrag::Kennung> betroffen(vorigeInArbeit_.begin(), vorigeInArbeit_.end());
  betroffen.insert(jetzt.begin(), jetzt.end());
  // The states before of the rows that may change and of the rows in view;
  // then everything is measured anew at once: what moves starts moving now,
  // when the model changed, not when it is painted.
  std::map<Auftrag::Kennung, StueckZustand::Art> vorher;
  // Notes the state from the last measurement, since the model has already moved on. An item that
  // is not in the list or was never measured is left out and so cannot start a pop.
  const auto merke = [&](const Auftrag::Kennung& id) {
    const auto o = ort_.find(id);
    if (o == ort_.end() || o->second.first >= lagen_.size()) return;
    const Lage& l = lagen_[o->second.first];
    if (l.gemessen && o->second.second < l.zustaende.size()) vorher[id] = l.zustaende[o->second.second].art;
  };
  for (const auto& id : betroffen) merke(id);
  for (const auto& id : inSicht_) merke(id);
  // A newly done item is expected among those in work before or now, so the done count may grow by
  // at most betroffen.size(). With three in work before, three now and one in both, betroffen
  // holds 5: growing from 10 to 14 takes the narrow path, to 16 the full one. The first test also
  // keeps the unsigned subtraction from wrapping.
  if (fertig < vorigeFertig_ || fertig - vorigeFertig_ > betroffen.size()) {
    veraltet();
    // Has to run after merke and before beginneWechsel: it overwrites the measured states with the
    // new ones, which the calls below compare with the noted ones.
    legeAus();
    for (const auto& [id, art] : vorher) beginneWechsel(id, art);
    // Everything may have changed: every value in view moves to its own.
    for (size_t g = 0; g < gruppen().size(); ++g) folgeZielen(g);
    for (const auto& [id, wert] : balken_) folgeZiel(id);
  } else {
    for (const auto& id : betroffen) veraltet(id);
    legeAus();
    for (const auto& [id, art] : vorher) beginneWechsel(id, art);
    for (const auto& id : betroffen) {
      folgeZiel(id);
      // Items of one card lead here more than once; a repeat finds the targets already set and
      // starts nothing.
      if (const auto o = ort_.find(id); o != ort_.end()) folgeZielen(o->second.first);
    }
  }
  vorigeInArbeit_ = jetzt;
  vorigeFertig_ = fertig;
  nachfuehren();
}

void Ergebnisliste::beginneWechsel(const Auftrag::Kennung& id, StueckZustand::Art vorher) {
  if (Vorlage::zeichnet(this)) return;
  const auto o = ort_.find(id);
  if (o == ort_.end() || o->second.first >= lagen_.size()) return;
  const auto [gruppe, zeile] = o->second;
  const Lage& l = lagen_[gruppe];
  if (zeile >= l.zustaende.size()) return;
  const StueckZustand& z = l.zustaende[zeile];
  // A row that turns to done pops its glyph once.
  if (vorher != Art::fertig && z.art == Art::fertig) {
    // Assigning a new transition restarts a pop still under way. Rows out of view get one too, but
    // ordneSicht drops it at the end of the same laufGeaendert.
    auto& pop = pops_[id];
    pop = std::make_unique<Uebergang>(viewport(), Zustandszeichen::popSkala);
    pop->zu(1, Kurve::feder(0.32, 0.45));
  }
}

void Ergebnisliste::folgeZiel(const Auftrag::Kennung& id) {
  // A row that has just started running has no entry yet; ordneSicht then creates its bar standing
  // at the current value instead of moving it there.
  const auto b = balken_.find(id);
  const auto o = ort_.find(id);
  if (b == balken_.end() || o == ort_.end() || o->second.first >= lagen_.size()) return;
  const Lage& l = lagen_[o->second.first];
  if (o->second.second >= l.zustaende.size()) return;
  const StueckZustand& z = l.zustaende[o->second.second];
  if (!mitBalken(z)) return;
  const double ziel = z.art == Art::fertig ? 1.0 : z.wert;
  // Setting an unchanged target again would restart the curve, so repeated reports of the same
  // progress are ignored.
  if (b->second->ziel() != ziel) b->second->zu(ziel, Kurve::ausfahren(0.35));
}

void Ergebnisliste::folgeZielen(size_t gruppe) {
  if (gruppe >= lagen_.size() || gruppe >= gruppen().size()) return;
  const Lage& l = lagen_[gruppe];
  // Ring, check mark and border are stored under this key, so two cards with the same key would
  // share their animated values.
  const std::string& schluessel = gruppen()[gruppe].schluessel;
  const auto bewege = [&schluessel](auto& werte, double ziel, const Kurve& kurve) {
    const auto u = werte.find(schluessel);
    if (u != werte.end() && u->second->ziel() != ziel) u->second->zu(ziel, kurve);
  };
  bewege(ringe_, l.werte.gesamtwert, Kurve::ausfahren(0.45));
  bewege(haken_, l.werte.allesFertig ? 1 : 0, Kurve::feder(0.4, 0.55));
  bewege(raender_, l.werte.gruenerRand() ? 1 : 0, randKurve);
}

void Ergebnisliste::setzeZielHz(double hz) {
  zielHz_ = hz;
  viewport()->update();
}

StueckZustand Ergebnisliste::zustand(const Auftrag::Posten& p) const {
  // A null set counts as an empty one. Both branches of each choice below are const lvalues of the
  // same type, so the sets are passed on without a copy, which matters as this runs for each
  // measured row.
  static const Kennungen keine;
  static const Teilfortschritte keinTeil;
  return StueckZustand::von(p, inArbeit_ ? *inArbeit_ : keine, fertig_ ? *fertig_ : keine, teil_ ? *teil_ : keinTeil);
}

void Ergebnisliste::veraltet() { veraltet_ = true; }

void Ergebnisliste::veraltet(const Auftrag::Kennung& id) {
  // An id that the list does not hold marks nothing.
  if (const auto it = ort_.find(id); it != ort_.end()) veralteteKarten_.insert(it->second.first);
}

// ---------------------------------------------------------------------------
// Layout

void Ergebnisliste::legeAus() const {
  const double breite = std::max(0.0, double(viewport()->width()) - 2 * randSeite);
  const auto& gruppen = gruppierung_.gruppen();
  // A new width makes all cards stale; breite_ starts at -1, so the first call does too. A
  // differing card count does so only if no card is marked: when haengeAn adds a card to 50, it
  // marks index 50, and just the marked cards are measured.
  if (breite != breite_ || (lagen_.size() != gruppen.size() && veralteteKarten_.empty())) veraltet_ = true;
  // Cards with rows that change state are measured on every use while they
  // move: the cards below them glide.
  veralteteKarten_.insert(bewegteKarten_.begin(), bewegteKarten_.end());
  if (!veraltet_ && veralteteKarten_.empty()) return;
  breite_ = breite;
  lagen_.resize(gruppen.size());
  if (veraltet_) {
    for (size_t i = 0; i < gruppen.size(); ++i) messe(i);
  } else {
    // messe inserts into and erases from bewegteKarten_, which is why the loop walks this separate
    // set. Indexes beyond the current grouping are skipped.
    for (size_t i : veralteteKarten_)
      if (i < gruppen.size()) messe(i);
  }
  veraltet_ = false;
  veralteteKarten_.clear();
  // The cards one under the other.
  double y = randOben;
  for (Lage& l : lagen_) {
    l.y = y;
    y += l.hoehe + kartenAbstand;
  }
  // The last card has added a gap with nothing below it; the bottom margin replaces it. Cards 100
  // and 60 high lie at 16 and 130, y ends at 204, and the height is 204 - 14 + 16 = 206.
  hoehe_ = gruppen.empty() ? 0 : y - kartenAbstand + randOben;
}

void Ergebnisliste::messe(size_t i) const {
  const Gruppe& g = gruppierung_.gruppen()[i];
  Lage& l = lagen_[i];
  l.kopf = AlbumKarte::kopfhoehe(g);
  l.mehrereCds = AlbumKarte::mehrereCds(g);
  // The rows measured last time are the rows now (the same card, the same
  // number of items): a row whose state changed moves into its new one,
  // while the list is on screen and the card in or near the view; far away
  // or in a picture it takes its new state at once.
  const bool wieVorher = l.gemessen && l.zustaende.size() == g.posten.size();
  bool bewegen = false;
  if (wieVorher && isVisible() && !Vorlage::zeichnet(this)) {
    // l.y and l.hoehe still come from the previous layout, as legeAus stacks the cards after
    // measuring. With an offset of 1000 and a viewport 500 high, cards touching 500 to 2000 glide.
    const double oben = versatz(), sicht = viewport()->height();
    bewegen = l.y + l.hoehe >= oben - sicht && l.y <= oben + 2 * sicht;
  }
  bool bewegt = false;
  // With an unchanged number of rows, resize keeps the entries, so the loop can still read each
  // row's previous state and height before it overwrites them.
  l.zustaende.resize(g.posten.size());
  l.zeilenY.resize(g.posten.size());
  l.zeilenH.resize(g.posten.size());
  l.zeilenDetail.resize(g.posten.size());
  double zy = l.kopf;
  for (size_t r = 0; r < g.posten.size(); ++r) {
    const Auftrag::Posten& p = g.posten[r];
    const StueckZustand z = zustand(p);
    bool detail = false;
    // The detail line can change the row's height, so a change of the hovered row has to mark its
    // card for measuring. That height applies at once, without a glide.
    if (schwebt_ && *schwebt_ == p.id() && !mitBalken(z)) detail = !StueckZeile::detail(p, z, zielHz_).isEmpty();
    double h = StueckZeile::hoehe(z, detail);
    if (bewegen && andererZustand(l.zustaende[r], z)) {
      // A row that changes again in mid-glide reuses its entry and starts from the height it has
      // now, so the height does not jump. The transition is set back to 0 because it may stand
      // anywhere between 0 and 1.
      Wechsel& w = wechsel_[p.id()];
      w.vorher = l.zustaende[r];
      w.vonH = l.zeilenH[r];
      if (!w.lauf) w.lauf = std::make_unique<Uebergang>(viewport(), 0);
      w.lauf->setze(0);
      w.lauf->zu(1, zeilenKurve);
    }
    if (!wechsel_.empty()) {
      if (const auto w = wechsel_.find(p.id()); w != wechsel_.end()) {
        if (w->second.lauf->bewegtSich()) {
          // Going from 40 to 60, the row is 50 high at 0.5; a further change at that moment would
          // glide from 50.
          h = w->second.vonH + (h - w->second.vonH) * w->second.lauf->wert();
          bewegt = true;
        } else {
          wechsel_.erase(w);
        }
      }
    }
    l.zustaende[r] = z;
    l.zeilenY[r] = zy;
    l.zeilenH[r] = h;
    l.zeilenDetail[r] = detail;
    zy += l.zeilenH[r] + (r + 1 < g.posten.size() ? AlbumKarte::zeilenAbstand : 0);
  }
  l.gemessen = true;
  // While one row glides, the card stays in the set and legeAus measures it on each use. The first
  // measurement that finds no row gliding takes it out, which lets nachfuehren stop the clock.
  if (bewegt) {
    bewegteKarten_.insert(i);
  } else {
    bewegteKarten_.erase(i);
  }
  l.werte = AlbumKarte::werte(l.zustaende);
  l.hoehe = zy + AlbumKarte::zeilenUnten;
}

double Ergebnisliste::inhaltshoehe() const {
  legeAus();
  return hoehe_;
}

QRectF Ergebnisliste::karte(size_t gruppe) const {
  legeAus();
  if (gruppe >= lagen_.size()) return {};
  return kartenrahmen(lagen_[gruppe], 0);
}

std::optional<QRectF> Ergebnisliste::zeile(const Auftrag::Kennung& id) const {
  legeAus();
  const auto it = ort_.find(id);
  if (it == ort_.end()) return std::nullopt;
  const auto [g, r] = it->second;
  // ort_ and the layout have to agree here, as the indexes are used unchecked; legeAus above has
  // brought lagen_ to the size of the grouping.
  return zeilenrahmen(lagen_[g], r, 0);
}

QRectF Ergebnisliste::kartenrahmen(const Lage& l, double oben) const {
  return QRectF(randSeite, l.y - oben, breite_, l.hoehe);
}

QRectF Ergebnisliste::zeilenrahmen(const Lage& l, size_t r, double oben) const {
  return QRectF(randSeite + AlbumKarte::zeilenSeite, l.y - oben + l.zeilenY[r], breite_ - 2 * AlbumKarte::zeilenSeite,
                l.zeilenH[r]);
}

// A picture ignores the scroll bar's value instead of resetting it, so the position on screen is
// kept.
int Ergebnisliste::versatz() const { return Vorlage::zeichnet(this) ? 0 : verticalScrollBar()->value(); }

void Ergebnisliste::passeLeisteAn() const {
  legeAus();
  QScrollBar* leiste = verticalScrollBar();
  const int sicht = viewport()->height();
  leiste->setPageStep(std::max(1, sicht));
  // Rounded up so that a last fraction of a pixel can be reached: content of 1200.3 in a viewport
  // of 500 gives a maximum of 701. A smaller range can clamp the scroll value, upon which Qt calls
  // scrollContentsBy and nachfuehren runs once more from within this call.
  leiste->setRange(0, std::max(0, static_cast<int>(std::ceil(hoehe_)) - sicht));
}

std::optional<std::pair<size_t, int>> Ergebnisliste::treffer(double y) const {
  legeAus();
  // Cards are stacked in ascending order, so a binary search finds the first one that does not end
  // above y. If y lies before its top, it is in a gap or the top margin and no card is hit.
  const auto it = std::partition_point(lagen_.begin(), lagen_.end(), [y](const Lage& l) { return l.y + l.hoehe < y; });
  if (it == lagen_.end() || y < it->y) return std::nullopt;
  const size_t g = static_cast<size_t>(it - lagen_.begin());
  const double innen = y - it->y;
  // Finds the first row that starts below the point; the row before it is the candidate. With tops
  // 50, 80 and 110 and heights of 26, 90 gives row 1, while 107 lies past its end at 106 and gives
  // -1. A point above the first row is in the header.
  const auto z = std::partition_point(it->zeilenY.begin(), it->zeilenY.end(), [&](double top) { return top <= innen; });
  if (z == it->zeilenY.begin()) return std::pair{g, -1};
  const size_t r = static_cast<size_t>(z - it->zeilenY.begin()) - 1;
  if (innen > it->zeilenY[r] + it->zeilenH[r]) return std::pair{g, -1};
  return std::pair{g, static_cast<int>(r)};
}

void Ergebnisliste::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  nachfuehren();
}

void Ergebnisliste::showEvent(QShowEvent* e) {
  // A picture shows the start of the list and no scroll bar.
  setVerticalScrollBarPolicy(Vorlage::zeichnet(this) ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  QAbstractScrollArea::showEvent(e);
  nachfuehren();
}

// ---------------------------------------------------------------------------
// Pointer

bool Ergebnisliste::schwebeUeber(const QPoint& punkt) {
  std::optional<Auftrag::Kennung> neu;
  if (viewport()->rect().contains(punkt)) {
    if (const auto t = treffer(punkt.y() + versatz()); t && t->second >= 0) {
      const double x = punkt.x();
      // treffer looks at y alone, so the side margins are ruled out here; its layout pass has also
      // made breite_ current.
      if (x >= randSeite && x <= randSeite + breite_) neu = gruppen()[t->first].posten[size_t(t->second)].id();
    }
  }
  if (neu == schwebt_) return false;
  // Both the row left and the row entered may change height through the detail line. This only
  // marks them; the caller has to run nachfuehren.
  if (schwebt_) veraltet(*schwebt_);
  if (neu) veraltet(*neu);
  schwebt_ = neu;
  // The highlight of the old row ends at once, and the new one fades in from 0.
  schweben_->setze(0);
  if (neu) schweben_->zu(1, Kurve::ausfahren(0.15));
  return true;
}

void Ergebnisliste::mouseMoveEvent(QMouseEvent* e) {
  if (schwebeUeber(e->position().toPoint())) nachfuehren();
  QAbstractScrollArea::mouseMoveEvent(e);
}

void Ergebnisliste::scrollContentsBy(int dx, int dy) {
  QAbstractScrollArea::scrollContentsBy(dx, dy);
  // Scrolling moves rows under a resting pointer without a mouse event, so the hovered row is
  // found again from the cursor's position. nachfuehren follows in either case, as the viewport
  // rectangles of the running rows have shifted.
  if (viewport()->underMouse()) schwebeUeber(viewport()->mapFromGlobal(QCursor::pos()));
  nachfuehren();
}

bool Ergebnisliste::viewportEvent(QEvent* e) {
  if (e->type() == QEvent::Leave) {
    if (schwebt_) {
      veraltet(*schwebt_);
      schwebt_.reset();
      nachfuehren();
    }
  } else if (e->type() == QEvent::ToolTip) {
    auto* hilfe = static_cast<QHelpEvent*>(e);
    const auto t = treffer(hilfe->pos().y() + versatz());
    // Over a header or a gap there is no item to describe, so a tip still showing is hidden.
    if (t && t->second >= 0) {
      const Auftrag::Posten& p = gruppen()[t->first].posten[size_t(t->second)];
      QToolTip::showText(hilfe->globalPos(), StueckZeile::tooltip(p, zustand(p), zielHz_), viewport());
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  return QAbstractScrollArea::viewportEvent(e);
}

void Ergebnisliste::focusInEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusInEvent(e);
  viewport()->update();
}

void Ergebnisliste::focusOutEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusOutEvent(e);
  viewport()->update();
}

// ---------------------------------------------------------------------------
// Following the model and the view

void Ergebnisliste::nachfuehren() {
  passeLeisteAn();  // lays out first
  // Needs the layout and scroll range settled above, because imBlick reads lagen_ and the offset
  // without laying out.
  ordneSicht();
  // Rows gliding into a new height move the cards below them: laid out
  // anew on every tick until they rest.
  if (!bewegteKarten_.empty() && !Vorlage::zeichnet(this)) {
    if (!gleiten_->laeuft()) gleiten_->starte();
  } else if (gleiten_->laeuft()) {
    gleiten_->halte();
  }
  viewport()->update();
}

std::vector<Ergebnisliste::Sicht> Ergebnisliste::imBlick() const {
  std::vector<Sicht> sicht;
  const double oben = versatz(), unten = oben + viewport()->height();
  // The smaller count keeps the indexes valid in both vectors while the layout and the grouping
  // differ in size.
  const size_t karten = std::min(lagen_.size(), gruppen().size());
  auto it = std::partition_point(lagen_.begin(), lagen_.begin() + long(karten),
                                 [oben](const Lage& l) { return l.y + l.hoehe < oben; });
  for (; it != lagen_.begin() + long(karten) && it->y < unten; ++it) {
    const Lage& l = *it;
    // Only the header's lower edge is tested; the loop condition already ensures that the card
    // starts above the viewport's bottom.
    Sicht s{.gruppe = static_cast<size_t>(it - lagen_.begin()), .kopf = l.y + l.kopf >= oben};
    const size_t zeilen = std::min(l.zeilenY.size(), gruppen()[s.gruppe].posten.size());
    const double ab = oben - l.y;
    s.von = static_cast<size_t>(
        std::partition_point(l.zeilenY.begin(), l.zeilenY.begin() + long(zeilen), [&](double top) { return top < ab; }) -
        l.zeilenY.begin());
    // The search finds the first row starting at or below the top edge, but the one before may
    // still reach into view. With tops 50, 80 and 110, heights of 26 and the card at 0, an offset
    // of 100 steps back to row 1, which ends at 106. At 108 the loop below moves on to row 2.
    if (s.von > 0) --s.von;
    while (s.von < zeilen && l.y + l.zeilenY[s.von] + l.zeilenH[s.von] < oben) ++s.von;
    s.bis = s.von;
    while (s.bis < zeilen && l.y + l.zeilenY[s.bis] < unten) ++s.bis;
    sicht.push_back(s);
  }
  return sicht;
}

void Ergebnisliste::ordneSicht() {
  const bool vorlage = Vorlage::zeichnet(this);
  const double oben = versatz();
  const auto& gruppen = gruppierung_.gruppen();
  // An animated value starts at its target when it comes into view; it
  // moves when the model changes (laufGeaendert).
  const auto beginne = [this](auto& werte, const auto& schluessel, double ziel) {
    auto& u = werte[schluessel];
    if (!u) u = std::make_unique<Uebergang>(viewport(), ziel);
  };
  std::set<Auftrag::Kennung> gesehen;
  // Kept apart because a card whose header has scrolled away still shows its border, but no longer
  // its ring or check mark.
  std::set<std::string> gesehenKoepfe, gesehenKarten;
  laufend_.clear();
  erwarteteCover_.clear();
  for (const Sicht& s : imBlick()) {
    const Gruppe& g = gruppen[s.gruppe];
    const Lage& l = lagen_[s.gruppe];
    gesehenKarten.insert(g.schluessel);
    if (!vorlage) beginne(raender_, g.schluessel, l.werte.gruenerRand() ? 1 : 0);
    if (s.kopf) {
      gesehenKoepfe.insert(g.schluessel);
      if (!vorlage) {
        beginne(ringe_, g.schluessel, l.werte.gesamtwert);
        beginne(haken_, g.schluessel, l.werte.allesFertig ? 1 : 0);
      }
      // Only covers still being searched for are noted, under their folder, which is what the
      // arrival signal in the constructor is matched against.
      if (!g.posten.empty() &&
          Coverlager::gemeinsam().bild(Pfadtext::text(g.posten.front().pfad)).stand == Coverlager::Stand::gesucht)
        erwarteteCover_.insert(Pfadtext::text(Pfadteile::ohneName(g.posten.front().pfad)));
    }
    for (size_t r = s.von; r < s.bis; ++r) {
      const Auftrag::Posten& posten = g.posten[r];
      const StueckZustand& zs = l.zustaende[r];
      gesehen.insert(posten.id());
      if (mitBalken(zs) && !vorlage) beginne(balken_, posten.id(), zs.art == Art::fertig ? 1.0 : zs.wert);
      // Rounded out to whole pixels and widened by 4 on each side, so the pulse's partial repaint
      // does not cut the row's edges. The rectangles are in viewport coordinates and hold only for
      // the current offset.
      if (zs.art == Art::laeuft) laufend_.push_back(zeilenrahmen(l, r, oben).toAlignedRect().adjusted(-4, -4, 4, 4));
    }
  }
  // Only what is in view keeps its animations.
  inSicht_ = gesehen;
  behalteNur(balken_, gesehen);
  behalteNur(pops_, gesehen);
  behalteNur(ringe_, gesehenKoepfe);
  behalteNur(haken_, gesehenKoepfe);
  // wechsel_ is not trimmed here: it determines row heights, so messe removes an entry once its
  // glide has ended, even out of view.
  behalteNur(raender_, gesehenKarten);
  if (!laufend_.empty() && !vorlage) {
    if (!puls_->laeuft()) puls_->starte();
  } else if (puls_->laeuft()) {
    puls_->halte();
  }
}

bool Ergebnisliste::pulsiert() const { return puls_->tickt(); }

double Ergebnisliste::glyphSkala(const Auftrag::Kennung& id) const {
  const auto pop = pops_.find(id);
  return pop == pops_.end() || Vorlage::zeichnet(this) ? 1.0 : pop->second->wert();
}

double Ergebnisliste::randGruen(size_t gruppe) const {
  legeAus();
  if (gruppe >= lagen_.size()) return 0;
  const double ziel = lagen_[gruppe].werte.gruenerRand() ? 1 : 0;
  const auto rand = raender_.find(gruppen()[gruppe].schluessel);
  return rand == raender_.end() || Vorlage::zeichnet(this) ? ziel : rand->second->wert();
}

bool Ergebnisliste::wechselt(const Auftrag::Kennung& id) const {
  // A pending change of state enters wechsel_ only when its card is measured, so the layout has to
  // come first.
  legeAus();
  const auto w = wechsel_.find(id);
  return w != wechsel_.end() && w->second.lauf->bewegtSich();
}

void Ergebnisliste::pulsTakt() {
  // Repaints just the running rows; other parts of the viewport do not depend on the pulse.
  for (const QRect& r : laufend_) viewport()->update(r);
}

// ---------------------------------------------------------------------------
// Painting: what nachfuehren() laid out and started, as it stands now

namespace {

// The animated value of `schluessel` as drawn now; its target while the
// window is drawn into a picture, or before it was started.
template <class Werte, class Schluessel>
double jetzt(const Werte& werte, const Schluessel& schluessel, double ziel, bool vorlage) {
  if (vorlage) return ziel;
  const auto u = werte.find(schluessel);
  return u == werte.end() ? ziel : u->second->wert();
}

}  // namespace

void Ergebnisliste::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.setRenderHint(QPainter::Antialiasing);
  const Farbsatz& f = Farbsatz::von(this);
  const bool vorlage = Vorlage::zeichnet(this);
  // Read once per paint, so all rows share one phase.
  const double uhr = Taktgeber::instanz().jetzt();
  StueckZeile::Zeilenbild grundbild;
  // At a clock value of 0 the cosine gives an opacity of 1, half a second later 0.35. A picture
  // takes the full opacity.
  grundbild.puls = vorlage ? 1.0 : pulsBei(uhr);
  grundbild.schimmer = Schimmer::phase(uhr);
  gemalteKarten_ = 0;
  gemalteZeilen_ = 0;
  for (const Sicht& s : imBlick()) {
    maleKarte(p, s, f, vorlage);
    ++gemalteKarten_;
    for (size_t r = s.von; r < s.bis; ++r) {
      maleZeile(p, s.gruppe, r, grundbild, f, vorlage);
      ++gemalteZeilen_;
    }
  }
  if (Tasten::fokusZeigen(*this) && !vorlage)
    Malen::fokusring(p, QRectF(viewport()->rect()).adjusted(1, 1, -1, -1), 6, f.erscheinung);
}

void Ergebnisliste::maleKarte(QPainter& p, const Sicht& s, const Farbsatz& f, bool vorlage) const {
  const Gruppe& g = gruppierung_.gruppen()[s.gruppe];
  const Lage& l = lagen_[s.gruppe];
  const QRectF karte = kartenrahmen(l, versatz());
  AlbumKarte::maleGrund(p, karte, jetzt(raender_, g.schluessel, l.werte.gruenerRand() ? 1 : 0, vorlage), f);
  if (!s.kopf) return;
  // Has to live until maleKopf returns, as bild points into it. bild stays null while there is no
  // cover to show.
  std::optional<Coverlager::Antwort> cover;
  if (!g.posten.empty())
    cover = Coverlager::gemeinsam().fuerOrdner(Pfadtext::text(Pfadteile::ohneName(g.posten.front().pfad)));
  const QImage* bild = cover && cover->stand == Coverlager::Stand::da ? &cover->bild : nullptr;
  AlbumKarte::maleKopf(p, QRectF(karte.left(), karte.top(), karte.width(), l.kopf), g, l.werte,
                       jetzt(ringe_, g.schluessel, l.werte.gesamtwert, vorlage),
                       jetzt(haken_, g.schluessel, l.werte.allesFertig ? 1 : 0, vorlage), bild, f);
}

void Ergebnisliste::maleZeile(QPainter& p, size_t gruppe, size_t r, const StueckZeile::Zeilenbild& grundbild,
                              const Farbsatz& f, bool vorlage) const {
  const Gruppe& g = gruppierung_.gruppen()[gruppe];
  const Lage& l = lagen_[gruppe];
  const Auftrag::Posten& posten = g.posten[r];
  const StueckZustand& zs = l.zustaende[r];
  const QRectF zeile = zeilenrahmen(l, r, versatz());
  StueckZeile::Zeilenbild bild = grundbild;
  bild.schweben = schwebt_ && *schwebt_ == posten.id() ? schweben_->wert() : 0;
  bild.mitDetail = l.zeilenDetail[r];
  // The copy carries the phase common to all rows; it is taken away here and given back only if
  // Balken::mitSchimmer agrees for this row's bar.
  bild.schimmer.reset();
  if (mitBalken(zs)) {
    bild.balken = jetzt(balken_, posten.id(), zs.art == Art::fertig ? 1.0 : zs.wert, vorlage);
    if (Balken::mitSchimmer(bild.balken, zs.art == Art::fertig, vorlage)) bild.schimmer = grundbild.schimmer;
  }
  if (!vorlage) bild.glyphSkala = jetzt(pops_, posten.id(), 1.0, false);
  // A picture skips the crossfade and shows the row's present state alone.
  const auto w = vorlage ? wechsel_.end() : wechsel_.find(posten.id());
  if (w == wechsel_.end() || !w->second.lauf->bewegtSich()) {
    StueckZeile::male(p, zeile, posten, zs, zielHz_, l.mehrereCds, g.liste.has_value(), bild, f);
    return;
  }
  // The old content fades out as the new one fades in.
  const StueckZustand& alt = w->second.vorher;
  // Kept within 0 to 1 because it becomes an opacity.
  const double t = std::clamp(w->second.lauf->wert(), 0.0, 1.0);
  StueckZeile::Zeilenbild altbild = bild;
  // The old content is drawn at rest, with the bar value from its own state and neither shimmer
  // nor pop. It shares the new content's rectangle, whose height is the one reached in the glide.
  altbild.balken = alt.art == Art::fertig ? 1.0 : alt.wert;
  altbild.schimmer.reset();
  altbild.glyphSkala = 1;
  // Both fades multiply the opacity already set: at t = 0.25 the old content is drawn with 0.75 of
  // it and the new with 0.25. It is restored at the end, or the following rows would be drawn too
  // faint.
  const double deckkraft = p.opacity();
  p.setOpacity(deckkraft * (1 - t));
  StueckZeile::male(p, zeile, posten, alt, zielHz_, l.mehrereCds, g.liste.has_value(), altbild, f);
  p.setOpacity(deckkraft * t);
  StueckZeile::male(p, zeile, posten, zs, zielHz_, l.mehrereCds, g.liste.has_value(), bild, f);
  p.setOpacity(deckkraft);
}
