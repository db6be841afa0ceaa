/*
 * Wraps the C estimator handle in an owning object: create() checks the parameters before it makes
 * the handle, the other methods forward to it, and the destructor releases it.
 */
#include "TovraneCore/TuningAnalyzer.h"

#include <cmath>

#include "TNErkenner/TNErkenner.h"

int TuningAnalyzer::standardFFTGroesse(double fuer) {
  // Written as a negated comparison so that NaN is caught too.
  if (!(fuer > 0.0) || !std::isfinite(fuer)) return 16384;
  // 44100 gives 14994 and so 16384; 96000 gives 32640 and so 32768.
  const double x = fuer * 0.34;
  if (x <= 4096) return 4096;
  if (x <= 8192) return 8192;
  if (x <= 16384) return 16384;
  if (x <= 32768) return 32768;
  return 65536;
}

std::unique_ptr<TuningAnalyzer> TuningAnalyzer::create(double sampleRate, std::optional<int> fftSize) {
  if (!(sampleRate > 0.0)) return nullptr;
  const int n = fftSize.value_or(standardFFTGroesse(sampleRate));
  // A power of two has a single bit set, so n & (n - 1) is 0 for it.
  if (n < 1024 || n > 1048576 || (n & (n - 1)) != 0) return nullptr;
  TNErkenner* kern = tn_erkenner_create(static_cast<uint32_t>(n), sampleRate);
  if (!kern) return nullptr;
  return std::unique_ptr<TuningAnalyzer>(new TuningAnalyzer(kern, n));
}

TuningAnalyzer::~TuningAnalyzer() { tn_erkenner_destroy(kern_); }

void TuningAnalyzer::reset() { tn_erkenner_reset(kern_); }

void TuningAnalyzer::append(const float* samples, int64_t count) {
  // A negative count would become a huge unsigned length in the cast.
  if (count > 0) tn_erkenner_append(kern_, samples, static_cast<uint64_t>(count));
}

void TuningAnalyzer::append(const std::vector<float>& samples) {
  if (!samples.empty()) tn_erkenner_append(kern_, samples.data(), samples.size());
}

TuningAnalyzer::Estimate TuningAnalyzer::estimate() const {
  double a4 = 0, cents = 0, sicherheit = 0;
  tn_erkenner_estimate(kern_, &a4, &cents, &sicherheit);
  return Estimate{a4, cents, sicherheit};
}
