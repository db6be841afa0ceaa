#include "TNErkenner/TNErkenner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <thread>
#include <vector>

// Counting allocator hook: every heap allocation made by this thread while
// `zaehlen` is set is counted. Not used under AddressSanitizer, which owns
// malloc itself.
#if !defined(__SANITIZE_ADDRESS__)
#define QUENLAR_ZAEHLT_ALLOKATIONEN 1
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}
namespace {
thread_local bool zaehlen = false;
thread_local long allokationen = 0;
}  // namespace
extern "C" {
void* malloc(size_t n) {
  if (zaehlen) ++allokationen;
  return __libc_malloc(n);
}
void* calloc(size_t a, size_t b) {
  if (zaehlen) ++allokationen;
  return __libc_calloc(a, b);
}
void* realloc(void* p, size_t n) {
  if (zaehlen) ++allokationen;
  return __libc_realloc(p, n);
}
int posix_memalign(void** p, size_t a, size_t n) {
  if (zaehlen) ++allokationen;
  *p = __libc_memalign(a, n);
  return *p ? 0 : 12;
}
void* aligned_alloc(size_t a, size_t n) {
  if (zaehlen) ++allokationen;
  return __libc_memalign(a, n);
}
void* memalign(size_t a, size_t n) {
  if (zaehlen) ++allokationen;
  return __libc_memalign(a, n);
}
void free(void* p) { __libc_free(p); }
}
#endif

namespace {

constexpr double rate = 44100.0;
constexpr uint32_t n = 16384;

std::vector<float> sinus(double hz, double sekunden, double pegel = 0.5) {
  std::vector<float> v(static_cast<size_t>(sekunden * rate));
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(pegel * std::sin(2 * M_PI * hz * i / rate));
  return v;
}

std::vector<float> plus(std::vector<float> a, const std::vector<float>& b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) a[i] += b[i];
  return a;
}

struct Stand {
  double a4 = -1, cents = -1, sicherheit = -1;
  bool operator==(const Stand&) const = default;
};

Stand stand(TNErkenner* h) {
  Stand s;
  tn_erkenner_estimate(h, &s.a4, &s.cents, &s.sicherheit);
  return s;
}

const Stand anfang{440.0, 0.0, 0.0};

struct Erkenner {
  explicit Erkenner(uint32_t groesse = n, double r = rate) : h(tn_erkenner_create(groesse, r)) {}
  ~Erkenner() { tn_erkenner_destroy(h); }
  void fuettere(const std::vector<float>& v) { tn_erkenner_append(h, v.data(), v.size()); }
  TNErkenner* h;
};

TEST(TNErkenner, UngueltigeGroessenUndRatenGebenKeinenGriff) {
  struct Fall {
    uint32_t groesse;
    double rate;
  };
  for (const Fall& f : {Fall{1000, 44100}, Fall{2048, 0}, Fall{2048, -1}, Fall{1u << 21, 44100},
                        Fall{512, 44100}, Fall{0, 44100}, Fall{3072, 44100},
                        Fall{2048, std::numeric_limits<double>::quiet_NaN()},
                        Fall{2048, std::numeric_limits<double>::infinity()}}) {
    EXPECT_EQ(tn_erkenner_create(f.groesse, f.rate), nullptr) << f.groesse << " / " << f.rate;
  }
  for (const Fall& f : {Fall{1024, 8000}, Fall{16384, 44100}, Fall{1u << 20, 192000}}) {
    TNErkenner* h = tn_erkenner_create(f.groesse, f.rate);
    EXPECT_NE(h, nullptr) << f.groesse << " / " << f.rate;
    tn_erkenner_destroy(h);
  }
}

TEST(TNErkenner, NullGriffeWerdenUebergangen) {
  tn_erkenner_destroy(nullptr);
  tn_erkenner_reset(nullptr);
  const auto v = sinus(440, 0.1);
  tn_erkenner_append(nullptr, v.data(), v.size());
  Stand s;
  tn_erkenner_estimate(nullptr, &s.a4, &s.cents, &s.sicherheit);
  EXPECT_EQ(s, (Stand{-1, -1, -1}));
  Erkenner e;
  tn_erkenner_append(e.h, nullptr, 100000);
  tn_erkenner_estimate(e.h, nullptr, nullptr, nullptr);
  double nurHz = 0;
  tn_erkenner_estimate(e.h, &nurHz, nullptr, nullptr);
  EXPECT_EQ(nurHz, 440.0);
}

// Nothing changes before the first full frame; the first change comes with
// sample N.
TEST(TNErkenner, ErstMitDemErstenVollenRahmenGibtEsEineSchaetzung) {
  Erkenner e;
  EXPECT_EQ(stand(e.h), anfang);
  const auto v = sinus(432, 1.0);
  tn_erkenner_append(e.h, v.data(), n - 1);
  EXPECT_EQ(stand(e.h), anfang);
  tn_erkenner_append(e.h, v.data() + n - 1, 1);
  EXPECT_NE(stand(e.h).cents, 0.0);
}

TEST(TNErkenner, SinustoeneTreffenIhreStimmung) {
  struct Fall {
    double hz, cents;
  };
  // Notes of other octaves at the same tuning read the same offset.
  for (const Fall& f : {Fall{440, 0.0}, Fall{432, -31.77}, Fall{216, -31.77}, Fall{864, -31.77},
                        Fall{445, 19.56}, Fall{452, 46.6}, Fall{428, -47.9}, Fall{1000, 1200 * std::log2(1000 / 440.0) - 1400}}) {
    Erkenner e;
    e.fuettere(sinus(f.hz, 4.0));
    const Stand s = stand(e.h);
    EXPECT_NEAR(s.cents, f.cents, 0.5) << f.hz;
    EXPECT_NEAR(s.a4, 440.0 * std::exp2(s.cents / 1200), 1e-9);
    EXPECT_GT(s.sicherheit, 0.9) << f.hz;
  }
}

// The offset lies in [-50, 50): tones right at the border of a semitone read
// either just below +50 or from -50 on, never 50 or beyond.
TEST(TNErkenner, CentsBleibenImHalbtonFenster) {
  const double grenze = 440.0 * std::exp2(50.0 / 1200.0);
  for (double d : {-0.05, -0.01, 0.0, 0.01, 0.05}) {
    Erkenner e;
    e.fuettere(sinus(grenze + d, 3.0));
    const Stand s = stand(e.h);
    EXPECT_GE(s.cents, -50.0) << d;
    EXPECT_LT(s.cents, 50.0) << d;
    EXPECT_GT(std::fabs(s.cents), 49.0) << d;
    EXPECT_NEAR(s.a4, 440.0 * std::exp2(s.cents / 1200), 1e-9);
  }
}

// Peaks outside 60 ... 2000 Hz do not pull the reading, however loud.
TEST(TNErkenner, SpitzenAusserhalbDesBereichsZaehlenNicht) {
  const auto grund = sinus(432, 4.0, 0.2);
  for (double stoer : {30.0, 45.0, 59.0, 2010.0, 2500.0, 3000.0}) {
    Erkenner e;
    e.fuettere(plus(grund, sinus(stoer, 4.0, 0.6)));
    EXPECT_NEAR(stand(e.h).cents, -31.77, 0.5) << stoer;
  }
}

TEST(TNErkenner, ResetStelltSofortZurueckUndVerwirftDenAngefangenenRahmen) {
  const auto v = sinus(432, 3.0);
  Erkenner e;
  e.fuettere(v);
  ASSERT_NE(stand(e.h), anfang);
  tn_erkenner_reset(e.h);
  EXPECT_EQ(stand(e.h), anfang);

  // N-1 samples wait in the frame; a reset followed by an empty append drops
  // them, so one more sample does not complete a frame.
  tn_erkenner_append(e.h, v.data(), n - 1);
  tn_erkenner_reset(e.h);
  tn_erkenner_append(e.h, v.data(), 0);
  tn_erkenner_append(e.h, v.data(), 1);
  EXPECT_EQ(stand(e.h), anfang);
  // Without the empty append the next real append drops them just the same.
  tn_erkenner_append(e.h, v.data(), n - 2);
  tn_erkenner_reset(e.h);
  tn_erkenner_append(e.h, v.data(), n - 1);
  EXPECT_EQ(stand(e.h), anfang);
  tn_erkenner_append(e.h, v.data(), 1);
  EXPECT_NE(stand(e.h), anfang);
}

TEST(TNErkenner, StilleAendertNichtsUndLaesstDieSicherheitAbklingen) {
  {
    Erkenner e;
    e.fuettere(std::vector<float>(static_cast<size_t>(3 * rate), 0.0f));
    EXPECT_EQ(stand(e.h), anfang);
    // Quiet but not silent enough for the gate still counts.
    e.fuettere(std::vector<float>(static_cast<size_t>(rate), 1e-4f));
    EXPECT_EQ(stand(e.h), anfang);
  }
  Erkenner e;
  e.fuettere(sinus(432, 4.0));
  const Stand musik = stand(e.h);
  ASSERT_GT(musik.sicherheit, 0.9);
  // After one frame length of silence only silent frames follow (the frames
  // across the end of the tone still add their peaks).
  e.fuettere(std::vector<float>(n, 0.0f));
  const Stand still = stand(e.h);
  EXPECT_NEAR(still.cents, musik.cents, 0.1);
  e.fuettere(std::vector<float>(static_cast<size_t>(2 * rate), 0.0f));
  const Stand nach2 = stand(e.h);
  e.fuettere(std::vector<float>(static_cast<size_t>(4 * rate), 0.0f));
  const Stand nach6 = stand(e.h);
  EXPECT_EQ(nach2.cents, still.cents);
  EXPECT_EQ(nach6.cents, still.cents);
  EXPECT_LT(nach2.sicherheit, still.sicherheit);
  EXPECT_LT(nach6.sicherheit, nach2.sicherheit);
  EXPECT_GT(nach6.sicherheit, 0.0);
}

// A reading keeps building over at least 3 s of frames with peaks.
TEST(TNErkenner, SicherheitWaechstMitDerAbdeckung) {
  Erkenner e;
  const auto v = sinus(440, 4.0);
  std::vector<double> verlauf;
  for (size_t ab = 0; ab + 8192 <= v.size(); ab += 8192) {
    tn_erkenner_append(e.h, v.data() + ab, 8192);
    verlauf.push_back(stand(e.h).sicherheit);
  }
  ASSERT_GT(verlauf.size(), 17u);
  for (size_t i = 2; i < 16; ++i) EXPECT_GT(verlauf[i], verlauf[i - 1]) << i;
  EXPECT_GT(verlauf.back(), 0.95);
}

TEST(TNErkenner, NichtEndlicheProbenZaehlenAlsNull) {
  auto mitFehlern = sinus(432, 3.0);
  auto mitNullen = mitFehlern;
  for (size_t i = 1000; i < mitFehlern.size(); i += 7919) {
    mitFehlern[i] = (i % 3 == 0) ? std::numeric_limits<float>::quiet_NaN()
                                 : (i % 3 == 1 ? std::numeric_limits<float>::infinity()
                                               : -std::numeric_limits<float>::infinity());
    mitNullen[i] = 0.0f;
  }
  Erkenner a, b;
  a.fuettere(mitFehlern);
  b.fuettere(mitNullen);
  EXPECT_EQ(stand(a.h), stand(b.h));
  EXPECT_TRUE(std::isfinite(stand(a.h).sicherheit));
}

// The same stream gives bit-identical readings, however it is cut into
// appends.
TEST(TNErkenner, GleicheProbenGleicheSchaetzung) {
  const auto v = plus(sinus(437, 3.0, 0.3), sinus(655.5, 3.0, 0.2));
  Erkenner a, b;
  a.fuettere(v);
  size_t ab = 0;
  for (size_t stueck = 1; ab < v.size(); stueck = stueck * 3 + 1) {
    const size_t k = std::min(stueck % 20000 + 1, v.size() - ab);
    tn_erkenner_append(b.h, v.data() + ab, k);
    ab += k;
  }
  EXPECT_EQ(stand(a.h), stand(b.h));
}

#if defined(QUENLAR_ZAEHLT_ALLOKATIONEN)
TEST(TNErkenner, AnhaengenAllokiertNichts) {
  Erkenner e;
  const auto v = sinus(432, 3.0);
  zaehlen = true;
  allokationen = 0;
  e.fuettere(v);
  tn_erkenner_reset(e.h);
  e.fuettere(v);
  zaehlen = false;
  EXPECT_EQ(allokationen, 0);
}
#endif

// Workers measure at once, each with its own estimator, while other threads
// read and reset a shared one; results equal those measured alone.
TEST(TNErkenner, VieleFaedenGleichzeitig) {
  const std::vector<double> toene = {432, 436, 440, 444, 448, 429};
  std::vector<std::vector<float>> signale;
  std::vector<Stand> allein;
  for (double hz : toene) {
    signale.push_back(plus(sinus(hz, 2.0, 0.3), sinus(hz * 1.5, 2.0, 0.1)));
    Erkenner e;
    e.fuettere(signale.back());
    allein.push_back(stand(e.h));
  }
  std::vector<Stand> zusammen(toene.size());
  Erkenner geteilt;
  std::atomic<bool> fertig{false};
  std::vector<std::thread> faeden;
  for (size_t t = 0; t < toene.size(); ++t) {
    faeden.emplace_back([&, t] {
      for (int runde = 0; runde < 2; ++runde) {
        Erkenner e(n, rate);
        e.fuettere(signale[t]);
        zusammen[t] = stand(e.h);
      }
    });
  }
  std::thread schreiber([&] {
    while (!fertig) geteilt.fuettere(signale[0]);
  });
  std::thread leser([&] {
    int i = 0;
    while (!fertig) {
      const Stand s = stand(geteilt.h);
      EXPECT_GE(s.cents, -50.0);
      EXPECT_LT(s.cents, 50.0);
      if (++i % 50 == 0) tn_erkenner_reset(geteilt.h);
    }
  });
  for (auto& f : faeden) f.join();
  fertig = true;
  schreiber.join();
  leser.join();
  for (size_t t = 0; t < toene.size(); ++t) EXPECT_EQ(zusammen[t], allein[t]) << toene[t];
}

// ---------------------------------------------------------------------------
// A slow double-precision model of the estimator, written out step by step
// with its own FFT, runs beside the real one over signals that exercise every
// term of the reading: fading (7 s and 2 s), the silence gate, the bin range
// and its clamps, the peak walk, log-parabolic interpolation, the semitone
// angle, the weighting, coverage, agreement and the saturated resultant, and
// the harmonic reading of the pitch. Every reading after every hop must match.

class Modell {
 public:
  Modell(uint32_t groesse, double r) : r_(r), n_(groesse), hop_(groesse / 2), bins_(groesse / 2), rahmen_(groesse), fenster_(groesse) {
    for (uint32_t i = 0; i < n_; ++i)
      fenster_[i] = static_cast<float>(0.5 * (1.0 - std::cos(2.0 * M_PI * i / static_cast<double>(n_ - 1))));
    for (uint32_t j = 0; j < n_ / 2; ++j) {
      drehRe_.push_back(std::cos(-2.0 * M_PI * j / n_));
      drehIm_.push_back(std::sin(-2.0 * M_PI * j / n_));
    }
  }

  void fuettere(const float* p, size_t anzahl) {
    while (anzahl > 0) {
      const size_t nimm = std::min<size_t>(anzahl, n_ - fuellung_);
      std::copy(p, p + nimm, rahmen_.begin() + fuellung_);
      fuellung_ += nimm;
      p += nimm;
      anzahl -= nimm;
      if (fuellung_ == n_) {
        rahmen();
        std::copy(rahmen_.begin() + hop_, rahmen_.end(), rahmen_.begin());
        fuellung_ = n_ - hop_;
      }
    }
  }

  Stand stand() const { return s_; }

 private:
  // Iterative radix-2 transform on separate real and imaginary parts.
  void fft(std::vector<double>& re, std::vector<double>& im) const {
    const size_t n = re.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
      size_t bit = n >> 1;
      for (; j & bit; bit >>= 1) j ^= bit;
      j ^= bit;
      if (i < j) std::swap(re[i], re[j]), std::swap(im[i], im[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
      const size_t schritt = n / len, halb = len / 2;
      for (size_t i = 0; i < n; i += len)
        for (size_t j = 0; j < halb; ++j) {
          const double wr = drehRe_[j * schritt], wi = drehIm_[j * schritt];
          const size_t a = i + j, b = a + halb;
          const double vr = re[b] * wr - im[b] * wi, vi = re[b] * wi + im[b] * wr;
          re[b] = re[a] - vr, im[b] = im[a] - vi;
          re[a] += vr, im[a] += vi;
        }
    }
  }

  static double cents(double sinus, double cosinus) {
    double c = std::atan2(sinus, cosinus) / (2.0 * M_PI) * 100.0;
    if (c >= 50.0) c -= 100.0;
    if (c < -50.0) c += 100.0;
    return c;
  }

  void rahmen() {
    std::vector<float> w(n_);
    double energie = 0.0;
    for (uint32_t i = 0; i < n_; ++i) {
      w[i] = rahmen_[i] * fenster_[i];
      energie += static_cast<double>(w[i]) * w[i];
    }
    energie /= n_;
    const double lang = std::exp(-static_cast<double>(hop_) / (7.0 * r_));
    const double kurz = std::exp(-static_cast<double>(hop_) / (2.0 * r_));
    lc_ *= lang, ls_ *= lang, lw_ *= lang, lf_ *= lang, hc_ *= lang, hs_ *= lang;
    kc_ *= kurz, ks_ *= kurz, kw_ *= kurz;
    if (energie > 1e-6) {
      std::vector<double> re(w.begin(), w.end()), im(n_, 0.0);
      fft(re, im);
      std::vector<float> m(bins_);
      for (uint32_t k = 1; k < bins_; ++k) m[k] = static_cast<float>(std::hypot(re[k], im[k]));
      const double b = r_ / n_;
      const long erster = std::max(2L, static_cast<long>(60.0 / b));
      const long letzter = std::min(static_cast<long>(bins_) - 3, static_cast<long>(2000.0 / b));
      double fc = 0, fs = 0, fw = 0;
      std::vector<Spitze> spitzen;
      float hoechster = 0;
      for (long k = erster; k <= letzter; ++k) hoechster = std::max(hoechster, m[k]);
      if (letzter > erster && hoechster > 0) {
        const float schwelle = 0.02f * hoechster;
        for (long k = erster; k <= letzter;) {
          if (!(m[k] > schwelle && m[k] > m[k - 1] && m[k] >= m[k + 1])) {
            ++k;
            continue;
          }
          const double al = std::log(std::max(m[k - 1], 1e-20f)), be = std::log(m[k]),
                       ga = std::log(std::max(m[k + 1], 1e-20f));
          const double d = al - 2 * be + ga;
          const double versatz = std::fabs(d) > 1e-12 ? std::clamp(0.5 * (al - ga) / d, -0.5, 0.5) : 0.0;
          const double f = b * (k + versatz);
          if (f >= 60.0 && f <= 2000.0) {
            const double c = 1200.0 * std::log2(f / 440.0);
            const double winkel = (c - 100.0 * std::round(c / 100.0)) * 2.0 * M_PI / 100.0;
            const double g = std::sqrt(static_cast<double>(m[k]));
            fc += g * std::cos(winkel), fs += g * std::sin(winkel), fw += g;
            spitzen.push_back({f, c - 100.0 * std::round(c / 100.0), g});
          }
          k += 2;
        }
      }
      if (fw > 0) {
        lc_ += fc, ls_ += fs, lw_ += fw, lf_ += 1;
        kc_ += fc, ks_ += fs, kw_ += fw;
        // The reading of the pitch takes the frame by the square of its
        // coherence (its sum's length over its weight).
        const double kohaerenz = std::hypot(fc, fs) / fw;
        const auto [c, s] = harmonisch(spitzen);
        hc_ += kohaerenz * kohaerenz * c, hs_ += kohaerenz * kohaerenz * s;
      }
    }
    if (!(lw_ > 0)) {
      s_ = anfang;
      return;
    }
    const double a = cents(ls_, lc_);
    const double abdeckung = std::min(1.0, lf_ / (3.0 * r_ / hop_));
    double einig = 0.0;
    if (kw_ > 0) {
      double delta = std::fabs(a - cents(ks_, kc_));
      if (delta > 50) delta = 100 - delta;
      einig = std::max(0.0, 1.0 - delta / 12.0);
    }
    const double resultierende = std::min(1.0, std::hypot(lc_, ls_) / lw_ / 0.05);
    const double fein = std::hypot(hc_, hs_) > 1e-9 * lw_ ? cents(hs_, hc_) : a;
    s_ = Stand{440.0 * std::exp2(fein / 1200.0), fein, resultierende * (abdeckung * einig)};
  }

  struct Spitze {
    double f, abweichung, gewicht;
  };

  // The reading of the pitch: a peak at (nearly) h times a lower one that
  // may be a fundamental is that one's harmonic h to the degree
  // (1 - x^2)^2 times the lower one's freedom, x being the ratio's distance
  // from h in cents over the allowed width (half the harmonic's grid offset,
  // at most 6 cents; 6 where the offset is 0). The degrees of all lower
  // peaks add up; beyond 1 they are scaled down to 1 together. The peak's
  // offset is taken less the sum of degree times grid offset, and its
  // freedom is what is left of 1. Gives the frame's sum so read.
  std::pair<double, double> harmonisch(const std::vector<Spitze>& spitzen) {
    double c = 0, s = 0;
    std::vector<double> frei(spitzen.size(), 1.0);
    for (size_t j = 0; j < spitzen.size(); ++j) {
      std::vector<std::pair<double, double>> grade;  // degree, grid offset
      for (size_t i = 0; i < j && spitzen[j].f >= 1.5 * spitzen[i].f; ++i) {
        const double h = std::round(spitzen[j].f / spitzen[i].f);
        if (h > 16 || frei[i] <= 0) continue;
        const double gitter = 1200.0 * std::log2(h) - 100.0 * std::round(12.0 * std::log2(h));
        const double breite = gitter == 0 ? 6.0 : std::min(6.0, std::fabs(gitter) / 2);
        const double x = std::fabs(1200.0 * std::log2(spitzen[j].f / (h * spitzen[i].f))) / breite;
        if (x < 1) grade.push_back({frei[i] * (1 - x * x) * (1 - x * x), gitter});
      }
      double summe = 0, korrektur = 0;
      for (const auto& [g, gitter] : grade) summe += g;
      const double mass = summe > 1 ? 1 / summe : 1.0;
      for (const auto& [g, gitter] : grade) korrektur += g * mass * gitter;
      frei[j] = 1 - std::min(summe, 1.0);
      const double winkel = (spitzen[j].abweichung - korrektur) * 2.0 * M_PI / 100.0;
      c += spitzen[j].gewicht * std::cos(winkel), s += spitzen[j].gewicht * std::sin(winkel);
    }
    return {c, s};
  }

  double r_;
  uint32_t n_, hop_, bins_;
  std::vector<float> rahmen_, fenster_;
  std::vector<double> drehRe_, drehIm_;
  size_t fuellung_ = 0;
  double lc_ = 0, ls_ = 0, lw_ = 0, lf_ = 0, kc_ = 0, ks_ = 0, kw_ = 0, hc_ = 0, hs_ = 0;
  Stand s_ = anfang;
};

// Harmonic tones (partial h at 1/h) whose fundamentals follow f0(t) each;
// `an` switches the sound on and off (0 gives exact silence).
std::vector<float> klang(double r, double sekunden, const std::vector<std::function<double(double)>>& grundtoene,
                         int teiltoene, const std::function<bool(double)>& an = [](double) { return true; }) {
  std::vector<float> v(static_cast<size_t>(sekunden * r));
  std::vector<double> phase(grundtoene.size(), 0.0);
  for (size_t i = 0; i < v.size(); ++i) {
    const double t = i / r;
    double s = 0;
    for (size_t g = 0; g < grundtoene.size(); ++g) {
      const double f0 = grundtoene[g](t);
      for (int h = 1; h <= teiltoene && f0 * h < 0.5 * r; ++h) s += std::sin(h * phase[g] + g + h) / h;
      phase[g] += 2 * M_PI * f0 / r;
    }
    v[i] = an(t) ? static_cast<float>(0.25 * s / grundtoene.size()) : 0.0f;
  }
  return v;
}

std::function<double(double)> fest(double hz) {
  return [hz](double) { return hz; };
}

TEST(TNErkenner, FolgtSchrittFuerSchrittDemRechenmodell) {
  struct Fall {
    const char* name;
    double rate;
    uint32_t groesse;
    std::vector<float> signal;
  };
  const auto vibrato = [](double hz) {
    return [hz](double t) { return hz * std::exp2(10.0 / 1200.0 * std::sin(2 * M_PI * 5.0 * t)); };
  };
  const std::vector<Fall> faelle = {
      {"chord at 436 Hz with vibrato", 44100, 16384,
       klang(44100, 3, {vibrato(436 / 2.0), vibrato(436 * std::exp2(4 / 12.0)), vibrato(436 * std::exp2(7 / 12.0))}, 8)},
      {"wandering voice in syllables (silent gaps)", 22050, 8192,
       klang(22050, 5, {[](double t) { return 150 + 60 * std::sin(2 * M_PI * 0.7 * t) + 30 * std::sin(2 * M_PI * 1.9 * t); }},
             10, [](double t) { return std::fmod(t, 0.25) < 0.17 && std::fmod(t, 2.0) < 1.6; })},
      {"linear sweep 20 Hz - 2 kHz", 44100, 16384,
       klang(44100, 6, {[](double t) { return 20 + 330 * t; }}, 1)},
      // At 11025 Hz the bins are as wide as at 44100 Hz with 16384.
      {"432 Hz, 1.5 s of silence, then 447 Hz", 11025, 4096,
       klang(11025, 6, {[](double t) { return t < 3 ? 432.0 : 447.0; }}, 3, [](double t) { return t < 3 || t >= 4.5; })},
      // Each edge tone alone beside 440 Hz, so that neighbouring peaks cannot merge.
      {"59.6 Hz (out) beside 440 Hz", 11025, 4096, klang(11025, 3, {fest(59.6), fest(440)}, 1)},
      {"61 Hz (in) beside 440 Hz", 11025, 4096, klang(11025, 3, {fest(61), fest(440)}, 1)},
      {"1999.5 Hz (in) beside 440 Hz", 11025, 4096, klang(11025, 3, {fest(1999.5), fest(440)}, 1)},
      {"2000.5 Hz (out) beside 440 Hz", 11025, 4096, klang(11025, 3, {fest(2000.5), fest(440)}, 1)},
      // 65 Hz peaks in bin 1, below the lowest bin examined.
      {"coarse bins: lowest bin held at 2", 48000, 1024, klang(48000, 2, {fest(65), fest(110), fest(165)}, 6)},
      // 1494 Hz peaks in bin 510, above the highest bin examined.
      {"low rate: highest bin held below Nyquist", 3000, 1024, klang(3000, 3, {fest(1250), fest(1494)}, 1)},
  };
  for (const Fall& f : faelle) {
    Erkenner e(f.groesse, f.rate);
    Modell m(f.groesse, f.rate);
    double hoechsteSicherheit = 0;
    for (size_t ab = 0; ab < f.signal.size(); ab += f.groesse / 2) {
      const size_t k = std::min<size_t>(f.groesse / 2, f.signal.size() - ab);
      tn_erkenner_append(e.h, f.signal.data() + ab, k);
      m.fuettere(f.signal.data() + ab, k);
      const Stand ist = stand(e.h), soll = m.stand();
      // Room for the single-precision transform's rounding, nothing more.
      ASSERT_NEAR(ist.cents, soll.cents, 0.02) << f.name << " at sample " << ab + k;
      ASSERT_NEAR(ist.a4, soll.a4, 0.005) << f.name << " at sample " << ab + k;
      ASSERT_NEAR(ist.sicherheit, soll.sicherheit, 2e-3) << f.name << " at sample " << ab + k;
      hoechsteSicherheit = std::max(hoechsteSicherheit, ist.sicherheit);
    }
    EXPECT_GT(hoechsteSicherheit, 0.0) << f.name;
  }
}

// Exact truth: exactly harmonic partials (amplitude `teil(h)`) of tempered
// notes on a known A4. The peaks' own offsets would read bright sounds 1 to
// 4 cents flat (the 5th partial lies 13.7 cents below the grid, the 7th
// 31.2); the reported A4 must not follow them.
std::vector<float> harmonisch(double a4, const std::vector<int>& halbtoene, double (*teil)(int), double sekunden) {
  std::vector<float> v(static_cast<size_t>(sekunden * rate), 0.0f);
  for (size_t s = 0; s < halbtoene.size(); ++s) {
    const double f0 = a4 * std::exp2(halbtoene[s] / 12.0);
    for (int h = 1; f0 * h < 0.45 * rate; ++h) {
      const double a = teil(h) * 0.4 / halbtoene.size();
      if (a == 0) continue;
      // A rotating phasor, set back on the exact phase every 4096 samples.
      const std::complex<double> dreh = std::polar(1.0, 2 * M_PI * f0 * h / rate);
      std::complex<double> z;
      for (size_t i = 0; i < v.size(); ++i, z *= dreh) {
        if (i % 4096 == 0) z = std::polar(a, 2 * M_PI * f0 * h * static_cast<double>(i) / rate + h + s);
        v[i] += static_cast<float>(z.imag());
      }
    }
  }
  return v;
}

double saege(int h) { return 1.0 / h; }
double rechteck(int h) { return h % 2 ? 1.0 / h : 0.0; }
double sinus1(int h) { return h == 1 ? 1.0 : 0.0; }

TEST(TNErkenner, HarmonischeKlaengeLesenIhreWahreStimmung) {
  struct Fall {
    const char* name;
    double a4;
    std::vector<int> halbtoene;
    double (*teil)(int);
  };
  const std::vector<Fall> faelle = {
      {"sawtooth fifth A3 + E4", 440.0, {-12, -5}, saege},
      {"square fifth A3 + E4", 440.0, {-12, -5}, rechteck},
      {"sawtooth triad C4 E4 G4", 432.0, {-9, -5, -2}, saege},
      {"square A2 F4 A4", 446.0, {-24, -4, 0}, rechteck},
      {"sawtooth A2 alone", 435.0, {-24}, saege},
      {"square C5 alone", 449.0, {3}, rechteck},
      {"sine A4", 440.0, {0}, sinus1},
      {"sine C5 at 432", 432.0, {3}, sinus1},
  };
  for (const Fall& f : faelle) {
    Erkenner e;
    e.fuettere(harmonisch(f.a4, f.halbtoene, f.teil, 8.0));
    const Stand s = stand(e.h);
    EXPECT_NEAR(s.a4, f.a4, 0.15) << f.name;
    EXPECT_NEAR(s.cents, 1200 * std::log2(s.a4 / 440.0), 1e-9) << f.name;
    EXPECT_GT(s.sicherheit, 0.35) << f.name;
  }
}

// A clean tone read true, then a dense sound whose peaks scatter evenly
// around the circle but for one louder partial far off (+35.5 cents, the
// grid of 449 Hz): counted by their weight alone, its frames would pull the
// reading over 2 Hz towards that partial within three seconds; by the
// square of their coherence (about a tenth) they leave it where the clean
// tone set it. Where it is the only sound, though, it is read.
TEST(TNErkenner, VerstreuteRahmenTragenDieStimmungNicht) {
  std::vector<float> verstreut = sinus(440.0 * std::exp2((8 * 100.0 + 35.5) / 1200.0), 3.0, 0.08);
  for (int k = 0; k < 12; ++k) {
    const double versatz = -50.0 + (k + 0.5) * 100.0 / 12.0;
    verstreut = plus(verstreut, sinus(440.0 * std::exp2(((2 + k % 6) * 100.0 + versatz) / 1200.0), 3.0, 0.04));
  }
  Erkenner e;
  e.fuettere(sinus(432.0, 6.0, 0.3));
  EXPECT_NEAR(stand(e.h).a4, 432.0, 0.05);
  e.fuettere(verstreut);
  EXPECT_NEAR(stand(e.h).a4, 432.0, 0.25);

  Erkenner allein;
  allein.fuettere(verstreut);
  EXPECT_NEAR(stand(allein.h).cents, 35.5, 3.0);
}

// ---------------------------------------------------------------------------
// Tracking controller

TEST(TNRegler, NullZeigerGebenNeutraleWerte) {
  tn_regler_init(nullptr);
  tn_regler_seed(nullptr, 10);
  EXPECT_EQ(tn_regler_update(nullptr, 10, 1, 1), 0.0);
  EXPECT_EQ(tn_regler_faktor(nullptr, 0.98), 0.98);
  EXPECT_EQ(tn_regler_a4(nullptr), 440.0);
}

TEST(TNRegler, HystereseZwischenFolgenUndRueckfall) {
  struct Schritt {
    double cents, sicherheit;
    bool rueckfall;
    double ziel;
  };
  // From the start: 0.35 is needed to follow; once following, 0.2 keeps it.
  const std::vector<Schritt> folge = {
      {12, 0.3, true, 0},    {12, 0.35, false, 12}, {-8, 0.25, false, -8}, {-8, 0.2, false, -8},
      {5, 0.19, true, 0},    {5, 0.25, true, 0},    {5, std::nan(""), true, 0}, {7, 0.9, false, 7},
      {7, std::nan(""), true, 0}};
  TNRegler r;
  tn_regler_init(&r);
  EXPECT_EQ(r.aufRueckfall, 1);
  EXPECT_EQ(r.angewandteCents, 0.0);
  EXPECT_EQ(r.zielCents, 0.0);
  for (size_t i = 0; i < folge.size(); ++i) {
    tn_regler_update(&r, folge[i].cents, folge[i].sicherheit, 0.0);
    EXPECT_EQ(r.aufRueckfall != 0, folge[i].rueckfall) << "step " << i;
    EXPECT_EQ(r.zielCents, folge[i].ziel) << "step " << i;
    EXPECT_EQ(r.angewandteCents, 0.0) << "no time passed, step " << i;
  }
}

TEST(TNRegler, HoechstensZweiCentJeSekunde) {
  struct Fall {
    double vorher, ziel, sekunden, nachher;
  };
  for (const Fall& f : {Fall{0, 10, 1, 2}, Fall{0, 10, 10, 10}, Fall{0, -10, 2.5, -5}, Fall{3, 4, 1, 4},
                        Fall{0, 10, 0, 0}, Fall{0, 10, -1, 0}, Fall{0, 10, std::nan(""), 0}}) {
    TNRegler r;
    tn_regler_init(&r);
    tn_regler_seed(&r, f.vorher);
    EXPECT_DOUBLE_EQ(tn_regler_update(&r, f.ziel, 1.0, f.sekunden), f.nachher) << f.ziel << " after " << f.sekunden;
    EXPECT_DOUBLE_EQ(r.angewandteCents, f.nachher);
  }
}

TEST(TNRegler, ZielImHalbtonFensterUndNichtEndlichesAendertNichts) {
  constexpr double unendlich = std::numeric_limits<double>::infinity();
  struct Fall {
    double cents, sekunden;
    double ziel, angewandt;
    int rueckfall;
  };
  // From a controller following 4 cents: an offset beyond a quarter tone
  // is held at its edge; a non-finite offset or an infinite time leaves
  // mode, target and applied offset as they were.
  for (const Fall& f : {Fall{80, 100, 50, 50, 0}, Fall{-1e9, 100, -50, -50, 0}, Fall{50, 1, 50, 6, 0},
                        Fall{std::nan(""), 1, 4, 4, 0}, Fall{unendlich, 1, 4, 4, 0}, Fall{-unendlich, 1, 4, 4, 0},
                        Fall{20, unendlich, 4, 4, 0}, Fall{20, -unendlich, 4, 4, 0}}) {
    TNRegler r;
    tn_regler_init(&r);
    tn_regler_update(&r, 4, 1.0, 0.0);
    tn_regler_seed(&r, 4);
    ASSERT_EQ(r.aufRueckfall, 0);
    EXPECT_DOUBLE_EQ(tn_regler_update(&r, f.cents, 1.0, f.sekunden), f.angewandt) << f.cents << " after " << f.sekunden;
    EXPECT_DOUBLE_EQ(r.zielCents, f.ziel) << f.cents;
    EXPECT_DOUBLE_EQ(r.angewandteCents, f.angewandt) << f.cents;
    EXPECT_EQ(r.aufRueckfall, f.rueckfall) << f.cents;
  }
}

TEST(TNRegler, SaatWirdBegrenztUndAendertDenModusNicht) {
  struct Fall {
    double saat, gespeichert;
  };
  for (const Fall& f : {Fall{80, 50}, Fall{-80, -50}, Fall{std::nan(""), 0},
                        Fall{std::numeric_limits<double>::infinity(), 0}, Fall{12.5, 12.5}}) {
    TNRegler r;
    tn_regler_init(&r);
    tn_regler_seed(&r, f.saat);
    EXPECT_EQ(r.angewandteCents, f.gespeichert);
    EXPECT_EQ(r.zielCents, f.gespeichert);
    EXPECT_EQ(r.aufRueckfall, 1);
  }
}

TEST(TNRegler, FaktorUndKammerton) {
  TNRegler r;
  tn_regler_init(&r);
  tn_regler_seed(&r, 31.77);
  EXPECT_NEAR(tn_regler_faktor(&r, 1.0), 0.98182, 1e-5);
  EXPECT_NEAR(tn_regler_faktor(&r, 0.981818), 0.981818 * 0.98182, 1e-5);
  EXPECT_NEAR(tn_regler_a4(&r), 448.1, 0.05);
  tn_regler_init(&r);
  EXPECT_EQ(tn_regler_faktor(&r, 0.75), 0.75);
  EXPECT_EQ(tn_regler_a4(&r), 440.0);
  // A static factor that is no number cannot be corrected: 1, whatever is applied.
  tn_regler_seed(&r, 12);
  for (const double statisch : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
    EXPECT_EQ(tn_regler_faktor(&r, statisch), 1.0) << statisch;
}

}  // namespace
