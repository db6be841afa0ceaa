#pragma once
// tn_stretch_: pitch shifting at constant duration behind a small C handle
// interface. The engine behind it is Rubber Band (R3 engine, real-time mode,
// channels processed together, no internal threads): it stretches time by
// the factor, and a high-quality resampler (libsoxr) plays the result back
// faster or slower, which moves the pitch and restores the length. Below
// 44.1 kHz the engine works on the signal resampled up to 44.1 or 48 kHz;
// input and output stay at the caller's rate.
//
// Every function validates its arguments: creation returns null on a bad
// parameter, tn_stretch_set_factor and tn_stretch_process return -1 (the
// latter also once the engine failed), and every other call ignores a null
// handle. Factors are clamped to 0.25 ... 4 (TN_STRETCH_FACTOR_MIN, _MAX);
// non-finite samples are replaced by 0 on the way in and on the way out.
//
// Output runs in lockstep with the input: every call writes exactly as many
// frames as it reads, delayed by the constant tn_stretch_latency_frames().
// A caller that wants the output aligned with the input feeds that many
// frames of silence at the end and drops that many frames at the start.
//
// A handle is not thread-safe; different handles are independent.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TNStretch TNStretch;

// The factors the stretcher applies as asked; it clamps any other.
#define TN_STRETCH_FACTOR_MIN 0.25
#define TN_STRETCH_FACTOR_MAX 4.0

// New stretcher for `channels` channels (1 ... 8), requests of at most
// `max_block_frames` frames per library call (1 ... 4194304), at
// `sample_rate` Hz (8000 ... 768000). `cheaper` != 0 selects the faster,
// shorter-window processing. Null on a bad parameter or when the engine
// cannot be set up.
TNStretch* tn_stretch_create(int channels, int max_block_frames, int cheaper, double sample_rate);

// Same as tn_stretch_create, with the analysis block and interval lengths in
// milliseconds (0 = the defaults of 240 ms and 30 ms). Unless `cheaper` is
// set, the block must come to at least 64 frames and the interval to 1 ...
// block frames. Null on a bad parameter.
TNStretch* tn_stretch_make(double sample_rate, unsigned channels, unsigned max_block, int cheaper,
                           double block_ms, double interval_ms);

// Frees the handle; null is ignored.
void tn_stretch_destroy(TNStretch* handle);

// Clears all audio state and makes the target factor the applied one at once
// (no glide after a reset): the pass that follows gives bit for bit what the
// same pass gives on a new handle. It also clears a failure of the engine,
// unless the reset itself fails (tn_stretch_process then reports it). Null
// is ignored.
void tn_stretch_reset(TNStretch* handle);

// Stores the target factor, clamped to 0.25 ... 4: 1 when it was clamped,
// 0 when not, -1 (nothing changed) for a null handle or a factor that is not
// finite or not above 0. Without a reset the applied factor glides towards
// the target with a 50 ms time constant of processed audio.
int tn_stretch_set_factor(TNStretch* handle, double factor);

// Points channel `channel` at its input and output for the next
// tn_stretch_process call: sample k is read at input[k * input_stride] and
// written at output[k * output_stride]. A stride of 0 counts as 1; either
// pointer may be null. Ignored for a null handle or a channel index not below
// the channel count.
void tn_stretch_set_channel(TNStretch* handle, uint32_t channel, const float* input, uint32_t input_stride,
                            float* output, uint32_t output_stride);

// Reads `frames` frames from every channel's input and writes `frames`
// frames to every channel's output. A channel with an output but no input
// gets zeros. With no input set on any channel the engine is not touched and
// all outputs get zeros. Nothing is read or written for a null handle or 0
// frames. Returns 0, or -1 for a null handle and for every call since the
// engine failed (on a piece of this call or an earlier one, or in the last
// reset): a failed piece's output is zeros, and what follows is not to be
// trusted until a reset succeeds.
int tn_stretch_process(TNStretch* handle, uint32_t frames);

// Constant delay of the output against the input, in frames at the caller's
// rate (0 for a null handle). It depends only on the rate, the channel count
// and the cheaper flag.
int tn_stretch_latency_frames(const TNStretch* handle);

#ifdef __cplusplus
}  // extern "C"
#endif
