/*
 * Draws a small button with rounded corners and runs a stored action on click. Activity is Qt's
 * own enabled state, which changeEvent carries over to the focus policy. Enter and leave events
 * start the hover transition that paintEvent reads, whereas the pressed look comes from isDown and
 * switches at once. Measuring and painting take their font from schrift, so the size hint fits the
 * drawn title.
 */
#include "QuenlarConverter/fenster/bausteine/Schaltflaeche.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

#include "QuenlarConverter/fenster/bausteine/Fensterfarben.h"
#include "TovraneCore/Stil/Malen.h"
#include "TovraneCore/Stil/Schriften.h"
#include "TovraneCore/Stil/Tasten.h"

namespace {

constexpr double radius = 5;
constexpr double aussen = Schaltflaeche::ringRaum;

}  // namespace

Schaltflaeche::Schaltflaeche(QString titel, Art art, Groesse groesse, std::function<void()> aktion, QWidget* eltern)
    : QAbstractButton(eltern),
      titel_(std::move(titel)),
      art_(art),
      groesse_(groesse),
      aktion_(std::move(aktion)),
      schweben_(this, 0) {
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::StrongFocus);
  setText(titel_);
  setAccessibleName(titel_);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(this, &QAbstractButton::clicked, this, [this] {
    // Calling an empty std::function would throw, so a button without an action does nothing.
    if (isEnabled() && aktion_) aktion_();
  });
}

QFont Schaltflaeche::schrift() const {
  const double g = groesse_ == Groesse::klein ? 11.5 : 13;
  return Schriften::system(g, art_ == Art::vorrang ? Schriften::Gewicht::halbfett : Schriften::Gewicht::normal);
}

void Schaltflaeche::setzeTitel(const QString& titel) {
  if (titel == titel_) return;
  titel_ = titel;
  setText(titel);
  setAccessibleName(titel);
  updateGeometry();
  update();
}

void Schaltflaeche::setzeArt(Art art) {
  art_ = art;
  // The prominent kind uses a heavier font, so the title's width can change with the kind.
  updateGeometry();
  update();
}

// A small button with a title 40.3 wide needs 40.3 + 20 + 6, so 67, by 22 + 6 = 28.
QSize Schaltflaeche::sizeHint() const {
  const QFontMetricsF m(schrift());
  const double innen = groesse_ == Groesse::klein ? 10 : 14;
  const double hoehe = groesse_ == Groesse::klein ? 22 : 28;
  return QSize(static_cast<int>(std::ceil(m.horizontalAdvance(titel_) + 2 * innen + 2 * aussen)),
               static_cast<int>(hoehe + 2 * aussen));
}

void Schaltflaeche::enterEvent(QEnterEvent* e) {
  schweben_.zu(1, Kurve::ausfahren(0.12));
  QAbstractButton::enterEvent(e);
}

void Schaltflaeche::leaveEvent(QEvent* e) {
  schweben_.zu(0, Kurve::ausfahren(0.12));
  QAbstractButton::leaveEvent(e);
}

void Schaltflaeche::changeEvent(QEvent* e) {
  // Qt also sends this event when a parent is enabled or disabled, so the focus policy follows in
  // that case too.
  if (e->type() == QEvent::EnabledChange) {
    setFocusPolicy(isEnabled() ? Qt::StrongFocus : Qt::NoFocus);
    update();
  }
  QAbstractButton::changeEvent(e);
}

void Schaltflaeche::paintEvent(QPaintEvent*) {
  const Farbsatz& f = Farbsatz::von(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF flaeche = QRectF(rect()).adjusted(aussen, aussen, -aussen, -aussen);
  // A disabled button shows no hover look, even if the transition still stands above 0.
  const double s = isEnabled() ? schweben_.wert() : 0;
  const bool gedrueckt = isDown();
  p.setOpacity(isEnabled() ? 1.0 : 0.45);
  QColor vorne;
  if (art_ == Art::vorrang) {
    QLinearGradient verlauf(flaeche.topLeft(), flaeche.bottomLeft());
    const QColor gold = gedrueckt ? f.gold.darker(112) : f.gold;
    // The upper end is 8 % lighter at rest and 14 % under the pointer; pressing darkens the base
    // colour, so both ends move together.
    verlauf.setColorAt(0, gold.lighter(static_cast<int>(108 + 6 * s)));
    verlauf.setColorAt(1, gold);
    p.setPen(Qt::NoPen);
    p.setBrush(verlauf);
    p.drawRoundedRect(flaeche, radius, radius);
    vorne = f.aufGold;
  } else {
    const bool dunkel = f.erscheinung == Erscheinung::dunkel;
    // On dark, hovering raises the white's opacity from 0.16 to 0.22. On light the ground is
    // already opaque white, so it steps to a light grey as soon as s leaves 0. Pressing overrides
    // both.
    QColor grund = dunkel ? QColor::fromRgbF(1, 1, 1, 0.16f + 0.06f * float(s)) : QColor::fromRgbF(1, 1, 1, 1);
    if (!dunkel && s > 0) grund = QColor::fromRgbF(0.97f, 0.97f, 0.97f);
    if (gedrueckt) grund = dunkel ? QColor::fromRgbF(1, 1, 1, 0.28f) : QColor::fromRgbF(0.9f, 0.9f, 0.9f);
    p.setPen(QPen(mitDeckkraft(f.text, dunkel ? 0.18 : 0.16), 1));
    p.setBrush(grund);
    // Half a pixel inwards, the 1 wide edge covers whole pixels instead of straddling two.
    p.drawRoundedRect(flaeche.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    vorne = f.text;
  }
  p.setPen(vorne);
  p.setFont(schrift());
  Malen::schreibe(p, flaeche, Qt::AlignCenter | Qt::TextSingleLine, titel_);
  if (Tasten::fokusZeigen(*this)) {
    p.setOpacity(1);
    // This widens the face back to the full widget; radius 5 + 3 = 8 keeps the ring parallel to
    // the corners.
    Malen::fokusring(p, flaeche.adjusted(-aussen, -aussen, aussen, aussen), radius + aussen, f.erscheinung);
  }
}
