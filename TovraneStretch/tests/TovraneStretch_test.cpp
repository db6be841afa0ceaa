// The tn_stretch_ handle interface: validation, clamping, smoothing, chunking,
// strides, non-finite samples, the lockstep output with its constant
// latency, and the same output for the same input on every handle.
#include "TovraneStretch/TovraneStretch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Handle {
  TNStretch* h;
  explicit Handle(TNStretch* p) : h(p) {}
  ~Handle() { tn_stretch_destroy(h); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  operator TNStretch*() const { return h; }
};

tn_stretch_probe_t probe(const TNStretch* h) {
  tn_stretch_probe_t p{};
  EXPECT_EQ(tn_stretch_probe(h, &p), 0);
  return p;
}

std::vector<float> ton(size_t n, double rate, double hz, float amp = 0.5f) {
  std::vector<float> x(n);
  for (size_t i = 0; i < n; ++i) x[i] = amp * static_cast<float>(std::sin(2 * M_PI * hz * i / rate));
  return x;
}

// Runs mono `x` through `h` in calls of `stueck` frames.
std::vector<float> durch(TNStretch* h, const std::vector<float>& x, size_t stueck) {
  std::vector<float> y(x.size(), -7.0f);
  for (size_t d = 0; d < x.size(); d += stueck) {
    const size_t n = std::min(stueck, x.size() - d);
    tn_stretch_set_channel(h, 0, x.data() + d, 1, y.data() + d, 1);
    tn_stretch_process(h, static_cast<uint32_t>(n));
  }
  return y;
}

TEST(TovraneStretch, CreationValidatesEveryParameter) {
  struct Fall {
    double rate;
    int kanaele;
    int block;
    int billiger;
    bool gut;
  };
  const Fall faelle[] = {
      {44100, 2, 4096, 0, true},
      {8000, 1, 4096, 0, true},
      {768000, 1, 4096, 0, true},
      {44100, 8, 64, 0, true},
      {44100, 1, 4194304, 0, true},
      {44100, 2, 4096, 1, true},
      {7999.9, 2, 4096, 0, false},
      {768000.1, 2, 4096, 0, false},
      {kNaN, 2, 4096, 0, false},
      {kInf, 2, 4096, 0, false},
      {-kInf, 2, 4096, 0, false},
      {44100, 0, 4096, 0, false},
      {44100, -1, 4096, 0, false},
      {44100, 9, 4096, 0, false},
      {44100, 2, 0, 0, false},
      {44100, 2, -1, 0, false},
      {44100, 2, 4194305, 0, false},
  };
  for (const Fall& f : faelle) {
    Handle h(tn_stretch_create(f.kanaele, f.block, f.billiger, f.rate));
    EXPECT_EQ(h.h != nullptr, f.gut) << f.rate << " Hz, " << f.kanaele << " ch, block " << f.block << ", billiger "
                                     << f.billiger;
  }
}

TEST(TovraneStretch, NullHandlesAreIgnored) {
  tn_stretch_destroy(nullptr);
  tn_stretch_reset(nullptr);
  float x[4] = {1, 2, 3, 4};
  tn_stretch_set_channel(nullptr, 0, x, 1, x, 1);
  EXPECT_EQ(tn_stretch_process(nullptr, 4), -1);
  EXPECT_EQ(tn_stretch_set_factor(nullptr, 1.0), -1);
  EXPECT_EQ(tn_stretch_latency_frames(nullptr), 0);
  tn_stretch_probe_t p{};
  EXPECT_EQ(tn_stretch_probe(nullptr, &p), -1);
}

TEST(TovraneStretch, FactorIsClampedOrRefused) {
  Handle h(tn_stretch_create(1, 4096, 0, 44100));
  ASSERT_TRUE(h.h);
  struct Fall {
    double faktor;
    int antwort;
    double ziel;
  };
  const Fall faelle[] = {
      {0.1, 1, 0.25}, {4.5, 1, 4.0},  {0.25, 0, 0.25}, {4.0, 0, 4.0},  {0.98, 0, 0.98},
      {0.0, -1, 0.98}, {-1.0, -1, 0.98}, {kInf, -1, 0.98}, {-kInf, -1, 0.98}, {kNaN, -1, 0.98},
  };
  for (const Fall& f : faelle) {
    EXPECT_EQ(tn_stretch_set_factor(h, f.faktor), f.antwort) << f.faktor;
    EXPECT_DOUBLE_EQ(probe(h).target_factor, f.ziel) << f.faktor;
  }
}

TEST(TovraneStretch, FactorChangeGlidesWithFiftyMillisecondsAndJumpsOnReset) {
  const double rate = 44100;
  Handle h(tn_stretch_create(1, 4096, 0, rate));
  ASSERT_TRUE(h.h);
  EXPECT_DOUBLE_EQ(probe(h).applied_factor, 1.0);
  ASSERT_EQ(tn_stretch_set_factor(h, 0.98), 0);
  // Setting alone changes nothing yet.
  EXPECT_DOUBLE_EQ(probe(h).applied_factor, 1.0);

  // 50 ms of audio in uneven calls: the glide depends only on the frames
  // processed, not on how they were cut.
  const std::vector<float> x = ton(2205, rate, 440);
  std::vector<float> y(x.size());
  size_t d = 0;
  for (size_t n : {1000u, 5u, 700u, 500u}) {
    tn_stretch_set_channel(h, 0, x.data() + d, 1, y.data() + d, 1);
    tn_stretch_process(h, static_cast<uint32_t>(n));
    d += n;
  }
  ASSERT_EQ(d, x.size());
  const double erwartet = 0.98 + 0.02 * std::exp(-1.0);
  EXPECT_NEAR(probe(h).applied_factor, erwartet, 1e-9);
  EXPECT_NEAR(probe(h).applied_factor, 0.9874, 1e-4);

  // After a reset the target applies at once.
  tn_stretch_set_factor(h, 0.9);
  tn_stretch_reset(h);
  EXPECT_DOUBLE_EQ(probe(h).applied_factor, 0.9);
  EXPECT_DOUBLE_EQ(probe(h).smoothed_factor, 0.9);
  tn_stretch_set_channel(h, 0, x.data(), 1, y.data(), 1);
  tn_stretch_process(h, 100);
  EXPECT_DOUBLE_EQ(probe(h).applied_factor, 0.9);
}

TEST(TovraneStretch, LongRequestsAreCutIntoMaximumBlocks) {
  Handle h(tn_stretch_create(1, 4096, 0, 44100));
  ASSERT_TRUE(h.h);
  const std::vector<float> x = ton(10000, 44100, 440);
  std::vector<float> y(x.size());
  const uint64_t vorher = probe(h).engine_calls;
  tn_stretch_set_channel(h, 0, x.data(), 1, y.data(), 1);
  tn_stretch_process(h, 10000);
  const tn_stretch_probe_t p = probe(h);
  EXPECT_EQ(p.engine_calls - vorher, 3u);
  EXPECT_EQ(p.last_chunks[1], 4096u);
  EXPECT_EQ(p.last_chunks[2], 4096u);
  EXPECT_EQ(p.last_chunks[3], 1808u);
}

// A piece the engine fails on comes out as zeros and is reported, by that
// call and every later one, until a reset: a caller never takes a gap for
// audio. Other handles are not touched by it.
TEST(TovraneStretch, AFailedPieceIsReportedUntilAReset) {
  struct Entschaerfen {
    ~Entschaerfen() { tn_stretch_probe_fail_piece(-1); }
  } entschaerfen;
  const double rate = 44100;
  Handle h(tn_stretch_create(1, 4096, 0, rate));
  Handle andere(tn_stretch_create(1, 4096, 0, rate));
  ASSERT_TRUE(h.h && andere.h);
  // Past the latency first, so that what comes out is audio.
  const size_t vorlauf = static_cast<size_t>(tn_stretch_latency_frames(h)) + 4096;
  const std::vector<float> x = ton(vorlauf + 2 * 4096, rate, 440);
  std::vector<float> y(x.size(), 7.0f);
  tn_stretch_set_channel(h, 0, x.data(), 1, y.data(), 1);
  ASSERT_EQ(tn_stretch_process(h, static_cast<uint32_t>(vorlauf)), 0);

  tn_stretch_probe_fail_piece(1);  // the second piece of the next call
  tn_stretch_set_channel(h, 0, x.data() + vorlauf, 1, y.data() + vorlauf, 1);
  EXPECT_EQ(tn_stretch_process(h, 2 * 4096), -1);
  bool ton = false;
  for (size_t i = vorlauf; i < vorlauf + 4096; ++i) ton = ton || y[i] != 0.0f;
  EXPECT_TRUE(ton) << "the piece before the failure is audio";
  for (size_t i = vorlauf + 4096; i < x.size(); ++i) ASSERT_EQ(y[i], 0.0f) << i;
  tn_stretch_set_channel(h, 0, x.data(), 1, y.data(), 1);
  EXPECT_EQ(tn_stretch_process(h, 100), -1);
  EXPECT_EQ(tn_stretch_process(h, 0), -1);

  // The failure came once: the other handle and a reset one work.
  std::vector<float> z(x.size());
  tn_stretch_set_channel(andere, 0, x.data(), 1, z.data(), 1);
  EXPECT_EQ(tn_stretch_process(andere, 4096), 0);
  tn_stretch_reset(h);
  tn_stretch_set_channel(h, 0, x.data(), 1, y.data(), 1);
  EXPECT_EQ(tn_stretch_process(h, 4096), 0);
}

TEST(TovraneStretch, WithoutInputsZerosAreWrittenAndTheEngineIsUntouched) {
  const double rate = 44100;
  const std::vector<float> x = ton(20000, rate, 330);
  Handle frisch(tn_stretch_create(1, 4096, 0, rate));
  Handle h(tn_stretch_create(1, 4096, 0, rate));
  ASSERT_TRUE(frisch.h && h.h);

  std::vector<float> y(3000, 5.0f);
  std::vector<float> z(3000 * 2, 5.0f);
  tn_stretch_set_channel(h, 0, nullptr, 1, y.data(), 1);
  tn_stretch_process(h, 3000);
  for (float v : y) ASSERT_EQ(v, 0.0f);
  // Strided output: every second sample written, the others untouched.
  tn_stretch_set_channel(h, 0, nullptr, 1, z.data(), 2);
  tn_stretch_process(h, 3000);
  for (size_t i = 0; i < z.size(); ++i) ASSERT_EQ(z[i], i % 2 == 0 ? 0.0f : 5.0f) << i;
  EXPECT_EQ(probe(h).engine_calls, 0u);

  // The stretcher then behaves exactly like a fresh one.
  EXPECT_EQ(durch(h, x, 4096), durch(frisch, x, 4096));
}

TEST(TovraneStretch, ChannelWithoutInputGetsZerosWhileOthersAreProcessed) {
  const double rate = 44100;
  Handle h(tn_stretch_create(2, 4096, 0, rate));
  ASSERT_TRUE(h.h);
  const size_t n = 4 * 4096 + tn_stretch_latency_frames(h);
  const std::vector<float> x = ton(n, rate, 440);
  std::vector<float> links(n, 3.0f), rechts(n, 3.0f);
  for (size_t d = 0; d < n; d += 4096) {
    const uint32_t m = static_cast<uint32_t>(std::min<size_t>(4096, n - d));
    tn_stretch_set_channel(h, 0, x.data() + d, 1, links.data() + d, 1);
    tn_stretch_set_channel(h, 1, nullptr, 1, rechts.data() + d, 1);
    tn_stretch_process(h, m);
  }
  float spitze = 0;
  for (float v : links) spitze = std::max(spitze, std::fabs(v));
  EXPECT_GT(spitze, 0.3f);
  for (float v : rechts) ASSERT_EQ(v, 0.0f);
}

TEST(TovraneStretch, NonFiniteSamplesEnterAsZeroAndNeverComeOut) {
  const double rate = 44100;
  std::vector<float> sauber = ton(30000, rate, 440);
  std::vector<float> schmutzig = sauber;
  const float schlecht[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
  for (size_t i = 500, k = 0; i < schmutzig.size(); i += 997, ++k) {
    schmutzig[i] = schlecht[k % 3];
    sauber[i] = 0.0f;
  }
  Handle a(tn_stretch_create(1, 4096, 0, rate));
  Handle b(tn_stretch_create(1, 4096, 0, rate));
  ASSERT_TRUE(a.h && b.h);
  const std::vector<float> ya = durch(a, schmutzig, 4096);
  for (float v : ya) ASSERT_TRUE(std::isfinite(v));
  EXPECT_EQ(ya, durch(b, sauber, 4096));
}

TEST(TovraneStretch, StridesLetInterleavedBuffersWorkLikePlanarOnes) {
  const double rate = 48000;
  const size_t n = 20000;
  const std::vector<float> l = ton(n, rate, 440), r = ton(n, rate, 523.25, 0.3f);
  std::vector<float> verschraenkt(2 * n), aus(2 * n);
  for (size_t i = 0; i < n; ++i) {
    verschraenkt[2 * i] = l[i];
    verschraenkt[2 * i + 1] = r[i];
  }
  Handle p(tn_stretch_create(2, 4096, 0, rate));
  Handle v(tn_stretch_create(2, 4096, 0, rate));
  ASSERT_TRUE(p.h && v.h);
  tn_stretch_set_factor(p, 0.95);
  tn_stretch_set_factor(v, 0.95);
  tn_stretch_reset(p);
  tn_stretch_reset(v);
  std::vector<float> pl(n), pr(n);
  for (size_t d = 0; d < n; d += 3000) {
    const uint32_t m = static_cast<uint32_t>(std::min<size_t>(3000, n - d));
    // A stride of 0 counts as 1.
    tn_stretch_set_channel(p, 0, l.data() + d, 0, pl.data() + d, 0);
    tn_stretch_set_channel(p, 1, r.data() + d, 1, pr.data() + d, 1);
    tn_stretch_process(p, m);
    tn_stretch_set_channel(v, 0, verschraenkt.data() + 2 * d, 2, aus.data() + 2 * d, 2);
    tn_stretch_set_channel(v, 1, verschraenkt.data() + 2 * d + 1, 2, aus.data() + 2 * d + 1, 2);
    // An index beyond the channel count is ignored.
    tn_stretch_set_channel(v, 2, nullptr, 1, nullptr, 1);
    tn_stretch_process(v, m);
  }
  for (size_t i = 0; i < n; ++i) {
    ASSERT_EQ(aus[2 * i], pl[i]) << i;
    ASSERT_EQ(aus[2 * i + 1], pr[i]) << i;
  }
}

TEST(TovraneStretch, OutputIsTheInputDelayedByTheConstantLatency) {
  // A tone that starts abruptly: after dropping the latency, the shifted
  // tone starts where the source's does, and carries the shifted pitch.
  const double rate = 44100;
  Handle h(tn_stretch_create(1, 4096, 0, rate));
  ASSERT_TRUE(h.h);
  const int D = tn_stretch_latency_frames(h);
  ASSERT_GT(D, 0);
  for (double faktor : {432.0 / 440.0, 1.0, 1.05}) {
    tn_stretch_set_factor(h, faktor);
    tn_stretch_reset(h);
    EXPECT_EQ(tn_stretch_latency_frames(h), D);
    const size_t L = 30000, einsatz = 10000;
    std::vector<float> x(L + D, 0.0f);
    for (size_t i = einsatz; i < L; ++i) x[i] = 0.6f * static_cast<float>(std::sin(2 * M_PI * 440 * (i - einsatz) / rate));
    const std::vector<float> y = durch(h, x, 1000);
    float spitze = 0;
    for (size_t i = D; i < y.size(); ++i) spitze = std::max(spitze, std::fabs(y[i]));
    size_t anfang = 0;
    while (D + anfang < y.size() && std::fabs(y[D + anfang]) < 0.1f * spitze) ++anfang;
    EXPECT_NEAR(static_cast<double>(anfang), static_cast<double>(einsatz), 0.005 * rate) << faktor;

    // Pitch from zero crossings over the steady part.
    int durchgaenge = 0;
    double erster = -1, letzter = -1;
    for (size_t i = D + einsatz + 4000; i + 1 < D + L - 2000; ++i) {
      if (y[i] <= 0 && y[i + 1] > 0) {
        const double t = i + y[i] / (y[i] - y[i + 1]);
        if (erster < 0) erster = t;
        letzter = t;
        ++durchgaenge;
      }
    }
    ASSERT_GT(durchgaenge, 10);
    EXPECT_NEAR((durchgaenge - 1) * rate / (letzter - erster), 440.0 * faktor, 0.5) << faktor;
  }
}

TEST(TovraneStretch, CheaperProcessingHasItsOwnShorterLatency) {
  Handle normal(tn_stretch_create(2, 4096, 0, 44100));
  Handle billig(tn_stretch_create(2, 4096, 1, 44100));
  ASSERT_TRUE(normal.h && billig.h);
  EXPECT_LT(tn_stretch_latency_frames(billig), tn_stretch_latency_frames(normal));
}

TEST(TovraneStretch, SameInputGivesTheSameSamplesOnEveryHandle) {
  // The album pass keeps what it stretched and the write pass uses it in
  // place of a second stretch: that is only sound when a pass after a reset
  // gives bit for bit what a pass on a fresh handle gives, whatever the handle
  // did before and on whichever thread it runs.
  const double rate = 44100;
  const size_t L = 3 * 44100;
  std::mt19937 zufall(11);
  std::normal_distribution<float> rauschen(0.0f, 0.05f);
  std::vector<float> stereo(2 * L);
  for (size_t i = 0; i < L; ++i) {
    const float t = static_cast<float>(std::sin(2 * M_PI * 220 * i / rate) + 0.5 * std::sin(2 * M_PI * 331 * i / rate));
    stereo[2 * i] = 0.4f * t + rauschen(zufall);
    stereo[2 * i + 1] = 0.3f * t + rauschen(zufall);
  }
  // One pass as the conversion runs it: factor, reset, chunks of 4096
  // frames, channels interleaved.
  const auto pass = [&](TNStretch* h, const std::vector<float>& x, double faktor) {
    tn_stretch_set_factor(h, faktor);
    tn_stretch_reset(h);
    std::vector<float> y(x.size(), 0.0f);
    for (size_t d = 0; d < x.size() / 2; d += 4096) {
      const size_t n = std::min<size_t>(4096, x.size() / 2 - d);
      for (uint32_t c = 0; c < 2; ++c) tn_stretch_set_channel(h, c, x.data() + 2 * d + c, 2, y.data() + 2 * d + c, 2);
      tn_stretch_process(h, static_cast<uint32_t>(n));
    }
    return y;
  };
  const double faktor = 432.0 / 440.6;
  const auto frisch = [&] {
    Handle h(tn_stretch_create(2, 4096, 0, rate));
    EXPECT_TRUE(h.h);
    return h.h ? pass(h, stereo, faktor) : std::vector<float>();
  };
  const std::vector<float> erste = frisch();
  ASSERT_EQ(erste.size(), stereo.size());
  float spitze = 0;
  for (float v : erste) spitze = std::max(spitze, std::fabs(v));
  ASSERT_GT(spitze, 0.1f);  // something came out

  // A second fresh handle, on another thread.
  std::vector<float> zweite;
  std::thread([&] { zweite = frisch(); }).join();
  // A handle that stretched other audio by another factor first.
  Handle benutzt(tn_stretch_create(2, 4096, 0, rate));
  ASSERT_TRUE(benutzt.h);
  std::vector<float> anderes(stereo.size());
  for (size_t i = 0; i < anderes.size(); ++i) anderes[i] = 0.8f * rauschen(zufall);
  (void)pass(benutzt, anderes, 1.07);
  const std::vector<float> dritte = pass(benutzt, stereo, faktor);
  // And the same handle once more.
  const std::vector<float> vierte = pass(benutzt, stereo, faktor);

  for (const std::vector<float>* y : std::initializer_list<const std::vector<float>*>{&zweite, &dritte, &vierte}) {
    ASSERT_EQ(y->size(), erste.size());
    EXPECT_EQ(std::memcmp(y->data(), erste.data(), erste.size() * sizeof(float)), 0);
  }
}

// RMS of what is left of y[von, bis) after fitting a sine at `hz`, against
// that sine's RMS, in dB: THD+N.
double thdN(const std::vector<float>& y, size_t von, size_t bis, double hz, double rate) {
  double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
  for (size_t i = von; i < bis; ++i) {
    const double w = 2 * M_PI * hz * i / rate, si = std::sin(w), co = std::cos(w);
    ss += si * si;
    sc += si * co;
    cc += co * co;
    ys += y[i] * si;
    yc += y[i] * co;
  }
  const double det = ss * cc - sc * sc;
  const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
  double rest = 0;
  for (size_t i = von; i < bis; ++i) {
    const double w = 2 * M_PI * hz * i / rate;
    const double d = y[i] - a * std::sin(w) - b * std::cos(w);
    rest += d * d;
  }
  return 10 * std::log10(rest / static_cast<double>(bis - von) / ((a * a + b * b) / 2));
}

TEST(TovraneStretch, EveryRateGivesACleanAlignedToneInLockstep) {
  // Below 44.1 kHz the engine runs on the signal resampled up; the result
  // comes back at the caller's rate, in lockstep, with the same constant
  // latency on every pass and the same samples for the same input.
  for (double rate : {8000.0, 22050.0, 32000.0, 44100.0, 96000.0}) {
    Handle h(tn_stretch_create(1, 4096, 0, rate));
    ASSERT_TRUE(h.h) << rate;
    const int D = tn_stretch_latency_frames(h);
    ASSERT_GT(D, 0);
    const double faktor = 432.0 / 440.0;
    tn_stretch_set_factor(h, faktor);
    tn_stretch_reset(h);
    const size_t L = static_cast<size_t>(3 * rate), einsatz = static_cast<size_t>(0.5 * rate);
    std::vector<float> x(L + D, 0.0f);
    for (size_t i = einsatz; i < L; ++i) x[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440 * (i - einsatz) / rate));
    // Uneven calls, so the resamplers' bursts meet every kind of request.
    const auto ungleich = [&] {
      std::vector<float> y(x.size(), -7.0f);
      const size_t stuecke[] = {4096, 5, 1000, 333, 4096, 2048};
      for (size_t d = 0, k = 0; d < x.size(); ++k) {
        const size_t n = std::min(stuecke[k % 6], x.size() - d);
        tn_stretch_set_channel(h, 0, x.data() + d, 1, y.data() + d, 1);
        tn_stretch_process(h, static_cast<uint32_t>(n));
        d += n;
      }
      return y;
    };
    std::vector<float> y = ungleich();
    EXPECT_EQ(probe(h).underruns, 0u) << rate;
    y.erase(y.begin(), y.begin() + D);
    size_t anfang = 0;
    while (anfang < y.size() && std::fabs(y[anfang]) < 0.1f) ++anfang;
    EXPECT_NEAR(static_cast<double>(anfang), static_cast<double>(einsatz), 0.005 * rate) << rate;
    const double ziel = 440.0 * static_cast<double>(static_cast<float>(faktor));
    EXPECT_LT(thdN(y, einsatz + static_cast<size_t>(0.5 * rate), L - static_cast<size_t>(0.3 * rate), ziel, rate),
              -60.0)
        << rate;

    tn_stretch_reset(h);
    EXPECT_EQ(tn_stretch_latency_frames(h), D);
    std::vector<float> wieder = ungleich();
    wieder.erase(wieder.begin(), wieder.begin() + D);
    EXPECT_EQ(wieder, y) << rate;
  }
}

}  // namespace
