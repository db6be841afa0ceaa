#pragma once
// Konfetti: the short burst of confetti the completion screen throws when a
// run has finished without being stopped. 90 small rounded strips are thrown
// upwards from a line a little below the middle, fall back under a constant
// pull, spin and fade out; the burst lasts 3.2 seconds from the moment the
// view first comes on screen while running. The strips come from a fixed,
// seeded list, so every burst looks the same.
//
// The burst runs on the window's animation clock (Taktgeber.h) and ends by
// itself: from 3.2 seconds on the view draws nothing and its clock step is
// released, whether or not a frame was painted meanwhile. Hiding the view
// releases the step as well (showing it again resumes the burst where the
// clock stands), and so does destroying it.
// While the window is drawn into a picture (Vorlage.h) the view shows one
// fixed frame at 0.75 seconds with full opacity and never ticks.
//
// The view takes no mouse input: clicks reach what lies beneath it.
#include <QWidget>

#include <optional>
#include <vector>

#include "QuenlarConverter/fenster/bausteine/Taktgeber.h"

class Konfetti : public QWidget {
  Q_OBJECT

 public:
  // One strip.
  struct Teilchen {
    double x;        // start position, share of the view's width
    double vx;       // horizontal speed, view widths per second
    double vy;       // vertical speed, view heights per second (negative: upwards)
    double drehung;  // rotation at time 0, radians
    int farbe;       // index into the palette (0 ... 4)
    double groesse;  // length in logical pixels; the height is half of it
  };

  // Length of the burst, seconds; the fade begins one second before its end.
  static constexpr double dauer = 3.2;
  static constexpr double ausblendenAb = 2.2;
  // The moment drawn into pictures.
  static constexpr double vorlagenZeit = 0.75;

  // The 90 strips, computed once per process from a seeded generator.
  static const std::vector<Teilchen>& teilchen();
  // Opacity of every strip at `t` seconds: 1 until 2.2 s, then falling
  // linearly to 0 at 3.2 s.
  static double deckkraft(double t);

  // `laeuft`: the burst may run (the completion screen passes whether its
  // entrance has begun). While false nothing is drawn and nothing ticks.
  explicit Konfetti(bool laeuft, QWidget* eltern = nullptr);
  ~Konfetti() override;

  bool laeuft() const { return laeuft_; }
  void setzeLaeuft(bool laeuft);

  // Seconds into the burst as drawn now: vorlagenZeit in a picture, the
  // clock since the start while running, none before the start and after
  // the end.
  std::optional<double> zeit() const;
  // Whether the clock calls the view right now (started, not ended, shown).
  bool tickt() const { return anmeldung_ != 0; }
  // Whether the burst has run to its end.
  bool vorbei() const { return vorbei_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  // Starts the burst when it may run and the view is on screen (once).
  void beginne();
  // Registers the clock step while the burst runs and the view is shown.
  void melde();
  void meldeAb();
  bool schritt(double jetzt);

  bool laeuft_;
  std::optional<double> beginn_;  // clock time of the start
  bool vorbei_ = false;
  Taktgeber::Anmeldung anmeldung_ = 0;
};
