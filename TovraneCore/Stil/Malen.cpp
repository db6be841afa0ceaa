/*
 * Paints rounded fills, single lines of text and focus rings, and lets a witness follow the text.
 * The one-line helpers work out a baseline point and hand over to schreibe, which reports box,
 * colour and widget to the witness, if there is one, and then draws the text or leaves it out. The
 * helpers change the painter only between save and restore, so the caller gets it back as it was.
 */
#include "TovraneCore/Stil/Malen.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <algorithm>

#include "TovraneCore/Stil/Stilfarben.h"

namespace Malen {

namespace {

// Half the spare height goes above the line box: with height 30, ascent 12 and descent 4 the
// baseline lies (30 - 16) / 2 + 12 = 19 below the top.
double grundlinie(const QRectF& r, const QFontMetricsF& m) {
  return r.top() + (r.height() - (m.ascent() + m.descent())) / 2 + m.ascent();
}

struct Zeugenstand {
  std::function<void(const GemalterText&)> melde;
  bool ohneText = false;
};
// Null while no Textzeuge exists. The pointer has no lock, so painting text and making a witness
// belong on one thread.
Zeugenstand* zeuge = nullptr;

// Reports a text whose box in the painter's coordinates is `box`.
void melde(QPainter& p, const QRectF& box, const QString& text) {
  if (!zeuge || text.isEmpty() || box.isEmpty()) return;
  QColor farbe = p.pen().color();
  // A pen alpha of 0.5 under an opacity of 0.5 is reported as 0.25.
  farbe.setAlphaF(static_cast<float>(farbe.alphaF() * p.opacity()));
  // The cast gives null when the painter works on something other than a widget, such as an image.
  zeuge->melde({text, p.deviceTransform().mapRect(box), farbe, dynamic_cast<const QWidget*>(p.device())});
}

}  // namespace

Textzeuge::Textzeuge(std::function<void(const GemalterText&)> melde, bool ohneText) {
  zeuge = new Zeugenstand{std::move(melde), ohneText};
}

Textzeuge::~Textzeuge() {
  delete zeuge;
  zeuge = nullptr;
}

void schreibe(QPainter& p, const QRectF& r, int flags, const QString& text) {
  if (zeuge) {
    // The box the text takes (its ink may lie a little outside), within `r`.
    const QRectF box = p.fontMetrics().boundingRect(r.toAlignedRect(), flags, text).toRectF().intersected(r);
    // An empty measured box is replaced by all of `r`, since melde drops empty boxes.
    melde(p, box.isEmpty() ? r : box, text);
    if (zeuge->ohneText) return;
  }
  p.drawText(r, flags, text);
}

void schreibe(QPainter& p, const QPointF& punkt, const QString& text) {
  if (zeuge) {
    const QFontMetricsF m(p.font());
    melde(p, QRectF(punkt.x(), punkt.y() - m.ascent(), m.horizontalAdvance(text), m.ascent() + m.descent()), text);
    if (zeuge->ohneText) return;
  }
  p.drawText(punkt, text);
}

void fuelleRund(QPainter& p, const QRectF& r, double radius, const QColor& farbe) {
  if (farbe.alpha() == 0 || r.isEmpty()) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(farbe);
  p.drawRoundedRect(r, radius, radius);
  p.restore();
}

void textMittig(QPainter& p, const QRectF& r, const QString& text, const QFont& schrift, const QColor& farbe) {
  const QFontMetricsF m(schrift);
  const double b = m.horizontalAdvance(text);
  p.save();
  p.setFont(schrift);
  // Font and pen must be set before schreibe, which measures with the one and reports the other.
  p.setPen(farbe);
  schreibe(p, QPointF(r.left() + (r.width() - b) / 2, grundlinie(r, m)), text);
  p.restore();
}

void textLinks(QPainter& p, const QRectF& r, const QString& text, const QFont& schrift, const QColor& farbe) {
  const QFontMetricsF m(schrift);
  p.save();
  p.setFont(schrift);
  p.setPen(farbe);
  schreibe(p, QPointF(r.left(), grundlinie(r, m)), text);
  p.restore();
}

void fokusring(QPainter& p, const QRectF& r, double radius, Erscheinung e) {
  fokusring(p, r, radius, Systemfarben::fokus(e));
}

void fokusring(QPainter& p, const QRectF& r, double radius, const QColor& farbe) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QPen stift(farbe, 2);
  p.setPen(stift);
  p.setBrush(Qt::NoBrush);
  // Moving in by half the pen's width keeps the stroke inside `r`. The radius shrinks by the same
  // 1, so a ring for radius 6 runs at 5 and its outer edge meets 6.
  const QRectF innen = r.adjusted(1, 1, -1, -1);
  p.drawRoundedRect(innen, std::max(0.0, radius - 1), std::max(0.0, radius - 1));
  p.restore();
}

}  // namespace Malen
