/*
 * Checks the FFT handle interface from outside: which sizes it accepts, how the two output arrays
 * are packed, that null pointers leave the outputs alone, and that parallel use changes no bit of
 * a result. Each test creates and destroys its own handles, so the tests share no state. Inputs
 * come from seeded random vectors, so a failure repeats with the same data.
 */
#include "TNFFT/TNFFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <thread>
#include <vector>

namespace {

std::vector<float> zufall(uint32_t n, uint32_t saat) {
  std::mt19937 z(saat);
  std::uniform_real_distribution<float> g(-1.0f, 1.0f);
  std::vector<float> v(n);
  for (auto& x : v) x = g(z);
  return v;
}

TEST(TNFFT, GroessenDieAbgelehntOderAngenommenWerden) {
  struct Fall {
    uint32_t n;
    bool geht;
  };
  // 2097152 and 0x80000000 are powers of two, so only the upper limit turns them away; 1000 is in
  // range, but 1000 & 999 = 992 is not zero.
  for (const Fall& f : {Fall{0, false}, Fall{1, false}, Fall{3, false}, Fall{6, false}, Fall{1000, false},
                        Fall{2097152, false}, Fall{0x80000000u, false}, Fall{0xFFFFFFFFu, false}, Fall{2, true},
                        Fall{1024, true}, Fall{1048576, true}}) {
    TNFFT* h = tn_fft_create(f.n);
    EXPECT_EQ(h != nullptr, f.geht) << "n = " << f.n;
    if (h) {
      EXPECT_EQ(tn_fft_size(h), f.n);
    }
    tn_fft_destroy(h);
  }
  tn_fft_destroy(nullptr);
  EXPECT_EQ(tn_fft_size(nullptr), 0u);
}

// Against a direct DFT: bins 1 ... n/2-1 as complex values, bin 0 real, and
// the Nyquist bin's real value in the imaginary slot of bin 0.
TEST(TNFFT, VorwaertsPacktWieEinDirekterDFT) {
  for (uint32_t n : {2u, 8u, 64u, 1024u}) {
    TNFFT* h = tn_fft_create(n);
    ASSERT_NE(h, nullptr);
    const auto x = zufall(n, n);
    const auto original = x;
    std::vector<float> re(n / 2, -7.0f), im(n / 2, -7.0f);
    tn_fft_forward(h, x.data(), re.data(), im.data());
    EXPECT_EQ(x, original) << "input must stay as it was";
    // Runs to n/2 inclusive, one bin more than re has slots. For n = 2 only k = 0 and 1 occur,
    // expecting x[0] + x[1] and x[0] - x[1].
    for (uint32_t k = 0; k <= n / 2; ++k) {
      std::complex<double> s = 0;
      for (uint32_t j = 0; j < n; ++j) s += static_cast<double>(x[j]) * std::polar(1.0, -2.0 * M_PI * j * k / n);
      // The bound grows with rounding error: 0.0008 for n = 64, 0.0032 for n = 1024.
      const double tol = 1e-4 * std::sqrt(static_cast<double>(n));
      if (k == 0) {
        EXPECT_NEAR(re[0], s.real(), tol);
      } else if (k == n / 2) {
        EXPECT_NEAR(im[0], s.real(), tol) << "Nyquist, n = " << n;
      } else {
        EXPECT_NEAR(re[k], s.real(), tol) << "bin " << k << ", n = " << n;
        EXPECT_NEAR(im[k], s.imag(), tol) << "bin " << k << ", n = " << n;
      }
    }
    tn_fft_destroy(h);
  }
}

TEST(TNFFT, NullzeigerBewirkenNichts) {
  TNFFT* h = tn_fft_create(16);
  ASSERT_NE(h, nullptr);
  const auto x = zufall(16, 1);
  std::vector<float> re(8, 5.0f), im(8, 5.0f);
  tn_fft_forward(nullptr, x.data(), re.data(), im.data());
  tn_fft_forward(h, nullptr, re.data(), im.data());
  tn_fft_forward(h, x.data(), nullptr, im.data());
  tn_fft_forward(h, x.data(), re.data(), nullptr);
  EXPECT_EQ(re, std::vector<float>(8, 5.0f));
  EXPECT_EQ(im, std::vector<float>(8, 5.0f));
  tn_fft_destroy(h);
}

// Workers create, use and destroy transforms at the same time; every one must
// give bit-identical results to a transform made alone.
TEST(TNFFT, GleichzeitigesAnlegenUndGleicheErgebnisse) {
  const uint32_t n = 4096;
  const auto x = zufall(n, 3);
  std::vector<float> re0(n / 2), im0(n / 2);
  {
    TNFFT* h = tn_fft_create(n);
    ASSERT_NE(h, nullptr);
    tn_fft_forward(h, x.data(), re0.data(), im0.data());
    tn_fft_destroy(h);
  }
  // Not a vector of bool: that packs neighbouring flags together, and threads writing their own
  // entry would race.
  std::vector<int> gleich(8, 0);
  std::vector<std::thread> faeden;
  for (int t = 0; t < 8; ++t) {
    // t is copied because the loop changes it; everything else outlives the threads, which are
    // joined below.
    faeden.emplace_back([&, t] {
      int ok = 1;
      for (int runde = 0; runde < 20; ++runde) {
        // Even rounds only create and destroy, so planning at another size overlaps the compared
        // transforms.
        TNFFT* h = tn_fft_create(runde % 2 ? n : 1024);
        if (!h) {
          ok = 0;
          break;
        }
        if (runde % 2) {
          std::vector<float> re(n / 2), im(n / 2);
          tn_fft_forward(h, x.data(), re.data(), im.data());
          ok &= (re == re0 && im == im0);
        }
        tn_fft_destroy(h);
      }
      gleich[t] = ok;
    });
  }
  for (auto& f : faeden) f.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(gleich[t], 1) << "thread " << t;
}

}  // namespace
