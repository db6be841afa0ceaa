#pragma once
// Test support shared by every module's tests: temporary folders, running
// commands (never reading the terminal), reading and writing test files,
// tones made with sox, checks of file permissions as an ordinary user when
// the tests run as root, and the rule for tests that need an outside tool.
// Header-only, plain C++ and GoogleTest; module fixtures build on it
// (ConverterKern/testhilfe/, QuenlarConverter/testhilfe/, Etiketten/tests/).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testhilfe {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A fresh folder below the temporary folder ("<name>-XXXXXX"), removed with
// everything in it at the end, also folders a test made unreadable.
class TempOrdner {
 public:
  explicit TempOrdner(const std::string& name = "quenlar-test") {
    std::string vorlage = (fs::temp_directory_path() / (name + "-XXXXXX")).string();
    if (!::mkdtemp(vorlage.data())) std::abort();
    pfad_ = vorlage;
  }
  ~TempOrdner() {
    std::error_code ec;
    fs::permissions(pfad_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (fs::recursive_directory_iterator it(pfad_, fs::directory_options::skip_permission_denied, ec), ende;
         !ec && it != ende; it.increment(ec)) {
      std::error_code e2;
      if (it->is_directory(e2) && !it->is_symlink(e2))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, e2);
    }
    fs::remove_all(pfad_, ec);
  }
  TempOrdner(const TempOrdner&) = delete;
  TempOrdner& operator=(const TempOrdner&) = delete;

  std::string operator/(const std::string& name) const { return pfad_ + "/" + name; }
  const std::string& pfad() const { return pfad_; }
  // Names in the folder, hidden ones included, sorted.
  std::vector<std::string> namen() const { return namenIn(pfad_); }

  static std::vector<std::string> namenIn(const std::string& ordner) {
    std::vector<std::string> n;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(ordner, ec)) n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
  }

 private:
  std::string pfad_;
};

// Polls `fertig` every `takt` until it holds or `frist` has passed; returns
// whether it holds. (A Qt test waits in its event loop instead: QtWarten.h.)
inline bool warteBis(const std::function<bool()>& fertig, std::chrono::milliseconds frist,
                     std::chrono::milliseconds takt = std::chrono::milliseconds(50)) {
  for (auto bis = std::chrono::steady_clock::now() + frist;;) {
    if (fertig()) return true;
    if (std::chrono::steady_clock::now() >= bis) return false;
    std::this_thread::sleep_for(takt);
  }
}

// The text in single quotes for the shell.
inline std::string zitiere(const std::string& s) {
  std::string r = "'";
  for (char c : s) {
    if (c == '\'') {
      r += "'\\''";
    } else {
      r += c;
    }
  }
  return r + "'";
}

// Runs a shell command with standard input from /dev/null; returns its exit
// code (-1 when it did not end normally) and, when asked, its standard output
// (with standard error too when `mitFehlern`).
inline int fuehreAus(const std::string& befehl, std::string* ausgabe = nullptr, bool mitFehlern = true) {
  FILE* p = ::popen(("exec </dev/null; " + befehl + (mitFehlern ? " 2>&1" : "")).c_str(), "r");
  if (!p) return -1;
  std::string text;
  char puffer[4096];
  size_t n;
  while ((n = std::fread(puffer, 1, sizeof puffer, p)) > 0) text.append(puffer, n);
  const int st = ::pclose(p);
  if (ausgabe) *ausgabe = std::move(text);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// The same, the other way round: the standard output, the exit code on request.
inline std::string sh(const std::string& befehl, int* rc = nullptr) {
  std::string aus;
  const int code = fuehreAus(befehl, &aus, false);
  if (rc) *rc = code;
  return aus;
}

// Whether a program of that name is on the PATH. A test that needs one asks
// through TESTHILFE_BRAUCHT_WERKZEUGE: a check merely left out where the
// tool is missing would pass in CI as well. This alone serves preparations
// that cannot fail a test (a suite's set-up), whose tests then ask.
inline bool werkzeugDa(const std::string& name) {
  return fuehreAus("command -v " + zitiere(name) + " >/dev/null") == 0;
}

// Whether this run is the project's CI (the environment variable CI set and
// not "false"): there the install script has installed every tool, so a
// missing one is a fault, not a reason to skip.
inline bool imCI() {
  const char* ci = std::getenv("CI");
  return ci && *ci && std::string(ci) != "false" && std::string(ci) != "0";
}

// Root passes every check of file permissions, and CI runs the tests as
// root: a test of what happens without a right runs as the user "nobody"
// then. Nothing changes when the tests run as an ordinary user already.
inline constexpr uid_t niemand = 65534;
inline constexpr gid_t niemandsGruppe = 65534;

// For a forked child (before it runs a program): becomes nobody for good,
// without root's groups. False when that failed.
inline bool werdeNiemand() {
  if (::geteuid() != 0) return true;
  return ::setgroups(0, nullptr) == 0 && ::setgid(niemandsGruppe) == 0 && ::setuid(niemand) == 0;
}

// Runs `pruefung` (a test's checks, with EXPECT/ASSERT) as nobody when the
// tests run as root: in a child process of its own that has become nobody,
// whose failures count as the test's; the folders in `eigene`, with
// everything in them, belong to nobody for it, as a user's own folder is
// his. An ordinary user runs it in this process, as himself.
inline void alsNiemand(std::initializer_list<std::string> eigene, const std::function<void()>& pruefung) {
  if (::geteuid() != 0) {
    pruefung();
    return;
  }
  for (const std::string& ordner : eigene) {
    ASSERT_EQ(::lchown(ordner.c_str(), niemand, niemandsGruppe), 0) << ordner;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(ordner, ec), ende; !ec && it != ende; it.increment(ec))
      ASSERT_EQ(::lchown(it->path().c_str(), niemand, niemandsGruppe), 0) << it->path();
    ASSERT_FALSE(ec) << ordner << ": " << ec.message();
  }
  const ::testing::TestResult* ergebnis = ::testing::UnitTest::GetInstance()->current_test_info()->result();
  const int vorher = ergebnis->total_part_count();
  std::fflush(nullptr);
  const pid_t kind = ::fork();
  ASSERT_GE(kind, 0);
  if (kind == 0) {
    if (!werdeNiemand()) ::_exit(3);
    try {
      pruefung();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "exception: %s\n", e.what());
      ::_exit(2);
    } catch (...) {
      ::_exit(2);
    }
    std::fflush(nullptr);
    for (int i = vorher; i < ergebnis->total_part_count(); ++i)
      if (ergebnis->GetTestPartResult(i).failed()) ::_exit(1);
    ::_exit(0);
  }
  int status = 0;
  while (::waitpid(kind, &status, 0) < 0 && errno == EINTR) {
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the checks run as nobody failed (above), status " << status;
}

// The first of the tools that is missing, or none.
inline std::optional<std::string> fehlendesWerkzeug(std::initializer_list<const char*> namen) {
  for (const char* n : namen)
    if (!werkzeugDa(n)) return std::string(n);
  return std::nullopt;
}

inline Bytes liesBytes(const std::string& pfad) {
  std::ifstream i(pfad, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(i)), std::istreambuf_iterator<char>());
}

inline std::string liesText(const std::string& pfad) {
  std::ifstream i(pfad, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(i)), std::istreambuf_iterator<char>());
}

// Writes the bytes, creating the folders on the way.
inline void schreibeBytes(const std::string& pfad, const Bytes& b) {
  const fs::path ordner = fs::path(pfad).parent_path();
  if (!ordner.empty()) fs::create_directories(ordner);
  std::ofstream o(pfad, std::ios::binary | std::ios::trunc);
  o.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

inline void schreibeText(const std::string& pfad, const std::string& text) {
  const fs::path ordner = fs::path(pfad).parent_path();
  if (!ordner.empty()) fs::create_directories(ordner);
  std::ofstream o(pfad, std::ios::binary | std::ios::trunc);
  o << text;
}

// A sine tone of `hz` written by sox (format by the extension): true when sox
// wrote it.
inline bool soxTon(const std::string& pfad, double hz, double sekunden, int rate = 44100, int kanaele = 2,
                   int bits = 16) {
  return fuehreAus("sox -q -n -r " + std::to_string(rate) + " -b " + std::to_string(bits) + " -c " +
                   std::to_string(kanaele) + " " + zitiere(pfad) + " synth " + std::to_string(sekunden) + " sine " +
                   std::to_string(hz) + " vol 0.5") == 0;
}

// Short names for tests that work on bytes and shell commands a lot (the
// tags module's): `using namespace testhilfe::kurz;`.
namespace kurz {
using testhilfe::Bytes;
using testhilfe::sh;
using Ordner = testhilfe::TempOrdner;
inline std::string q(const std::string& s) { return zitiere(s); }
inline Bytes lies(const std::string& pfad) { return liesBytes(pfad); }
inline void schreibe(const std::string& pfad, const Bytes& b) { schreibeBytes(pfad, b); }
}  // namespace kurz

}  // namespace testhilfe

// A test that needs outside tools: skipped where one is missing, but failed
// in CI, where scripts/install-deps installs every tool.
//   TESTHILFE_BRAUCHT_WERKZEUGE("sox", "flac");
#define TESTHILFE_BRAUCHT_WERKZEUGE(...)                                                                   \
  if (const auto testhilfe_fehlt = ::testhilfe::fehlendesWerkzeug({__VA_ARGS__}); !testhilfe_fehlt) {       \
  } else if (::testhilfe::imCI()) {                                                                         \
    FAIL() << *testhilfe_fehlt << " fehlt (scripts/install-deps installiert es)";                           \
  } else                                                                                                   \
    GTEST_SKIP() << *testhilfe_fehlt << " fehlt"

// The same for any other outside condition (a locale, a program at a fixed path).
#define TESTHILFE_BRAUCHT(bedingung, was)                                                                   \
  if (bedingung) {                                                                                         \
  } else if (::testhilfe::imCI()) {                                                                         \
    FAIL() << was << " (CI: scripts/install-deps sorgt dafuer)";                                            \
  } else                                                                                                   \
    GTEST_SKIP() << was
