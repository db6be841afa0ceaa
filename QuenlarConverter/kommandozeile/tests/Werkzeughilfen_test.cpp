// Small rules of the tools: columns, memory figures, installed layout,
// halves of the memory check, comparison target names, decibels, album rows,
// whole lines from many threads.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <thread>

#include "QuenlarConverter/kommandozeile/Ausgabe.h"
#include "QuenlarConverter/kommandozeile/Messen.h"
#include "QuenlarConverter/testhilfe/CliTestHilfe.h"
#include "QuenlarConverter/kommandozeile/Speicherprobe.h"
#include "QuenlarConverter/kommandozeile/Spitzen.h"
#include "QuenlarConverter/kommandozeile/Umschau.h"
#include "QuenlarConverter/kommandozeile/Vergleichslauf.h"
#include "QuenlarConverter/gemeinsam/plattform/Installation.h"
#include "QuenlarConverter/kommandozeile/plattform/Speicherstand.h"

namespace {

// Holds small helper functions to fixed inputs and expected results, with struct tables where one
// rule has many cases. Two tests build real state in a temporary folder: one sends the shared
// error output into a file and reads it back, the other grows an install tree step by step, so the
// order of its checks matters. The live memory reading gets only wide bounds, because its value
// differs from run to run.
TEST(Ausgabe, SpaltenZaehlenSichtbareZeichen) {
  struct Fall {
    std::string text;
    // Both count visible characters, not bytes: the text is first cut to `schnitt`, then padded
    // with spaces to `breite`. "abcdef" with 3 and 5 becomes "abc" plus two spaces.
    size_t schnitt, breite;
    std::string erwartet;
  };
  const std::string eAkut = "e\xCC\x81";           // e + combining acute: one character
  const std::string flagge = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";  // regional indicators D E: one character
  const std::vector<Fall> faelle = {
      {"abc", 5, 6, "abc   "},
      {"abcdef", 3, 5, "abc  "},
      {"Größe", 4, 4, "Größ"},
      {eAkut + eAkut + "x", 2, 3, eAkut + eAkut + " "},
      {flagge + "ab", 2, 2, flagge + "a"},
      {"", 3, 2, "  "},
      {"a\xFF" "bc", 2, 3, "a\xFF "},  // not UTF-8: bytes that start characters
  };
  for (const auto& f : faelle) EXPECT_EQ(Ausgabe::spalte(f.text, f.schnitt, f.breite), f.erwartet) << f.text;
  // Thirteen bytes (3 + 8 + 2) make three visible characters.
  EXPECT_EQ(Ausgabe::zeichenzahl(eAkut + flagge + "ü"), 3u);
}

TEST(Ausgabe, ZeilenBleibenGanzAusVielenFaeden) {
  clitest::TempOrdner t;
  const std::string pfad = t / "aus";
  const int fd = ::open(pfad.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  Ausgabe::umleiten(-1, fd);
  std::vector<std::thread> faeden;
  // Long enough that lines written in pieces by several threads would likely mix and show up as
  // wrong lengths.
  const std::string lang(3000, 'x');
  // The number is captured by value because the loop variable changes while the threads run;
  // `lang` can be a reference since it outlives the joins.
  for (int f = 0; f < 8; ++f)
    faeden.emplace_back([f, &lang] {
      for (int i = 0; i < 200; ++i) Ausgabe::fehlerZeile("Faden " + std::to_string(f) + " " + lang + " Ende");
    });
  // All writers must have ended before the redirection is undone and the descriptor closed.
  for (auto& f : faeden) f.join();
  // Undone before the close, so that later output does not go to a closed or reused descriptor
  // number.
  Ausgabe::umleiten(-1, -1);
  ::close(fd);
  std::istringstream s(clitest::liesText(pfad));
  std::string z;
  int n = 0;
  while (std::getline(s, z)) {
    ++n;
    // 8 is "Faden ", one digit and a space, 5 is " Ende", which gives 3013. The sum holds only
    // while thread numbers have one digit.
    EXPECT_EQ(z.size(), 8 + lang.size() + 5) << n;
    EXPECT_EQ(z.rfind("Faden ", 0), 0u);
  }
  // 8 threads times 200 lines; a lost, split or merged line changes the count.
  EXPECT_EQ(n, 1600);
}

TEST(Speicherstand, RssAnonAusStatus) {
  // The figure is in kB and is divided by 1024, so 2048 gives 2.0.
  EXPECT_EQ(Speicherstand::ausStatus("Name:\tx\nRssAnon:\t    2048 kB\nRssFile:\t1 kB\n"), 2.0);
  EXPECT_EQ(Speicherstand::ausStatus("RssAnon:\t1536 kB"), 1.5);
  // A missing line, a non-number or another unit gives no value rather than 0, so an unreadable
  // figure cannot pass for a small one.
  EXPECT_EQ(Speicherstand::ausStatus("VmRSS:\t2048 kB\n"), std::nullopt);
  EXPECT_EQ(Speicherstand::ausStatus("RssAnon:\tviel kB\n"), std::nullopt);
  EXPECT_EQ(Speicherstand::ausStatus("RssAnon:\t12 MB\n"), std::nullopt);
  const double jetzt = Speicherstand::residentAnonymMB();
  EXPECT_GT(jetzt, 0.0);
  EXPECT_LT(jetzt, 4096.0);
}

TEST(Installation, NurAusEinemInstalliertenPraefix) {
  clitest::TempOrdner t;
  const std::string praefix = clitest::ordner(t / "usr");
  clitest::ordner(praefix + "/bin");
  // An empty file will do: the check looks at the layout around the program, not at its content.
  clitest::schreibeText(praefix + "/bin/quenlar-converter", "");
  const std::string programm = praefix + "/bin/quenlar-converter";
  EXPECT_FALSE(Installation::istInstalliert(programm, ""));  // no resource root
  clitest::ordner(praefix + "/share/quenlar-converter/TovraneCore");
  EXPECT_FALSE(Installation::istInstalliert(programm, ""));  // staged resources, no marker
  clitest::schreibeText(praefix + "/share/quenlar-converter/" + std::string(Installation::markenName), "");
  EXPECT_TRUE(Installation::istInstalliert(programm, t / "anderswo"));
  // The marker is still there, yet a prefix equal to the given build folder does not count as
  // installed.
  EXPECT_FALSE(Installation::istInstalliert(programm, praefix));  // the build folder itself
  clitest::schreibeText(praefix + "/CMakeCache.txt", "");
  EXPECT_FALSE(Installation::istInstalliert(programm, ""));  // a build tree
  EXPECT_FALSE(Installation::istInstalliert("", ""));
  // The tests themselves run from the build tree.
  EXPECT_FALSE(Installation::laeuftInstalliert());
}

TEST(Speicherprobe, Haelften) {
  struct Fall {
    std::vector<double> werte;
    double erste, zweite;
  };
  // With an odd count the middle value goes to the second half: {1, 2, 3} gives 1 and (2 + 3) / 2
  // = 2.5. An empty half counts as 0, so a single value lands in the second.
  const std::vector<Fall> faelle = {
      {{}, 0, 0}, {{7}, 0, 7}, {{4, 6}, 4, 6}, {{1, 2, 3}, 1, 2.5}, {{1, 2, 3, 5}, 1.5, 4},
  };
  for (const auto& f : faelle) {
    const auto h = Speicherprobe::haelften(f.werte);
    EXPECT_DOUBLE_EQ(h.erste, f.erste) << f.werte.size();
    EXPECT_DOUBLE_EQ(h.zweite, f.zweite) << f.werte.size();
  }
}

TEST(Speicherprobe, Urteil) {
  struct Fall {
    double spitze, trend;
    size_t umgerechnet;
    bool ohneWert;
    std::vector<std::string> zeilen;
    int code;
  };
  const std::string gut1 = "✔ Spitze unter 300 MB", gut2 = "✔ Waechst nicht mit der Anzahl";
  // Both limits are inclusive: 300.0 and 30.0 still pass. Code 1 means a missed criterion, with
  // one line for each of the two; code 2 means nothing could be judged, and a single line then
  // replaces both.
  const std::vector<Fall> faelle = {
      {12, 1.4, 20, false, {gut1, gut2}, 0},
      {300.0, 30.0, 2, false, {gut1, gut2}, 0},
      {300.1, 0, 2, false, {"✘ Kriterium 1 verfehlt: 300.1 MB > 300 MB", gut2}, 1},
      {50, 30.05, 9, false, {gut1, "✘ Kriterium 1 verfehlt: waechst um 30.1 MB ueber den Stapel"}, 1},
      {400, 99, 9, false,
       {"✘ Kriterium 1 verfehlt: 400.0 MB > 300 MB", "✘ Kriterium 1 verfehlt: waechst um 99.0 MB ueber den Stapel"}, 1},
      {10, 0, 1, false, {"✘ Weniger als zwei Dateien umgerechnet — kein Trend zu beurteilen"}, 2},
      {10, 0, 0, false, {"✘ Weniger als zwei Dateien umgerechnet — kein Trend zu beurteilen"}, 2},
      {10, 0, 20, true, {"✘ Kein Speicherwert lesbar (RssAnon in /proc/self/status) — nichts zu beurteilen"}, 2},
  };
  for (const auto& f : faelle) {
    const auto u = Speicherprobe::urteil(f.spitze, f.trend, f.umgerechnet, f.ohneWert);
    EXPECT_EQ(u.zeilen, f.zeilen) << f.spitze << " " << f.trend;
    EXPECT_EQ(u.code, f.code) << f.spitze << " " << f.trend;
  }
}

TEST(Vergleichslauf, ZielName) {
  EXPECT_EQ(Vergleichslauf::zielName(443.99), "528");
  // 0.005 away from 443.99 still gets the special name; 443.97 is too far off and is rounded to a
  // whole number.
  EXPECT_EQ(Vergleichslauf::zielName(443.985), "528");
  EXPECT_EQ(Vergleichslauf::zielName(443.97), "444");
  EXPECT_EQ(Vergleichslauf::zielName(432), "432");
  // The tie goes to the even number, so this is 440 and not 441.
  EXPECT_EQ(Vergleichslauf::zielName(440.5), "440");
}

TEST(Messvergleich, SekundenUndAntwortenOhneTon) {
  constexpr double unendlich = std::numeric_limits<double>::infinity();
  for (const double gut : {0.001, 1.0, 90.0, 1e6}) EXPECT_EQ(Messvergleich::sekundenFehler(gut), std::nullopt) << gut;
  // NaN and infinity need their own cases: NaN fails every ordered comparison, so a test for "0 or
  // less" would miss it, and infinity is above 0.
  for (const double schlecht : {0.0, -0.0, -5.0, std::nan(""), unendlich, -unendlich}) {
    const auto m = Messvergleich::sekundenFehler(schlecht);
    ASSERT_TRUE(m.has_value()) << schlecht;
    EXPECT_EQ(m->rfind("Als Sekunden geht nur eine Zahl über 0, nicht „", 0), 0u) << *m;
  }
  EXPECT_EQ(*Messvergleich::sekundenFehler(-5), "Als Sekunden geht nur eine Zahl über 0, nicht „-5“.");

  struct Fall {
    const char* was;
    Messung::Ergebnis m;
    bool ohneTon;
  };
  // Neither 440 Hz nor zero confidence alone means no sound: 440.3 without confidence and 440 with
  // 0.9 both count as readings. A 4 % share of sounding blocks counts as none, even at confidence
  // 0.9.
  const Fall faelle[] = {
      {"silence", Messung::Ergebnis(440, 0, 0, 0, 0), true},
      {"sound in 4 % of the blocks", Messung::Ergebnis(432, -31.8, 0.9, 0.04, 0), true},
      {"sound but not one peak", Messung::Ergebnis(440, 0, 0, 1, 0), true},
      {"a reading without confidence", Messung::Ergebnis(440.3, 1.2, 0, 1, 0), false},
      {"exactly 440 Hz, sure", Messung::Ergebnis(440, 0, 0.9, 1, 0), false},
      {"a sure reading", Messung::Ergebnis(432.1, -31.4, 0.8, 0.9, 0), false},
  };
  for (const Fall& f : faelle) EXPECT_EQ(Messvergleich::ohneTon(f.m), f.ohneTon) << f.was;
}

TEST(Spitzenprobe, Dezibel) {
  EXPECT_DOUBLE_EQ(Spitzenprobe::dezibel(1.0f), 0.0);
  // A peak above full scale is clamped to 0 instead of giving a negative distance.
  EXPECT_DOUBLE_EQ(Spitzenprobe::dezibel(1.5f), 0.0);
  EXPECT_NEAR(Spitzenprobe::dezibel(0.70794576f), 3.0, 1e-5);
  // The result is the positive distance below full scale: 20 · log10(1 / 0.5) = 6.0206.
  EXPECT_NEAR(Spitzenprobe::dezibel(0.5f), 6.0206, 1e-4);
}

TEST(Umschau, ZeileErstAbVierTiteln) {
  Umschau::Album a{"A", "/m", {{"1", 440, 0.5}, {"2", 442, 0.7}, {"3", 446, 0.9}}, 0};
  EXPECT_EQ(Umschau::zeileFuer(a), std::nullopt);
  // The fourth title is the one that makes a row possible.
  a.werte.push_back({"4", 452, 0.3});
  const auto z = Umschau::zeileFuer(a);
  ASSERT_TRUE(z.has_value());
  // (440 + 442 + 446 + 452) / 4 = 445, which is 5 from 440; the spread is 452 − 440 = 12.
  EXPECT_DOUBLE_EQ(z->mittel, 445.0);
  EXPECT_DOUBLE_EQ(z->spanne, 12.0);
  EXPECT_DOUBLE_EQ(z->sicher, 0.6);
  EXPECT_DOUBLE_EQ(z->abstand, 5.0);
  // The spread weighs three times (3 · 12 = 36), and the mean confidence 0.6 scales the sum to
  // 24.6.
  EXPECT_DOUBLE_EQ(z->punkte, (5.0 + 36.0) * 0.6);
  // The distance counts up to 6 Hz.
  Umschau::Album fern{"B", "/m", {{"1", 460, 1}, {"2", 460, 1}, {"3", 460, 1}, {"4", 460, 1}}, 0};
  // The mean lies 20 Hz from 440 but counts as 6; with no spread and full confidence, that is the
  // whole score.
  EXPECT_DOUBLE_EQ(Umschau::zeileFuer(fern)->punkte, 6.0);
}

}  // namespace
