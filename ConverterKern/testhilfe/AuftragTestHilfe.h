#pragma once
// Fixtures of the job tests: small audio files written with our own writer,
// FLAC tags set with our own tag code, empty files, and file times.
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Etiketten/Metadaten.h"
#include "ConverterKern/testhilfe/TonTestHilfe.h"
#include "ConverterKern/audio/Tondatei.h"

namespace auftragtest {

using tontest::TempOrdner;

// A short tone file of the path's format (0.25 s of 440 Hz, 8 kHz).
inline void tonDatei(const std::string& pfad, int kanaele = 2, double sekunden = 0.25) {
  const double rate = 8000;
  const auto rahmen = static_cast<size_t>(rate * sekunden);
  std::vector<std::vector<float>> k(static_cast<size_t>(kanaele), std::vector<float>(rahmen));
  for (auto& kanal : k)
    for (size_t i = 0; i < rahmen; ++i) kanal[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440.0 * double(i) / rate));
  const auto format = Tondatei::formatVon(Tondatei::endungVon(pfad));
  Tondatei::schreibe(Tondatei::Inhalt(std::move(k), rate, format.value_or(Tondatei::Format::flac), 16), pfad);
}

// A FLAC tone file carrying the given tags.
inline void flac(const std::string& pfad, const std::map<std::string, std::string>& tags = {}) {
  tonDatei(pfad);
  if (!tags.empty()) Metadaten::setzeEtiketten(tags, pfad);
}

inline void leer(const std::string& pfad, const std::string& inhalt = "") {
  std::ofstream o(pfad, std::ios::binary | std::ios::trunc);
  o << inhalt;
}

// Sets the modification time `sekunden` before `jetzt`.
inline void alter(const std::string& pfad, std::chrono::system_clock::time_point jetzt, double sekunden) {
  using namespace std::chrono;
  const auto t = jetzt - duration_cast<system_clock::duration>(duration<double>(sekunden));
  const auto ns = duration_cast<nanoseconds>(t.time_since_epoch()).count();
  struct timespec zeiten[2];
  zeiten[0].tv_sec = zeiten[1].tv_sec = static_cast<time_t>(ns / 1000000000);
  zeiten[0].tv_nsec = zeiten[1].tv_nsec = static_cast<long>(ns % 1000000000);
  ::utimensat(AT_FDCWD, pfad.c_str(), zeiten, AT_SYMLINK_NOFOLLOW);
}

inline bool da(const std::string& pfad) {
  struct stat st {};
  return ::lstat(pfad.c_str(), &st) == 0;
}

}  // namespace auftragtest
