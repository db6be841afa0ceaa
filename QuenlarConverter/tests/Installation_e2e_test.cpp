// What cmake --install lays out for a desktop, in a fresh prefix: the
// launcher, the application icon in every size, the AppStream metadata and
// the manual page, each accepted by its own validator and naming the
// installed program; and the install manifest that uninstalling goes by.
#include <gtest/gtest.h>

#include <map>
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

class Installation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ordner_ = new TempOrdner("quenlar-installation");
    std::string protokoll;
    ok_ = installiere(praefix(), &protokoll);
    protokoll_ = new std::string(protokoll);
  }
  static void TearDownTestSuite() {
    delete ordner_;
    delete protokoll_;
  }
  void SetUp() override { ASSERT_TRUE(ok_) << *protokoll_; }

  static std::string praefix() { return *ordner_ / "praefix"; }
  static std::string share() { return praefix() + "/share"; }

  static inline TempOrdner* ordner_ = nullptr;
  static inline std::string* protokoll_ = nullptr;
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

// Uninstalling removes what the install manifest lists: the files cmake
// reports as installed, which must be every file of the prefix (a file
// written past cmake's install commands would be left behind). The
// manifest itself is shared by every install from the build folder, so the
// report of this install stands for it.
TEST_F(Installation, JedeDateiImManifest) {
  std::set<std::string> gemeldet;
  std::istringstream zeilen(*protokoll_);
  for (std::string z; std::getline(zeilen, z);) {
    for (const std::string vorne : {"-- Installing: ", "-- Up-to-date: "})
      if (z.rfind(vorne, 0) == 0 && fs::is_regular_file(z.substr(vorne.size()))) gemeldet.insert(z.substr(vorne.size()));
  }
  std::set<std::string> da;
  for (const auto& e : fs::recursive_directory_iterator(praefix()))
    if (e.is_regular_file()) da.insert(e.path().string());
  EXPECT_EQ(da, gemeldet);
  EXPECT_TRUE(da.count(share() + "/applications/" + id + ".desktop"));
  EXPECT_TRUE(da.count(share() + "/man/man1/quenlar-converter.1"));
}

}  // namespace
