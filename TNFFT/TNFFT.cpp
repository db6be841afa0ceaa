// Real FFT on FFTW3f. One r2c plan per handle, made with FFTW_ESTIMATE so the
// plan (and with it every result bit) does not depend on timing measurements.
// The FFTW planner keeps global state and is not thread-safe: plan creation
// and destruction go through one process-wide lock, and FFTW's own planner
// hooks are switched on once as well, so that any other FFTW user in the
// process is serialised with us. Executing different plans in parallel is
// safe.
#include "TNFFT/TNFFT.h"

#include <fftw3.h>

#include <mutex>
#include <new>

struct TNFFT {
  uint32_t n = 0;
  float* eingang = nullptr;          // n floats, FFTW-aligned
  fftwf_complex* ausgang = nullptr;  // n/2 + 1 bins
  fftwf_plan plan = nullptr;
};

namespace {

std::mutex& planerSperre() {
  static std::mutex sperre;
  return sperre;
}

void planerSicherMachen() {
  static std::once_flag einmal;
  std::call_once(einmal, [] { fftwf_make_planner_thread_safe(); });
}

void freigeben(TNFFT* h) {
  {
    std::lock_guard<std::mutex> lock(planerSperre());
    if (h->plan) fftwf_destroy_plan(h->plan);
  }
  if (h->eingang) fftwf_free(h->eingang);
  if (h->ausgang) fftwf_free(h->ausgang);
  delete h;
}

}  // namespace

extern "C" {

TNFFT* tn_fft_create(uint32_t n) {
  if (n < 2 || n > 1048576u || (n & (n - 1)) != 0) return nullptr;
  try {
    planerSicherMachen();
    TNFFT* h = new (std::nothrow) TNFFT;
    if (!h) return nullptr;
    h->n = n;
    h->eingang = static_cast<float*>(fftwf_malloc(sizeof(float) * n));
    h->ausgang = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * (n / 2 + 1)));
    if (!h->eingang || !h->ausgang) {
      freigeben(h);
      return nullptr;
    }
    for (uint32_t i = 0; i < n; ++i) h->eingang[i] = 0.0f;
    {
      std::lock_guard<std::mutex> lock(planerSperre());
      h->plan = fftwf_plan_dft_r2c_1d(static_cast<int>(n), h->eingang, h->ausgang, FFTW_ESTIMATE);
    }
    if (!h->plan) {
      freigeben(h);
      return nullptr;
    }
    return h;
  } catch (...) {
    return nullptr;
  }
}

void tn_fft_destroy(TNFFT* handle) {
  if (!handle) return;
  freigeben(handle);
}

void tn_fft_forward(TNFFT* handle, const float* input, float* out_real, float* out_imag) {
  if (!handle || !input || !out_real || !out_imag) return;
  const uint32_t n = handle->n;
  const uint32_t halb = n / 2;
  float* __restrict e = handle->eingang;
  for (uint32_t i = 0; i < n; ++i) e[i] = input[i];
  fftwf_execute(handle->plan);
  const fftwf_complex* a = handle->ausgang;
  out_real[0] = a[0][0];
  out_imag[0] = a[halb][0];
  for (uint32_t k = 1; k < halb; ++k) {
    out_real[k] = a[k][0];
    out_imag[k] = a[k][1];
  }
}

uint32_t tn_fft_size(const TNFFT* handle) { return handle ? handle->n : 0; }

}  // extern "C"
