#include "TovraneStretch/Umtaster.h"

#include <soxr.h>

#include <stdexcept>

namespace TovraneStretch {

struct Umtaster::Kern {
  soxr_t s = nullptr;
  // Planar float in and out; one thread: every stretcher runs on the thread
  // of its conversion.
  Kern(double ein, double aus, unsigned kanaele, const soxr_quality_spec_t& guete) {
    soxr_error_t fehler = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const soxr_runtime_spec_t lauf = soxr_runtime_spec(1);
    s = soxr_create(ein, aus, kanaele, &fehler, &io, &guete, &lauf);
    if (fehler || !s) {
      if (s) soxr_delete(s);
      throw std::runtime_error("soxr");
    }
  }
  ~Kern() { soxr_delete(s); }
};

// Very high quality, linear phase: far below what the engine adds, and
// transients keep their shape and place.
Umtaster::Umtaster(double ein, double aus, unsigned kanaele)
    : kern_(std::make_unique<Kern>(ein, aus, kanaele, soxr_quality_spec(SOXR_VHQ, SOXR_LINEAR_PHASE))) {}

Umtaster::Umtaster(double hoechstens, unsigned kanaele)
    : kern_(std::make_unique<Kern>(hoechstens, 1.0, kanaele, soxr_quality_spec(SOXR_HQ, SOXR_VR))) {
  verhaeltnis_ = 1.0;
  setzeVerhaeltnis(1.0);
}

Umtaster::~Umtaster() = default;

void Umtaster::setzeVerhaeltnis(double einProAus) {
  verhaeltnis_ = einProAus;
  soxr_set_io_ratio(kern_->s, einProAus, 0);
}

Umtaster::Schritt Umtaster::verarbeite(const float* const* ein, size_t n, float* const* aus, size_t platz) {
  Schritt s;
  if (soxr_process(kern_->s, ein, n, &s.genommen, const_cast<float**>(aus), platz, &s.gegeben)) return {};
  return s;
}

size_t Umtaster::gibRest(float* const* aus, size_t platz) {
  size_t gegeben = 0;
  if (soxr_process(kern_->s, nullptr, 0, nullptr, const_cast<float**>(aus), platz, &gegeben)) return 0;
  return gegeben;
}

void Umtaster::leere() {
  soxr_clear(kern_->s);
  if (verhaeltnis_ > 0) soxr_set_io_ratio(kern_->s, verhaeltnis_, 0);
}

}  // namespace TovraneStretch
