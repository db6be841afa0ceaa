// The output queues never run dry and never fill up, at every rate the
// interface accepts, for the factors with the largest and the usual engine
// lag, for glides across the whole factor range, and for any call pattern.
// (Slow: about a second of audio per rate; not repeated under the sanitizers.)
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TovraneStretch/TovraneStretch.h"

namespace {

struct Lauf {
  double rate;
  int billiger;
};

class Schlange : public ::testing::TestWithParam<Lauf> {};

// Feeds `frames` frames of a two-tone signal in calls whose sizes cycle
// through an irregular pattern (single frames up to whole blocks).
void speise(TNStretch* h, size_t frames, double rate) {
  static const uint32_t muster[] = {4096, 1, 333, 4096, 17, 2048, 4095, 64};
  std::vector<float> ein(4096), aus(4096);
  size_t d = 0;
  for (size_t k = 0; d < frames; ++k) {
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(muster[k % 8], frames - d));
    for (uint32_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(d + i) / rate;
      ein[i] = static_cast<float>(0.4 * std::sin(2 * M_PI * 440 * t) + 0.2 * std::sin(2 * M_PI * 3100 * t));
    }
    tn_stretch_set_channel(h, 0, ein.data(), 1, aus.data(), 1);
    tn_stretch_process(h, n);
    d += n;
  }
}

TEST_P(Schlange, NeverRunsDryNorOverflows) {
  const Lauf lauf = GetParam();
  TNStretch* h = tn_stretch_create(1, 4096, lauf.billiger, lauf.rate);
  ASSERT_NE(h, nullptr);
  const size_t D = static_cast<size_t>(tn_stretch_latency_frames(h));
  // The engine's lag has settled once about one latency has gone through.
  const size_t ruhig = 2 * D + 4096;
  // A glide takes about five 50 ms time constants.
  const size_t gleiten = D + static_cast<size_t>(0.25 * lauf.rate) + 4096;

  struct Szenario {
    double anfang;
    double danach;  // factor set without a reset after one latency (a glide); 0 = none
  };
  // Steady at the factor with the largest engine lag and at the usual one;
  // glides across the whole range in both directions, where the lag moves
  // the most (output falls behind, or runs ahead). Glides are run once per
  // parameter class of the engine (it runs every rate above 192 kHz with
  // its 192 kHz parameters).
  std::vector<Szenario> szenarien = {{0.25, 0}, {432.0 / 440.0, 0}};
  if (lauf.rate <= 96000 || lauf.rate == 192000) {
    szenarien.push_back({0.25, 4.0});
    szenarien.push_back({4.0, 0.25});
  }
  for (const Szenario& s : szenarien) {
    tn_stretch_set_factor(h, s.anfang);
    tn_stretch_reset(h);
    if (s.danach > 0) {
      speise(h, D, lauf.rate);
      tn_stretch_set_factor(h, s.danach);
      speise(h, gleiten, lauf.rate);
    } else {
      speise(h, ruhig, lauf.rate);
    }
    tn_stretch_probe_t p{};
    ASSERT_EQ(tn_stretch_probe(h, &p), 0);
    EXPECT_EQ(p.underruns, 0u) << lauf.rate << " Hz, factor " << s.anfang << " -> " << s.danach;
    EXPECT_EQ(p.queue_full, 0u) << lauf.rate << " Hz, factor " << s.anfang << " -> " << s.danach;
    EXPECT_LE(p.queue_peak, p.queue_capacity);
    EXPECT_EQ(static_cast<size_t>(tn_stretch_latency_frames(h)), D);
  }
  tn_stretch_destroy(h);
}

std::vector<Lauf> alleRaten() {
  // The accepted range end to end, with the engine's parameter classes and
  // their borders in between.
  const double raten[] = {8000,  11025, 16000, 22050,  32000,  44100,  48000,
                          64000, 88200, 96000, 176400, 192000, 384000, 768000};
  std::vector<Lauf> v;
  for (double r : raten)
    for (int b : {0, 1}) v.push_back({r, b});
  return v;
}

INSTANTIATE_TEST_SUITE_P(JedeRate, Schlange, ::testing::ValuesIn(alleRaten()),
                         [](const ::testing::TestParamInfo<Lauf>& i) {
                           return std::to_string(static_cast<long>(i.param.rate)) + "Hz" +
                                  (i.param.billiger ? "_billiger" : "");
                         });

}  // namespace
