#include "TovraneCore/Stil/Malen.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "TovraneCore/Stil/Farben.h"

namespace Malen {

namespace {

double grundlinie(const QRectF& r, const QFontMetricsF& m) {
  return r.top() + (r.height() - (m.ascent() + m.descent())) / 2 + m.ascent();
}

}  // namespace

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
  p.setPen(farbe);
  p.drawText(QPointF(r.left() + (r.width() - b) / 2, grundlinie(r, m)), text);
  p.restore();
}

void textLinks(QPainter& p, const QRectF& r, const QString& text, const QFont& schrift, const QColor& farbe) {
  const QFontMetricsF m(schrift);
  p.save();
  p.setFont(schrift);
  p.setPen(farbe);
  p.drawText(QPointF(r.left(), grundlinie(r, m)), text);
  p.restore();
}

void fokusring(QPainter& p, const QRectF& r, double radius, Erscheinung e) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QPen stift(Systemfarben::fokus(e), 2);
  p.setPen(stift);
  p.setBrush(Qt::NoBrush);
  const QRectF innen = r.adjusted(1, 1, -1, -1);
  p.drawRoundedRect(innen, std::max(0.0, radius - 1), std::max(0.0, radius - 1));
  p.restore();
}

}  // namespace Malen
