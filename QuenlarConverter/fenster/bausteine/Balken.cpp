/*
 * Paints a capsule bar with track, glow, fill and an optional moving band, and wraps it in a
 * widget. The free functions take value, colours and band phase as arguments and hold no state, so
 * they can draw without the widget. The widget keeps an animated value and a timeline; each change
 * of value or finished state goes through pruefeSchimmer, which starts or stops the timeline.
 * Painting then reads the value shown at that moment and takes the band's phase from the shared
 * clock.
 */
#include "QuenlarConverter/fenster/bausteine/Balken.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "QuenlarConverter/fenster/bausteine/Taktgeber.h"
#include "QuenlarConverter/fenster/bausteine/Vorlage.h"

namespace {

// NaN and both infinities give 0, so positive infinity draws an empty bar and not a full one;
// std::clamp alone would pass NaN on into the geometry.
double klemme(double w) { return std::isfinite(w) ? std::clamp(w, 0.0, 1.0) : 0.0; }

QPainterPath kapsel(const QRectF& r) {
  QPainterPath p;
  const double rad = std::min(r.width(), r.height()) / 2;
  p.addRoundedRect(r, rad, rad);
  return p;
}

}  // namespace

namespace Schimmer {

double phase(double jetzt) {
  const double t = std::fmod(jetzt, periode);
  return (t < 0 ? t + periode : t) / periode;
}

void male(QPainter& p, const QRectF& fuellung, double ph) {
  const double w = fuellung.width();
  const double b = std::max(0.4 * w, 24.0);
  // For a fill 100 wide the band is 40 wide and its left edge runs from -40 to 100, so it lies
  // wholly outside at both ends and the jump from phase 1 back to 0 is not seen.
  const double x = fuellung.left() + ph * (b + w) - b;
  QLinearGradient band(QPointF(x, 0), QPointF(x + b, 0));
  band.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0));
  band.setColorAt(0.5, QColor::fromRgbF(1, 1, 1, 0.5f));
  band.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
  p.save();
  p.setClipPath(kapsel(fuellung), Qt::IntersectClip);
  p.fillRect(QRectF(x, fuellung.top(), b, fuellung.height()), band);
  p.restore();
}

}  // namespace Schimmer

namespace Balken {

double fuellbreite(double wert, double breite, double hoehe) { return std::max(hoehe, klemme(wert) * breite); }

bool mitSchimmer(double wert, bool fertig, bool vorlage) { return !fertig && !vorlage && klemme(wert) > 0.02; }

void male(QPainter& p, const QRectF& r, double wert, bool fertig, const Farbsatz& f, std::optional<double> schimmer) {
  if (r.isEmpty()) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(mitDeckkraft(f.text, 0.08));
  p.drawPath(kapsel(r));
  // The height is the least fill width, so that the capsule keeps its round ends: 0.02 of 100
  // would be 2, but a bar 6 high fills 6. The outer min keeps the fill inside a bar narrower than
  // it is high.
  const QRectF fuellung(r.left(), r.top(), std::min(r.width(), fuellbreite(wert, r.width(), r.height())), r.height());
  // The glow: the fill's colour at 0.35, radius 3, as rings that fade outwards.
  const QColor schein = fertig ? f.gruen : f.gold;
  // Drawn from the outermost ring inwards with opacities of about 0.026, 0.051 and 0.077; the
  // shapes overlap, so the glow adds up towards the fill.
  for (int i = 3; i >= 1; --i) {
    p.setBrush(mitDeckkraft(schein, 0.35 * 0.22 * (4 - i) / 3.0));
    p.drawPath(kapsel(fuellung.adjusted(-i, -i, i, i)));
  }
  QLinearGradient verlauf(fuellung.topLeft(), fuellung.topRight());
  if (fertig) {
    verlauf.setColorAt(0, mitDeckkraft(f.gruen, 0.8));
    verlauf.setColorAt(1, f.gruen);
  } else {
    verlauf.setColorAt(0, mitDeckkraft(f.gold, 0.85));
    verlauf.setColorAt(0.5, f.gold);
    verlauf.setColorAt(1, f.hellgold);
  }
  p.setBrush(verlauf);
  p.drawPath(kapsel(fuellung));
  if (schimmer) Schimmer::male(p, fuellung, *schimmer);
  p.restore();
}

}  // namespace Balken

Balkenansicht::Balkenansicht(double hoehe, QWidget* eltern)
    : QWidget(eltern), hoehe_(hoehe), wert_(this, 0), schimmer_(this) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Balkenansicht::setzeWert(double wert, bool sofort) {
  // Made finite before it reaches the transition, where NaN would never compare equal to the
  // target.
  const double w = std::isfinite(wert) ? wert : 0.0;
  if (sofort) {
    wert_.setze(w);
  } else {
    wert_.zu(w, Kurve::ausfahren(0.35));
  }
  pruefeSchimmer();
}

void Balkenansicht::setzeFertig(bool fertig) {
  if (fertig == fertig_) return;
  fertig_ = fertig;
  pruefeSchimmer();
  update();
}

void Balkenansicht::pruefeSchimmer() {
  // Decides by the target, not the value shown, so the timeline already runs while the bar is
  // still moving up; paintEvent checks the shown value and holds the band back until that passes 2
  // %.
  if (Balken::mitSchimmer(wert_.ziel(), fertig_, Vorlage::zeichnet(this))) {
    if (!schimmer_.laeuft()) schimmer_.starte();
  } else if (schimmer_.laeuft()) {
    schimmer_.halte();
    update();
  }
}

void Balkenansicht::showEvent(QShowEvent*) { pruefeSchimmer(); }

QSize Balkenansicht::sizeHint() const { return QSize(120, static_cast<int>(std::ceil(hoehe_))); }
QSize Balkenansicht::minimumSizeHint() const { return QSize(static_cast<int>(std::ceil(hoehe_)), sizeHint().height()); }

void Balkenansicht::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const double w = wert_.wert();
  const bool vorlage = Vorlage::zeichnet(this);
  std::optional<double> schimmer;
  if (Balken::mitSchimmer(w, fertig_, vorlage) && schimmer_.laeuft())
    schimmer = Schimmer::phase(Taktgeber::instanz().jetzt());
  Balken::male(p, QRectF(0, (height() - hoehe_) / 2, width(), hoehe_), w, fertig_, Farbsatz::von(this), schimmer);
}
