/*
 * Checks the estimate of a recording's A4 from its samples, and the tracker that moves an applied
 * offset in cents towards such estimates. Generated sine tones go in through append, estimate
 * reads the result and reset discards what was collected. The tracker takes each estimate together
 * with the seconds passed, and the estimate's confidence decides whether it heads for the measured
 * offset or back to 0.
 */
#include "TovraneCore/TuningAnalyzer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "TovraneCore/AutoTuningTracker.h"

namespace {

std::vector<float> sinus(double hz, double sekunden, double rate = 44100.0) {
  std::vector<float> v(static_cast<size_t>(sekunden * rate));
  // The phase is computed afresh from the index, so rounding errors do not add up over a long
  // tone. Four seconds at 44100 give 176400 samples.
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * hz * i / rate));
  return v;
}

TEST(TuningAnalyzer, StandardGroesseJeRate) {
  struct Fall {
    double rate;
    int groesse;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The sizes for valid rates fit the smallest power of two not below 16384 * rate / 48000, with
  // 65536 as the limit: 12000 gives exactly 4096, 12048 gives 4112.4 and so 8192, and 384000 would
  // need 131072. Rates that are zero, negative or not finite get 16384.
  for (const Fall& f : {Fall{0, 16384}, Fall{-1, 16384}, Fall{inf, 16384}, Fall{-inf, 16384},
                        Fall{std::nan(""), 16384}, Fall{8000, 4096}, Fall{12000, 4096}, Fall{12048, 8192},
                        Fall{22050, 8192}, Fall{44100, 16384}, Fall{48000, 16384}, Fall{88200, 32768},
                        Fall{96000, 32768}, Fall{176400, 65536}, Fall{384000, 65536}}) {
    EXPECT_EQ(TuningAnalyzer::standardFFTGroesse(f.rate), f.groesse) << f.rate;
  }
}

TEST(TuningAnalyzer, AnlegenScheitertBeiUngueltigenWerten) {
  // 1000 is no power of two; 512 and 2097152 are, but they lie outside the accepted range. Failure
  // is a null pointer, not an exception.
  EXPECT_EQ(TuningAnalyzer::create(44100, 1000), nullptr);
  EXPECT_EQ(TuningAnalyzer::create(44100, 512), nullptr);
  EXPECT_EQ(TuningAnalyzer::create(44100, 1 << 21), nullptr);
  EXPECT_EQ(TuningAnalyzer::create(44100, -1024), nullptr);
  EXPECT_EQ(TuningAnalyzer::create(0), nullptr);
  EXPECT_EQ(TuningAnalyzer::create(-44100), nullptr);
  EXPECT_EQ(TuningAnalyzer::create(std::nan("")), nullptr);
  auto a = TuningAnalyzer::create(48000);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->fftSize(), 16384);
  auto b = TuningAnalyzer::create(44100, 2048);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->fftSize(), 2048);
}

TEST(TuningAnalyzer, SchaetztResetUndLeereAnhaenge) {
  auto a = TuningAnalyzer::create(44100);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->estimate(), TuningAnalyzer::Estimate::assumedStandard);
  const auto v = sinus(432, 4.0);
  // The pointer is valid here, so it is the count of zero or below that must make append do
  // nothing.
  a->append(v.data(), 0);
  a->append(v.data(), -5);
  a->append(std::vector<float>{});
  EXPECT_EQ(a->estimate(), TuningAnalyzer::Estimate::assumedStandard);
  a->append(v);
  const auto e = a->estimate();
  EXPECT_NEAR(e.a4Hz, 432.0, 0.1);
  // 1200 * log2(432 / 440) is about -31.77.
  EXPECT_NEAR(e.centsOffset, -31.77, 0.3);
  EXPECT_TRUE(e.isConfident());
  a->reset();
  EXPECT_EQ(a->estimate(), TuningAnalyzer::Estimate::assumedStandard);
  a->append(v.data(), static_cast<int64_t>(v.size()));
  // Equality with the first estimate shows that reset leaves no trace of the earlier audio and
  // that both forms of append feed the same data.
  EXPECT_EQ(a->estimate(), e);
}

TEST(TuningAnalyzer, SicherMitHysterese) {
  struct Fall {
    double sicherheit;
    bool ohneVorgaenger, mitSicheremVorgaenger;
  };
  // Both thresholds belong to the confident side. From 0.2 up to below 0.35 the previous state
  // decides, so a value wavering around 0.35 does not switch back and forth.
  for (const Fall& f : {Fall{0.0, false, false}, Fall{0.19, false, false}, Fall{0.2, false, true},
                        Fall{0.34, false, true}, Fall{0.35, true, true}, Fall{1.0, true, true}}) {
    const TuningAnalyzer::Estimate e{440, 0, f.sicherheit};
    EXPECT_EQ(e.isConfident(), f.ohneVorgaenger) << f.sicherheit;
    EXPECT_EQ(e.isConfident(false), f.ohneVorgaenger) << f.sicherheit;
    EXPECT_EQ(e.isConfident(true), f.mitSicheremVorgaenger) << f.sicherheit;
  }
  EXPECT_EQ(TuningAnalyzer::confidenceThreshold, 0.35);
  EXPECT_EQ(TuningAnalyzer::releaseThreshold, 0.2);
  EXPECT_EQ(TuningAnalyzer::Estimate::assumedStandard, (TuningAnalyzer::Estimate{440, 0, 0}));
}

// The tracker follows the analyser's estimates through the controller.
TEST(AutoTuningTracker, FolgtSicherenSchaetzungenLangsam) {
  AutoTuningTracker t;
  EXPECT_TRUE(t.usingFallback());
  EXPECT_EQ(t.appliedCents(), 0.0);
  EXPECT_EQ(t.appliedA4(), 440.0);
  EXPECT_EQ(AutoTuningTracker::maxCentsPerSecond, 2.0);

  auto a = TuningAnalyzer::create(44100);
  ASSERT_NE(a, nullptr);
  a->append(sinus(432, 4.0));
  const auto e = a->estimate();
  ASSERT_TRUE(e.isConfident());
  // The target is about -31.77 cents, but one second at 2 cents per second allows a step of 2.
  EXPECT_DOUBLE_EQ(t.update(e, 1.0), -2.0);
  EXPECT_FALSE(t.usingFallback());
  EXPECT_DOUBLE_EQ(t.targetCents(), e.centsOffset);
  // 100 seconds would allow 200 cents; the value stops at the target and does not overshoot.
  EXPECT_DOUBLE_EQ(t.update(e, 100.0), e.centsOffset);
  EXPECT_NEAR(t.appliedA4(), 432.0, 0.1);
  EXPECT_NEAR(t.factor(1.0), 440.0 / 432.0, 1e-3);

  // Unsure readings lead back to 0 cents.
  EXPECT_DOUBLE_EQ(t.update(TuningAnalyzer::Estimate{500, 20, 0.1}, 1.0), e.centsOffset + 2.0);
  EXPECT_TRUE(t.usingFallback());
  EXPECT_EQ(t.targetCents(), 0.0);

  t.seed(80);
  // seed sets the applied value at once, without the speed limit, but 80 is clamped to 50.
  EXPECT_EQ(t.appliedCents(), 50.0);
  EXPECT_TRUE(t.usingFallback());
  t.reset();
  EXPECT_EQ(t.appliedCents(), 0.0);
  EXPECT_EQ(t.targetCents(), 0.0);
  EXPECT_TRUE(t.usingFallback());
}

}  // namespace
