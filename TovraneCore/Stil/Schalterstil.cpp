/*
 * Lays out and paints a two-state switch whose only state is the checked flag, the text and the
 * layout direction held by its base classes. spur() works out the capsule from the current widget
 * size, knopf() places the knob inside it, and painting and hit testing both start from spur(), so
 * what is drawn and what takes clicks stay in step. Nothing is cached, so a resize or a change of
 * direction needs no extra bookkeeping.
 */
#include "TovraneCore/Stil/Schalterstil.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QRadialGradient>
#include <cmath>

#include "TovraneCore/Stil/Erscheinung.h"
#include "TovraneCore/Stil/Stilfarben.h"
#include "TovraneCore/Stil/Malen.h"
#include "TovraneCore/Stil/Tasten.h"

// Checkable makes the base class keep the on/off state that knopf() and paintEvent() read. The
// width may grow while the height stays fixed; extra width ends up between label and capsule.
Schalterstil::Schalterstil(const QString& text, QWidget* parent) : QAbstractButton(parent) {
  setText(text);
  setCheckable(true);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QRectF Schalterstil::spur() const {
  // The capsule sits at the trailing edge: at width 100 it starts at x = 62 left to right, and at
  // 0 right to left.
  const double x = layoutDirection() == Qt::RightToLeft ? 0 : width() - spurBreite;
  return {x, (height() - spurHoehe) / 2, spurBreite, spurHoehe};
}

QRectF Schalterstil::knopf() const {
  const QRectF s = spur();
  const double einzug = (spurHoehe - knopfDurchmesser) / 2;
  // Being on and running right to left each swap the side, so both together cancel out. With the
  // capsule at 62 to 100 and an inset of (22 - 18) / 2 = 2, the knob starts at 64 when off and at
  // 80 when on.
  const bool rechts = isChecked() != (layoutDirection() == Qt::RightToLeft);
  const double x = rechts ? s.right() - einzug - knopfDurchmesser : s.left() + einzug;
  return {x, s.top() + einzug, knopfDurchmesser, knopfDurchmesser};
}

QSize Schalterstil::sizeHint() const {
  const QFontMetricsF m(font());
  const double textbreite = text().isEmpty() ? 0 : m.horizontalAdvance(text()) + abstand;
  // A label 40 wide gives 40 + 8 + 6 + 8 + 38 = 100; without text the label and its gap drop out
  // and 52 remain.
  const double b = textbreite + mindestLuecke + abstand + spurBreite;
  const double h = std::max(spurHoehe, text().isEmpty() ? 0.0 : m.height());
  return {static_cast<int>(std::ceil(b)), static_cast<int>(std::ceil(h))};
}

QSize Schalterstil::minimumSizeHint() const { return sizeHint(); }

// QAbstractButton asks this before it accepts a mouse press, so a press on the label can give
// focus but does not toggle.
bool Schalterstil::hitButton(const QPoint& punkt) const { return spur().contains(QPointF(punkt)); }

void Schalterstil::paintEvent(QPaintEvent*) {
  const Erscheinung e = Erscheinungen::von(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF s = spur();

  if (!text().isEmpty()) {
    const QRectF textRahmen = layoutDirection() == Qt::RightToLeft
                                  ? QRectF(s.right() + abstand + mindestLuecke, 0, width(), height())
                                  : QRectF(0, 0, s.left() - abstand - mindestLuecke, height());
    // The clip cuts off a label too long for its space before it reaches the capsule. It must be
    // undone by restore(), or the capsule and knob painted later would be clipped away too.
    p.save();
    p.setClipRect(textRahmen);
    const QFontMetricsF m(font());
    // Centres ascent plus descent in the height: with height 22, ascent 12 and descent 4 the
    // baseline lies at 3 + 12 = 15.
    const double grundlinie = (height() - (m.ascent() + m.descent())) / 2 + m.ascent();
    p.setFont(font());
    p.setPen(isEnabled() ? Systemfarben::text(e) : Systemfarben::textLeise(e));
    const double x = layoutDirection() == Qt::RightToLeft ? width() - m.horizontalAdvance(text()) : 0;
    Malen::schreibe(p, QPointF(x, grundlinie), text());
    p.restore();
  }

  QColor spurFarbe = isChecked() ? Markenfarbe::gold(e) : Systemfarben::text(e);
  // The factors multiply the alpha already there: text at 0.85 gives 0.17 when off, and 0.085 when
  // also disabled.
  if (!isChecked()) spurFarbe.setAlphaF(spurFarbe.alphaF() * 0.2f);
  if (!isEnabled()) spurFarbe.setAlphaF(spurFarbe.alphaF() * 0.5f);
  Malen::fuelleRund(p, s, spurHoehe / 2, spurFarbe);

  // The knob's shadow: black at 0.25, blurred by 1 pixel, half a pixel down.
  const QRectF k = knopf();
  const QPointF mitte = k.center() + QPointF(0, 0.5);
  const double r = knopfDurchmesser / 2;
  QRadialGradient schatten(mitte, r + 1);
  schatten.setColorAt(0, QColor(0, 0, 0, 64));
  // With r = 9 the gradient ends at radius 10 and this stop is 8 / 10 = 0.8: full shadow up to
  // radius 8, then a fade to nothing. The knob painted afterwards hides the middle.
  schatten.setColorAt((r - 1) / (r + 1), QColor(0, 0, 0, 64));
  schatten.setColorAt(1, QColor(0, 0, 0, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(schatten);
  p.drawEllipse(mitte, r + 1, r + 1);
  p.setBrush(Qt::white);
  p.drawEllipse(k);

  if (Tasten::fokusZeigen(*this)) Malen::fokusring(p, s, spurHoehe / 2, e);
}
