/*
 * Provides the fields and the row from which segmented controls are built. A field keeps its
 * chosen state in the button's checked flag and derives size and painting from it. The row takes
 * the keyboard focus for its fields, remembers the field under the ring in fokus_ and whether the
 * ring shows in fokusSichtbar_, and passes the result to the fields as a mark. A key press on the
 * marked field becomes an ordinary click(), so mouse and keyboard reach the same clicked signal;
 * what is then chosen is left to whoever connects to it.
 */
#include "TovraneCore/Stil/Segmente.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "TovraneCore/Stil/Erscheinung.h"
#include "TovraneCore/Stil/Stilfarben.h"
#include "TovraneCore/Stil/Malen.h"
#include "TovraneCore/Stil/Schriften.h"

namespace {

constexpr double pfeilEinzug = 7;
constexpr double pfeilAbstand = 3;
constexpr double pfeilGroesse = 9;
const QString pfeilText = QStringLiteral("\u2304");

// Used for both measuring and painting, so that the reserved width matches the drawn text.
QFont feldschrift(bool gewaehlt) {
  return Schriften::system(Segmentfeld::schriftgroesse,
                           gewaehlt ? Schriften::Gewicht::halbfett : Schriften::Gewicht::normal);
}

}  // namespace

// NoFocus leaves the Tab order to the row. The fixed policy holds until setzeFeldbreite() is
// called, and calling that without a width makes the field expand.
Segmentfeld::Segmentfeld(const QString& text, QWidget* parent) : QAbstractButton(parent) {
  setText(text);
  setCheckable(true);
  setFocusPolicy(Qt::NoFocus);
  setAccessibleName(text);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Segmentfeld::setzeGewaehlt(bool gewaehlt) {
  // Skips the new layout pass when nothing changes. setChecked() emits toggled but not clicked, so
  // code that answers clicked may call this without setting off another click.
  if (gewaehlt == isChecked()) return;
  setChecked(gewaehlt);
  updateGeometry();  // semibold text is wider
  update();
}

void Segmentfeld::setzeFeldbreite(std::optional<double> breite) {
  feldbreite_ = breite;
  setSizePolicy(breite ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
  updateGeometry();
}

void Segmentfeld::setzePfeil(bool pfeil) {
  pfeil_ = pfeil;
  updateGeometry();
  update();
}

void Segmentfeld::setzeFokusmarke(bool an) {
  if (an == fokusmarke_) return;
  fokusmarke_ = an;
  update();
}

QSizeF Segmentfeld::passendeGroesse() const {
  // A fixed width wins over everything else: neither the text nor the arrow and its insets are
  // added.
  if (feldbreite_) return {*feldbreite_, hoehe};
  double b = QFontMetricsF(feldschrift(gewaehlt())).horizontalAdvance(text());
  if (pfeil_) {
    b += pfeilAbstand + QFontMetricsF(Schriften::system(pfeilGroesse)).horizontalAdvance(pfeilText);
    // With text 30 wide and an arrow 6 wide this gives 30 + 3 + 6 + 14 = 53.
    b += 2 * pfeilEinzug;
  }
  return {b, hoehe};
}

QSize Segmentfeld::sizeHint() const {
  const QSizeF g = passendeGroesse();
  // Rounded up, since rounding down could leave the text a fraction too narrow and elide it.
  return {static_cast<int>(std::ceil(g.width())), static_cast<int>(std::ceil(g.height()))};
}

QSize Segmentfeld::minimumSizeHint() const { return sizeHint(); }

void Segmentfeld::paintEvent(QPaintEvent*) {
  const Erscheinung e = Erscheinungen::von(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = rect();
  if (gewaehlt()) Malen::fuelleRund(p, r, 5, Markenfarbe::gold(e));
  const QColor farbe = gewaehlt() ? Markenfarbe::aufGold(e) : Systemfarben::text(e);
  const QFont schrift = feldschrift(gewaehlt());
  if (!pfeil_) {
    // A label longer than a fixed field ends in "…".
    Malen::textMittig(p, r, QFontMetricsF(schrift).elidedText(text(), Qt::ElideRight, r.width()), schrift, farbe);
  } else {
    const double tb = QFontMetricsF(schrift).horizontalAdvance(text());
    const QFont klein = Schriften::system(pfeilGroesse);
    const double pb = QFontMetricsF(klein).horizontalAdvance(pfeilText);
    // Centres text, gap and arrow as one group. In a field 53 wide with text 30 and arrow 6 it
    // starts at (53 - 39) / 2 = 7, the inset counted in passendeGroesse().
    const double start = r.left() + (r.width() - (tb + pfeilAbstand + pb)) / 2;
    Malen::textMittig(p, QRectF(start, r.top(), tb, r.height()), text(), schrift, farbe);
    QColor leise = farbe;
    leise.setAlphaF(leise.alphaF() * 0.7f);
    Malen::textMittig(p, QRectF(start + tb + pfeilAbstand, r.top(), pb, r.height()), pfeilText, klein, leise);
  }
  // On the chosen field's gold the ring takes the colour of its label, a
  // little inside the edge, or it would not show.
  if (fokusmarke_ && gewaehlt()) Malen::fokusring(p, r.adjusted(2, 2, -2, -2), 3, farbe);
  else if (fokusmarke_) Malen::fokusring(p, r, 5, e);
}

Segmentreihe::Segmentreihe(QWidget* parent) : QWidget(parent), reihe_(new QHBoxLayout(this)) {
  reihe_->setContentsMargins(static_cast<int>(rand), static_cast<int>(rand), static_cast<int>(rand),
                             static_cast<int>(rand));
  reihe_->setSpacing(static_cast<int>(abstand));
  reihe_->setSizeConstraint(QLayout::SetMinimumSize);
  setFocusPolicy(Qt::TabFocus);
  // As wide as its fields, unless a field may grow.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Adding to the layout makes the row the field's parent, which then deletes it; felder_ only
// points to it. One stretchable field is enough to let the row grow, and later fixed fields do not
// take that back.
void Segmentreihe::fuegeFeldHinzu(Segmentfeld* feld, bool dehnbar) {
  reihe_->addWidget(feld, dehnbar ? 1 : 0, Qt::AlignVCenter);
  felder_.push_back(feld);
  if (dehnbar) setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  updateGeometry();
}

// Keeps a row without fields at the height 20 + 2 * 2 = 24.
QSize Segmentreihe::sizeHint() const { return reihe_->sizeHint().expandedTo(QSize(0, static_cast<int>(Segmentfeld::hoehe + 2 * rand))); }

QSize Segmentreihe::minimumSizeHint() const { return sizeHint(); }

// The first chosen field wins when several are chosen; without a choice it is the first field, and
// -1 means an empty row.
int Segmentreihe::startfeld() const {
  for (size_t i = 0; i < felder_.size(); ++i) {
    if (felder_[i]->gewaehlt()) return static_cast<int>(i);
  }
  return felder_.empty() ? -1 : 0;
}

void Segmentreihe::setzeFokusfeld(int index) {
  if (felder_.empty()) {
    fokus_ = -1;
    return;
  }
  // Stops at the ends instead of wrapping: with three fields, 3 becomes 2 and -1 becomes 0. The
  // marks are then set again with the visibility last asked for.
  fokus_ = std::clamp(index, 0, static_cast<int>(felder_.size()) - 1);
  zeigeFokus(fokusSichtbar_);
}

// Goes over the whole row, so the mark leaves the old field as it reaches the new one. Hiding the
// ring keeps fokus_.
void Segmentreihe::zeigeFokus(bool an) {
  fokusSichtbar_ = an;
  for (size_t i = 0; i < felder_.size(); ++i) felder_[i]->setzeFokusmarke(an && static_cast<int>(i) == fokus_);
}

void Segmentreihe::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor grund = Systemfarben::text(Erscheinungen::von(this));
  grund.setAlphaF(grund.alphaF() * 0.07f);
  Malen::fuelleRund(p, rect(), eckradius, grund);
}

void Segmentreihe::keyPressEvent(QKeyEvent* ereignis) {
  if (felder_.empty()) {
    QWidget::keyPressEvent(ereignis);
    return;
  }
  const bool rechtsNachLinks = layoutDirection() == Qt::RightToLeft;
  switch (ereignis->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
      // The layout mirrors the fields right to left while their indices stay the same, so the
      // arrows swap: Left then moves to the next higher index.
      const bool vor = (ereignis->key() == Qt::Key_Right) != rechtsNachLinks;
      setzeFokusfeld((fokus_ < 0 ? startfeld() : fokus_) + (vor ? 1 : -1));
      zeigeFokus(true);
      return;
    }
    case Qt::Key_Space:
    case Qt::Key_Select:
      if (fokus_ < 0) setzeFokusfeld(startfeld());
      zeigeFokus(true);
      // click() also toggles the checked flag, even on a field already chosen, so the receiver of
      // clicked has to set the choice again.
      if (fokus_ >= 0) felder_[static_cast<size_t>(fokus_)]->click();
      return;
    // Other keys, Return and Enter among them, go to QWidget, which leaves them to the parent.
    default: QWidget::keyPressEvent(ereignis);
  }
}

void Segmentreihe::focusInEvent(QFocusEvent* ereignis) {
  QWidget::focusInEvent(ereignis);
  // When a popup closes, the ring returns to the field it was on instead of jumping to the chosen
  // one.
  if (ereignis->reason() == Qt::PopupFocusReason && fokus_ >= 0) {
    zeigeFokus(fokusSichtbar_);
    return;
  }
  setzeFokusfeld(startfeld());
  // The mark shows when the keyboard brought the focus, not after a click.
  zeigeFokus(ereignis->reason() == Qt::TabFocusReason || ereignis->reason() == Qt::BacktabFocusReason);
}

void Segmentreihe::focusOutEvent(QFocusEvent* ereignis) {
  QWidget::focusOutEvent(ereignis);
  // Leaves fokus_ and the visible ring as they are, which focusInEvent() relies on when the popup
  // closes.
  if (ereignis->reason() == Qt::PopupFocusReason) return;  // the list of the row is open
  zeigeFokus(false);
}
