#pragma once
// AutoTuningTracker: follows the concert pitch of incoming music for live
// retuning. It takes the analyser's estimates, follows their cents offset
// only while they are confident (0.35 to enter, 0.2 to stay), otherwise falls
// back to 0 cents, and moves the applied offset towards its target by at most
// maxCentsPerSecond. Plain value; the owner serialises access.

#include "TNErkenner/TNErkenner.h"
#include "TovraneCore/TuningAnalyzer.h"

class AutoTuningTracker {
 public:
  // Slew limit applied by the controller.
  static constexpr double maxCentsPerSecond = 2.0;

  AutoTuningTracker() { tn_regler_init(&kern_); }

  double appliedCents() const { return kern_.angewandteCents; }
  double targetCents() const { return kern_.zielCents; }
  bool usingFallback() const { return kern_.aufRueckfall != 0; }

  // Sets applied and target offset at once (clamped to -50 ... 50); the mode
  // stays as it is.
  void seed(double cents) { tn_regler_seed(&kern_, cents); }
  // Back to the start: 0 cents, in fallback.
  void reset() { tn_regler_init(&kern_); }
  // Takes an estimate and the seconds since the last update; returns the
  // applied offset in cents. The estimate's a4Hz is not used.
  double update(const TuningAnalyzer::Estimate& with, double elapsed) {
    return tn_regler_update(&kern_, with.centsOffset, with.confidence, elapsed);
  }
  // A static pitch factor corrected by the applied offset.
  double factor(double fromStatic) const { return tn_regler_faktor(&kern_, fromStatic); }
  // The tracked concert pitch.
  double appliedA4() const { return tn_regler_a4(&kern_); }

 private:
  TNRegler kern_;
};
