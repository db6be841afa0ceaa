#pragma once
// Small helpers of the audio-file tests: generated signals, and (from the
// shared test support) a temporary folder, files of given bytes, and running
// the Debian tools that check written files independently.

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Testhilfe/Testhilfe.h"

namespace tontest {

using testhilfe::fuehreAus;
using testhilfe::liesBytes;
using testhilfe::schreibeBytes;
using testhilfe::TempOrdner;
using testhilfe::werkzeugDa;
using testhilfe::zitiere;

// A quantised test signal: a different tone per channel plus a little
// deterministic noise, so every sample value matters and channels differ.
inline std::vector<std::vector<float>> signal(int kanaele, int64_t rahmen, double rate, int bits, double pegel = 0.6) {
  std::vector<std::vector<float>> k(static_cast<size_t>(kanaele), std::vector<float>(static_cast<size_t>(rahmen)));
  std::mt19937 zufall(1234u + unsigned(kanaele) * 7u + unsigned(bits));
  std::uniform_real_distribution<double> rauschen(-0.02, 0.02);
  const double skala = double(int64_t(1) << (bits - 1));
  for (int c = 0; c < kanaele; ++c)
    for (int64_t i = 0; i < rahmen; ++i) {
      const double t = double(i) / rate;
      const double v = pegel * std::sin(2 * M_PI * (220.0 * (c + 1)) * t) + rauschen(zufall);
      k[size_t(c)][size_t(i)] = float(std::round(v * skala) / skala);
    }
  return k;
}

}  // namespace tontest
