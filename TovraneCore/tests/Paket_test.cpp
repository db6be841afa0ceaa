/*
 * Checks how a module's resource folder is searched through an ordered list of roots, and how a
 * package serves files and texts from the folder found. The tests that need files on disk share a
 * fixture that gives each one a fresh directory tree, and they pass their roots in explicitly. The
 * others work on path strings, on the path of the running program or on small text tables in
 * memory. The process language is set by a static call, so it is shared by the packages in this
 * program.
 */
#include "TovraneCore/Paket.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "QuenlarVersion.h"

namespace fs = std::filesystem;

namespace {

class PaketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wurzel_ = fs::temp_directory_path() /
              ("paket-test-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed never reached TearDown, and process ids are reused. A leftover tree of
    // the same name has to go first, or its files could make a lookup succeed.
    fs::remove_all(wurzel_);
    fs::create_directories(wurzel_);
  }
  void TearDown() override { fs::remove_all(wurzel_); }

  // Creates the folder with its missing parents and returns its full path as text, the form the
  // results of finde are compared with. Calling it for a folder that exists changes nothing.
  std::string ordner(const std::string& relativ) {
    fs::create_directories(wurzel_ / relativ);
    return (wurzel_ / relativ).string();
  }
  // An ofstream does not create directories, so the parent is made first. The temporary stream
  // closes at the end of its statement, so the file is complete before a lookup runs.
  void datei(const std::string& relativ) {
    fs::create_directories((wurzel_ / relativ).parent_path());
    std::ofstream(wurzel_ / relativ) << "x";
  }

  fs::path wurzel_;
};

// A tab separates key and text, a newline ends the row. English is written first, yet sprachen()
// is expected to give "de" before "en": the order of the result does not follow the order written
// here.
const TexteRoh roh{{"en", "a\tOne\n"}, {"de", "a\tEins\n"}};

}  // namespace

TEST(Ressourcenordner, KandidatenInSuchreihenfolge) {
  const auto k = Ressourcenordner::kandidaten("/opt/q/bin/quenlar-converter");
  // Stops the test before k[0] to k[2] could read past a shorter list; the exact count is checked
  // last.
  ASSERT_GE(k.size(), 3u);
  EXPECT_EQ(k[0], "/opt/q/share/quenlar-converter");
  EXPECT_EQ(k[1], QUENLAR_INSTALL_DATADIR);
  EXPECT_EQ(k[2], "/opt/q/bin/quenlar-converter");
  EXPECT_EQ(k.size(), 3u);

  // A program in a build tree finds the build's staged resources first.
  const auto b = Ressourcenordner::kandidaten("/bau/bin/quenlar-converter");
  EXPECT_EQ(b.front(), "/bau/share/quenlar-converter");

  // An install whose prefix is the configured one: no root twice.
  const std::string praefix = std::filesystem::path(QUENLAR_INSTALL_DATADIR).parent_path().parent_path().string();
  // Two levels up from the data directory is the prefix. With /usr/share/quenlar-converter that is
  // /usr, and the program /usr/bin/quenlar-converter leads back to the same directory, so the
  // derived root and the fixed one must merge into one entry.
  const auto i = Ressourcenordner::kandidaten(praefix + "/bin/quenlar-converter");
  EXPECT_EQ(i.front(), QUENLAR_INSTALL_DATADIR);
  EXPECT_EQ(std::count(i.begin(), i.end(), i.front()), 1);

  // Without a known program only the fixed roots are left.
  const auto ohne = Ressourcenordner::kandidaten("");
  EXPECT_EQ(ohne.front(), QUENLAR_INSTALL_DATADIR);
}

TEST(Ressourcenordner, ProgrammPfadIstDieseDatei) {
  const std::string p = Ressourcenordner::programmPfad();
  ASSERT_FALSE(p.empty());
  EXPECT_TRUE(fs::exists(p));
  EXPECT_NE(p.find("TovraneCore_Paket_test"), std::string::npos) << p;
}

TEST_F(PaketTest, ErsterKandidatMitModulordnerGewinnt) {
  const std::string installiert = ordner("prefix/share/quenlar-converter");
  const std::string daneben = ordner("bin/quenlar-converter");
  ordner("bin/quenlar-converter/App");
  ordner("bau/share/quenlar-converter/App");
  ordner("bau/share/quenlar-converter/Kern");
  const std::string bau = (wurzel_ / "bau/share/quenlar-converter").string();
  // The order here is the priority. The first root exists but has no App yet, so App comes from
  // the second, although the third has one too; Kern exists in the third alone.
  const std::vector<std::string> wurzeln{installiert, daneben, bau};

  EXPECT_EQ(Ressourcenordner::finde(wurzeln, "App"), daneben + "/App");
  EXPECT_EQ(Ressourcenordner::finde(wurzeln, "Kern"), bau + "/Kern");
  EXPECT_EQ(Ressourcenordner::finde(wurzeln, "Fehlt"), std::nullopt);
  // The same call now has to give another answer, so a result of finde must not be remembered
  // between calls.
  ordner("prefix/share/quenlar-converter/App");
  EXPECT_EQ(Ressourcenordner::finde(wurzeln, "App"), installiert + "/App");
  // A module name is one folder name, never a path.
  for (const char* falsch : {"", ".", "..", "../bau", "App/x"}) {
    EXPECT_EQ(Ressourcenordner::finde(wurzeln, falsch), std::nullopt) << falsch;
  }
  // A plain file of the module's name is no resource folder.
  datei("prefix/share/quenlar-converter/Datei");
  EXPECT_EQ(Ressourcenordner::finde(wurzeln, "Datei"), std::nullopt);
}

TEST_F(PaketTest, PaketFindetDateienNurInSeinemOrdner) {
  const std::string w = ordner("share/quenlar-converter");
  datei("share/quenlar-converter/App/bild.png");
  datei("share/quenlar-converter/App/sub/tabelle.tsv");
  datei("share/quenlar-converter/geheim.txt");
  Paket p("App", roh, {w});
  ASSERT_TRUE(p.ordner());
  EXPECT_EQ(*p.ordner(), w + "/App");
  EXPECT_EQ(p.modul(), "App");
  EXPECT_EQ(p.pfad("bild.png"), w + "/App/bild.png");
  EXPECT_EQ(p.pfad("sub/tabelle.tsv"), w + "/App/sub/tabelle.tsv");
  // Except for the first, these fail for their form and not for want of a file: from App/sub, two
  // steps up reach the root, where geheim.txt does exist. Joining an absolute path with the
  // fs::path operator / would discard the folder in front of it.
  for (const char* falsch : {"fehlt.png", "../geheim.txt", "sub/../../geheim.txt", "/etc/passwd", ""}) {
    EXPECT_EQ(p.pfad(falsch), std::nullopt) << falsch;
  }

  // Without a folder the texts still work; no file is found.
  Paket ohne("Fehlt", roh, {w});
  EXPECT_EQ(ohne.ordner(), std::nullopt);
  EXPECT_EQ(ohne.pfad("bild.png"), std::nullopt);
  ASSERT_NE(ohne.text("de", "a"), nullptr);
  EXPECT_EQ(*ohne.text("de", "a"), "Eins");
}

TEST(Paket, BevorzugteSprachenBeginnenMitDerProzesssprache) {
  Paket p("X", roh, {});
  EXPECT_EQ(p.sprachen(), (std::vector<std::string>{"de", "en"}));
  Texte::setzeSprache("en");
  // The package was built before the language was set, so the language has to be read at the time
  // of the call.
  EXPECT_EQ(p.bevorzugteSprachen(), (std::vector<std::string>{"en", "de"}));
  Texte::setzeSprache("de");
  EXPECT_EQ(p.bevorzugteSprachen(), (std::vector<std::string>{"de", "en"}));
  Paket nurEnglisch("Y", {{"en", "a\tOne\n"}}, {});
  // The process language is "de" at this point, but the package has no German table, so "de" must
  // not appear in the list.
  EXPECT_EQ(nurEnglisch.bevorzugteSprachen(), (std::vector<std::string>{"en"}));
  Paket leer("Z", {}, {});
  EXPECT_TRUE(leer.bevorzugteSprachen().empty());
  Texte::setzeSprache("");
}
