#pragma once
// tn_fft_: single-precision real FFT behind a small C handle interface
// (FFTW3f underneath).
//
// The forward transform of n real samples is returned as n/2 complex bins
// 0 ... n/2 - 1 in two separate arrays. Bin 0 and the Nyquist bin n/2 are
// both purely real, so the imaginary slot of bin 0 carries the real value of
// the Nyquist bin instead:
//   out_real[0] = X[0].re,  out_imag[0] = X[n/2].re,
//   out_real[k] = X[k].re,  out_imag[k] = X[k].im   for 1 <= k < n/2.
// The transform is unnormalised (X[k] = sum x[j] e^(-2 pi i jk/n)).
//
// Creation and destruction may run on any thread at any time (the FFTW
// planner is serialised inside); one handle must not be used by two threads
// at once. Plans are made deterministically, so equal input gives equal
// output in every run.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TNFFT TNFFT;

// Real FFT of size n. Null when n is not a power of two, is below 2 or above
// 1048576, or when the set-up fails.
TNFFT* tn_fft_create(uint32_t n);

// Frees the handle; null is ignored.
void tn_fft_destroy(TNFFT* handle);

// Forward transform of `input` (n floats) into out_real and out_imag (n/2
// floats each), packed as described above. Nothing happens when any of the
// four pointers is null. The input is not changed.
void tn_fft_forward(TNFFT* handle, const float* input, float* out_real, float* out_imag);

// The size n of the handle; 0 for null.
uint32_t tn_fft_size(const TNFFT* handle);

#ifdef __cplusplus
}
#endif
