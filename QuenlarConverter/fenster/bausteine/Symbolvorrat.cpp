/*
 * Draws pictograms from a static store of finished images, rendering one through Symbol::male when
 * its key is not found. The key holds whatever shapes the picture, so a new input to the rendering
 * must join it. The store has no lock, so calls must not overlap across threads.
 */
#include "QuenlarConverter/fenster/bausteine/Symbolvorrat.h"

#include <QHash>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "TovraneCore/Stil/Symbol.h"

namespace Symbolvorrat {

namespace {

// More than the window ever needs at once; cleared whole when full.
constexpr int hoechstens = 256;

}  // namespace

void male(QPainter& maler, const QRectF& ziel, std::string_view name, const QColor& farbe,
          Schriften::Gewicht gewicht) {
  const double s = std::min(ziel.width(), ziel.height());
  // Written as a negation so that NaN is turned away along with zero and negative sizes.
  if (!(s > 0)) return;
  const QRectF quadrat(ziel.center().x() - s / 2, ziel.center().y() - s / 2, s, s);
  const QTransform t = maler.deviceTransform();
  // The length of the matrix row gives the scale even under rotation: a side of 10.5 at scale 2
  // needs 21 pixels.
  const double massstab = std::max(1.0, std::hypot(t.m11(), t.m12()));
  const int pixel = std::max(1, static_cast<int>(std::ceil(s * massstab)));
  const QString schluessel = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) + QLatin1Char('|') +
                             QString::number(farbe.rgba(), 16) + QLatin1Char('|') +
                             QString::number(static_cast<int>(gewicht)) + QLatin1Char('|') + QString::number(pixel);
  static QHash<QString, QImage> vorrat;
  auto it = vorrat.find(schluessel);
  if (it == vorrat.end()) {
    if (vorrat.size() >= hoechstens) vorrat.clear();
    QImage bild(pixel, pixel, QImage::Format_ARGB32_Premultiplied);
    bild.fill(Qt::transparent);
    {
      // The inner block ends the painter before the image is copied into the store.
      QPainter p(&bild);
      Symbol::male(p, QRectF(0, 0, pixel, pixel), name, farbe, gewicht);
    }
    it = vorrat.insert(schluessel, bild);
  }
  maler.save();
  maler.setRenderHint(QPainter::SmoothPixmapTransform);
  maler.drawImage(quadrat, *it);
  maler.restore();
}

}  // namespace Symbolvorrat
