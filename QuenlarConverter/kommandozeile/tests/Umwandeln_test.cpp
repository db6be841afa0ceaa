// The conversion run holds the sleep lock from the first measurement on and
// gives it back at the end.
#include "QuenlarConverter/kommandozeile/Umwandeln.h"

#include <gtest/gtest.h>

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

}  // namespace
