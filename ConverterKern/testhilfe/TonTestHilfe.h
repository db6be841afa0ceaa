#pragma once
// Small helpers of the audio-file tests: a temporary folder, generated
// signals, files of given bytes, and running the Debian tools that check
// written files independently.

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

namespace tontest {

class TempOrdner {
 public:
  TempOrdner() {
    std::string vorlage = (std::filesystem::temp_directory_path() / "quenlar-ton-XXXXXX").string();
    char* p = ::mkdtemp(vorlage.data());
    if (!p) std::abort();
    pfad_ = p;
  }
  ~TempOrdner() {
    std::error_code ec;
    std::filesystem::permissions(pfad_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(pfad_, ec);
  }
  std::string operator/(const std::string& name) const { return pfad_ + "/" + name; }
  const std::string& pfad() const { return pfad_; }

 private:
  std::string pfad_;
};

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

inline void schreibeBytes(const std::string& pfad, const std::vector<uint8_t>& b) {
  std::ofstream o(pfad, std::ios::binary | std::ios::trunc);
  o.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

inline std::vector<uint8_t> liesBytes(const std::string& pfad) {
  std::ifstream i(pfad, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(i)), std::istreambuf_iterator<char>());
}

inline std::string zitiere(const std::string& s) {
  std::string r = "'";
  for (char c : s) {
    if (c == '\'') r += "'\\''";
    else r += c;
  }
  return r + "'";
}

// Runs a shell command; returns its exit code and (optionally) its output.
inline int fuehreAus(const std::string& befehl, std::string* ausgabe = nullptr) {
  FILE* p = ::popen(("exec </dev/null; " + befehl + " 2>&1").c_str(), "r");
  if (!p) return -1;
  std::string text;
  char puffer[4096];
  size_t n;
  while ((n = std::fread(puffer, 1, sizeof puffer, p)) > 0) text.append(puffer, n);
  const int st = ::pclose(p);
  if (ausgabe) *ausgabe = text;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

inline bool werkzeugDa(const std::string& name) { return fuehreAus("command -v " + name + " >/dev/null") == 0; }

}  // namespace tontest
