// Notice files and the transit marker.
#include "ConverterKern/ablage/Meldung.h"

#include <gtest/gtest.h>

#include <ctime>
#include <sstream>

#include "ConverterKern/testhilfe/AblageTestHilfe.h"
#include "ConverterKern/auftrag/Durchreise.h"
#include "ConverterKern/allgemein/Sprache.h"

using namespace ablagetest;

namespace {

// Local time in a fixed zone, so that the expected names do not depend on
// the machine's: the process runs in UTC while `Zone` lives.
struct Zone {
  std::string vorher;
  bool hatte;
  Zone() : hatte(std::getenv("TZ") != nullptr) {
    if (hatte) vorher = std::getenv("TZ");
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  ~Zone() {
    if (hatte) {
      ::setenv("TZ", vorher.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
};

std::chrono::system_clock::time_point sekunden(int64_t seitEpoche) {
  return std::chrono::system_clock::time_point(std::chrono::seconds(seitEpoche));
}

}  // namespace

TEST(Meldung, Namen) {
  EXPECT_EQ(Meldung::ordner("/M/L"), "/M/L/.quenlar-neu");
  EXPECT_EQ(Meldung::ordnerWeg("/M/L"), "/M/L/.quenlar-weg");
  const Zone utc;
  EXPECT_EQ(Meldung::dateiname(sekunden(1741944605)), "2025-03-14-093005.txt");
  EXPECT_EQ(Meldung::dateiname(sekunden(946684799)), "1999-12-31-235959.txt");
}

TEST(Meldung, SchreibtEinenPfadJeZeile) {
  TempOrdner t;
  const Zone utc;
  const auto zeit = sekunden(1741944605);  // 2025-03-14 09:30:05 UTC
  const std::vector<std::string> pfade = {"/M/L/a.flac", "", "/M/L/./Anna/../Anna/01.flac", "/M/L/a.flac",
                                          "/M/L/Caf\xC3\xA9.flac"};
  const auto datei = Meldung::schreibe(pfade, t / "L", zeit, Meldung::ordnername);
  ASSERT_TRUE(datei);
  EXPECT_EQ(*datei, t / "L/.quenlar-neu/2025-03-14-093005.txt");
  EXPECT_EQ(lies(*datei), "/M/L/a.flac\n/M/L/Anna/01.flac\n/M/L/Caf\xC3\xA9.flac\n");
  // Within the same second: old lines kept, only the new path added.
  ASSERT_TRUE(Meldung::schreibe({"/M/L/Anna/01.flac", "/M/L/b.flac"}, t / "L", zeit, Meldung::ordnername));
  EXPECT_EQ(lies(*datei), "/M/L/a.flac\n/M/L/Anna/01.flac\n/M/L/Caf\xC3\xA9.flac\n/M/L/b.flac\n");
  EXPECT_EQ(namen(t / "L/.quenlar-neu"), std::vector<std::string>{"2025-03-14-093005.txt"});  // no temporary left
  // The removal twin.
  const auto weg = Meldung::schreibeEntfernt({"/M/L/alt.flac"}, t / "L", zeit);
  ASSERT_TRUE(weg);
  EXPECT_EQ(*weg, t / "L/.quenlar-weg/2025-03-14-093005.txt");
}

// Every line names a file that is there: a name stored decomposed ("e" and
// U+0301) is listed so, beside its precomposed twin, which on this file
// system is another file.
TEST(Meldung, ListetNamenWieSieAufDerPlatteStehen) {
  TempOrdner t;
  const std::string zerlegt = t / "L/Caf" "e\xCC\x81.flac", ganz = t / "L/Caf\xC3\xA9.flac";
  schreibe(zerlegt, "a");
  schreibe(ganz, "b");
  const auto datei = Meldung::schreibe({zerlegt, ganz, zerlegt}, t / "L", sekunden(1741944605), Meldung::ordnername);
  ASSERT_TRUE(datei);
  EXPECT_EQ(lies(*datei), zerlegt + "\n" + ganz + "\n");
  std::istringstream zeilen(lies(*datei).value_or(""));
  for (std::string z; std::getline(zeilen, z);) EXPECT_TRUE(da(z)) << z;
}

TEST(Meldung, NichtsZuMeldenUndUnlesbareAlteDatei) {
  TempOrdner t;
  const Zone utc;
  const auto zeit = sekunden(1735787045);  // 2025-01-02 03:04:05 UTC
  EXPECT_EQ(Meldung::schreibe({}, t / "L", zeit, Meldung::ordnername), std::nullopt);
  EXPECT_EQ(Meldung::schreibe({"", ""}, t / "L", zeit, Meldung::ordnername), std::nullopt);
  EXPECT_FALSE(da(t / "L"));
  // An old file that is no UTF-8 text is replaced by the new paths.
  schreibe(t / "L/.quenlar-neu/2025-01-02-030405.txt", "\xFF\xFE kaputt\n");
  const auto datei = Meldung::schreibe({"/M/x.flac"}, t / "L", zeit, Meldung::ordnername);
  ASSERT_TRUE(datei);
  EXPECT_EQ(lies(*datei), "/M/x.flac\n");
  // A file where the notice folder should be: nothing written.
  schreibe(t / "K/.quenlar-neu", "im Weg");
  EXPECT_EQ(Meldung::schreibe({"/M/x.flac"}, t / "K", zeit, Meldung::ordnername), std::nullopt);
  EXPECT_EQ(lies(t / "K/.quenlar-neu"), "im Weg");
}

TEST(Meldung, PfadeMitZeilenumbruchBleibenDraussenUndWerdenGenannt) {
  TempOrdner t;
  const Zone utc;
  const auto zeit = sekunden(1741944605);  // 2025-03-14 09:30:05 UTC
  std::vector<std::string> ausgelassen;
  const std::vector<std::string> pfade = {"/M/gut.flac", "/M/zwei\nZeilen.flac", "/M/wagen\rruecklauf.flac",
                                          "/M/kein-utf8-\xFF.flac"};
  const auto datei = Meldung::schreibe(pfade, t / "L", zeit, Meldung::ordnername, &ausgelassen);
  ASSERT_TRUE(datei);
  EXPECT_EQ(lies(*datei), "/M/gut.flac\n");
  EXPECT_EQ(ausgelassen, (std::vector<std::string>{pfade[1], pfade[2], pfade[3]}));
  EXPECT_FALSE(Meldung::passtInZeile(pfade[1]));
  EXPECT_TRUE(Meldung::passtInZeile(pfade[0]));
  const std::string hinweis = Meldung::hinweisAusgelassen(pfade[1]);
  EXPECT_EQ(hinweis, lok("meldung.ausgelassen", std::string("/M/zwei\\nZeilen.flac")));
  EXPECT_EQ(hinweis.find('\n'), std::string::npos);
  EXPECT_NE(Meldung::hinweisAusgelassen(pfade[3]).find("\\xFF"), std::string::npos);
  // Only unfit paths: nothing is written at all.
  ausgelassen.clear();
  EXPECT_EQ(Meldung::schreibe({pfade[1]}, t / "K", zeit, Meldung::ordnername, &ausgelassen), std::nullopt);
  EXPECT_EQ(ausgelassen.size(), 1u);
}

TEST(Durchreise, MarkiertNurOrdnerAusserhalbDerSammlung) {
  TempOrdner t;
  legeOrdnerAn(t / "L/A");
  legeOrdnerAn(t / "E");
  legeOrdnerAn(t / "L2");
  const std::string marke = Durchreise::markenname;
  EXPECT_EQ(marke, ".quenlar-durchreise");
  EXPECT_FALSE(Durchreise::markiere(t / "L", t / "L"));
  EXPECT_FALSE(Durchreise::markiere(t / "L/A", t / "L/"));
  EXPECT_FALSE(da(t / "L/" + marke));
  EXPECT_FALSE(da(t / "L/A/" + marke));
  EXPECT_TRUE(Durchreise::markiere(t / "L2", t / "L"));  // begins like the library, lies beside it
  EXPECT_TRUE(Durchreise::markiere(t / "E", t / "L"));
  ASSERT_TRUE(da(t / "E/" + marke));
  EXPECT_EQ(lies(t / "E/" + marke), "");
  // A second call leaves the marker as it is.
  schreibe(t / "E/" + marke, "vom Nutzer beschrieben");
  EXPECT_TRUE(Durchreise::markiere(t / "E", t / "L"));
  EXPECT_EQ(lies(t / "E/" + marke), "vom Nutzer beschrieben");
  // No library: every existing folder is marked; a file or a missing path never.
  EXPECT_TRUE(Durchreise::markiere(t / "L/A", std::nullopt));
  schreibe(t / "datei", "x");
  EXPECT_FALSE(Durchreise::markiere(t / "datei", std::nullopt));
  EXPECT_FALSE(Durchreise::markiere(t / "fehlt", std::nullopt));
  // A link into the library counts as the library.
  ::symlink((t / "L").c_str(), (t / "Verweis").c_str());
  EXPECT_TRUE(Durchreise::liegtIn(t / "Verweis", t / "L"));
  EXPECT_FALSE(Durchreise::liegtIn(t / "E", std::string()));
}
