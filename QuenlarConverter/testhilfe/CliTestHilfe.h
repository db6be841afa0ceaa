#pragma once
// Fixtures of the command-line tests: temporary folders, short generated
// music files at a chosen concert pitch, and running the built program with
// its output captured.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Etiketten/Metadaten.h"
#include "ConverterKern/audio/Tondatei.h"

#include "Testhilfe/Testhilfe.h"

namespace clitest {

namespace fs = std::filesystem;

using testhilfe::liesText;
using testhilfe::schreibeText;
using testhilfe::TempOrdner;

inline std::string ordner(const std::string& pfad) {
  fs::create_directories(pfad);
  return pfad;
}

// Plucked-string-like chords tuned to `a4`: every note a stack of decaying
// partials, so the pitch estimator finds the tuning with confidence even in
// two seconds of audio. Mono samples at 44.1 kHz, unscaled.
inline std::vector<float> klang(double a4, double sekunden) {
  const double rate = 44100;
  const size_t n = static_cast<size_t>(rate * sekunden);
  std::vector<float> mono(n, 0.0f);
  const std::vector<std::vector<int>> akkorde = {{0, 4, 7}, {-3, 0, 4}, {2, 5, 9}, {-5, -1, 2}};
  const size_t jeAkkord = static_cast<size_t>(rate * 0.5);
  std::mt19937 zufall(7);
  std::uniform_real_distribution<double> phase(0, 2 * M_PI);
  for (size_t ab = 0, k = 0; ab < n; ab += jeAkkord, ++k) {
    for (int halbton : akkorde[k % akkorde.size()]) {
      const double f0 = a4 * std::pow(2.0, halbton / 12.0);
      for (int h = 1; h <= 6; ++h) {
        const double ph = phase(zufall);
        const double amp = 1.0 / (h * h * 0.7 + 0.3);
        for (size_t i = ab; i < std::min(n, ab + jeAkkord); ++i) {
          const double t = double(i - ab) / rate;
          mono[i] += static_cast<float>(amp * std::exp(-t * 3.0) * std::sin(2 * M_PI * f0 * h * t + ph));
        }
      }
    }
  }
  return mono;
}

// A stereo file of pieces (A4, seconds) one after the other, its peak at `pegel`.
inline void musikFolge(const std::string& pfad, const std::vector<std::pair<double, double>>& stuecke,
                       double pegel = 0.3) {
  std::vector<float> mono;
  for (const auto& [a4, sekunden] : stuecke) {
    const std::vector<float> s = klang(a4, sekunden);
    mono.insert(mono.end(), s.begin(), s.end());
  }
  float spitze = 0;
  for (float v : mono) spitze = std::max(spitze, std::fabs(v));
  const float skala = spitze > 0 ? static_cast<float>(pegel) / spitze : 1.0f;
  std::vector<std::vector<float>> k(2, std::vector<float>(mono.size()));
  for (size_t i = 0; i < mono.size(); ++i) k[0][i] = k[1][i] = mono[i] * skala;
  const auto format = Tondatei::formatVon(Tondatei::endungVon(pfad)).value_or(Tondatei::Format::flac);
  Tondatei::schreibe(Tondatei::Inhalt(std::move(k), 44100, format, 16), pfad);
}

inline void musik(const std::string& pfad, double a4 = 440.0, double sekunden = 2.0,
                  const std::map<std::string, std::string>& tags = {}, double pegel = 0.3) {
  musikFolge(pfad, {{a4, sekunden}}, pegel);
  if (!tags.empty()) Metadaten::setzeEtiketten(tags, pfad);
}

// The tags of a track of the album "Platte" by "Kuenstlerin".
inline std::map<std::string, std::string> albumEtiketten(const std::string& titel, const std::string& nr) {
  return {{"ARTIST", "Kuenstlerin"}, {"ALBUMARTIST", "Kuenstlerin"}, {"ALBUM", "Platte"},
          {"TITLE", titel},          {"TRACKNUMBER", nr}};
}

// Digital silence.
inline void stille(const std::string& pfad, double sekunden = 1.0) {
  const size_t n = static_cast<size_t>(44100 * sekunden);
  std::vector<std::vector<float>> k(2, std::vector<float>(n, 0.0f));
  const auto format = Tondatei::formatVon(Tondatei::endungVon(pfad)).value_or(Tondatei::Format::flac);
  Tondatei::schreibe(Tondatei::Inhalt(std::move(k), 44100, format, 16), pfad);
}

// Names below a folder, relative, sorted (files and folders).
inline std::vector<std::string> inhalt(const std::string& ordner) {
  std::vector<std::string> r;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(ordner, ec), ende; !ec && it != ende; it.increment(ec))
    r.push_back(fs::relative(it->path(), ordner).string());
  std::sort(r.begin(), r.end());
  return r;
}

inline std::string programm() {
  if (const char* b = std::getenv("QUENLAR_BIN_DIR"); b && *b) return std::string(b) + "/quenlar-converter";
  return std::string(QUENLAR_BIN_DIR) + "/quenlar-converter";
}

struct Lauf {
  int code = -1;           // -1 when the process did not end by itself (a signal)
  bool getoetet = false;   // ended by a signal (a kill point, or the time limit)
  double sekunden = 0;     // how long it ran
  std::string aus;
  std::string fehler;
};

struct Optionen {
  std::map<std::string, std::string> umgebung;  // extra environment variables
  bool alsNiemand = false;  // run as user "nobody" when the test runs as root (a copy of the program)
  bool eineCpu = false;     // on one processor: one worker, items in list order
  double hoechstensSekunden = 0;  // > 0: killed after that long (then getoetet)
};

// Runs the program with `argumente` (without the program path).
inline Lauf starte(const std::vector<std::string>& argumente, const Optionen& optionen = {}) {
  TempOrdner puffer;
  const std::string ausPfad = puffer / "aus", fehlerPfad = puffer / "fehler";
  std::string prog = programm();
  // Another user may not reach the build tree (a checkout in a home folder
  // of mode 0700): that run starts a copy in a folder everyone can enter.
  std::optional<TempOrdner> kopie;
  if (optionen.alsNiemand && ::geteuid() == 0) {
    kopie.emplace("quenlar-niemand");
    fs::permissions(kopie->pfad(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    const std::string ziel = *kopie / "quenlar-converter";
    fs::copy_file(prog, ziel);
    fs::permissions(ziel, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    prog = ziel;
  }
  std::vector<std::string> alle{prog};
  alle.insert(alle.end(), argumente.begin(), argumente.end());
  std::vector<char*> argv;
  for (auto& a : alle) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int a = ::open(ausPfad.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int f = ::open(fehlerPfad.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (a < 0 || f < 0) ::_exit(126);
    ::dup2(a, 1);
    ::dup2(f, 2);
    for (const auto& [k, v] : optionen.umgebung) ::setenv(k.c_str(), v.c_str(), 1);
    if (optionen.eineCpu) {
      cpu_set_t eine;
      CPU_ZERO(&eine);
      cpu_set_t alle;
      if (::sched_getaffinity(0, sizeof alle, &alle) != 0) ::_exit(124);
      for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &alle)) {
          CPU_SET(c, &eine);
          break;
        }
      if (::sched_setaffinity(0, sizeof eine, &eine) != 0) ::_exit(124);
    }
    if (optionen.alsNiemand && ::geteuid() == 0) {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(125);
    }
    ::execv(prog.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  const auto start = std::chrono::steady_clock::now();
  const auto vergangen = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  if (optionen.hoechstensSekunden > 0) {
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (vergangen() > optionen.hoechstensSekunden) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        break;
      }
      ::usleep(20000);
    }
  } else {
    ::waitpid(pid, &status, 0);
  }
  Lauf l;
  l.sekunden = vergangen();
  l.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  l.getoetet = WIFSIGNALED(status);
  l.aus = liesText(ausPfad);
  l.fehler = liesText(fehlerPfad);
  return l;
}

inline bool enthaelt(const std::string& text, const std::string& teil) { return text.find(teil) != std::string::npos; }

}  // namespace clitest
