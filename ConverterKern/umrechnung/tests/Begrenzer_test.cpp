// The look-ahead limiter: window, delay, attack before the peak, release,
// clipping, block hand-out and flush.
#include "ConverterKern/umrechnung/Begrenzer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

// Collects everything the limiter hands out, channel by channel.
struct Sammler {
  std::vector<std::vector<float>> kanaele;
  std::vector<int> bloecke;
  explicit Sammler(int c) : kanaele(c) {}
  Begrenzer::Ausgabe ausgabe() {
    return [this](const float* block, int abstand, int anzahl) {
      bloecke.push_back(anzahl);
      for (size_t c = 0; c < kanaele.size(); ++c)
        kanaele[c].insert(kanaele[c].end(), block + c * abstand, block + c * abstand + anzahl);
    };
  }
};

TEST(Begrenzer, WindowAndDelayFollowTheRate) {
  struct Fall {
    double rate;
    int fenster;
  };
  for (const Fall f : {Fall{44100, 67}, Fall{48000, 72}, Fall{8000, 12}, Fall{1000, 2}, Fall{96000, 144}}) {
    Begrenzer b(2, f.rate, 4096);
    EXPECT_EQ(b.fenster(), f.fenster) << f.rate;
    EXPECT_EQ(b.verzoegerung(), f.fenster - 1) << f.rate;
  }
  EXPECT_NEAR(Begrenzer::hoechsteDaempfung, 0.70795f, 1e-5f);
  EXPECT_FLOAT_EQ(Begrenzer::decke, 0.999f);
  EXPECT_FLOAT_EQ(Begrenzer::hoechsteDaempfungDB, 3.0f);
}

TEST(Begrenzer, QuietSignalPassesUnchangedOnlyDelayed) {
  const int C = 2;
  Begrenzer b(C, 44100, 4096);
  const int64_t n = 5000;
  std::vector<float> ein(C * n);
  for (int64_t i = 0; i < n; ++i) {
    ein[i] = 0.999f * static_cast<float>(std::sin(i * 0.01));
    ein[n + i] = -0.999f * static_cast<float>(std::cos(i * 0.013));
  }
  Sammler s(C);
  b.verarbeite(ein.data(), n, 0, n, 1.0f, s.ausgabe());
  ASSERT_EQ(s.kanaele[0].size(), static_cast<size_t>(n - b.verzoegerung()));
  b.leere(s.ausgabe());
  ASSERT_EQ(s.kanaele[0].size(), static_cast<size_t>(n));
  for (int c = 0; c < C; ++c)
    for (int64_t i = 0; i < n; ++i) ASSERT_EQ(s.kanaele[c][i], ein[c * n + i]) << c << " " << i;
  EXPECT_EQ(b.begrenzt(), 0);
  EXPECT_EQ(b.gekappt(), 0);
}

TEST(Begrenzer, GainFallsBeforeThePeakAndRecoversWithTheRelease) {
  const double rate = 44100;
  Begrenzer b(1, rate, 4096);
  const int F = b.fenster();
  const int64_t n = 20000, spitzeBei = 1000;
  // A quiet, constant signal makes the gain readable from the output.
  std::vector<float> ein(n, 0.1f);
  ein[spitzeBei] = 1.5f;
  Sammler s(1);
  b.verarbeite(ein.data(), n, 0, n, 1.0f, s.ausgabe());
  b.leere(s.ausgabe());
  const std::vector<float>& aus = s.kanaele[0];
  ASSERT_EQ(aus.size(), static_cast<size_t>(n));
  auto gain = [&](int64_t i) { return aus[i] / 0.1f; };

  // Output frame i is input frame i. Untouched until the peak enters the
  // window (F - 1 frames before it comes out) ...
  for (int64_t i = 0; i < spitzeBei - (F - 1); ++i) ASSERT_EQ(aus[i], 0.1f) << i;
  // ... then falling steadily ...
  for (int64_t i = spitzeBei - (F - 1); i < spitzeBei; ++i) ASSERT_LT(gain(i), gain(i - 1)) << i;
  // ... to exactly what the peak needs, as it comes out.
  EXPECT_NEAR(aus[spitzeBei], 0.999f, 1e-5f);

  // Release: once the window is clear, the envelope approaches 1 with the
  // 80 ms coefficient per frame.
  const double r = 1.0 - std::exp(-1.0 / (rate * 0.08));
  const int64_t k0 = spitzeBei + F + 5;
  for (int64_t k = k0 + 1; k < k0 + 2000; ++k) {
    const double erwartet = 1.0 - (1.0 - gain(k - 1)) * (1.0 - r);
    ASSERT_NEAR(gain(k), erwartet, 2e-5) << k;
  }
  // The release is slow: 80 ms after the peak the gain is still ~ 1 - (1 - g)/e.
  const double g0 = 0.999 / 1.5;
  EXPECT_NEAR(gain(spitzeBei + static_cast<int64_t>(0.08 * rate)), 1.0 - (1.0 - g0) / std::exp(1.0), 0.01);

  // Every frame whose envelope is below 0.9989 is counted: the attack, the
  // peak and the long release tail.
  int64_t unter = 0;
  for (int64_t i = 0; i < n; ++i) unter += gain(i) < 0.9989f ? 1 : 0;
  EXPECT_NEAR(static_cast<double>(b.begrenzt()), static_cast<double>(unter), 3.0);
  EXPECT_GT(b.begrenzt(), static_cast<int64_t>(0.2 * rate));
  EXPECT_EQ(b.gekappt(), 0);
}

TEST(Begrenzer, OutputNeverExceedsTheCeilingAndClipsAreCounted) {
  const int C = 2;
  Begrenzer b(C, 48000, 1000);
  const int64_t n = 9000;
  std::vector<float> ein(C * n, 0.0f);
  // Loud from the very first frame in one channel: the window has not yet
  // seen these frames when they come out, so the smoothed gain cannot bring
  // them down and they are clipped. A step later on is caught in full by the
  // look-ahead. The other channel gets the same gain throughout.
  for (int64_t i = 0; i < n; ++i) {
    ein[i] = i < 2000 || i >= 5000 ? 3.0f : 0.0f;
    ein[n + i] = 0.5f;
  }
  Sammler s(C);
  b.verarbeite(ein.data(), n, 0, n, 1.0f, s.ausgabe());
  b.leere(s.ausgabe());
  int64_t ueber = 0;
  for (int c = 0; c < C; ++c)
    for (float v : s.kanaele[c]) {
      ASSERT_LE(std::fabs(v), Begrenzer::decke);
      ueber += std::fabs(v) == Begrenzer::decke ? 1 : 0;
    }
  EXPECT_GT(b.gekappt(), 0);
  EXPECT_LE(b.gekappt(), b.fenster());
  EXPECT_LE(b.gekappt(), ueber);
  // Same gain for both channels of a frame, once the window has filled.
  for (int64_t i = 200; i < 2000; ++i) ASSERT_NEAR(s.kanaele[1][i], 0.5f * 0.999f / 3.0f, 1e-5f) << i;
  for (int64_t i = 5000; i < n; ++i) ASSERT_NEAR(s.kanaele[1][i], 0.5f * 0.999f / 3.0f, 1e-5f) << i;
  for (int64_t i = 5000; i < n; ++i) ASSERT_NEAR(s.kanaele[0][i], 0.999f, 1e-5f) << i;
}

TEST(Begrenzer, GainIsAppliedBeforeLimiting) {
  Begrenzer b(1, 44100, 4096);
  std::vector<float> ein(1000, 1.6f);
  Sammler s(1);
  b.verarbeite(ein.data(), 1000, 0, 1000, 0.5f, s.ausgabe());
  b.leere(s.ausgabe());
  for (float v : s.kanaele[0]) ASSERT_EQ(v, 0.8f);
  EXPECT_EQ(b.begrenzt(), 0);
}

TEST(Begrenzer, BlocksAreHandedOutPerCallAndTheFlushEmptiesTheWindow) {
  const int C = 3;
  Begrenzer b(C, 44100, 4096);
  std::vector<float> ein(C * 12000);
  for (size_t i = 0; i < ein.size(); ++i) ein[i] = 0.01f * static_cast<float>(i % 97);
  Sammler s(C);
  // 10 000 frames in one call, starting at frame 500 of a buffer with
  // channel stride 12 000.
  b.verarbeite(ein.data(), 12000, 500, 10000, 1.0f, s.ausgabe());
  EXPECT_EQ(s.bloecke, (std::vector<int>{4096, 4096, 1742}));
  b.leere(s.ausgabe());
  EXPECT_EQ(s.bloecke.back(), 66);
  // A short call afterwards starts a new block and hands it out at once.
  b.verarbeite(ein.data(), 12000, 0, 10, 1.0f, s.ausgabe());
  EXPECT_EQ(s.bloecke.back(), 10);
  for (int c = 0; c < C; ++c) {
    ASSERT_EQ(s.kanaele[c].size(), 10000u + 10u);
    for (int i = 0; i < 10000; ++i) ASSERT_EQ(s.kanaele[c][i], ein[c * 12000 + 500 + i]) << c << " " << i;
  }
}

TEST(Begrenzer, ExactlyFullBlocksAreNotHandedOutTwice) {
  Begrenzer b(1, 44100, 100);
  std::vector<float> ein(166, 0.25f);
  Sammler s(1);
  // 166 frames in, 100 out (one full block, the last frame of the call).
  b.verarbeite(ein.data(), 166, 0, 166, 1.0f, s.ausgabe());
  EXPECT_EQ(s.bloecke, (std::vector<int>{100}));
  b.leere(s.ausgabe());
  EXPECT_EQ(s.bloecke, (std::vector<int>{100, 66}));
}

TEST(Begrenzer, CallbackErrorsReachTheCaller) {
  Begrenzer b(1, 44100, 64);
  std::vector<float> ein(1000, 0.1f);
  int aufrufe = 0;
  const Begrenzer::Ausgabe wirft = [&](const float*, int, int) {
    ++aufrufe;
    throw std::runtime_error("Platte voll");
  };
  EXPECT_THROW(b.verarbeite(ein.data(), 1000, 0, 1000, 1.0f, wirft), std::runtime_error);
  EXPECT_EQ(aufrufe, 1);
  EXPECT_THROW(b.leere(wirft), std::runtime_error);
}

}  // namespace
