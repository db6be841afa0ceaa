// The conversion run holds the sleep lock from the first measurement on and
// gives it back at the end; a run that fails inside ends with exit code 1.
#include "QuenlarConverter/kommandozeile/Umwandeln.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "ConverterKern/ablage/AblageProbe.h"
#include "ConverterKern/allgemein/Sprache.h"
#include "QuenlarConverter/kommandozeile/Ausgabe.h"
#include "QuenlarConverter/testhilfe/CliTestHilfe.h"
#include "ConverterKern/ablage/Einpflegen.h"

namespace {

int gehalten = 0;
std::vector<std::string> gruende;
int nimm(const std::string& grund) {
  ++gehalten;
  gruende.push_back(grund);
  return 3;
}
void gibFrei(int) { --gehalten; }

TEST(Umwandeln, SchlafsperreVorDemMessen) {
  clitest::TempOrdner t;
  clitest::musik(t / "a.flac", 440.0, 0.5);
  clitest::musik(t / "b.flac", 440.0, 0.5);
  const int leer = ::open("/dev/null", O_WRONLY);
  Ausgabe::umleiten(leer, leer);

  std::vector<int> beimMessen;
  Umwandeln::Umgebung u;
  u.schlaf = Schlafsperre::Dienst{&nimm, &gibFrei};
  u.messer = [&](const std::string&, double) {
    beimMessen.push_back(gehalten);
    return Messung::Ergebnis(440.0, 0.0, 0.0, 1.0, 0.0);  // not confident: nothing is converted
  };
  const int code = Umwandeln::lauf({.ordner = t.pfad(), .zielA4 = 432.0}, u);
  Ausgabe::umleiten(-1, -1);
  ::close(leer);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(beimMessen, (std::vector<int>{1, 1}));
  EXPECT_EQ(gehalten, 0);
  EXPECT_EQ(gruende, (std::vector<std::string>{"QUENLAR Converter rechnet um (Kommandozeile)"}));
}

// A failure inside the run (here thrown from the filing's seam once the
// original at the target went into the backup) is no success: exit code 1,
// a "✘ " line that names it, and no report made of nothing.
TEST(Umwandeln, InnererFehlerEndetMitEins) {
  clitest::TempOrdner t;
  // The backup goes beside the library's parent: inside the test's folder.
  const std::string quelle = clitest::ordner(t / "Eingang"), sammlung = clitest::ordner(t / "Musik/Sammlung");
  clitest::musik(quelle + "/a.flac", 440.0, 0.5);
  clitest::musik(sammlung + "/a.flac", 441.0, 0.5);  // another, unconverted original where the file goes
  struct Probe {
    Probe() { AblageProbe::nachSicherung = [](const std::string&) { throw std::runtime_error("Probe versagt"); }; }
    ~Probe() { AblageProbe::nachSicherung = nullptr; }
  } probe;
  const std::string aus = t / "aus", fehler = t / "fehler";
  const int a = ::open(aus.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int f = ::open(fehler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Ausgabe::umleiten(a, f);
  Umwandeln::Umgebung u;
  u.schlaf = Schlafsperre::Dienst{&nimm, &gibFrei};
  // Already at the target: filed with its source, no conversion needed.
  u.messer = [](const std::string&, double) { return Messung::Ergebnis(432.0, 0.0, 0.9, 1.0, 2.0); };
  const int code =
      Umwandeln::lauf({.ordner = quelle, .zielA4 = 432.0, .einpflegenNach = sammlung, .muster = "{titel}.{endung}"}, u);
  Ausgabe::umleiten(-1, -1);
  ::close(a);
  ::close(f);
  EXPECT_EQ(code, 1);
  const std::string zeilen = clitest::liesText(fehler);
  EXPECT_NE(zeilen.find("✘ " + ::lok("lauf.versagt", std::string("Probe versagt")) + "\n"), std::string::npos) << zeilen;
  EXPECT_EQ(clitest::liesText(aus), "");
  EXPECT_TRUE(clitest::gibtEs(t / "Originale vor 432/a.flac"));  // the seam threw after the backup
}

}  // namespace
