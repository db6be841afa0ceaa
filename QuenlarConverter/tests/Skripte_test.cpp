// The scripts a user and CI run before the program exists: the package
// installer (with stand-ins for apt-get and dpkg in a folder of their own at
// the front of PATH, so that nothing is installed), the demo's build, the CI
// entry, and that the installer installs every tool a test asks for.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Testhilfe/Testhilfe.h"

namespace {

namespace fs = std::filesystem;
using testhilfe::TempOrdner;
using testhilfe::zitiere;

const std::string wurzel = std::string(QUENLAR_TEST_DIR) + "/../..";

bool enthaelt(const std::string& text, const std::string& teil) { return text.find(teil) != std::string::npos; }

void ausfuehrbar(const std::string& pfad, const std::string& text) {
  testhilfe::schreibeText(pfad, "#!/bin/bash\n" + text);
  fs::permissions(pfad, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

// Stand-ins for the package tools: dpkg-query knows every package but those
// in STUB_FEHLT; apt-get logs its arguments (STUB_LOG), answers like apt
// when another package manager holds the lock for its first STUB_GESPERRT
// calls (all of them with "immer"), fails otherwise with STUB_FEHLER (only
// in the call whose arguments hold the word STUB_SCHRITT, when set), and
// writes a line of its own to standard output; locale knows de_DE unless
// STUB_OHNE_DE is set; id answers STUB_UID (the real one when unset).
void standIns(const std::string& bin) {
  ausfuehrbar(bin + "/dpkg-query", R"sh(p="${@: -1}"
for f in $STUB_FEHLT; do [ "$f" = "$p" ] && exit 1; done
echo -n "install ok installed"
)sh");
  ausfuehrbar(bin + "/apt-get", R"sh(echo "$*" >> "$STUB_LOG"
n=$(wc -l < "$STUB_LOG")
if [ "${STUB_GESPERRT:-0}" = immer ] || [ "$n" -le "${STUB_GESPERRT:-0}" ]; then
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4711 (unattended-upgr)" >&2
  echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
  exit 100
fi
if [ -n "${STUB_FEHLER:-}" ] && { [ -z "${STUB_SCHRITT:-}" ] || [[ " $* " == *" $STUB_SCHRITT "* ]]; }; then
  echo "E: Unable to locate package $STUB_FEHLER" >&2; exit 100
fi
echo "Stand-in apt-get: $*"
)sh");
  ausfuehrbar(bin + "/sudo", "echo \"sudo $*\" >> \"$STUB_LOG\"\nexec \"$@\"\n");
  ausfuehrbar(bin + "/locale", "echo C.utf8; [ -n \"${STUB_OHNE_DE:-}\" ] || echo de_DE.utf8\n");
  ausfuehrbar(bin + "/id", "if [ -n \"${STUB_UID:-}\" ] && [ \"$1\" = -u ]; then echo \"$STUB_UID\"; else exec /usr/bin/id \"$@\"; fi\n");
}

// scripts/install-deps, with the stand-ins, within a time limit.
struct Installation {
  int code;
  std::string ausgabe;                 // standard output and error
  std::vector<std::string> aufrufe;   // apt-get's arguments, one call each
};
// PATH is `pfad` (by default the stand-ins before the system's own).
Installation installiereMit(const TempOrdner& t, const std::string& umgebung, std::string pfad = {}) {
  const std::string log = t / "apt-get.log";
  fs::remove(log);
  testhilfe::schreibeText(log, "");
  if (pfad.empty()) pfad = zitiere(t / "bin") + ":\"$PATH\"";
  Installation i;
  i.code = testhilfe::fuehreAus("cd " + zitiere(wurzel) + " && env PATH=" + pfad + " STUB_LOG=" + zitiere(log) + " " +
                                    umgebung + " timeout 60 bash scripts/install-deps",
                                &i.ausgabe);
  std::istringstream zeilen(testhilfe::liesText(log));
  for (std::string z; std::getline(zeilen, z);) i.aufrufe.push_back(z);
  return i;
}

// The installer says what it installs, shows apt's output, waits while
// another package manager holds the lock and gives up with a clear line
// when the wait runs out; a failure of another kind ends it at once.
TEST(Skripte, InstallDepsZeigtWasEsTutUndWartetAufDieSperre) {
  TempOrdner t("quenlar-skripte");
  fs::create_directories(t / "bin");
  standIns(t / "bin");

  // Everything there: apt is not asked at all.
  Installation i = installiereMit(t, "STUB_FEHLT=");
  EXPECT_EQ(i.code, 0) << i.ausgabe;
  EXPECT_TRUE(i.aufrufe.empty()) << i.ausgabe;

  // Two packages missing, the lock free.
  i = installiereMit(t, "STUB_FEHLT='sox flac'");
  EXPECT_EQ(i.code, 0) << i.ausgabe;
  ASSERT_EQ(i.aufrufe.size(), 2u) << i.ausgabe;
  EXPECT_TRUE(enthaelt(i.aufrufe[0], "update")) << i.aufrufe[0];
  EXPECT_TRUE(enthaelt(i.aufrufe[1], "install") && enthaelt(i.aufrufe[1], "flac") && enthaelt(i.aufrufe[1], "sox"))
      << i.aufrufe[1];
  for (const std::string& a : i.aufrufe)
    EXPECT_TRUE(std::regex_search(a, std::regex("^-o DPkg::Lock::Timeout=[0-9]+ "))) << a;
  EXPECT_TRUE(enthaelt(i.ausgabe, "2 packages to install: flac sox")) << i.ausgabe;
  EXPECT_TRUE(enthaelt(i.ausgabe, "Stand-in apt-get: " + i.aufrufe[1])) << i.ausgabe;  // apt's own output
  EXPECT_LT(i.ausgabe.find("updating the package lists"), i.ausgabe.find("Stand-in apt-get: " + i.aufrufe[0]));
  EXPECT_LT(i.ausgabe.find("installing the packages"), i.ausgabe.find("Stand-in apt-get: " + i.aufrufe[1]));

  // Another package manager holds the lock for a while: the installer waits
  // and then installs.
  i = installiereMit(t, "STUB_FEHLT=sox STUB_GESPERRT=2");
  EXPECT_EQ(i.code, 0) << i.ausgabe;
  EXPECT_EQ(i.aufrufe.size(), 4u) << i.ausgabe;
  EXPECT_TRUE(enthaelt(i.ausgabe, "another package manager holds the package lock; waiting")) << i.ausgabe;
  EXPECT_TRUE(enthaelt(i.ausgabe, "It is held by process 4711")) << i.ausgabe;

  // It keeps the lock: after the time allowed, a line that says so.
  i = installiereMit(t, "STUB_FEHLT=sox STUB_GESPERRT=immer INSTALL_DEPS_LOCK_TIMEOUT=3");
  EXPECT_NE(i.code, 0) << i.ausgabe;
  EXPECT_NE(i.code, 124) << "no end within 60 s: " << i.ausgabe;
  EXPECT_TRUE(enthaelt(i.ausgabe, "another package manager still holds the package lock after 3 s")) << i.ausgabe;
  EXPECT_GE(i.aufrufe.size(), 2u);
  for (const std::string& a : i.aufrufe) EXPECT_TRUE(enthaelt(a, "update")) << a;  // never went on

  // Another failure: no waiting, apt's message and the end.
  i = installiereMit(t, "STUB_FEHLT=sox STUB_FEHLER=sox");
  EXPECT_NE(i.code, 0) << i.ausgabe;
  EXPECT_EQ(i.aufrufe.size(), 1u) << i.ausgabe;
  EXPECT_TRUE(enthaelt(i.ausgabe, "E: Unable to locate package sox")) << i.ausgabe;
  EXPECT_FALSE(enthaelt(i.ausgabe, "waiting")) << i.ausgabe;
}

// A step that fails is named with its exit code. Not run as root, the
// installer goes through sudo; where there is no sudo (a fresh Debian 12)
// it changes nothing and says what to run as root instead, and only when
// something needs root. (Locale steps with stand-ins for sed, tee and
// locale-gen, so that nothing of the system's is written.)
TEST(Skripte, InstallDepsNenntDenSchrittUndWasOhneSudoZuTunIst) {
  TempOrdner t("quenlar-skripte");
  fs::create_directories(t / "bin");
  standIns(t / "bin");
  // The same without sudo: the stand-ins and the system's tools the script
  // and the stand-ins use, nothing else.
  fs::create_directories(t / "ohne-sudo");
  for (const auto& e : fs::directory_iterator(t / "bin"))
    if (e.path().filename() != "sudo") fs::create_symlink(e.path(), fs::path(t / "ohne-sudo") / e.path().filename());
  for (const char* w : {"bash", "timeout", "grep", "realpath", "mktemp", "tee", "rm", "sleep", "sed", "wc"}) {
    const std::string pfad = testhilfe::sh(std::string("command -v ") + w);
    ASSERT_FALSE(pfad.empty()) << w;
    fs::create_symlink(pfad.substr(0, pfad.find('\n')), fs::path(t / "ohne-sudo") / w);
  }
  ASSERT_EQ(testhilfe::sh("PATH=" + zitiere(t / "ohne-sudo") + " command -v sudo || true"), "");
  // Locale steps that write nothing.
  fs::create_directories(t / "locale");
  ausfuehrbar(t / "locale/sed", "echo \"sed $*\" >> \"$STUB_LOG\"\n");
  ausfuehrbar(t / "locale/tee", "echo \"tee $*\" >> \"$STUB_LOG\"\n");
  ausfuehrbar(t / "locale/locale-gen", "echo \"locale-gen\" >> \"$STUB_LOG\"\nexit \"${STUB_LOCALE_GEN:-0}\"\n");
  const std::string ohneSudo = zitiere(t / "ohne-sudo");
  const std::string mitSudo = zitiere(t / "bin") + ":\"$PATH\"";
  const std::string localeOhneSudo = zitiere(t / "locale") + ":" + ohneSudo;
  const std::string localeMitSudo = zitiere(t / "locale") + ":" + mitSudo;
  const std::string skript = fs::canonical(wurzel + "/scripts/install-deps").string();
  const std::string alsRoot = "\n    su -c 'bash " + skript + "'\n";

  struct Fall {
    const char* name;
    std::string umgebung, pfad;
    int code;                            // -1: any but 0
    std::vector<std::string> zeilen;     // in the output
    std::vector<std::string> aufrufe;    // apt-get's, sudo's and the locale stand-ins', in order
  } faelle[] = {
      {"Liste scheitert", "STUB_FEHLT=sox STUB_FEHLER=sox", mitSudo, 100,
       {"install-deps: updating the package lists (apt-get update) failed (exit code 100, see above)\n"}, {}},
      {"Installation scheitert", "STUB_FEHLT=sox STUB_FEHLER=sox STUB_SCHRITT=install", mitSudo, 100,
       {"install-deps: installing the packages (apt-get install) failed (exit code 100, see above)\n"}, {}},
      {"locale-gen scheitert", "STUB_OHNE_DE=1 STUB_LOCALE_GEN=3", localeMitSudo, 3,
       {"install-deps: generating the locale (locale-gen) failed (exit code 3, see above)\n"}, {}},
      {"ohne root mit sudo", "STUB_UID=1000 STUB_FEHLT=sox", mitSudo, 0, {"all packages are installed"},
       {"sudo apt-get -o", "-o", "sudo apt-get -o", "-o"}},
      {"ohne root ohne sudo, Pakete fehlen", "STUB_UID=1000 STUB_FEHLT=sox", ohneSudo, -1,
       {"install-deps: installing packages needs root, and sudo is not installed", alsRoot}, {}},
      {"ohne root ohne sudo, das Locale fehlt", "STUB_UID=1000 STUB_OHNE_DE=1", localeOhneSudo, -1,
       {"install-deps: generating the locale needs root, and sudo is not installed", alsRoot}, {}},
      {"ohne root ohne sudo, nichts fehlt", "STUB_UID=1000 STUB_FEHLT=", ohneSudo, 0, {}, {}},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    const Installation i = installiereMit(t, f.umgebung, f.pfad);
    if (f.code < 0) {
      EXPECT_NE(i.code, 0) << i.ausgabe;
    } else {
      EXPECT_EQ(i.code, f.code) << i.ausgabe;
    }
    for (const std::string& z : f.zeilen) EXPECT_TRUE(enthaelt(i.ausgabe, z)) << z << "\n" << i.ausgabe;
    EXPECT_FALSE(enthaelt(i.ausgabe, "apt-get -q failed")) << i.ausgabe;
    if (!f.aufrufe.empty()) {
      ASSERT_EQ(i.aufrufe.size(), f.aufrufe.size()) << i.ausgabe;
      for (size_t k = 0; k < f.aufrufe.size(); ++k) EXPECT_EQ(i.aufrufe[k].rfind(f.aufrufe[k] + " ", 0), 0u) << i.aufrufe[k];
    }
    if (f.pfad == ohneSudo || f.pfad == localeOhneSudo) {
      EXPECT_TRUE(i.aufrufe.empty()) << i.ausgabe;  // nothing tried
      if (f.code == 0) {
        EXPECT_FALSE(enthaelt(i.ausgabe, "needs root")) << i.ausgabe;
      }
    }
  }
}

// make demo builds what the demo runs, the program, and nothing else.
TEST(Skripte, MakeDemoBautNurDasProgramm) {
  TESTHILFE_BRAUCHT_WERKZEUGE("make");
  TempOrdner t("quenlar-skripte");
  std::string plan;
  ASSERT_EQ(testhilfe::fuehreAus("make -n -C " + zitiere(wurzel) + " demo BUILD=" + zitiere(t / "bau") + " JOBS=2",
                                 &plan),
            0)
      << plan;
  int bauten = 0;
  std::istringstream zeilen(plan);
  for (std::string z; std::getline(zeilen, z);) {
    if (!enthaelt(z, "cmake --build")) continue;
    ++bauten;
    EXPECT_TRUE(std::regex_search(z, std::regex(" --target quenlar-converter$"))) << z;
  }
  EXPECT_EQ(bauten, 1) << plan;
  EXPECT_TRUE(enthaelt(plan, "bash scripts/demo " + (t / "bau"))) << plan;
}

// CI runs the tests with CI set, so that a test missing a tool fails there.
TEST(Skripte, CiLaeuftMitCi) {
  TempOrdner t("quenlar-skripte");
  fs::create_directories(t / "bin");
  ausfuehrbar(t / "bin/make", "echo \"make $* CI=${CI-unset}\"\n");
  std::string aus;
  ASSERT_EQ(testhilfe::fuehreAus("env -u CI PATH=" + zitiere(t / "bin") + ":\"$PATH\" bash " +
                                     zitiere(wurzel + "/.ci/run"),
                                 &aus),
            0)
      << aus;
  EXPECT_TRUE(std::regex_search(aus, std::regex("^make test CI=(1|true)\n$"))) << aus;
}

// Every outside tool a test declares (TESTHILFE_BRAUCHT_WERKZEUGE) comes
// from a package that scripts/install-deps installs.
TEST(Skripte, InstallDepsBringtJedesWerkzeugDerTests) {
  const std::string skript = testhilfe::liesText(wurzel + "/scripts/install-deps");
  std::set<std::string> pakete;
  static const std::regex paket(R"(\n  ([a-z0-9][a-z0-9.+-]+) +#)");
  for (std::sregex_iterator it(skript.begin(), skript.end(), paket), ende; it != ende; ++it) pakete.insert((*it)[1]);
  ASSERT_TRUE(pakete.count("cmake") && pakete.count("sox")) << skript;

  std::set<std::string> werkzeuge;
  static const std::regex aufruf("TESTHILFE_BRAUCHT_WERKZEUGE\\(([^)]*)\\)");
  static const std::regex name("\"([^\"]+)\"");
  for (const auto& e : fs::recursive_directory_iterator(wurzel)) {
    const std::string p = e.path().string();
    if (!e.is_regular_file() || (e.path().extension() != ".cpp" && e.path().extension() != ".h") ||
        enthaelt(p, "/build") || enthaelt(p, "/.git/"))
      continue;
    const std::string text = testhilfe::liesText(p);
    for (std::sregex_iterator it(text.begin(), text.end(), aufruf), ende; it != ende; ++it) {
      const std::string namen = (*it)[1];
      for (std::sregex_iterator n(namen.begin(), namen.end(), name); n != ende; ++n) werkzeuge.insert((*n)[1]);
    }
  }
  ASSERT_TRUE(werkzeuge.count("sox") && werkzeuge.count("man")) << werkzeuge.size();

  for (const std::string& w : werkzeuge) {
    SCOPED_TRACE(w);
    TESTHILFE_BRAUCHT_WERKZEUGE(w.c_str());
    const std::string pfad = testhilfe::sh("realpath \"$(command -v " + zitiere(w) + ")\"");
    const std::string datei = pfad.substr(0, pfad.find('\n'));
    // dpkg knows a file by the path its package ships it at (/bin or /usr/bin).
    std::string besitzer;
    for (const std::string& kandidat : {datei, std::regex_replace(datei, std::regex("^/usr/bin/"), "/bin/")}) {
      if (testhilfe::fuehreAus("dpkg-query -S " + zitiere(kandidat) + " 2>/dev/null", &besitzer, false) == 0) break;
      besitzer.clear();
    }
    ASSERT_FALSE(besitzer.empty()) << datei << " belongs to no package";
    const std::string paketname = besitzer.substr(0, besitzer.find(':'));
    EXPECT_TRUE(pakete.count(paketname)) << w << " comes from " << paketname << ", which scripts/install-deps lacks";
  }
}

}  // namespace
