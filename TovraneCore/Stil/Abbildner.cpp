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
#include <functional>
#include <map>

#include "TovraneCore/Stil/Malen.h"
#include "TovraneCore/Stil/Stilfarben.h"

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

namespace {

// Lays `ansicht` out at its fitting size under `erscheinung`, lets it come
// to rest and calls `male` with an image of its size in pixels at `skala`
// (transparent, not yet drawn into); a window is hidden again afterwards.
// False when there is nothing to draw.
bool zeichne(QWidget& ansicht, Erscheinung erscheinung, double skala, const std::function<void(QImage&)>& male) {
  if (!(skala > 0) || !std::isfinite(skala)) return false;
  Erscheinungen::setze(&ansicht, erscheinung);
  ansicht.ensurePolished();
  legeAus(ansicht);

  const QSizeF g = passendeGroesse(ansicht);
  if (!(g.width() > 0) || !(g.height() > 0)) return false;
  const long pw = std::lround(g.width() * skala);
  const long ph = std::lround(g.height() * skala);
  if (pw <= 0 || ph <= 0 || pw > 32767 || ph > 32767) return false;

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
  const bool gemalt = !bild.isNull();
  if (gemalt) {
    bild.setDevicePixelRatio(skala);
    male(bild);
  }

  if (fenster && !warSichtbar) {
    ansicht.hide();
    ansicht.setAttribute(Qt::WA_DontShowOnScreen, warVerborgen);
  }
  return gemalt;
}

void male(QWidget& ansicht, QImage& bild) {
  bild.fill(Qt::transparent);
  QPainter maler(&bild);
  ansicht.render(&maler, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
}

}  // namespace

std::optional<QByteArray> png(QWidget& ansicht, Erscheinung erscheinung, double skala) {
  std::optional<QByteArray> ergebnis;
  zeichne(ansicht, erscheinung, skala, [&](QImage& bild) {
    male(ansicht, bild);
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
  });
  return ergebnis;
}

std::vector<Textkontrast> kontraste(QWidget& ansicht, Erscheinung erscheinung, double skala) {
  std::vector<Malen::GemalterText> texte;
  QImage mit, ohne;
  zeichne(ansicht, erscheinung, skala, [&](QImage& bild) {
    male(ansicht, bild);
    mit = bild.convertToFormat(QImage::Format_ARGB32);
    Malen::Textzeuge zeuge([&](const Malen::GemalterText& t) { texte.push_back(t); }, true);
    male(ansicht, bild);
    ohne = bild.convertToFormat(QImage::Format_ARGB32);
  });
  std::vector<Textkontrast> aus;
  for (const Malen::GemalterText& t : texte) {
    const QRect r = t.rahmen.toAlignedRect().intersected(ohne.rect());
    if (r.isEmpty()) continue;
    // The widget on top where the text lies: its own (or, when that lets
    // the mouse through, one it lies in), else the text is covered.
    if (t.ansicht) {
      const QWidget* oben = ansicht.childAt((t.rahmen.center() / skala).toPoint());
      if (oben && oben != t.ansicht && !oben->isAncestorOf(t.ansicht) && !t.ansicht->isAncestorOf(oben)) continue;
    }
    double rot = 0, gruen = 0, blau = 0;
    bool veraendert = false;
    std::map<QRgb, double> gesehen;  // the ratio on each ground colour of the box
    for (int y = r.top(); y <= r.bottom(); ++y) {
      const auto* zeileOhne = reinterpret_cast<const QRgb*>(ohne.constScanLine(y));
      const auto* zeileMit = reinterpret_cast<const QRgb*>(mit.constScanLine(y));
      for (int x = r.left(); x <= r.right(); ++x) {
        rot += qRed(zeileOhne[x]);
        gruen += qGreen(zeileOhne[x]);
        blau += qBlue(zeileOhne[x]);
        veraendert = veraendert || zeileOhne[x] != zeileMit[x];
        gesehen.emplace(zeileOhne[x] | 0xff000000u, 0.0);
      }
    }
    if (!veraendert) continue;
    const double n = double(r.width()) * r.height() * 255.0;
    const QColor grund = QColor::fromRgbF(float(rot / n), float(gruen / n), float(blau / n));
    const QColor schrift = daruber(t.farbe, grund);
    Textkontrast k{t.text, t.rahmen, schrift, grund, Kontrast::verhaeltnis(schrift, grund),
                   !t.ansicht || t.ansicht->isEnabled(), grund, 21};
    for (auto& [farbe, verhaeltnis] : gesehen) {
      const QColor g = QColor::fromRgb(farbe);
      verhaeltnis = Kontrast::verhaeltnis(daruber(t.farbe, g), g);
      if (verhaeltnis < k.schwaechster) {
        k.schwaechster = verhaeltnis;
        k.schwaechsterGrund = g;
      }
    }
    aus.push_back(k);
  }
  return aus;
}

}  // namespace Abbildner
