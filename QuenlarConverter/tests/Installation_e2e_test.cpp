// What cmake --install lays out for a desktop, in a fresh prefix: the
// launcher, the application icon in every size, the AppStream metadata and
// the manual page, each accepted by its own validator and naming the
// installed program; the install manifest that uninstalling goes by, and
// the README's uninstall itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "QuenlarConverter/kommandozeile/App.h"
#include "QuenlarConverter/testhilfe/CliTestHilfe.h"
#include "QuenlarVersion.h"

using namespace clitest;

namespace {

const std::string id = QUENLAR_ANWENDUNG;

// The keys of the [Desktop Entry] group.
std::map<std::string, std::string> eintrag(const std::string& text) {
  std::map<std::string, std::string> m;
  std::istringstream zeilen(text);
  std::string zeile;
  bool gruppe = false;
  while (std::getline(zeilen, zeile)) {
    if (!zeile.empty() && zeile[0] == '[') gruppe = zeile == "[Desktop Entry]";
    const size_t gleich = zeile.find('=');
    if (gruppe && gleich != std::string::npos) m[zeile.substr(0, gleich)] = zeile.substr(gleich + 1);
  }
  return m;
}

// The build folder's install manifest as it stands: its text and when it
// was written, nothing when there is none.
std::optional<std::pair<std::string, fs::file_time_type>> bauManifest() {
  const std::string pfad = bauordner() + "/install_manifest.txt";
  std::error_code ec;
  const auto zeit = fs::last_write_time(pfad, ec);
  if (ec) return std::nullopt;
  return std::pair{testhilfe::liesText(pfad), zeit};
}

// The lines of a manifest.
std::vector<std::string> zeilen(const std::string& pfad) {
  std::vector<std::string> z;
  std::istringstream text(testhilfe::liesText(pfad));
  for (std::string zeile; std::getline(text, zeile);) z.push_back(zeile);
  return z;
}

// Everything below a folder, files and folders.
std::set<std::string> alles(const std::string& ordner) {
  std::set<std::string> da;
  for (const auto& e : fs::recursive_directory_iterator(ordner)) da.insert(e.path().string());
  return da;
}

class Installation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ordner_ = new TempOrdner("quenlar-installation");
    bauVorher_ = new std::optional<std::pair<std::string, fs::file_time_type>>(bauManifest());
    std::string protokoll;
    ok_ = installiere(praefix(), &protokoll, eigenerBau());
    protokoll_ = new std::string(protokoll);
  }
  static void TearDownTestSuite() {
    delete ordner_;
    delete protokoll_;
    delete bauVorher_;
  }
  void SetUp() override { ASSERT_TRUE(ok_) << *protokoll_; }

  static std::string praefix() { return *ordner_ / "praefix"; }
  static std::string share() { return praefix() + "/share"; }
  static std::string eigenerBau() { return *ordner_ / "bau"; }

  static inline TempOrdner* ordner_ = nullptr;
  static inline std::string* protokoll_ = nullptr;
  static inline std::optional<std::pair<std::string, fs::file_time_type>>* bauVorher_ = nullptr;
  static inline bool ok_ = false;
};

TEST_F(Installation, StarterNenntDasInstallierteProgramm) {
  const std::string pfad = share() + "/applications/" + id + ".desktop";
  ASSERT_TRUE(fs::is_regular_file(pfad));
  const auto e = eintrag(testhilfe::liesText(pfad));
  EXPECT_EQ(e.at("Type"), "Application");
  EXPECT_EQ(e.at("Exec"), praefix() + "/bin/quenlar-converter");
  EXPECT_EQ(e.at("Icon"), id);
  EXPECT_EQ(e.at("StartupWMClass"), QUENLAR_FENSTERKLASSE);
  EXPECT_EQ(e.at("Categories"), "AudioVideo;Audio;");
  for (const char* k : {"Name", "Name[de]", "Comment", "Comment[de]", "Keywords", "Keywords[de]"})
    EXPECT_FALSE(e.count(k) ? e.at(k).empty() : true) << k;
  EXPECT_NE(e.at("Comment"), e.at("Comment[de]"));

  TESTHILFE_BRAUCHT_WERKZEUGE("desktop-file-validate");
  std::string aus;
  EXPECT_EQ(testhilfe::fuehreAus("desktop-file-validate " + testhilfe::zitiere(pfad), &aus), 0) << aus;
  EXPECT_EQ(aus, "");  // not even a hint
}

TEST_F(Installation, SymbolInJederGroesse) {
  const std::string hicolor = share() + "/icons/hicolor";
  const std::string svg = testhilfe::liesText(hicolor + "/scalable/apps/" + id + ".svg");
  ASSERT_NE(svg.find("<svg"), std::string::npos);
  // Square: the ring of the brand mark, not the whole wide mark.
  EXPECT_NE(svg.find("width=\"100\" height=\"100\" viewBox=\"0 0 100 100\""), std::string::npos) << svg.substr(0, 200);
  for (uint32_t n : {16u, 32u, 48u, 64u, 128u, 256u, 512u}) {
    const std::string png = hicolor + "/" + std::to_string(n) + "x" + std::to_string(n) + "/apps/" + id + ".png";
    EXPECT_EQ(pngGroesse(png), std::make_pair(n, n)) << png;
  }
}

TEST_F(Installation, MetadatenGueltigUndPassendZumStarter) {
  const std::string pfad = share() + "/metainfo/" + id + ".metainfo.xml";
  const std::string xml = testhilfe::liesText(pfad);
  for (const std::string& teil :
       {"<id>" + id + "</id>", "<launchable type=\"desktop-id\">" + id + ".desktop</launchable>",
        std::string("<release version=\"") + QUENLAR_VERSION + "\"", std::string("<content_rating"),
        std::string("<project_license>"), std::string("<summary xml:lang=\"de\">")})
    EXPECT_NE(xml.find(teil), std::string::npos) << teil;

  TESTHILFE_BRAUCHT_WERKZEUGE("appstreamcli");
  std::string aus;
  EXPECT_EQ(testhilfe::fuehreAus("appstreamcli validate --no-net --pedantic " + testhilfe::zitiere(pfad), &aus), 0)
      << aus;
  EXPECT_EQ(aus.find("I:"), std::string::npos) << aus;  // no pedantic hint either
}

// The manual page renders and covers every tool, sub-option and exit code.
TEST_F(Installation, HandbuchseiteNenntJedesWerkzeug) {
  const std::string pfad = share() + "/man/man1/quenlar-converter.1";
  ASSERT_TRUE(fs::is_regular_file(pfad));
  TESTHILFE_BRAUCHT_WERKZEUGE("man");
  std::string text;
  ASSERT_EQ(testhilfe::fuehreAus("MANWIDTH=200 man -l " + testhilfe::zitiere(pfad) + " 2>&1", &text), 0) << text;
  std::vector<std::string> woerter{"--hilfe", "-h"};
  for (const auto& s : Aufruf::werkzeuge()) woerter.emplace_back(s.wort);
  for (auto u : Aufruf::unteroptionen()) woerter.emplace_back(u);
  for (const auto& w : woerter) EXPECT_TRUE(enthaelt(text, w + " ") || enthaelt(text, w + ",") || enthaelt(text, w + "\n")) << w;
  const size_t codes = text.find("EXIT STATUS");
  ASSERT_NE(codes, std::string::npos) << text;
  for (const char* code : {"0", "1", "2", "130", "143"})
    EXPECT_NE(text.find(std::string("\n       ") + code + " ", codes), std::string::npos) << code;
  // Files: the installed program and its resources, and the settings.
  EXPECT_TRUE(enthaelt(text, praefix() + "/bin/quenlar-converter")) << text;
  EXPECT_TRUE(enthaelt(text, praefix() + "/share/quenlar-converter/"));
  EXPECT_TRUE(enthaelt(text, "quenlar-converter/einstellungen.ini"));
  EXPECT_TRUE(enthaelt(text, QUENLAR_VERSION));
  // And groff finds nothing to warn about.
  std::string warnungen;
  EXPECT_EQ(testhilfe::fuehreAus("man --warnings -l " + testhilfe::zitiere(pfad) + " 2>&1 >/dev/null", &warnungen), 0);
  EXPECT_EQ(warnungen, "");
}

// Uninstalling removes what the install manifest lists: every file of the
// prefix (a file written past cmake's install commands would be left
// behind), and after them every folder the install made, the deepest first.
TEST_F(Installation, JedeDateiUndJederOrdnerImManifest) {
  const std::vector<std::string> liste = zeilen(installtest::manifest(eigenerBau()));
  EXPECT_EQ(std::set<std::string>(liste.begin(), liste.end()), alles(praefix()));
  EXPECT_EQ(std::set<std::string>(liste.begin(), liste.end()).size(), liste.size());  // each once
  EXPECT_TRUE(std::count(liste.begin(), liste.end(), share() + "/applications/" + id + ".desktop"));
  EXPECT_TRUE(std::count(liste.begin(), liste.end(), share() + "/man/man1/quenlar-converter.1"));
  // Removed in that order, each folder is empty when its turn comes.
  for (size_t i = 0; i < liste.size(); ++i)
    for (size_t j = i + 1; j < liste.size(); ++j)
      EXPECT_NE(liste[j].rfind(liste[i] + "/", 0), 0u) << liste[i] << " before " << liste[j];
}

// The tests' installs keep off the build folder's manifest, which is the
// user's: the one of the user's own last install, that the README's
// uninstall goes by.
TEST_F(Installation, ManifestDesBauordnersBleibtDasDesNutzers) {
  const auto jetzt = bauManifest();
  ASSERT_EQ(jetzt.has_value(), bauVorher_->has_value());
  if (jetzt) {
    EXPECT_EQ(jetzt->first, (*bauVorher_)->first);
    EXPECT_EQ(jetzt->second, (*bauVorher_)->second);
  }
  EXPECT_FALSE(enthaelt(jetzt ? jetzt->first : "", praefix()));
}

// The README's uninstall, typed as it stands there, after an install into a
// fresh prefix leaves the prefix empty; in a prefix that held other
// programs' files and folders before, exactly those stay.
TEST(Deinstallation, WieImReadmeBeschrieben) {
  const std::string readme = testhilfe::liesText(std::string(QUENLAR_TEST_DIR) + "/../../README.md");
  // The code block of the section that removes what the manifest lists.
  std::string befehle;
  {
    std::istringstream text(readme.substr(readme.find("To uninstall")));
    std::string zeile;
    while (std::getline(text, zeile) && zeile.rfind("    ", 0) != 0) {
    }
    for (; text && zeile.rfind("    ", 0) == 0; std::getline(text, zeile)) befehle += zeile.substr(4) + "\n";
  }
  ASSERT_TRUE(enthaelt(befehle, "build/install_manifest.txt")) << befehle;

  struct Fall {
    const char* name;
    std::vector<std::string> fremdeOrdner, fremdeDateien;
  } faelle[] = {
      {"frisches Praefix", {}, {}},
      {"mit fremden Programmen", {"bin", "share/man/man1", "share/applications"}, {"bin/anderes", "share/applications/anderes.desktop"}},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    TempOrdner t("quenlar-deinstallation");
    const std::string praefix = t / "praefix";
    fs::create_directories(praefix);
    for (const auto& o : f.fremdeOrdner) fs::create_directories(praefix + "/" + o);
    for (const auto& d : f.fremdeDateien) testhilfe::schreibeText(praefix + "/" + d, "fremd");
    const std::set<std::string> vorher = alles(praefix);
    std::string protokoll;
    ASSERT_TRUE(installiere(praefix, &protokoll, t / "bau")) << protokoll;
    ASSERT_NE(alles(praefix), vorher);

    std::string hier = befehle;
    for (size_t i; (i = hier.find("build/install_manifest.txt")) != std::string::npos;)
      hier.replace(i, 26, testhilfe::zitiere(installtest::manifest(t / "bau")));
    for (size_t i; (i = hier.find("<prefix>")) != std::string::npos;) hier.replace(i, 8, testhilfe::zitiere(praefix));
    std::string aus;
    EXPECT_EQ(testhilfe::fuehreAus(hier, &aus), 0) << hier << aus;
    EXPECT_EQ(aus, "");
    EXPECT_EQ(alles(praefix), vorher) << hier;
    for (const auto& d : f.fremdeDateien) EXPECT_EQ(testhilfe::liesText(praefix + "/" + d), "fremd");
  }
}

}  // namespace
