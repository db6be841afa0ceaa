#pragma once
// The window's one animation clock. Every running animation of every view
// (eased value changes, springs, pulses, sweeps, confetti) is a step that
// the clock calls about 60 times a second; the clock's timer runs only while
// at least one step is registered, so an idle window costs no CPU. Main
// thread only.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

class Taktgeber final : public QObject {
  Q_OBJECT

 public:
  // A step is called on every tick with the clock's time in seconds; it
  // returns false when its animation has ended, which unregisters it.
  using Schritt = std::function<bool(double jetzt)>;
  using Anmeldung = std::uint64_t;

  // Interval between ticks.
  static constexpr int taktMs = 16;

  // The clock of the main thread (created on first use).
  static Taktgeber& instanz();

  // Seconds on the clock (monotonic, from its creation).
  double jetzt() const;
  // Tests: the clock shows `sekunden` from now on (it stands until set
  // again), or runs with real time again given nullopt.
  void stelle(std::optional<double> sekunden) { gestellt_ = sekunden; }

  // Registers `schritt`; it is called from the next tick on. When `besitzer`
  // is given, the step is unregistered as soon as that object is destroyed.
  Anmeldung melde(Schritt schritt, QObject* besitzer = nullptr);
  // Unregisters a step (an unknown or ended one is ignored). Safe to call
  // from inside a step.
  void beende(Anmeldung anmeldung);
  bool gemeldet(Anmeldung anmeldung) const;

  // Whether the timer runs: true exactly while steps are registered.
  bool laeuft() const { return timer_.isActive(); }
  // Registered steps.
  std::size_t anzahl() const { return schritte_.size(); }

  // One tick now (what the timer calls; tests call it directly).
  void schreite();

 private:
  Taktgeber();

  QTimer timer_;
  QElapsedTimer uhr_;
  std::optional<double> gestellt_;
  Anmeldung naechste_ = 1;
  std::map<Anmeldung, Schritt> schritte_;
};
