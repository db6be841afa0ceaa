#pragma once
// Fixtures of the run tests: short tone files, items decided for conversion
// without measuring, and looks at a folder.
#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ConverterKern/auftrag/Auftrag.h"
#include "Etiketten/Metadaten.h"
#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/testhilfe/TonTestHilfe.h"
#include "ConverterKern/audio/Tondatei.h"

namespace lauftest {

using tontest::TempOrdner;

// A stereo 22.05 kHz tone file of the path's format: a 330 Hz tone with a
// fifth above it at `pegel`.
inline void ton(const std::string& pfad, double sekunden = 0.4, float pegel = 0.5,
                const std::map<std::string, std::string>& tags = {}) {
  const double rate = 22050;
  const auto n = static_cast<size_t>(rate * sekunden);
  std::vector<std::vector<float>> k(2, std::vector<float>(n));
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / rate;
    const double v = 0.6 * std::sin(2 * M_PI * 330.0 * t) + 0.4 * std::sin(2 * M_PI * 495.0 * t);
    k[0][i] = static_cast<float>(pegel * v);
    k[1][i] = static_cast<float>(pegel * v * 0.9);
  }
  const auto format = Tondatei::formatVon(Tondatei::endungVon(pfad));
  Tondatei::schreibe(Tondatei::Inhalt(std::move(k), rate, format.value_or(Tondatei::Format::flac), 16), pfad);
  if (!tags.empty()) Metadaten::setzeEtiketten(tags, pfad);
}

// An item decided for conversion from 440 Hz, as the decision would leave it.
inline Auftrag::Posten posten(const std::string& pfad, double hz = 440.0) {
  const std::string grund = "440.0 \xE2\x86\x92 432.0 Hz";
  return Auftrag::Posten{.pfad = pfad, .name = Pfadteile::name(pfad), .format = "FLAC", .gemessenHz = hz,
                         .sicherheit = 0.9, .absicht = Auftrag::Absicht::umrechnen, .bemerkung = grund,
                         .grundbemerkung = grund};
}

inline Auftrag::Einstellungen einstellungen(double ziel = 432.0) {
  return Auftrag::Einstellungen(ziel, 1.0, {}, std::nullopt, std::nullopt);
}

// Hidden intermediate files in the folder (names beginning "." with ".teil.").
inline std::vector<std::string> zwischendateien(const std::string& ordner) {
  std::vector<std::string> r;
  for (const auto& e : std::filesystem::directory_iterator(ordner)) {
    const std::string n = e.path().filename().string();
    if (!n.empty() && n[0] == '.' && n.find(".teil") != std::string::npos) r.push_back(n);
  }
  return r;
}

inline bool da(const std::string& pfad) {
  struct stat st {};
  return ::lstat(pfad.c_str(), &st) == 0;
}

inline struct timespec mtime(const std::string& pfad) {
  struct stat st {};
  ::stat(pfad.c_str(), &st);
  return st.st_mtim;
}

inline void setzeMtime(const std::string& pfad, time_t sekunden, long nano = 0) {
  const struct timespec z[2] = {{sekunden, nano}, {sekunden, nano}};
  ::utimensat(AT_FDCWD, pfad.c_str(), z, 0);
}

}  // namespace lauftest
