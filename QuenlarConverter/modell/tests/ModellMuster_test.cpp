// A filing pattern that names no file: the model names the reason, and a run
// that would file with it does not start (a run that replaces instead of
// filing does not use the pattern and starts).
#include "ConverterKern/ablage/Einpflegen.h"
#include "QuenlarConverter/modell/testhilfe/ModellTestHilfe.h"

namespace {

using namespace modelltest;
namespace fs = std::filesystem;

class Muster : public ModellTest {
 protected:
  // A folder with one file at 440 Hz, measured by a dry run of `m`.
  std::string vorbereitet(Modell& m) {
    const std::string a = clitest::ordner(ordner_ / "Eingang/Album");
    clitest::musik(a + "/01 a.flac", 440.0, 2.0, {{"ARTIST", "Anna"}, {"ALBUM", "Reise"}, {"TITLE", "Eins"}});
    m.setzeAnzeiger([](const QString&) {});
    m.uebernimm(QStringList{q(a)});
    EXPECT_TRUE(probelaufBisZumEnde(m));
    return a;
  }
};

}  // namespace

TEST_F(Muster, GrundFuerUnbrauchbareMuster) {
  Modell m;
  // Also a placeholder the filing does not know: it would become a folder
  // literally named "{foo}".
  for (const char* schlecht : {"", "/", ".", "./..", "//./", "{foo}/{titel}.{endung}"}) {
    m.setzeMuster(schlecht);
    ASSERT_TRUE(m.musterFehler()) << schlecht;
    EXPECT_EQ(*m.musterFehler(), q(*Einpflegen::pruefeMuster(schlecht))) << schlecht;
  }
  for (const char* gut : {"{titel}", "{kuenstler}/{album}/{nr} {titel}.{endung}", "Alles"}) {
    m.setzeMuster(gut);
    EXPECT_FALSE(m.musterFehler()) << gut;
  }
}

TEST_F(Muster, KeinLaufDerMitDemMusterEinsortiert) {
  const std::string sammlung = clitest::ordner(ordner_ / "Musik");
  Modell m;
  const std::string a = vorbereitet(m);
  m.setzeEinpflegen(true);
  m.setzeEinpflegenOrdner(q(sammlung));
  m.setzeMuster("/./");
  m.wandle();
  EXPECT_FALSE(m.laeuft());
  EXPECT_EQ(m.stand(), "✘ " + *m.musterFehler());  // as the command line says it
  // Another pattern: the refusal was about the old one.
  m.setzeMuster("./");
  EXPECT_TRUE(m.stand().isEmpty());
  m.wandle();
  EXPECT_EQ(m.stand(), "✘ " + *m.musterFehler());
  EXPECT_FALSE(m.feier());
  EXPECT_TRUE(clitest::inhalt(sammlung).empty());
  EXPECT_EQ(clitest::inhalt(a), (std::vector<std::string>{"01 a.flac"}));

  // Replacing in place does not use the pattern: that run starts.
  m.setzeErsetzen(true);
  m.wandle();
  EXPECT_TRUE(m.laeuft());
  ASSERT_TRUE(warte([&] { return !m.laeuft(); }, 300));
  EXPECT_TRUE(m.feier());

  // With a usable pattern again, filing runs (after a new dry run of the
  // source alone: the items of the last run are done).
  m.setzeErsetzen(false);
  m.setzeMuster("{kuenstler}/{titel}.{endung}");
  for (const auto& e : fs::directory_iterator(a))
    if (e.path().filename() != "01 a.flac") fs::remove_all(e.path());
  ASSERT_TRUE(probelaufBisZumEnde(m));
  ASSERT_TRUE(laufBisZumEnde(m));
  EXPECT_TRUE(fs::exists(fs::path(sammlung) / "Anna/Eins.flac"));
}
