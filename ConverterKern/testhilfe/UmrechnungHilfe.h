#pragma once
// Fixtures of the conversion tests: a temporary folder, WAV files written
// with libsndfile (also float files beyond full scale, and files whose
// header claims more frames than they hold), and test signals.

#include <sndfile.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Testhilfe/Testhilfe.h"

namespace umrechnungtest {

using Kanaele = std::vector<std::vector<float>>;

// A temporary folder of its own, removed at the end.
struct Ordner : testhilfe::TempOrdner {
  Ordner() : TempOrdner("quenlar-umrechnung") {}
};

// Writes a WAV with libsndfile: 16-bit PCM, or 32-bit float (which holds
// samples beyond full scale).
inline void schreibeWav(const std::string& pfad, const Kanaele& k, int rate, bool gleitkomma = false) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = static_cast<int>(k.size());
  info.format = SF_FORMAT_WAV | (gleitkomma ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_16);
  SNDFILE* f = sf_open(pfad.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  const size_t n = k.empty() ? 0 : k[0].size();
  std::vector<float> verschraenkt(n * k.size());
  for (size_t i = 0; i < n; ++i)
    for (size_t c = 0; c < k.size(); ++c) verschraenkt[i * k.size() + c] = k[c][i];
  sf_command(f, SFC_SET_CLIPPING, nullptr, gleitkomma ? SF_FALSE : SF_TRUE);
  EXPECT_EQ(sf_writef_float(f, verschraenkt.data(), static_cast<sf_count_t>(n)), static_cast<sf_count_t>(n));
  sf_close(f);
}

// Makes the WAV's data chunk claim `mehr` frames more than it holds, as a
// cut-off download does.
inline void behaupteMehr(const std::string& pfad, uint32_t mehrRahmen) {
  std::ifstream ein(pfad, std::ios::binary);
  std::vector<char> b((std::istreambuf_iterator<char>(ein)), std::istreambuf_iterator<char>());
  ein.close();
  size_t pos = 12;
  while (pos + 8 <= b.size() && std::memcmp(b.data() + pos, "data", 4) != 0) {
    uint32_t groesse;
    std::memcpy(&groesse, b.data() + pos + 4, 4);
    pos += 8 + groesse + (groesse & 1);
  }
  ASSERT_LT(pos + 8, b.size());
  uint16_t blockAlign;
  std::memcpy(&blockAlign, b.data() + 32, 2);
  uint32_t groesse;
  std::memcpy(&groesse, b.data() + pos + 4, 4);
  groesse += mehrRahmen * blockAlign;
  std::memcpy(b.data() + pos + 4, &groesse, 4);
  std::ofstream aus(pfad, std::ios::binary | std::ios::trunc);
  aus.write(b.data(), static_cast<std::streamsize>(b.size()));
}

inline std::vector<float> sinus(size_t n, double rate, double hz, double pegel, double phase = 0) {
  std::vector<float> x(n);
  for (size_t i = 0; i < n; ++i) x[i] = static_cast<float>(pegel * std::sin(2 * M_PI * hz * i / rate + phase));
  return x;
}

// A tone with overtones (partial h at 1/h^1.2), of the given peak level.
inline std::vector<float> harmonisch(size_t n, double rate, double hz, double pegel) {
  std::vector<double> s(n, 0.0);
  std::mt19937 z(5);
  std::uniform_real_distribution<double> phase(0, 2 * M_PI);
  for (int h = 1; h <= 6; ++h) {
    const double p = phase(z), a = 1.0 / std::pow(h, 1.2);
    for (size_t i = 0; i < n; ++i) s[i] += a * std::sin(2 * M_PI * hz * h * i / rate + p);
  }
  double spitze = 0;
  for (double v : s) spitze = std::max(spitze, std::fabs(v));
  std::vector<float> x(n);
  for (size_t i = 0; i < n; ++i) x[i] = static_cast<float>(s[i] / spitze * pegel);
  return x;
}

inline float spitzeVon(const Kanaele& k) {
  float p = 0;
  for (const auto& c : k)
    for (float v : c) p = std::max(p, std::fabs(v));
  return p;
}

// Index of the first sample above `schwelle` (in any channel), or -1.
inline int64_t ersterEinsatz(const Kanaele& k, float schwelle, int64_t ab = 0) {
  const int64_t n = static_cast<int64_t>(k[0].size());
  for (int64_t i = ab; i < n; ++i)
    for (const auto& c : k)
      if (std::fabs(c[i]) > schwelle) return i;
  return -1;
}

// A harmonic tone from partials at the given multiples of `hz` (amplitude
// 1/h), of the given peak level.
inline std::vector<float> teiltoene(size_t n, double rate, double hz, std::initializer_list<int> vielfache, double pegel) {
  std::vector<double> s(n, 0.0);
  for (int h : vielfache)
    for (size_t i = 0; i < n; ++i) s[i] += std::sin(2 * M_PI * hz * h * i / rate + h) / h;
  double spitze = 0;
  for (double v : s) spitze = std::max(spitze, std::fabs(v));
  std::vector<float> x(n);
  for (size_t i = 0; i < n; ++i) x[i] = static_cast<float>(s[i] / spitze * pegel);
  return x;
}

}  // namespace umrechnungtest
