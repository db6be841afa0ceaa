/*
 * Evaluates easing curves and springs over time and drives repaints from the shared clock. An
 * Uebergang stores start, target and starting time; its value is computed from the clock whenever
 * it is asked for, and the tick only requests repaints and detects the end. A Zeitleiste has no
 * end of its own and is registered with the clock only while it is running and its view is
 * visible. In both classes a non-zero anmeldung_ means registered, so it must be reset whenever
 * the registration ends.
 */
#include "QuenlarConverter/fenster/bausteine/Bewegung.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "QuenlarConverter/fenster/bausteine/Vorlage.h"

namespace {

// The y of a cubic Bézier timing curve from (0,0) to (1,1) with the control
// points (x1,y1), (x2,y2) at the x `x` (the usual CSS timing functions).
double bezier(double x1, double y1, double x2, double y2, double x) {
  // One coordinate of the curve at parameter t; the term of the first end point is 0 and drops
  // out. The same function serves x and y, so the code first finds the t that belongs to x and
  // then evaluates y there.
  auto b = [](double a1, double a2, double t) {
    const double u = 1 - t;
    return 3 * u * u * t * a1 + 3 * u * t * t * a2 + t * t * t;
  };
  auto ableitung = [](double a1, double a2, double t) {
    const double u = 1 - t;
    return 3 * u * u * a1 + 6 * u * t * (a2 - a1) + 3 * t * t * (1 - a2);
  };
  double t = x;
  for (int i = 0; i < 8; ++i) {  // Newton's method, then bisection as a safety net
    const double fehler = b(x1, x2, t) - x;
    if (std::abs(fehler) < 1e-7) return b(y1, y2, t);
    const double d = ableitung(x1, x2, t);
    // A nearly flat slope would make the Newton step huge. It occurs at the ends: with x1 = 0 the
    // slope at t = 0 is 0, with x2 = 1 the one at t = 1.
    if (std::abs(d) < 1e-6) break;
    t = std::clamp(t - fehler / d, 0.0, 1.0);
  }
  // Halving the interval works because x never falls as t grows while x1 and x2 lie within 0 ...
  // 1.
  double lo = 0, hi = 1;
  t = x;
  for (int i = 0; i < 40; ++i) {
    const double wert = b(x1, x2, t);
    if (std::abs(wert - x) < 1e-7) break;
    (wert < x ? lo : hi) = t;
    t = (lo + hi) / 2;
  }
  return b(y1, y2, t);
}

// A spring released at 0 towards 1, `antwort` the period of its undamped
// oscillation and `zeta` its damping fraction.
double federWeg(double antwort, double zeta, double t) {
  const double w0 = 2 * std::numbers::pi / std::max(antwort, 1e-3);
  // Damping above 1 is treated as exactly 1; the formula below would divide by zero at 1 and take
  // the root of a negative number beyond it.
  if (zeta >= 1) return 1 - std::exp(-w0 * t) * (1 + w0 * t);
  const double wd = w0 * std::sqrt(1 - zeta * zeta);
  return 1 - std::exp(-zeta * w0 * t) * (std::cos(wd * t) + zeta * w0 / wd * std::sin(wd * t));
}

}  // namespace

double Kurve::bei(double t) const {
  if (t <= 0) return 0;
  // Must come before the test on dauer, which for a spring is its response and not its length.
  // From ende() on the result is exactly 1, which drops the small remaining swing.
  if (art == Art::feder) return t >= ende() ? 1.0 : federWeg(dauer, daempfung, t);
  if (dauer <= 0 || t >= dauer) return 1;
  const double x = t / dauer;
  switch (art) {
    case Art::linear: return x;
    case Art::einfahren: return bezier(0.42, 0, 1, 1, x);
    case Art::ausfahren: return bezier(0, 0, 0.58, 1, x);
    case Art::einUndAus: return bezier(0.42, 0, 0.58, 1, x);
    case Art::feder: break;
  }
  return 1;
}

double Kurve::ende() const {
  if (art != Art::feder) return std::max(dauer, 0.0);
  // The envelope e^(-ζ·ω0·t) (for ζ ≥ 1 about e^(-ω0·t)·(1 + ω0·t)) falls
  // below 0.1 %.
  const double w0 = 2 * std::numbers::pi / std::max(dauer, 1e-3);
  // The lower bound keeps the time finite for a damping of 0. Example: response 0.5 and damping 1
  // give 6.908 / 12.566 · 1.35, about 0.74 s.
  const double z = std::clamp(daempfung, 0.05, 1.0);
  return std::log(1000.0) / (z * w0) * (daempfung >= 1 ? 1.35 : 1.0);
}

// ---- Uebergang ---------------------------------------------------------------

Uebergang::Uebergang(QWidget* ansicht, double anfang) : ansicht_(ansicht), von_(anfang), ziel_(anfang) {}

Uebergang::~Uebergang() { halte(); }

void Uebergang::zu(double ziel, Kurve kurve) {
  if (ziel == ziel_ && !bewegtSich()) return;
  const bool sofort = Vorlage::zeichnet(ansicht_) || kurve.ende() <= 0;
  if (sofort) {
    setze(ziel);
    return;
  }
  Taktgeber& takt = Taktgeber::instanz();
  // Read before target, curve and starting time are replaced, since wert() computes from the old
  // ones. A movement from 0 to 1 that is turned back at 0.4 so continues from 0.4 without a jump.
  von_ = wert();
  ziel_ = ziel;
  kurve_ = kurve;
  beginn_ = takt.jetzt();
  // A movement under way keeps its registration; only its data change.
  if (!anmeldung_) anmeldung_ = takt.melde([this](double jetzt) { return schritt(jetzt); }, ansicht_.data());
  if (ansicht_) ansicht_->update();
}

void Uebergang::setze(double wert) {
  halte();
  von_ = ziel_ = wert;
  if (ansicht_) ansicht_->update();
}

double Uebergang::wert() const {
  // A view drawn into a picture shows the target, also of a movement that
  // began before the flag was set.
  if (!anmeldung_ || Vorlage::zeichnet(ansicht_)) return ziel_;
  const double t = Taktgeber::instanz().jetzt() - beginn_;
  return von_ + (ziel_ - von_) * kurve_.bei(t);
}

bool Uebergang::schritt(double jetzt) {
  if (!ansicht_) {
    anmeldung_ = 0;
    return false;
  }
  ansicht_->update();
  // update() only schedules the painting, so the repaint requested above already sees the cleared
  // registration and draws the exact target.
  if (jetzt - beginn_ >= kurve_.ende()) {
    anmeldung_ = 0;
    von_ = ziel_;
    return false;
  }
  return true;
}

void Uebergang::halte() {
  if (anmeldung_) Taktgeber::instanz().beende(anmeldung_);
  anmeldung_ = 0;
}

// ---- Zeitleiste --------------------------------------------------------------

Zeitleiste::Zeitleiste(QWidget* ansicht, std::function<void()> takt)
    : QObject(ansicht), ansicht_(ansicht), takt_(std::move(takt)) {
  if (ansicht) ansicht->installEventFilter(this);
}

Zeitleiste::~Zeitleiste() { melde_ab(); }

void Zeitleiste::starte() {
  if (Vorlage::zeichnet(ansicht_)) return;
  laeuft_ = true;
  beginn_ = Taktgeber::instanz().jetzt();
  melde();
}

void Zeitleiste::halte() {
  laeuft_ = false;
  melde_ab();
}

double Zeitleiste::sekunden() const { return laeuft_ ? Taktgeber::instanz().jetzt() - beginn_ : 0.0; }

void Zeitleiste::melde() {
  // Guards against a second registration. Started on a hidden view, the timeline only counts as
  // running; the Show event registers it later.
  if (anmeldung_ || !laeuft_ || !ansicht_ || !ansicht_->isVisible()) return;
  anmeldung_ = Taktgeber::instanz().melde(
      [this](double) {
        if (!ansicht_) {
          anmeldung_ = 0;
          return false;
        }
        if (takt_) {
          takt_();
        } else {
          ansicht_->update();
        }
        return true;
      },
      this);
}

void Zeitleiste::melde_ab() {
  if (anmeldung_) Taktgeber::instanz().beende(anmeldung_);
  anmeldung_ = 0;
}

// Hiding removes the registration but leaves laeuft_ and beginn_ alone, so sekunden() also counts
// the hidden time. Returning false lets the view handle the event itself.
bool Zeitleiste::eventFilter(QObject* objekt, QEvent* ereignis) {
  if (objekt == ansicht_) {
    if (ereignis->type() == QEvent::Show) melde();
    if (ereignis->type() == QEvent::Hide) melde_ab();
  }
  return false;
}
