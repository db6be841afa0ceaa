#pragma once
// One resampling stage around the engine: a linear-phase, high-quality
// resampler (libsoxr) over planar channels, at a fixed ratio or at one that
// may change while it runs. Its output is aligned with its input (no leading filter delay),
// but it holds frames back and hands them out in bursts, so a caller keeps
// what it gets in a queue of its own.

#include <cstddef>
#include <memory>
#include <vector>

namespace TovraneStretch {

class Umtaster {
 public:
  // Fixed ratio: `ein` and `aus` are the input and output rates;
  // `kanaele` >= 1. Throws std::runtime_error when the resampler cannot be
  // set up.
  Umtaster(double ein, double aus, unsigned kanaele);
  // Variable ratio, input frames per output frame up to `hoechstens`; 1
  // until setzeVerhaeltnis.
  Umtaster(double hoechstens, unsigned kanaele);
  ~Umtaster();
  Umtaster(const Umtaster&) = delete;
  Umtaster& operator=(const Umtaster&) = delete;

  struct Schritt {
    size_t genommen = 0;  // input frames taken
    size_t gegeben = 0;   // output frames written
  };

  // Takes up to `n` frames (channel c at ein[c]) and writes what is ready to
  // aus[c] (room for `platz` frames each). With little room it may take
  // less than `n`; the caller offers the rest again.
  Schritt verarbeite(const float* const* ein, size_t n, float* const* aus, size_t platz);

  // Ends the input: writes what it still holds (room for `platz` frames
  // each) and returns the count; 0 when nothing is left. Then leere() before
  // new input.
  size_t gibRest(float* const* aus, size_t platz);

  // Input frames per output frame from now on (variable ratio only).
  void setzeVerhaeltnis(double einProAus);

  // Back to the state after construction (a variable ratio stays): the same
  // input gives the same output as on a new resampler.
  void leere();

 private:
  struct Kern;
  std::unique_ptr<Kern> kern_;
  double verhaeltnis_ = 0;  // variable ratio only, else 0
};

}  // namespace TovraneStretch
