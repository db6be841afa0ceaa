#pragma once
// tn_erkenner_: running concert-pitch (A4) estimator over a stream of mono
// float samples, and tn_regler_: a slew-limited controller that turns its
// estimates into a smoothly changing correction.
//
// The estimator cuts the stream into half-overlapping Hann-windowed frames of
// N samples, finds the spectral peaks between 60 and 2000 Hz and accumulates,
// as an angle, where each peak lies within its equal-tempered semitone on
// A4 = 440 Hz. It never decides which note plays, so any music in a
// consistent tuning points the same way. Two faded sums are kept (7 s and
// 2 s time constants); the result is A4 in Hz, the same offset in cents in
// [-50, 50) and a confidence 0 ... 1. The reported A4 comes from the long sum
// with every peak that lies at a whole multiple of a lower one counted as
// that one's harmonic (its grid offset, +1.96 cents for the 3rd, -13.69 for
// the 5th, taken back), so that natural partials do not pull it; the
// confidence comes from the peaks as they lie.
//
// Threads: tn_erkenner_append must not run on two threads at once for the
// same handle; tn_erkenner_estimate and tn_erkenner_reset may be called from
// any thread meanwhile. Different handles are independent.
//
// Bad arguments give a null handle (create) or no effect; null handles are
// ignored everywhere.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TNErkenner TNErkenner;

// New estimator with frame size N (a power of two, 1024 ... 1048576) at
// `sample_rate` Hz (above 0, finite). Null on a bad argument or when memory
// runs out. The estimate starts at 440 Hz, 0 cents, confidence 0.
TNErkenner* tn_erkenner_create(uint32_t frame_size, double sample_rate);

// Frees the handle and everything it holds; null is ignored.
void tn_erkenner_destroy(TNErkenner* handle);

// Clears the accumulators and sets the estimate to 440 Hz / 0 / 0 at once;
// the partly filled frame is dropped at the start of the next append.
void tn_erkenner_reset(TNErkenner* handle);

// Feeds `count` mono samples. A frame is analysed each time N samples have
// gathered, then every N/2 samples. Non-finite samples count as 0. Nothing
// happens when the handle or the sample pointer is null (a pending reset is
// still consumed when only the count is 0). Allocates nothing.
void tn_erkenner_append(TNErkenner* handle, const float* samples, uint64_t count);

// Copies the current estimate into each non-null output. A null handle
// writes nothing.
void tn_erkenner_estimate(TNErkenner* handle, double* out_a4_hz, double* out_cents, double* out_confidence);

// ---------------------------------------------------------------------------
// Tracking controller. Plain data; the owner serialises access.

typedef struct TNRegler {
  double angewandteCents;  // offset currently applied, in cents
  double zielCents;        // offset the controller is moving towards
  int32_t aufRueckfall;    // 1 while there is no confident estimate, else 0
} TNRegler;

// Applied 0, target 0, in fallback. Null is ignored.
void tn_regler_init(TNRegler* regler);

// Sets applied and target offset to `cents` (non-finite -> 0, clamped to
// -50 ... 50); the mode does not change. Null is ignored.
void tn_regler_seed(TNRegler* regler, double cents);

// Follows `cents_offset` (clamped to -50 ... 50) while `confidence` is at
// least 0.35 (entering) or 0.2 (staying), else falls back to 0 cents, and
// moves the applied offset by at most 2 cents per second of
// `elapsed_seconds` towards the target. A non-finite offset or an infinite
// time changes nothing (a NaN time moves nothing; a NaN confidence counts as
// below the threshold). Returns the applied offset (0 for null).
double tn_regler_update(TNRegler* regler, double cents_offset, double confidence, double elapsed_seconds);

// static_factor / 2^(applied / 1200); static_factor itself for null, 1 for a
// non-finite static_factor.
double tn_regler_faktor(const TNRegler* regler, double static_factor);

// 440 * 2^(applied / 1200); 440 for null.
double tn_regler_a4(const TNRegler* regler);

#ifdef __cplusplus
}
#endif
