/*
 * Offers a set of entries for choice: the highlighted ones as segments in a row, the rest as rows
 * of a popup opened from a last button. The chosen id is the shared state; clicks on segments and
 * on rows both end in setzeGewaehlt(), which refreshes the buttons and emits only on a real
 * change. The popup is built anew at each opening from the choice held then. Closing takes one
 * path: the popup hides, hideEvent() emits geschlossen, and listeZu() drops the pointer that says
 * the list is open.
 */
#include "TovraneCore/Stil/Stimmungswahl.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "TovraneCore/Kerntexte.h"
#include "TovraneCore/Stil/Stilfarben.h"
#include "TovraneCore/Stil/Malen.h"
#include "TovraneCore/Stil/Schriften.h"

namespace {

constexpr double zeilenEinzugX = 10;
constexpr double zeilenEinzugY = 6;
constexpr double namensbreite = 54;
constexpr double spalte = 8;
constexpr double listenrand = 6;
constexpr int abstandZumKnopf = 4;

QFont zeilenschrift(bool fett) {
  return Schriften::system(11, fett ? Schriften::Gewicht::halbfett : Schriften::Gewicht::normal);
}

QString alsText(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// --- Stimmungswahl ---

Stimmungswahl::Stimmungswahl(std::vector<Stimmungsknopf> alle, QString gewaehlt, double feldbreite, QWidget* parent)
    : Segmentreihe(parent), alle_(std::move(alle)), gewaehlt_(std::move(gewaehlt)), feldbreite_(feldbreite) {
  baue();
  zeigeWahl();
}

Stimmungswahl::~Stimmungswahl() {
  // An open list goes first, so that its closing reaches no half-destroyed picker.
  if (liste_) {
    liste_->disconnect(this);
    delete liste_.data();
  }
}

QString Stimmungswahl::beschriftung(const Stimmungsknopf& k) {
  return k.mitHz ? alsText(k.name) + QStringLiteral(" Hz") : alsText(k.name);
}

std::vector<Stimmungsknopf> Stimmungswahl::vorn() const {
  std::vector<Stimmungsknopf> out;
  std::copy_if(alle_.begin(), alle_.end(), std::back_inserter(out), [](const auto& k) { return k.hervorgehoben; });
  return out;
}

// The exact complement of vorn(): each entry of alle_ shows up once, either as a segment or as a
// row.
std::vector<Stimmungsknopf> Stimmungswahl::weitere() const {
  std::vector<Stimmungsknopf> out;
  std::copy_if(alle_.begin(), alle_.end(), std::back_inserter(out), [](const auto& k) { return !k.hervorgehoben; });
  return out;
}

// The pointer leads into alle_, which is filled at construction and not changed afterwards, so it
// stays valid as long as the picker. With duplicate ids the first one wins.
const Stimmungsknopf* Stimmungswahl::aktuell() const {
  for (const auto& k : alle_) {
    if (alsText(k.id) == gewaehlt_) return &k;
  }
  return alle_.empty() ? nullptr : &alle_.front();
}

bool Stimmungswahl::hintenGewaehlt() const {
  // Compares the ids itself instead of asking aktuell(), whose fallback to the first entry would
  // light the list button for an unknown id whenever that first entry is not highlighted.
  return std::any_of(alle_.begin(), alle_.end(),
                     [this](const auto& k) { return !k.hervorgehoben && alsText(k.id) == gewaehlt_; });
}

QString Stimmungswahl::listenBeschriftung() const {
  // A true hintenGewaehlt() means that some entry carries the chosen id, so aktuell() is not null
  // here.
  if (hintenGewaehlt()) return beschriftung(*aktuell());
  return QString::fromStdString(TovraneCore::kernText("wahl.weitere"));
}

Segmentfeld* Stimmungswahl::feldKnopf(size_t index) const {
  // Counts on feldknoepfe() keeping the order in which baue() adds the fields: segments first,
  // list button last. The bound is therefore the number of segments, which keeps the list button
  // out.
  return index < vornIds_.size() ? feldknoepfe()[index] : nullptr;
}

void Stimmungswahl::setzeGewaehlt(const QString& id) {
  const bool anders = id != gewaehlt_;
  gewaehlt_ = id;
  // Refreshed before the signal, so that a receiver finds the buttons on the new choice already.
  // An id that matches no entry is stored as it is and lights no button.
  zeigeWahl();
  if (anders) emit gewaehltGeaendert(gewaehlt_);
}

void Stimmungswahl::baue() {
  for (const auto& k : vorn()) {
    auto* feld = new Segmentfeld(beschriftung(k), this);
    feld->setzeFeldbreite(feldbreite_);
    feld->setToolTip(alsText(k.erklaerung));
    // vorn() returns a temporary that ends with the loop, so the click handler holds its own copy
    // of the id instead of a reference to `k`.
    const QString id = alsText(k.id);
    vornIds_.push_back(id);
    connect(feld, &QAbstractButton::clicked, this, [this, id] {
      setzeGewaehlt(id);
      zeigeWahl();
    });
    fuegeFeldHinzu(feld, false);
  }
  // Without further entries there is no button and listenKnopf_ stays null, which zeigeWahl() and
  // oeffneListe() check for.
  if (!weitere().empty()) {
    listenKnopf_ = new Segmentfeld(QString(), this);
    listenKnopf_->setzePfeil(true);
    connect(listenKnopf_, &QAbstractButton::clicked, this, [this] {
      zeigeWahl();
      if (listeOffen()) {
        schliesseListe();
      } else {
        oeffneListe();
      }
    });
    fuegeFeldHinzu(listenKnopf_, false);
  }
}

void Stimmungswahl::zeigeWahl() {
  for (size_t i = 0; i < vornIds_.size(); ++i) feldknoepfe()[i]->setzeGewaehlt(vornIds_[i] == gewaehlt_);
  if (listenKnopf_) {
    const QString text = listenBeschriftung();
    listenKnopf_->setText(text);
    listenKnopf_->setAccessibleName(text);
    listenKnopf_->setzeGewaehlt(hintenGewaehlt());
  }
  const Stimmungsknopf* a = aktuell();
  setToolTip(a ? alsText(a->erklaerung) : QString());
  // The caption of the list button may have changed its length, so the surrounding layout has to
  // ask for the size again.
  updateGeometry();
}

void Stimmungswahl::oeffneListe() {
  if (liste_ || !listenKnopf_) return;
  // Has to be read before the popup takes the focus below. With the focus here the row marker
  // shows at once; otherwise it first appears with an arrow key.
  const bool mitTastatur = hasFocus();
  liste_ = new Stimmungsliste(weitere(), gewaehlt_, listenKnopf_, this);
  connect(liste_, &Stimmungsliste::gewaehlt, this, [this](const QString& id) {
    // The choice is stored and announced while the list is still open, so gewaehltGeaendert comes
    // before listeOffenGeaendert(false).
    setzeGewaehlt(id);
    schliesseListe();
  });
  connect(liste_, &Stimmungsliste::geschlossen, this, &Stimmungswahl::listeZu);
  liste_->platziere();
  if (mitTastatur) liste_->zeigeMarke();
  liste_->show();
  liste_->setFocus(Qt::PopupFocusReason);
  emit listeOffenGeaendert(true);
}

void Stimmungswahl::schliesseListe() {
  if (liste_) liste_->close();
}

void Stimmungswahl::listeZu() {
  if (!liste_) return;
  // This runs inside the list's own hideEvent(), often below its key or mouse handler, so the list
  // may only be deleted once control is back in the event loop. Clearing the pointer before the
  // signal makes listeOffen() false for receivers and a second call harmless.
  liste_->deleteLater();
  liste_ = nullptr;
  emit listeOffenGeaendert(false);
}

// --- Stimmungszeile ---

Stimmungszeile::Stimmungszeile(const Stimmungsknopf& knopf, bool gewaehlt, QWidget* parent)
    : QAbstractButton(parent),
      id_(alsText(knopf.id)),
      beschriftung_(Stimmungswahl::beschriftung(knopf)),
      erklaerung_(alsText(knopf.erklaerung)),
      gewaehlt_(gewaehlt) {
  // The rows take no focus, so it stays with the list, whose keyPressEvent() handles the keys for
  // all of them.
  setFocusPolicy(Qt::NoFocus);
  setAccessibleName(beschriftung_);
  setAccessibleDescription(erklaerung_);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Stimmungszeile::setzeFokusmarke(bool an) {
  if (an == fokusmarke_) return;
  fokusmarke_ = an;
  update();
}

double Stimmungszeile::hoeheFuerText() const {
  const double name = QFontMetricsF(zeilenschrift(true)).height();
  // What the margins, the name column and the gap leave for the explanation: 320 - 20 - 54 - 8 =
  // 238. paintEvent() arrives at the same width by its own sums, so both must change together or
  // the wrapped text no longer fits the row.
  const double textbreite = breite - 2 * zeilenEinzugX - namensbreite - spalte;
  const QRectF r = QFontMetricsF(zeilenschrift(false))
                       .boundingRect(QRectF(0, 0, textbreite, 10000), Qt::TextWordWrap | Qt::AlignLeft, erklaerung_);
  // The name's height is the floor, so a row with a short or empty explanation still has room for
  // its label.
  return std::max(name, r.height());
}

QSize Stimmungszeile::sizeHint() const {
  // Rounded up so that no fraction of a line is cut off: a text 27.3 high needs 39.3 with both
  // insets and gets 40.
  return {static_cast<int>(breite), static_cast<int>(std::ceil(hoeheFuerText() + 2 * zeilenEinzugY))};
}

void Stimmungszeile::paintEvent(QPaintEvent*) {
  const Erscheinung e = Erscheinungen::von(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (gewaehlt_) {
    QColor grund = Markenfarbe::gold(e);
    grund.setAlphaF(0.18f);
    p.fillRect(rect(), grund);
  }
  // In a row 320 wide the inner area runs from 10 to 310, the name from 10 to 64 and the
  // explanation from 72 to 310.
  const QRectF innen = QRectF(rect()).adjusted(zeilenEinzugX, zeilenEinzugY, -zeilenEinzugX, -zeilenEinzugY);
  const QFont fett = zeilenschrift(true);
  p.setFont(fett);
  p.setPen(Systemfarben::text(e));
  const QRectF nameRahmen(innen.left(), innen.top(), namensbreite, innen.height());
  Malen::schreibe(p, nameRahmen, Qt::AlignLeft | Qt::AlignTop,
             QFontMetricsF(fett).elidedText(beschriftung_, Qt::ElideRight, namensbreite));
  p.setFont(zeilenschrift(false));
  p.setPen(Systemfarben::textLeise(e));
  const QRectF textRahmen(nameRahmen.right() + spalte, innen.top(), innen.right() - nameRahmen.right() - spalte,
                          innen.height());
  Malen::schreibe(p, textRahmen, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, erklaerung_);
  if (fokusmarke_) Malen::fokusring(p, QRectF(rect()).adjusted(3, 1, -3, -1), 5, e);
}

// --- Stimmungsliste ---

Stimmungsliste::Stimmungsliste(const std::vector<Stimmungsknopf>& eintraege, const QString& gewaehlt, QWidget* knopf,
                               QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), knopf_(knopf) {
  Erscheinungen::setze(this, Erscheinungen::von(parent));
  setFocusPolicy(Qt::StrongFocus);
  auto* spalteLayout = new QVBoxLayout(this);
  spalteLayout->setContentsMargins(0, static_cast<int>(listenrand), 0, static_cast<int>(listenrand));
  spalteLayout->setSpacing(0);
  // Ties the popup's size to the size its rows ask for, so it cannot be resized apart from them.
  spalteLayout->setSizeConstraint(QLayout::SetFixedSize);
  int start = 0;
  for (const auto& k : eintraege) {
    const bool istGewaehlt = alsText(k.id) == gewaehlt;
    // Taken before the row is appended, so the current count is this row's index. Without a chosen
    // row the start stays 0.
    if (istGewaehlt) start = static_cast<int>(zeilen_.size());
    auto* zeile = new Stimmungszeile(k, istGewaehlt, this);
    const QString id = zeile->id();
    // The constructor's parameter `gewaehlt` hides the signal of the same name, hence the explicit
    // `this->`.
    connect(zeile, &QAbstractButton::clicked, this, [this, id] { emit this->gewaehlt(id); });
    spalteLayout->addWidget(zeile);
    zeilen_.push_back(zeile);
  }
  markiert_ = zeilen_.empty() ? -1 : start;
}

void Stimmungsliste::markiere(int index) {
  if (zeilen_.empty()) return;
  // The marker stops at the ends instead of wrapping: with three rows, Up on row 0 asks for -1 and
  // stays at 0, Down on row 2 asks for 3 and stays at 2.
  markiert_ = std::clamp(index, 0, static_cast<int>(zeilen_.size()) - 1);
  for (size_t i = 0; i < zeilen_.size(); ++i) zeilen_[i]->setzeFokusmarke(static_cast<int>(i) == markiert_);
}

void Stimmungsliste::platziere() {
  // The list is not shown yet, so its size has to be settled before the position can be worked out
  // from it.
  adjustSize();
  const QSize g = size();
  if (!knopf_) return;
  const QRect fenster = knopf_->window()->geometry();
  const QPoint unten = knopf_->mapToGlobal(QPoint(knopf_->width() / 2, knopf_->height()));
  int x = unten.x() - g.width() / 2;
  int y = unten.y() + abstandZumKnopf;
  // QRect::bottom() is the last row inside, hence the + 1. In a window from 0 to 600, a list 200
  // high at y = 420 would end at 620 and moves above the button, provided its top stays inside the
  // window; otherwise it remains below.
  if (y + g.height() > fenster.bottom() + 1) {
    const int oben = knopf_->mapToGlobal(QPoint(0, 0)).y() - abstandZumKnopf - g.height();
    if (oben >= fenster.top()) y = oben;
  }
  // std::clamp needs a lower bound no greater than the upper one, which holds only while the list
  // is no wider than the window.
  if (g.width() <= fenster.width()) x = std::clamp(x, fenster.left(), fenster.right() + 1 - g.width());
  move(x, y);
}

void Stimmungsliste::paintEvent(QPaintEvent*) {
  const Erscheinung e = Erscheinungen::von(this);
  QPainter p(this);
  p.fillRect(rect(), Systemfarben::fenster(e));
  QColor rand = Systemfarben::text(e);
  rand.setAlphaF(0.2f);
  p.setPen(QPen(rand, 1));
  p.setBrush(Qt::NoBrush);
  // The half-pixel inset puts the one-pixel line on pixel centres, so it stays crisp and inside
  // the widget.
  p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void Stimmungsliste::keyPressEvent(QKeyEvent* ereignis) {
  switch (ereignis->key()) {
    case Qt::Key_Up:
      markiere(markiert_ - 1);
      return;
    case Qt::Key_Down:
      markiere(markiert_ + 1);
      return;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select:
      // Goes through the row's clicked signal, so keyboard and mouse choose along the same path.
      // An empty list has the marker -1 and ignores the key.
      if (markiert_ >= 0) zeilen_[static_cast<size_t>(markiert_)]->click();
      return;
    case Qt::Key_Escape:
      close();
      return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return;  // the list keeps the keyboard until it closes
    default: QWidget::keyPressEvent(ereignis);
  }
}

void Stimmungsliste::mousePressEvent(QMouseEvent* ereignis) {
  if (!rect().contains(ereignis->position().toPoint())) {
    // A press on the list button closes the list without opening it again.
    if (knopf_ && QRect(knopf_->mapToGlobal(QPoint(0, 0)), knopf_->size())
                      .contains(ereignis->globalPosition().toPoint())) {
      // Qt can replay the press that closed a popup to the widget beneath it. Here that would be
      // the list button, whose click would find the list closed and open it again.
      setAttribute(Qt::WA_NoMouseReplay);
    }
    close();
    return;
  }
  QWidget::mousePressEvent(ereignis);
}

void Stimmungsliste::hideEvent(QHideEvent* ereignis) {
  QWidget::hideEvent(ereignis);
  // Whatever hides the list, be it a choice, Escape or a press outside, passes through here, so
  // the picker learns of it from one place.
  emit geschlossen();
}
