#pragma once
// Fixtures of the command-line tests: temporary folders, short generated
// music files at a chosen concert pitch, and running the built program with
// its output captured.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Etiketten/Metadaten.h"
#include "ConverterKern/audio/Tondatei.h"

#include "QuenlarConverter/testhilfe/Installieren.h"
#include "Testhilfe/Testhilfe.h"
#include "TovraneCore/Dateien.h"

namespace clitest {

namespace fs = std::filesystem;

using testhilfe::liesText;
using testhilfe::schreibeText;
using testhilfe::TempOrdner;
// Whether anything (a link too) has that name.
using Dateien::gibtEs;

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

// Hidden entries below a folder, at any depth (relative, sorted): what a
// run left behind, whatever their names.
inline std::vector<std::string> versteckte(const std::string& ordner) {
  std::vector<std::string> r;
  for (const std::string& n : inhalt(ordner))
    if (fs::path(n).filename().string().rfind('.', 0) == 0) r.push_back(n);
  return r;
}

inline std::string programm() {
  if (const char* b = std::getenv("QUENLAR_BIN_DIR"); b && *b) return std::string(b) + "/quenlar-converter";
  return std::string(QUENLAR_BIN_DIR) + "/quenlar-converter";
}

// The build folder the program comes from.
inline std::string bauordner() { return fs::path(programm()).parent_path().parent_path().string(); }

struct Lauf {
  int code = -1;          // -1 when the process did not end by itself (a signal)
  bool getoetet = false;  // ended by a signal (a kill point, or the time limit)
  double sekunden = 0;    // how long it ran
  std::string aus;
  std::string fehler;
};

struct Optionen {
  std::map<std::string, std::string> umgebung{};  // extra environment variables
  bool alsNiemand = false;  // run as user "nobody" when the test runs as root (a copy of the program)
  std::string ausNach{};    // standard output goes to this file (for example /dev/full) instead of being kept
  bool terminal = false;    // standard error is a terminal (a pseudo-terminal whose output the run keeps)
  bool eineCpu = false;     // on one processor: one worker, items in list order
  int prozessoren = 0;      // > 0: on that many processors (one worker fewer), of those allowed ...
  int ersterProzessor = 0;  // ... from this one of them on (wrapping round)
  double hoechstensSekunden = 0;  // > 0: killed after that long (then getoetet)
  std::string arbeitsordner{};    // the program starts in this folder (default: the test's own)
  std::string programm{};         // another copy of the program (an installed one) instead of programm()
  int64_t dateigrenze = 0;        // > 0: no file the program writes may grow past this many bytes (ulimit -f)
};

// The program started in the background, its output collected in files (or
// from a pseudo-terminal for standard error), so that a test can watch it
// and send it signals.
class Hintergrund {
 public:
  Hintergrund(const std::vector<std::string>& argumente, const Optionen& optionen = {});
  ~Hintergrund() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      (void)ende();
    }
    if (terminal_ >= 0) ::close(terminal_);
  }
  Hintergrund(const Hintergrund&) = delete;
  Hintergrund& operator=(const Hintergrund&) = delete;

  // Standard error so far.
  std::string fehlerBisher() {
    lese();
    return terminal_ >= 0 ? vomTerminal_ : liesText(fehlerPfad_);
  }
  // Waits (at most `sekunden`) until standard error holds `text`.
  bool wartetAuf(const std::string& text, double sekunden = 120) {
    for (int i = 0; i < static_cast<int>(sekunden * 200); ++i) {
      if (fehlerBisher().find(text) != std::string::npos) return true;
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        beendet_ = status;
        pid_ = -1;
        return fehlerBisher().find(text) != std::string::npos;
      }
      ::usleep(5000);
    }
    return false;
  }
  void signal(int nummer) {
    if (pid_ > 0) ::kill(pid_, nummer);
  }
  // Waits for the end; code is the exit code (-1 when killed by a signal).
  // With a time limit the program is killed once it has run that long.
  Lauf ende() {
    int status = beendet_;
    // The terminal is drained while waiting, so that a full one never holds
    // the program up.
    const bool warten = terminal_ < 0 && hoechstens_ <= 0;
    while (pid_ > 0) {
      const pid_t r = ::waitpid(pid_, &status, warten ? 0 : WNOHANG);
      if (r == pid_ || (r < 0 && errno != EINTR)) {
        pid_ = -1;
        break;
      }
      if (hoechstens_ > 0 && vergangen() > hoechstens_) ::kill(pid_, SIGKILL);
      lese();
      ::usleep(2000);
    }
    Lauf l;
    l.sekunden = vergangen();
    l.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    l.getoetet = WIFSIGNALED(status);
    l.aus = ausPfad_.empty() ? std::string() : liesText(ausPfad_);
    l.fehler = fehlerBisher();
    return l;
  }

 private:
  double vergangen() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }

  // Takes what the pseudo-terminal holds now (never blocks).
  void lese() {
    if (terminal_ < 0) return;
    char puffer[4096];
    for (;;) {
      const ssize_t n = ::read(terminal_, puffer, sizeof puffer);
      if (n <= 0) break;
      vomTerminal_.append(puffer, static_cast<size_t>(n));
    }
  }

  TempOrdner puffer_{"quenlar-lauf"};
  std::optional<TempOrdner> kopie_;
  std::string ausPfad_, fehlerPfad_;
  pid_t pid_ = -1;
  int beendet_ = 0;
  int terminal_ = -1;
  std::string vomTerminal_;
  double hoechstens_ = 0;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

inline Hintergrund::Hintergrund(const std::vector<std::string>& argumente, const Optionen& optionen) {
  hoechstens_ = optionen.hoechstensSekunden;
  ausPfad_ = optionen.ausNach.empty() ? puffer_ / "aus" : std::string();
  fehlerPfad_ = puffer_ / "fehler";
  std::string prog = optionen.programm.empty() ? programm() : optionen.programm;
  // Another user may not reach the build tree (a checkout in a home folder
  // of mode 0700): that run starts a copy in a folder everyone can enter.
  if (optionen.alsNiemand && ::geteuid() == 0) {
    kopie_.emplace("quenlar-niemand");
    fs::permissions(kopie_->pfad(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    const std::string ziel = *kopie_ / "quenlar-converter";
    fs::copy_file(prog, ziel);
    fs::permissions(ziel, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    prog = ziel;
  }
  std::string neben;  // the terminal's other side
  if (optionen.terminal) {
    terminal_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal_ >= 0 && ::grantpt(terminal_) == 0 && ::unlockpt(terminal_) == 0) neben = ::ptsname(terminal_);
    ::fcntl(terminal_, F_SETFL, O_NONBLOCK);
  }
  std::vector<std::string> alle{prog};
  alle.insert(alle.end(), argumente.begin(), argumente.end());
  std::vector<char*> argv;
  for (auto& a : alle) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string ausZiel = optionen.ausNach.empty() ? ausPfad_ : optionen.ausNach;
  pid_ = ::fork();
  if (pid_ == 0) {
    const int a = ::open(ausZiel.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int f = optionen.terminal ? ::open(neben.c_str(), O_RDWR | O_NOCTTY)
                                    : ::open(fehlerPfad_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (a < 0 || f < 0) ::_exit(126);
    ::dup2(a, 1);
    ::dup2(f, 2);
    for (const auto& [k, v] : optionen.umgebung) ::setenv(k.c_str(), v.c_str(), 1);
    if (!optionen.arbeitsordner.empty() && ::chdir(optionen.arbeitsordner.c_str()) != 0) ::_exit(123);
    if (optionen.eineCpu || optionen.prozessoren > 0) {
      cpu_set_t alle, gewaehlt;
      CPU_ZERO(&gewaehlt);
      if (::sched_getaffinity(0, sizeof alle, &alle) != 0) ::_exit(124);
      std::vector<int> erlaubt;
      for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &alle)) erlaubt.push_back(c);
      const int anzahl = optionen.eineCpu ? 1 : optionen.prozessoren;
      for (int k = 0; k < anzahl && k < static_cast<int>(erlaubt.size()); ++k)
        CPU_SET(erlaubt[static_cast<size_t>(optionen.ersterProzessor + k) % erlaubt.size()], &gewaehlt);
      if (::sched_setaffinity(0, sizeof gewaehlt, &gewaehlt) != 0) ::_exit(124);
    }
    if (optionen.alsNiemand && !testhilfe::werdeNiemand()) ::_exit(125);
    if (optionen.dateigrenze > 0) {
      const struct rlimit grenze {static_cast<rlim_t>(optionen.dateigrenze), static_cast<rlim_t>(optionen.dateigrenze)};
      if (::setrlimit(RLIMIT_FSIZE, &grenze) != 0) ::_exit(122);
    }
    ::execv(prog.c_str(), argv.data());
    ::_exit(127);
  }
}

// Runs the program with `argumente` (without the program path) to its end.
inline Lauf starte(const std::vector<std::string>& argumente, const Optionen& optionen = {}) {
  return Hintergrund(argumente, optionen).ende();
}

inline bool enthaelt(const std::string& text, const std::string& teil) { return text.find(teil) != std::string::npos; }

#ifdef QUENLAR_CMAKE
// Installs the build the program comes from (cmake --install) into
// `praefix`, from a build folder of the test's own (installtest::installiere;
// `eigenerBau` then holds the manifest); its program is then `praefix` +
// "/bin/quenlar-converter". False, with cmake's output in `protokoll`, when
// that fails.
inline bool installiere(const std::string& praefix, std::string* protokoll, const std::string& eigenerBau = {}) {
  return installtest::installiere(bauordner(), praefix, protokoll, eigenerBau);
}
#endif

// Width and height from a PNG file's header; none when it is no PNG.
inline std::optional<std::pair<uint32_t, uint32_t>> pngGroesse(const std::string& pfad) {
  const std::string b = liesText(pfad);
  if (b.size() < 24 || b.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || b.compare(12, 4, "IHDR") != 0) return std::nullopt;
  auto zahl = [&](size_t ab) {
    uint32_t n = 0;
    for (size_t i = 0; i < 4; ++i) n = (n << 8) | static_cast<unsigned char>(b[ab + i]);
    return n;
  };
  return std::pair{zahl(16), zahl(20)};
}

// An ALAC copy (M4A) of an audio file with its tags, made by ffmpeg.
inline bool alacKopie(const std::string& von, const std::string& nach) {
  return testhilfe::fuehreAus("ffmpeg -nostdin -loglevel error -y -i " + testhilfe::zitiere(von) +
                              " -map 0:a -map_metadata 0 -c:a alac " + testhilfe::zitiere(nach)) == 0;
}

}  // namespace clitest
