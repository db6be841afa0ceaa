#pragma once
// The small animation pieces every view of the window uses, all on the one
// clock (Taktgeber.h):
//   Kurve       an easing curve or a spring, as a function of time
//   Uebergang   a number that moves to a new value along a curve and asks its
//               view to repaint while it moves
//   Zeitleiste  a view that is redrawn on every tick while it is visible
//               (pulses, sweeps, particles)
// While the view is drawn into a picture (Vorlage.h), an Uebergang jumps to
// its target at once and a Zeitleiste does not run.
#include <QObject>
#include <QPointer>

#include <functional>

#include "QuenlarConverter/fenster/bausteine/Taktgeber.h"

class QWidget;

// An easing curve over a duration, or a spring with a response (the period
// of the undamped oscillation, seconds) and a damping fraction (1: no
// overshoot; below 1 it overshoots and settles).
struct Kurve {
  enum class Art { linear, einfahren, ausfahren, einUndAus, feder };
  Art art = Art::einUndAus;
  double dauer = 0.35;      // seconds; for a spring: its response
  double daempfung = 1.0;   // a spring's damping fraction

  static Kurve linear(double s) { return {Art::linear, s, 1.0}; }
  static Kurve einfahren(double s) { return {Art::einfahren, s, 1.0}; }    // ease-in
  static Kurve ausfahren(double s) { return {Art::ausfahren, s, 1.0}; }    // ease-out
  static Kurve einUndAus(double s) { return {Art::einUndAus, s, 1.0}; }    // ease-in-out
  static Kurve feder(double antwort, double daempfung) { return {Art::feder, antwort, daempfung}; }

  // Progress 0 ... 1 (a spring may overshoot 1) after `t` seconds; 1 from the
  // end on.
  double bei(double t) const;
  // Seconds until the curve has come to rest (a spring: until it stays
  // within 0.1 % of its target).
  double ende() const;
};

// A number shown by a view that moves to each new target along a curve.
class Uebergang {
 public:
  // `ansicht` is repainted on every tick while the value moves.
  explicit Uebergang(QWidget* ansicht, double anfang = 0);
  ~Uebergang();
  Uebergang(const Uebergang&) = delete;
  Uebergang& operator=(const Uebergang&) = delete;

  // Moves from the value shown now to `ziel` along `kurve` (at once while
  // the view is drawn into a picture, or when the target is already shown).
  void zu(double ziel, Kurve kurve);
  // Shows `wert` at once, ending any movement.
  void setze(double wert);

  // The value to draw now.
  double wert() const;
  double ziel() const { return ziel_; }
  bool bewegtSich() const { return anmeldung_ != 0; }

 private:
  bool schritt(double jetzt);
  void halte();

  QPointer<QWidget> ansicht_;
  double von_ = 0, ziel_ = 0, beginn_ = 0;
  Kurve kurve_{};
  Taktgeber::Anmeldung anmeldung_ = 0;
};

// Redraws its view on every tick while running and while the view is
// visible; hiding the view stops the clock for it, showing it again resumes.
// With `takt`, each tick calls it instead of repainting the whole view (a
// view that repaints only the parts that move).
class Zeitleiste : public QObject {
 public:
  explicit Zeitleiste(QWidget* ansicht, std::function<void()> takt = {});
  ~Zeitleiste() override;

  // Runs from now on (the time of start() is 0 of sekunden()). Does nothing
  // while the view is drawn into a picture.
  void starte();
  void halte();
  bool laeuft() const { return laeuft_; }
  // Whether the clock calls it right now (running and visible).
  bool tickt() const { return anmeldung_ != 0; }
  // Seconds since start() (0 when not started).
  double sekunden() const;

 protected:
  bool eventFilter(QObject* objekt, QEvent* ereignis) override;

 private:
  void melde();
  void melde_ab();

  QPointer<QWidget> ansicht_;
  std::function<void()> takt_;
  bool laeuft_ = false;
  double beginn_ = 0;
  Taktgeber::Anmeldung anmeldung_ = 0;
};
