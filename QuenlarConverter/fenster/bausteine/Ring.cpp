/*
 * Paints a progress ring with a percentage or check mark in its middle, and wraps it in a widget
 * that animates progress and check mark separately. The setters hand targets to the two
 * transitions, and paintEvent passes their momentary values to Ring::male, which keeps no state.
 * The number therefore counts along with the moving arc.
 */
#include "QuenlarConverter/fenster/bausteine/Ring.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "QuenlarConverter/fenster/bausteine/Symbolvorrat.h"
#include "TovraneCore/Stil/Schriften.h"
#include "TovraneCore/Stil/Symbol.h"
#include "TovraneCore/Stil/Malen.h"

namespace Ring {

int prozent(double wert) {
  // Infinity also gives 0, not 100; clamping alone would let a NaN through to the rounding.
  if (!std::isfinite(wert)) return 0;
  return static_cast<int>(std::lround(std::clamp(wert, 0.0, 1.0) * 100));
}

void male(QPainter& p, const QRectF& r, double wert, bool fertig, double linie, double haken, const Farbsatz& f) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // A pen is centred on its path, so half the stroke is taken off each side: a 100 wide square
  // with stroke 6 gets a circle 94 wide, its outer edge touching the square.
  const QRectF kreis = r.adjusted(linie / 2, linie / 2, -linie / 2, -linie / 2);
  QPen spur(mitDeckkraft(f.text, 0.08), linie, Qt::SolidLine, Qt::FlatCap);
  p.setPen(spur);
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(kreis);

  const double ende = fertig ? 1.0 : (std::isfinite(wert) ? std::clamp(wert, 0.0, 1.0) : 0.0);
  if (ende > 0) {
    QBrush pinsel;
    if (fertig) {
      QLinearGradient g(r.topLeft(), r.topRight());
      g.setColorAt(0, mitDeckkraft(f.gruen, 0.8));
      g.setColorAt(1, f.gruen);
      pinsel = QBrush(g);
    } else {
      // From the top, clockwise: gold at 0.7, gold, light gold. Qt's conical
      // gradient runs anticlockwise, so its stops are mirrored.
      QConicalGradient g(r.center(), 90);
      g.setColorAt(0, f.hellgold);
      g.setColorAt(0.5, f.gold);
      g.setColorAt(1, mitDeckkraft(f.gold, 0.7));
      pinsel = QBrush(g);
    }
    p.setPen(QPen(pinsel, linie, Qt::SolidLine, Qt::RoundCap));
    if (ende >= 1) {
      p.drawEllipse(kreis);
    } else {
      // Qt counts arcs in sixteenths of a degree, from the right and anticlockwise: 90 * 16 is the
      // top, and a negative span runs clockwise. A quarter done gives -1440.
      p.drawArc(kreis, 90 * 16, -static_cast<int>(std::lround(ende * 360 * 16)));
    }
  }

  const double g = r.width();
  if (fertig || haken > 0) {
    // Values up to 1.5 let a spring's overshoot enlarge the mark briefly; its opacity below stops
    // at 1.
    const double s = std::clamp(haken, 0.0, 1.5);
    if (s > 0.001) {
      const double seite = Symbol::seite(g * 0.34) * s;
      const QRectF q(r.center().x() - seite / 2, r.center().y() - seite / 2, seite, seite);
      Symbolvorrat::male(p, q, "checkmark", mitDeckkraft(f.gruen, std::min(1.0, s)), Schriften::Gewicht::schwer);
    }
  }
  if (!fertig) {
    // When a finished ring is reset, the number fades in as the mark shrinks: at haken 0.3 it has
    // opacity 0.7.
    const double deckung = 1 - std::clamp(haken, 0.0, 1.0);
    if (deckung > 0.001) {
      p.setOpacity(p.opacity() * deckung);
      p.setPen(f.leise);
      p.setFont(Schriften::system(g * 0.28, Schriften::Gewicht::halbfett, Schriften::Art::gerundet));
      Malen::schreibe(p, r, Qt::AlignCenter, QString::number(prozent(wert)));
    }
  }
  p.restore();
}

}  // namespace Ring

Ringansicht::Ringansicht(double groesse, double linie, QWidget* eltern)
    : QWidget(eltern), groesse_(groesse), linie_(linie), wert_(this, 0), haken_(this, 0) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Ringansicht::setzeWert(double wert, bool sofort) {
  // A finite value outside 0 ... 1 is kept as the target; the limits apply when drawing.
  const double w = std::isfinite(wert) ? wert : 0.0;
  if (sofort) {
    wert_.setze(w);
  } else {
    wert_.zu(w, Kurve::ausfahren(0.45));
  }
}

void Ringansicht::setzeFertig(bool fertig) {
  // A repeated call must not start the spring again.
  if (fertig == fertig_) return;
  fertig_ = fertig;
  haken_.zu(fertig ? 1 : 0, Kurve::feder(0.4, 0.55));
  update();
}

QSize Ringansicht::sizeHint() const {
  const int s = static_cast<int>(std::ceil(groesse_));
  return QSize(s, s);
}

void Ringansicht::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRectF r((width() - groesse_) / 2, (height() - groesse_) / 2, groesse_, groesse_);
  Ring::male(p, r, wert_.wert(), fertig_, linie_, haken_.wert(), Farbsatz::von(this));
}
