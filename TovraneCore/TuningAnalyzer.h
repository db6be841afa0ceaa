#pragma once
// TuningAnalyzer: the object through which the rest of the system uses the
// concert-pitch estimator (tn_erkenner_). It owns exactly one estimator
// handle, chooses a frame size suited to the sample rate, forwards samples
// and returns the running estimate as a small value record.
//
// Threads: append() must come from one thread at a time; estimate() and
// reset() may come from any thread meanwhile.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct TNErkenner;

class TuningAnalyzer {
 public:
  // One reading of the estimator.
  struct Estimate {
    double a4Hz = 440.0;        // concert pitch A4 in Hz
    double centsOffset = 0.0;   // offset from 440 Hz in cents, in [-50, 50)
    double confidence = 0.0;    // 0 ... 1

    // 440 Hz, 0 cents, confidence 0: what is assumed before anything was heard.
    static const Estimate assumedStandard;

    // Sure from 0.35 on.
    bool isConfident() const { return confidence >= confidenceThreshold; }
    // Hysteresis: once sure (`war`), the estimate stays sure down to 0.2.
    bool isConfident(bool war) const { return confidence >= (war ? releaseThreshold : confidenceThreshold); }

    bool operator==(const Estimate&) const = default;
  };

  static constexpr double confidenceThreshold = 0.35;
  static constexpr double releaseThreshold = 0.2;

  // Frame size for a sample rate: about 0.34 s of audio raised to a power of
  // two and held to 4096 ... 65536 (16384 for a rate that is not above 0 or
  // not finite).
  static int standardFFTGroesse(double fuer);

  // New analyser; none when the rate is not above 0, the frame size (default
  // standardFFTGroesse(sampleRate)) is not a power of two in 1024 ... 1048576,
  // or the estimator cannot be created.
  static std::unique_ptr<TuningAnalyzer> create(double sampleRate, std::optional<int> fftSize = std::nullopt);

  ~TuningAnalyzer();
  TuningAnalyzer(const TuningAnalyzer&) = delete;
  TuningAnalyzer& operator=(const TuningAnalyzer&) = delete;

  // Clears the estimate at once and the partly filled frame at the next append.
  void reset();
  // Forwards `count` samples; a count of 0 or below does nothing at all.
  void append(const float* samples, int64_t count);
  // Forwards the whole array when it is not empty.
  void append(const std::vector<float>& samples);
  // The current estimate.
  Estimate estimate() const;

  int fftSize() const { return fftSize_; }

 private:
  TuningAnalyzer(TNErkenner* kern, int fftSize) : kern_(kern), fftSize_(fftSize) {}
  TNErkenner* kern_;
  int fftSize_;
};

inline const TuningAnalyzer::Estimate TuningAnalyzer::Estimate::assumedStandard{440.0, 0.0, 0.0};
