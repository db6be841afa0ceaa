// Concert-pitch estimator.
//
// Every peak of the spectrum between 60 and 2000 Hz is reduced to its position
// inside its equal-tempered semitone (on A4 = 440 Hz), read as an angle on a
// circle of 100 cents, and the weighted angles are summed. The direction of
// the sum is the tuning offset; its length, how long peaks have been seen and
// whether the last 2 seconds agree with the last 7 give the confidence.
// The reported pitch comes from a second sum of the same peaks in which a
// peak recognised as a harmonic of a lower one counts with its harmonic's
// grid offset taken back (harmonischBereinigt), so that bright sounds, whose
// 5th and 7th partials lie well off the tempered grid, read true; in it a
// frame counts by the square of its coherence, so that frames whose peaks
// scatter around the circle (dense or noisy sound) do not carry the reading.
//
// All buffers are allocated at creation; appending allocates nothing. The
// mutex only guards the sums, the estimate and the reset flag; the windowing,
// FFT and peak search run outside it on the appending thread.
#include "TNErkenner/TNErkenner.h"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "TNFFT/TNFFT.h"

// A peak of the frame being analysed: frequency, offset within its
// semitone, weight, and how far it may stand as a fundamental (1 - how
// much it is a harmonic of a lower peak).
struct TNSpitze {
  double hz, cents, gewicht;
  double grund;
};

struct TNErkenner {
  double abtastrate;
  uint32_t n;      // frame size N
  uint32_t hop;    // N / 2
  uint32_t bins;   // N / 2
  TNFFT* fft;
  float* rahmen;   // frame buffer, N
  uint32_t fuellung;
  float* fenster;     // Hann window, N
  float* gefenstert;  // windowed frame, N
  float* re;          // N / 2
  float* im;          // N / 2
  float* betrag;      // N / 2
  // Faded sums: 7 s ("long") and 2 s ("short") time constants.
  double langCos, langSin, langGewicht, langRahmen;
  double kurzCos, kurzSin, kurzGewicht;
  // The same long sum with every partial's offset taken from its harmonic
  // (see harmonischBereinigt); it alone sets the reported A4.
  double feinCos, feinSin;
  pthread_mutex_t sperre;
  // The estimate.
  double a4Hz, cents, sicherheit;
  int32_t resetAusstehend;
  // Derived once at creation (not part of the guarded state).
  double fadeLang, fadeKurz;
  int32_t sperreBereit;
  TNSpitze* spitzen;  // room for every peak a frame can hold
};

namespace {

constexpr double zweiPi = 6.283185307179586476925286766559;

float* puffer(uint32_t anzahl) {
  void* p = nullptr;
  if (posix_memalign(&p, 64, sizeof(float) * anzahl) != 0) return nullptr;
  std::memset(p, 0, sizeof(float) * anzahl);
  return static_cast<float*>(p);
}

void freigeben(TNErkenner* h) {
  tn_fft_destroy(h->fft);
  std::free(h->rahmen);
  std::free(h->fenster);
  std::free(h->gefenstert);
  std::free(h->re);
  std::free(h->im);
  std::free(h->betrag);
  std::free(h->spitzen);
  if (h->sperreBereit) pthread_mutex_destroy(&h->sperre);
  std::free(h);
}

struct Sperre {
  explicit Sperre(pthread_mutex_t* m) : m_(m) { pthread_mutex_lock(m_); }
  ~Sperre() { pthread_mutex_unlock(m_); }
  pthread_mutex_t* m_;
};

// Cents within one turn of 100, wrapped to [-50, 50).
double gewickelt(double a) {
  if (a >= 50.0) a -= 100.0;
  if (a < -50.0) a += 100.0;
  return a;
}

// Cents of an angle sum, wrapped to [-50, 50).
double centsAus(double sinus, double cosinus) { return gewickelt(std::atan2(sinus, cosinus) / zweiPi * 100.0); }

// How far `cents` lies from the nearest note of the equal-tempered grid.
double gitterRest(double cents) { return cents - 100.0 * std::round(cents / 100.0); }

// Recomputes the estimate from the sums; the caller holds the mutex. A
// frame that added no peaks (`spitzenDazu` false) only faded the sums, which
// leaves their directions as they were: the pitch stays exactly as read.
void schaetzeNeu(TNErkenner* h, bool spitzenDazu) {
  if (!(h->langGewicht > 0.0)) {
    h->a4Hz = 440.0;
    h->cents = 0.0;
    h->sicherheit = 0.0;
    return;
  }
  const double a = centsAus(h->langSin, h->langCos);
  const double abdeckung = std::min(1.0, h->langRahmen / (3.0 * h->abtastrate / h->hop));
  double einigkeit = 0.0;
  if (h->kurzGewicht > 0.0) {
    const double b = centsAus(h->kurzSin, h->kurzCos);
    double delta = std::fabs(a - b);
    if (delta > 50.0) delta = 100.0 - delta;
    einigkeit = std::max(0.0, 1.0 - delta / 12.0);
  }
  const double laenge = std::sqrt(h->langCos * h->langCos + h->langSin * h->langSin);
  const double resultierende = std::min(1.0, laenge / h->langGewicht / 0.05);
  // The reported pitch comes from the sum with the partials' offsets taken
  // back; the confidence stays that of the peaks as they lie.
  if (spitzenDazu) {
    const double fein =
        std::hypot(h->feinCos, h->feinSin) > 1e-9 * h->langGewicht ? centsAus(h->feinSin, h->feinCos) : a;
    h->cents = fein;
    h->a4Hz = 440.0 * std::exp2(fein / 1200.0);
  }
  h->sicherheit = resultierende * (abdeckung * einigkeit);
}

// Windowing and frame energy (sum of squares / N).
double fenstern(const float* __restrict rahmen, const float* __restrict fenster, float* __restrict aus, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) aus[i] = rahmen[i] * fenster[i];
  // Eight partial sums keep the double accumulation vectorisable.
  double teil[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  for (uint32_t i = 0; i < n; i += 8) {
    for (uint32_t j = 0; j < 8; ++j) {
      const double w = aus[i + j];
      teil[j] += w * w;
    }
  }
  double summe = 0.0;
  for (double t : teil) summe += t;
  return summe / n;
}

void betraege(const float* __restrict re, const float* __restrict im, float* __restrict betrag, uint32_t bins) {
  for (uint32_t k = 0; k < bins; ++k) betrag[k] = std::sqrt(re[k] * re[k] + im[k] * im[k]);
}

// Offset of harmonic h from the equal-tempered grid, in cents (the 3rd lies
// 1.96 above a note, the 5th 13.69 below, the 7th 31.17 below).
double gitterAbstand(int harmonische) { return gitterRest(1200.0 * std::log2(static_cast<double>(harmonische))); }

constexpr int hoechsteHarmonische = 16;
// Widest distance, in cents, of a peak's ratio to a lower one from a whole
// number h at which it may still count as that one's harmonic h.
constexpr double harmonischBisCent = 6.0;

// Adds the frame's peaks (ascending in frequency) to the refined sums.
//
// A peak whose ratio to a lower peak comes close to a whole number h
// (2 ... 16) is taken as that one's harmonic h: its offset counts less the
// grid offset of harmonic h, so a natural partial off the tempered grid says
// where its fundamental lies instead of pulling the sum. How close is close
// depends on h: a note of the tempered scale 19 semitones above another lies
// 1.96 cents from its 3rd harmonic, so a ratio counts as harmonic h only
// within half its grid offset (at most harmonischBisCent, the whole width
// where the offset is 0). Membership is graded rather than cut: it falls
// smoothly from 1 at the exact ratio to 0 at that width, times how far the
// lower peak is a possible fundamental itself; the memberships of all lower
// peaks add up (to at most the whole), the correction is the sum of their
// grid offsets so weighted, and a peak stays a possible fundamental by what
// is left. Every step is continuous, so a small shift of the music never
// flips a peak from one reading to another. A peak that fits no lower one
// keeps its offset.
void harmonischBereinigt(TNSpitze* spitzen, uint32_t anzahl, double& cosSumme, double& sinSumme) {
  for (uint32_t j = 0; j < anzahl; ++j) {
    TNSpitze& p = spitzen[j];
    double korrektur = 0.0, anteil = 0.0;
    for (uint32_t i = 0; i < j; ++i) {
      if (!(spitzen[i].grund > 0.0)) continue;
      const double r = p.hz / spitzen[i].hz;
      if (r < 1.5) break;
      const double ganz = std::round(r);
      if (ganz > hoechsteHarmonische) continue;
      const double abstand = gitterAbstand(static_cast<int>(ganz));
      const double bis = abstand != 0.0 ? std::min(harmonischBisCent, 0.5 * std::fabs(abstand)) : harmonischBisCent;
      const double x = std::fabs(1200.0 * std::log2(r / ganz)) / bis;
      if (x >= 1.0) continue;
      const double zugehoerig = spitzen[i].grund * (1.0 - x * x) * (1.0 - x * x);
      anteil += zugehoerig;
      korrektur += abstand * zugehoerig;
    }
    // Several lower peaks may claim a part of it: the correction is their
    // weighted mean once the claims add up to more than the whole.
    if (anteil > 1.0) {
      korrektur /= anteil;
      anteil = 1.0;
    }
    p.grund = 1.0 - anteil;
    const double winkel = gewickelt(p.cents - korrektur) * zweiPi / 100.0;
    cosSumme += p.gewicht * std::cos(winkel);
    sinSumme += p.gewicht * std::sin(winkel);
  }
}

void analysiere(TNErkenner* h) {
  const uint32_t n = h->n;
  const double energie = fenstern(h->rahmen, h->fenster, h->gefenstert, n);

  {
    Sperre s(&h->sperre);
    h->langCos *= h->fadeLang;
    h->langSin *= h->fadeLang;
    h->langGewicht *= h->fadeLang;
    h->langRahmen *= h->fadeLang;
    h->kurzCos *= h->fadeKurz;
    h->kurzSin *= h->fadeKurz;
    h->kurzGewicht *= h->fadeKurz;
    h->feinCos *= h->fadeLang;
    h->feinSin *= h->fadeLang;
  }

  bool spitzenDazu = false;
  if (energie > 1e-6) {
    tn_fft_forward(h->fft, h->gefenstert, h->re, h->im);
    h->re[0] = 0.0f;
    h->im[0] = 0.0f;
    betraege(h->re, h->im, h->betrag, h->bins);
    const float* m = h->betrag;

    const double b = h->abtastrate / n;
    // Bin range by truncation, computed in double so that extreme rates
    // cannot overflow the conversion.
    const double ersterD = std::max(2.0, std::floor(60.0 / b));
    const double letzterD = std::min(static_cast<double>(h->bins) - 3.0, std::floor(2000.0 / b));
    double rahmenCos = 0.0, rahmenSin = 0.0, rahmenGewicht = 0.0;
    uint32_t spitzen = 0;
    if (letzterD > ersterD) {
      const uint32_t erster = static_cast<uint32_t>(ersterD);
      const uint32_t letzter = static_cast<uint32_t>(letzterD);
      float groesster = 0.0f;
      for (uint32_t k = erster; k <= letzter; ++k) groesster = std::max(groesster, m[k]);
      if (groesster > 0.0f) {
        const float schwelle = 0.02f * groesster;
        uint32_t k = erster;
        while (k <= letzter) {
          const float mk = m[k];
          if (mk > schwelle && mk > m[k - 1] && mk >= m[k + 1]) {
            const double alpha = std::log(static_cast<double>(std::max(m[k - 1], 1e-20f)));
            const double beta = std::log(static_cast<double>(mk));
            const double gamma = std::log(static_cast<double>(std::max(m[k + 1], 1e-20f)));
            const double d = alpha - 2.0 * beta + gamma;
            double versatz = 0.0;
            if (std::fabs(d) > 1e-12) versatz = std::clamp(0.5 * (alpha - gamma) / d, -0.5, 0.5);
            const double f = b * (k + versatz);
            if (f >= 60.0 && f <= 2000.0) {
              const double abweichung = gitterRest(1200.0 * std::log2(f / 440.0));
              const double winkel = abweichung * zweiPi / 100.0;
              const double gewicht = std::sqrt(static_cast<double>(mk));
              rahmenCos += gewicht * std::cos(winkel);
              rahmenSin += gewicht * std::sin(winkel);
              rahmenGewicht += gewicht;
              h->spitzen[spitzen++] = TNSpitze{f, abweichung, gewicht, 1.0};
            }
            k += 2;
          } else {
            k += 1;
          }
        }
      }
    }
    double feinCos = 0.0, feinSin = 0.0;
    harmonischBereinigt(h->spitzen, spitzen, feinCos, feinSin);
    // A frame's weight is that of all its peaks, but a frame whose peaks
    // scatter around the circle says little about the tuning: its sum is
    // short, and where it points depends on which peaks the frame happened
    // to catch. In the reported pitch a frame counts by the square of its
    // coherence, the length of its own sum over its weight (1 for a clean
    // tone, a tenth or less for dense orchestral sound or noise).
    if (rahmenGewicht > 0.0) {
      const double kohaerenz = std::hypot(rahmenCos, rahmenSin) / rahmenGewicht;
      feinCos *= kohaerenz * kohaerenz;
      feinSin *= kohaerenz * kohaerenz;
      spitzenDazu = true;
      Sperre s(&h->sperre);
      h->feinCos += feinCos;
      h->feinSin += feinSin;
      h->langCos += rahmenCos;
      h->langSin += rahmenSin;
      h->langGewicht += rahmenGewicht;
      h->langRahmen += 1.0;
      h->kurzCos += rahmenCos;
      h->kurzSin += rahmenSin;
      h->kurzGewicht += rahmenGewicht;
    }
  }

  Sperre s(&h->sperre);
  schaetzeNeu(h, spitzenDazu);
}

// Copies samples behind the valid part of the frame; anything that is not a
// finite number becomes 0, so one bad sample cannot poison the sums.
void uebernimm(float* __restrict ziel, const float* __restrict quelle, uint32_t anzahl) {
  for (uint32_t i = 0; i < anzahl; ++i) {
    const float x = quelle[i];
    ziel[i] = std::isfinite(x) ? x : 0.0f;
  }
}

}  // namespace

extern "C" {

TNErkenner* tn_erkenner_create(uint32_t frame_size, double sample_rate) {
  if (!(sample_rate > 0.0) || !std::isfinite(sample_rate)) return nullptr;
  if (frame_size < 1024 || frame_size > 1048576u || (frame_size & (frame_size - 1)) != 0) return nullptr;
  TNErkenner* h = static_cast<TNErkenner*>(std::calloc(1, sizeof(TNErkenner)));
  if (!h) return nullptr;
  h->abtastrate = sample_rate;
  h->n = frame_size;
  h->hop = frame_size / 2;
  h->bins = frame_size / 2;
  h->fft = tn_fft_create(frame_size);
  h->rahmen = puffer(frame_size);
  h->fenster = puffer(frame_size);
  h->gefenstert = puffer(frame_size);
  h->re = puffer(h->bins);
  h->im = puffer(h->bins);
  h->betrag = puffer(h->bins);
  // A peak is followed by at least one bin that is none.
  h->spitzen = static_cast<TNSpitze*>(std::calloc(h->bins / 2 + 1, sizeof(TNSpitze)));
  if (!h->fft || !h->rahmen || !h->fenster || !h->gefenstert || !h->re || !h->im || !h->betrag || !h->spitzen) {
    freigeben(h);
    return nullptr;
  }
  if (pthread_mutex_init(&h->sperre, nullptr) != 0) {
    freigeben(h);
    return nullptr;
  }
  h->sperreBereit = 1;
  const double nm1 = static_cast<double>(frame_size - 1);
  for (uint32_t i = 0; i < frame_size; ++i)
    h->fenster[i] = static_cast<float>(0.5 * (1.0 - std::cos(zweiPi * i / nm1)));
  h->fadeLang = std::exp(-static_cast<double>(h->hop) / (7.0 * sample_rate));
  h->fadeKurz = std::exp(-static_cast<double>(h->hop) / (2.0 * sample_rate));
  h->a4Hz = 440.0;
  h->cents = 0.0;
  h->sicherheit = 0.0;
  return h;
}

void tn_erkenner_destroy(TNErkenner* handle) {
  if (handle) freigeben(handle);
}

void tn_erkenner_reset(TNErkenner* handle) {
  if (!handle) return;
  Sperre s(&handle->sperre);
  handle->langCos = handle->langSin = handle->langGewicht = handle->langRahmen = 0.0;
  handle->kurzCos = handle->kurzSin = handle->kurzGewicht = 0.0;
  handle->feinCos = handle->feinSin = 0.0;
  handle->a4Hz = 440.0;
  handle->cents = 0.0;
  handle->sicherheit = 0.0;
  handle->resetAusstehend = 1;
}

void tn_erkenner_append(TNErkenner* handle, const float* samples, uint64_t count) {
  if (!handle || !samples) return;
  TNErkenner* h = handle;
  int32_t ausstehend;
  {
    Sperre s(&h->sperre);
    ausstehend = h->resetAusstehend;
    h->resetAusstehend = 0;
  }
  if (ausstehend) h->fuellung = 0;
  const uint32_t n = h->n;
  const uint32_t bleibt = n - h->hop;
  while (count > 0) {
    const uint32_t frei = n - h->fuellung;
    const uint32_t nimm = static_cast<uint32_t>(std::min<uint64_t>(count, frei));
    uebernimm(h->rahmen + h->fuellung, samples, nimm);
    h->fuellung += nimm;
    samples += nimm;
    count -= nimm;
    if (h->fuellung == n) {
      analysiere(h);
      std::memmove(h->rahmen, h->rahmen + h->hop, sizeof(float) * bleibt);
      h->fuellung = bleibt;
    }
  }
}

void tn_erkenner_estimate(TNErkenner* handle, double* out_a4_hz, double* out_cents, double* out_confidence) {
  if (!handle) return;
  Sperre s(&handle->sperre);
  if (out_a4_hz) *out_a4_hz = handle->a4Hz;
  if (out_cents) *out_cents = handle->cents;
  if (out_confidence) *out_confidence = handle->sicherheit;
}

// ---------------------------------------------------------------------------
// Tracking controller

void tn_regler_init(TNRegler* regler) {
  if (!regler) return;
  regler->angewandteCents = 0.0;
  regler->zielCents = 0.0;
  regler->aufRueckfall = 1;
}

void tn_regler_seed(TNRegler* regler, double cents) {
  if (!regler) return;
  if (!std::isfinite(cents)) cents = 0.0;
  cents = std::clamp(cents, -50.0, 50.0);
  regler->angewandteCents = cents;
  regler->zielCents = cents;
}

double tn_regler_update(TNRegler* regler, double cents_offset, double confidence, double elapsed_seconds) {
  if (!regler) return 0.0;
  // A non-finite offset or time says nothing: the call leaves the state as
  // it was. A NaN confidence is an answer, though: no confident estimate.
  if (!std::isfinite(cents_offset) || std::isinf(elapsed_seconds)) return regler->angewandteCents;
  cents_offset = std::clamp(cents_offset, -50.0, 50.0);
  const double schwelle = regler->aufRueckfall ? 0.35 : 0.2;
  // A NaN confidence fails the comparison and counts as below.
  regler->aufRueckfall = (confidence >= schwelle) ? 0 : 1;
  regler->zielCents = regler->aufRueckfall ? 0.0 : cents_offset;
  if (!(elapsed_seconds > 0.0)) return regler->angewandteCents;
  const double schritt = 2.0 * elapsed_seconds;
  const double abstand = regler->zielCents - regler->angewandteCents;
  if (std::fabs(abstand) > schritt)
    regler->angewandteCents += abstand > 0 ? schritt : -schritt;
  else
    regler->angewandteCents = regler->zielCents;
  return regler->angewandteCents;
}

double tn_regler_faktor(const TNRegler* regler, double static_factor) {
  if (!regler) return static_factor;
  if (!std::isfinite(static_factor)) return 1.0;
  return static_factor / std::exp2(regler->angewandteCents / 1200.0);
}

double tn_regler_a4(const TNRegler* regler) {
  if (!regler) return 440.0;
  return 440.0 * std::exp2(regler->angewandteCents / 1200.0);
}

}  // extern "C"
