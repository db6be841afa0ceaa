/*
 * Fades and scales a whole widget by one stored stand: setzeStand clamps it and asks for a repaint
 * when it changed, and draw paints the plain source, nothing, or a scaled pixmap of the source.
 */
#include "QuenlarConverter/fenster/bausteine/Auftritt.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>

Auftritt::Auftritt(double kleinsteSkala, QObject* eltern) : QGraphicsEffect(eltern), kleinste_(kleinsteSkala) {}

void Auftritt::setzeStand(double stand) {
  stand = std::clamp(stand, 0.0, 1.0);
  if (stand == stand_) return;
  stand_ = stand;
  update();
}

void Auftritt::draw(QPainter* maler) {
  if (stand_ >= 1) {
    drawSource(maler);
    return;
  }
  if (stand_ <= 0) return;
  QPoint versatz;
  const QPixmap bild = sourcePixmap(Qt::LogicalCoordinates, &versatz, QGraphicsEffect::NoPad);
  if (bild.isNull()) return;
  // The pixmap counts device pixels: 400 of them at ratio 2 cover 200 logical units.
  const QRectF flaeche(QPointF(versatz), QSizeF(bild.size()) / bild.devicePixelRatio());
  const QPointF mitte = flaeche.center();
  maler->save();
  maler->setOpacity(maler->opacity() * stand_);
  maler->setRenderHint(QPainter::SmoothPixmapTransform);
  maler->translate(mitte);
  maler->scale(skala(), skala());
  maler->translate(-mitte);
  maler->drawPixmap(flaeche.topLeft(), bild);
  maler->restore();
}
