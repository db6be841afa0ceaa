#pragma once
// Inspection of a tn_stretch_ handle's inner state, for tests and
// diagnostics only; the converter never needs it.

#include <stdint.h>

#include "TovraneStretch/TovraneStretch.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct tn_stretch_probe_t {
  double target_factor;   // factor asked for (after clamping)
  double smoothed_factor; // value gliding towards the target
  double applied_factor;  // factor last handed to the engine
  uint32_t block_frames;     // analysis block from the creation arguments
  uint32_t interval_frames;  // analysis interval from the creation arguments
  uint32_t feed_frames;      // largest piece handed to the engine at once
  uint32_t queue_capacity;   // frames each per-channel output queue holds
  uint32_t queue_peak;       // most frames ever waiting in the queues
  uint64_t underruns;        // times the queue held less than a call needed
  uint64_t queue_full;       // times engine output had to wait for queue space
  uint64_t engine_calls;     // chunks processed through the engine since creation
  uint32_t last_chunks[4];   // lengths of the last four chunks, newest last
} tn_stretch_probe_t;

// Fills `out`; returns -1 (leaving `out` alone) for a null handle or output.
int tn_stretch_probe(const TNStretch* handle, tn_stretch_probe_t* out);

// For tests: the engine fails on the piece of work `after` pieces from now
// (0: the next one), on whichever handle of the process does it, as it would
// on an error of its own; once, then never again. Negative: on none.
void tn_stretch_probe_fail_piece(int64_t after);

#ifdef __cplusplus
}  // extern "C"
#endif
