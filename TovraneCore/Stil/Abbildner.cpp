#include "TovraneCore/Stil/Abbildner.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QImageWriter>
#include <QLayout>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cmath>

namespace Abbildner {

namespace {

void legeAus(QWidget& w) {
  if (QLayout* l = w.layout()) l->activate();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// Runs the event loop for `ruhezeit`: a turn of the loop, not a sleep, so
// posted events, timers and animations proceed.
void lassRuhen() {
  QEventLoop schleife;
  QTimer::singleShot(ruhezeit, &schleife, &QEventLoop::quit);
  schleife.exec();
}

}  // namespace

QSizeF passendeGroesse(const QWidget& ansicht) {
  const QVariant eigen = ansicht.property("passendeGroesse");
  if (eigen.isValid() && eigen.canConvert<QSizeF>()) {
    const QSizeF g = eigen.toSizeF();
    if (g.isValid()) return g;
  }
  QSize g = ansicht.sizeHint().expandedTo(ansicht.minimumSize()).boundedTo(ansicht.maximumSize());
  if (ansicht.hasHeightForWidth() && g.width() > 0) g.setHeight(ansicht.heightForWidth(g.width()));
  return QSizeF(g);
}

std::optional<QByteArray> png(QWidget& ansicht, Erscheinung erscheinung, double skala) {
  if (!(skala > 0) || !std::isfinite(skala)) return std::nullopt;
  Erscheinungen::setze(&ansicht, erscheinung);
  ansicht.ensurePolished();
  legeAus(ansicht);

  const QSizeF g = passendeGroesse(ansicht);
  if (!(g.width() > 0) || !(g.height() > 0)) return std::nullopt;
  const long pw = std::lround(g.width() * skala);
  const long ph = std::lround(g.height() * skala);
  if (pw <= 0 || ph <= 0 || pw > 32767 || ph > 32767) return std::nullopt;

  // A window is laid out as shown, though never on screen; a popup is drawn
  // unshown, since showing it would take the keyboard and mouse.
  const bool fenster = ansicht.isWindow() && ansicht.windowType() != Qt::Popup;
  const bool warSichtbar = ansicht.isVisible();
  const bool warVerborgen = ansicht.testAttribute(Qt::WA_DontShowOnScreen);
  ansicht.resize(static_cast<int>(std::ceil(g.width())), static_cast<int>(std::ceil(g.height())));
  if (fenster && !warSichtbar) {
    ansicht.setAttribute(Qt::WA_DontShowOnScreen, true);
    ansicht.show();
  }
  legeAus(ansicht);
  lassRuhen();
  legeAus(ansicht);

  QImage bild(static_cast<int>(pw), static_cast<int>(ph), QImage::Format_ARGB32_Premultiplied);
  std::optional<QByteArray> ergebnis;
  if (!bild.isNull()) {
    bild.setDevicePixelRatio(skala);
    bild.fill(Qt::transparent);
    {
      QPainter maler(&bild);
      ansicht.render(&maler, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    // A fixed resolution in the file (72 dots per logical pixel inch), so
    // the bytes do not depend on the screen.
    const int punkteJeMeter = static_cast<int>(std::lround(72.0 * skala / 0.0254));
    bild.setDotsPerMeterX(punkteJeMeter);
    bild.setDotsPerMeterY(punkteJeMeter);
    QByteArray bytes;
    QBuffer puffer(&bytes);
    puffer.open(QIODevice::WriteOnly);
    QImageWriter schreiber(&puffer, "png");
    if (schreiber.write(bild)) ergebnis = std::move(bytes);
  }

  if (fenster && !warSichtbar) {
    ansicht.hide();
    ansicht.setAttribute(Qt::WA_DontShowOnScreen, warVerborgen);
  }
  return ergebnis;
}

}  // namespace Abbildner
