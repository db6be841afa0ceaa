/*
 * Paints the mark and the watermark from pictures that a Paket supplies, loaded in the constructor
 * and kept by the widget. A paint works out the target rectangle in logical pixels, scales the
 * picture to the matching device pixels and keeps that copy for later paints. Without a picture
 * the mark draws its name as text through Malen::schreibe. The appearance is looked up at each
 * paint, where it decides the gold of the letters or the opacity of the watermark. An event filter
 * on the parent keeps the watermark at the parent's size.
 */
#include "TovraneCore/Stil/Marke.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "TovraneCore/Kerntexte.h"
#include "TovraneCore/Stil/Stilfarben.h"
#include "TovraneCore/Stil/Schriften.h"
#include "TovraneCore/Stil/Malen.h"

namespace {

constexpr const char* bildName = "quenlar-marke.png";
constexpr const char* bildGrossName = "quenlar-marke-gross.png";
constexpr const char* textStattBild = "QUENLAR";

// A file that is absent and one that cannot be decoded both end as a null image, which is what
// hatBild() tests.
QImage lade(const Paket& paket, const char* name) {
  const auto pfad = paket.pfad(name);
  if (!pfad) return {};
  QImage b(QString::fromStdString(*pfad));
  return b;
}

// The picture at `pixel` by area averaging (a plain smooth transform would
// alias when shrinking this much).
QImage verkleinert(const QImage& bild, QSize pixel) {
  // Premultiplied alpha keeps the colour of fully transparent pixels from bleeding into the edges
  // when neighbours are averaged.
  return bild.convertToFormat(QImage::Format_ARGB32_Premultiplied)
      .scaled(pixel, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The picture scaled to the device pixels of `ziel`; kept in `ablage` for
// the next paint of the same size.
const QImage& passend(const QImage& bild, const QRectF& ziel, const QPainter& maler, QImage& ablage) {
  const QTransform t = maler.deviceTransform();
  // The length of the transform's first row is the horizontal scale, even under rotation, and
  // serves for both sides. At scale 2 a target of 100.4 × 50 becomes 201 × 100 pixels.
  const double dpr = std::max(0.01, std::hypot(t.m11(), t.m12()));
  const QSize pixel(std::max(1, static_cast<int>(std::lround(ziel.width() * dpr))),
                    std::max(1, static_cast<int>(std::lround(ziel.height() * dpr))));
  // Only the size is compared, which suffices because bild_ is set in the constructors and not
  // changed afterwards. A fresh, null `ablage` has size 0 × 0 and so never matches.
  if (ablage.size() != pixel) ablage = verkleinert(bild, pixel);
  return ablage;
}

}  // namespace

Marke::Marke(double hoehe, QWidget* parent) : Marke(hoehe, TovraneCore::Ressourcen::paket(), parent) {}

Marke::Marke(double hoehe, const Paket& paket, QWidget* parent)
    : QWidget(parent), hoehe_(hoehe), bild_(bild(paket)) {
  setAccessibleName(hatBild() ? QString::fromStdString(TovraneCore::kernText("QUENLAR"))
                              : QString::fromLatin1(textStattBild));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void Marke::setzeHoehe(double hoehe) {
  hoehe_ = hoehe;
  // The size hint derives from hoehe_, so the layout has to ask for it again. The scaled copy
  // needs no reset, as a paint at another size replaces it.
  updateGeometry();
  update();
}

QFont Marke::schrift() const { return Schriften::system(hoehe_ * 0.45, Schriften::Gewicht::fett); }

QSizeF Marke::passendeGroesse() const {
  if (hoehe_ <= 0) return {0, 0};
  // At height 40 a picture of 600 × 200 gives 120 × 40.
  if (hatBild()) return {hoehe_ * bild_.width() / std::max(1, bild_.height()), hoehe_};
  const QFontMetricsF m(schrift());
  return {m.horizontalAdvance(QString::fromLatin1(textStattBild)), m.height()};
}

QSize Marke::sizeHint() const {
  const QSizeF g = passendeGroesse();
  // Rounded up so that a fractional size is not cut off: 120.3 asks for 121.
  return {static_cast<int>(std::ceil(g.width())), static_cast<int>(std::ceil(g.height()))};
}

void Marke::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QSizeF g = passendeGroesse();
  if (g.isEmpty()) return;
  if (hatBild()) {
    // Scaled to fit the frame of height `hoehe`, aspect kept, centred.
    double b = g.width(), h = g.height();
    // Only too little width shrinks the mark: 120 × 40 in a widget 90 wide becomes 90 × 30. The
    // height must be scaled first, while `b` still holds the old width.
    if (b > width()) {
      h *= width() / b;
      b = width();
    }
    const QRectF ziel((width() - b) / 2, (height() - h) / 2, b, h);
    p.drawImage(ziel, passend(bild_, ziel, p, skaliert_));
    return;
  }
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(schrift());
  p.setPen(Markenfarbe::gold(Erscheinungen::von(this)));
  Malen::schreibe(p, rect(), Qt::AlignCenter, QString::fromLatin1(textStattBild));
}

QImage Marke::bild() { return bild(TovraneCore::Ressourcen::paket()); }
QImage Marke::bild(const Paket& paket) { return lade(paket, bildName); }
QImage Marke::bildGross() { return bildGross(TovraneCore::Ressourcen::paket()); }

QImage Marke::bildGross(const Paket& paket) {
  QImage gross = lade(paket, bildGrossName);
  return gross.isNull() ? bild(paket) : gross;
}

QImage Marke::ring(const QImage& bild, int seite) {
  if (bild.isNull() || seite <= 0) return {};
  const int h = bild.height();
  // Cuts the square at the left edge, for example 200 × 200 out of 600 × 200, before scaling.
  return verkleinert(bild.copy(0, 0, std::min(h, bild.width()), h), QSize(seite, seite));
}

Wasserzeichen::Wasserzeichen(double groesse, QSizeF versatz, QWidget* parent)
    : Wasserzeichen(groesse, versatz, TovraneCore::Ressourcen::paket(), parent) {}

Wasserzeichen::Wasserzeichen(double groesse, QSizeF versatz, const Paket& paket, QWidget* parent)
    : QWidget(parent), groesse_(groesse), versatz_(versatz), bild_(Marke::bildGross(paket)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  if (parent) {
    // A child is not told when its parent is resized, hence the filter. The parent's present size
    // is taken over at once, since no resize event may follow.
    parent->installEventFilter(this);
    folgeEltern();
    lower();
  }
}

QRectF Wasserzeichen::rahmen(QSizeF raum, QSizeF bildgroesse, double groesse, QSizeF versatz) {
  if (bildgroesse.isEmpty() || raum.isEmpty()) return {};
  // In a space of 800 × 600 with groesse 0.5, a picture of 600 × 200 becomes 300 × 100. A versatz
  // of (0.25, 0) puts its centre at (600, 300), so the rectangle starts at (450, 250).
  const double b = groesse * std::min(raum.width(), raum.height());
  const double h = b * bildgroesse.height() / bildgroesse.width();
  const QPointF mitte(raum.width() * (versatz.width() + 0.5), raum.height() * (versatz.height() + 0.5));
  return {mitte.x() - b / 2, mitte.y() - h / 2, b, h};
}

QRectF Wasserzeichen::rahmen() const {
  if (!hatBild()) return {};
  return rahmen(QSizeF(size()), QSizeF(bild_.size()), groesse_, versatz_);
}

double Wasserzeichen::deckkraft(Erscheinung e) {
  return e == Erscheinung::dunkel ? deckkraftDunkel : deckkraftHell;
}

void Wasserzeichen::folgeEltern() {
  if (parentWidget()) setGeometry(parentWidget()->rect());
}

bool Wasserzeichen::eventFilter(QObject* beobachtet, QEvent* ereignis) {
  // The parent already has its new size when this event arrives. The event is passed on to the
  // base class, not swallowed, so the parent still handles it.
  if (beobachtet == parentWidget() && ereignis->type() == QEvent::Resize) folgeEltern();
  return QWidget::eventFilter(beobachtet, ereignis);
}

void Wasserzeichen::paintEvent(QPaintEvent*) {
  const QRectF ziel = rahmen();
  if (ziel.isEmpty()) return;
  QPainter p(this);
  // The offset can push the picture past the widget's edges; the part outside is cut off.
  p.setClipRect(rect());
  p.setOpacity(deckkraft(Erscheinungen::von(this)));
  p.drawImage(ziel, passend(bild_, ziel, p, skaliert_));
}
