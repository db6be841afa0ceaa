#include "TNErkenner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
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
                        Fall{0, 10, 0, 0}, Fall{0, 10, -1, 0}, Fall{0, 10, std::nan(""), 0},
                        Fall{0, 10, std::numeric_limits<double>::infinity(), 10}}) {
    TNRegler r;
    tn_regler_init(&r);
    tn_regler_seed(&r, f.vorher);
    EXPECT_DOUBLE_EQ(tn_regler_update(&r, f.ziel, 1.0, f.sekunden), f.nachher) << f.ziel << " after " << f.sekunden;
    EXPECT_DOUBLE_EQ(r.angewandteCents, f.nachher);
  }
  // A non-finite offset is followed as 0 rather than poisoning the state.
  TNRegler r;
  tn_regler_init(&r);
  tn_regler_seed(&r, 4);
  EXPECT_EQ(tn_regler_update(&r, std::nan(""), 1.0, 1.0), 2.0);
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
}

}  // namespace
