// Reading the command line: which tool runs with which arguments, help and
// unknown words, number and value rules, the folder check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "QuenlarConverter/kommandozeile/App.h"
#include "QuenlarConverter/kommandozeile/Zahlwort.h"
#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "QuenlarConverter/kommandozeile/Ausgabe.h"
#include "QuenlarConverter/testhilfe/CliTestHilfe.h"

namespace {

using Aufruf::Plan;
using Aufruf::Werkzeug;
using Fall = Plan::Fall;

// One row of the table in Deute: the words given and the plan expected from them. The window and
// help rows compare neither tool nor values, so U and the empty list are mere fillers there.
struct Erwartung {
  std::vector<std::string> argumente;  // without the program path
  Fall fall;
  Werkzeug werkzeug;                   // for Fall::werkzeug
  std::vector<std::string> werte;      // tool values, or the unknown words
  // In the table this is true exactly for the rows in which some word begins with "--"; "-h" and
  // "-x" alone do not set it.
  bool warnen;
};

// Names a row in failure messages. The brackets keep word borders and empty words visible:
// "--umwandeln" and "D" give "[--umwandeln][D]".
std::string titel(const std::vector<std::string>& a) {
  std::string t;
  for (const auto& w : a) t += "[" + w + "]";
  return t;
}

// Checks how deute() ranks the cases. Help wins over a tool and over unknown words; after the
// folder "-3" is a value but "-v" is unknown; and "--messen f --umwandeln" still runs messen
// although the second tool has no value. A new option or tool that changes this ranking shows up
// here as a changed row.
TEST(Aufruf, Deute) {
  const auto U = Werkzeug::umwandeln;
  const std::vector<Erwartung> faelle = {
      {{}, Fall::fenster, U, {}, false},
      {{"-psn_0_4711"}, Fall::fenster, U, {}, false},
      {{"ordner", "datei"}, Fall::fenster, U, {}, false},
      {{"--hilfe"}, Fall::hilfe, U, {}, true},
      {{"-h"}, Fall::hilfe, U, {}, false},
      {{"--umwandeln", "D", "--hilfe"}, Fall::hilfe, U, {}, true},
      {{"--hilfe", "--gibtsnicht"}, Fall::hilfe, U, {}, true},
      {{"--gibtsnicht"}, Fall::unbekannt, U, {"--gibtsnicht"}, true},
      {{"-x", "wort", "-psn_1"}, Fall::unbekannt, U, {"-x"}, false},
      {{"--umwandeln", "D", "--bla", "-q"}, Fall::unbekannt, U, {"--bla", "-q"}, true},
      {{"--umwandeln", "D", "440", "Name", "-v"}, Fall::unbekannt, U, {"-v"}, true},
      // Every word not understood, also a tool or sub-option without its value.
      {{"--umwandeln", "--x", "--y"}, Fall::unbekannt, U, {"--umwandeln", "--x", "--y"}, true},
      {{"--umwandeln", "D", "--quelle", "--x", "-y"}, Fall::unbekannt, U, {"--quelle", "--x", "-y"}, true},
      {{"--quelle", "--x"}, Fall::unbekannt, U, {"--quelle", "--x"}, true},
      {{"--umwandeln"}, Fall::unbekannt, U, {"--umwandeln"}, true},
      {{"--einpflegen", "L"}, Fall::unbekannt, U, {"--einpflegen"}, true},
      {{"--ausschnitt", "k"}, Fall::unbekannt, U, {"--ausschnitt"}, true},
      // The positions end at the first "--" word.
      {{"--umwandeln", "D", "--einpflegen", "L"}, Fall::werkzeug, U, {"D"}, true},
      {{"--umwandeln", "D", "440", "Name", "mehr"}, Fall::werkzeug, U, {"D", "440", "Name"}, true},
      {{"--umwandeln", "D", "-3"}, Fall::werkzeug, U, {"D", "-3"}, true},
      {{"--einpflegen", "--umwandeln", "D"}, Fall::werkzeug, U, {"D"}, true},
      {{"--umwandeln", "--einpflegen", "L"}, Fall::unbekannt, U, {"--umwandeln", "--einpflegen"}, true},
      // Dispatch order, not position, decides.
      {{"--umwandeln", "B", "--umschau", "A"}, Fall::werkzeug, Werkzeug::umschau, {"A"}, true},
      {{"--messen", "f", "--umwandeln"}, Fall::werkzeug, Werkzeug::messen, {"f"}, true},
      {{"--vergleich", "S", "a=x", "b=y", "440"}, Fall::werkzeug, Werkzeug::vergleich, {"S", "a=x", "b=y", "440"}, true},
      {{"--ausschnitt", "k", "m", "30", "x"}, Fall::werkzeug, Werkzeug::ausschnitt, {"k", "m", "30"}, true},
      {{"--speicherprobe", "D", "-5"}, Fall::werkzeug, Werkzeug::speicherprobe, {"D", "-5"}, true},
      {{"--probelauf", "D", "--quelle", "440"}, Fall::werkzeug, Werkzeug::probelauf, {"D"}, true},
      {{"--abbild"}, Fall::werkzeug, Werkzeug::abbild, {}, true},
      {{"--abbild-store", "aus"}, Fall::werkzeug, Werkzeug::abbildStore, {"aus"}, true},
  };
  for (const auto& e : faelle) {
    SCOPED_TRACE(titel(e.argumente));
    // deute() gets the program path as its first word, as in argv; the table leaves it out.
    std::vector<std::string> a{"/usr/bin/quenlar-converter"};
    a.insert(a.end(), e.argumente.begin(), e.argumente.end());
    const Plan p = Aufruf::deute(a);
    EXPECT_EQ(p.fall, e.fall);
    EXPECT_EQ(p.warnen, e.warnen);
    if (e.fall == Fall::werkzeug) {
      EXPECT_EQ(p.werkzeug, e.werkzeug);
      EXPECT_EQ(p.werte, e.werte);
    } else if (e.fall == Fall::unbekannt) {
      // The list holds the words not understood in the order they were given, so the order is
      // compared too.
      EXPECT_EQ(p.unbekannt, e.werte);
    }
  }
}

// Words that no option takes, when a tool runs.
TEST(Aufruf, UeberzaehligeWoerter) {
  // Each entry pairs the words given with the surplus expected. "--umwandeln" takes at most three
  // words, so of "D 440 Name mehr noch" the last two are left over; a word before the tool or
  // behind a sub-option's value is surplus as well, while "-psn_1" is not reported.
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> faelle = {
      {{"--umwandeln", "D", "440", "Name"}, {}},
      {{"--umwandeln", "D", "440", "Name", "mehr", "noch"}, {"mehr", "noch"}},
      {{"vorne", "--umschau", "D"}, {"vorne"}},
      {{"--umwandeln", "D", "--einpflegen", "L", "M"}, {"M"}},
      {{"--umwandeln", "D", "--einpflegen", "L", "-psn_1"}, {}},
      {{"--umschau", "A", "--umwandeln", "B", "440"}, {}},  // the positions of a tool that does not run
      {{"--vergleich", "S", "a=x", "b=y", "440"}, {}},
      {{"--abbild", "aus", "mehr"}, {"mehr"}},
  };
  for (const auto& [argumente, erwartet] : faelle) {
    SCOPED_TRACE(titel(argumente));
    std::vector<std::string> a{"/usr/bin/quenlar-converter"};
    a.insert(a.end(), argumente.begin(), argumente.end());
    const Plan p = Aufruf::deute(a);
    // Surplus words are only reported; they do not keep the tool from being chosen.
    EXPECT_EQ(p.fall, Fall::werkzeug);
    EXPECT_EQ(p.ueberzaehlig, erwartet);
  }
}

TEST(Aufruf, Zahlen) {
  // "0x1B8" is hexadecimal, which strtod syntax allows: 256 + 176 + 8 = 440. "440 " and "440Hz"
  // fail because parsing stops before the end of the word.
  const std::vector<std::pair<std::string, std::optional<double>>> zahlen = {
      {"440", 440.0}, {"440.5", 440.5}, {"+432", 432.0}, {"4.4e2", 440.0}, {"-3", -3.0}, {"0x1B8", 440.0},
      {"440 ", std::nullopt}, {"440,5", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt}, {"440Hz", std::nullopt},
  };
  for (const auto& [wort, erwartet] : zahlen) EXPECT_EQ(Aufruf::zahl(wort), erwartet) << wort;
  // strtod also reads "inf" and "nan", so zahl() lets them through and a range check such as
  // pruefeZiel() has to refuse them. NaN equals nothing, not even itself, and so cannot be a row
  // of the table above.
  EXPECT_TRUE(std::isinf(*Aufruf::zahl("inf")));
  EXPECT_TRUE(std::isnan(*Aufruf::zahl("nan")));

  // The last word has twenty digits and exceeds long long (about 9.22e18), so from_chars reports
  // an error. "3.5" and "1e3" stop after the first digit and are refused for the rest.
  const std::vector<std::pair<std::string, std::optional<long long>>> ganze = {
      {"7", 7}, {"+7", 7}, {"-3", -3}, {"0", 0}, {"3.5", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt},
      {"-", std::nullopt}, {"+-5", std::nullopt}, {"1e3", std::nullopt}, {"99999999999999999999", std::nullopt},
  };
  for (const auto& [wort, erwartet] : ganze) EXPECT_EQ(Aufruf::ganzzahl(wort), erwartet) << wort;

  const std::vector<std::string> werte = {"D", "--440", "440"};
  // Index 1 holds "--440", which is no number, and index 3 lies past the three values; both give
  // none, so a caller need not check the length first.
  EXPECT_EQ(Aufruf::zahlAn(werte, 1), std::nullopt);
  EXPECT_EQ(Aufruf::zahlAn(werte, 2), 440.0);
  EXPECT_EQ(Aufruf::zahlAn(werte, 3), std::nullopt);
}

// Both ends of the range belong to it: 400.0 and 470.0 pass, 399.99 and 470.01 do not. 528 is
// refused, while 443.99, the A4 that puts C5 at 528 Hz, is accepted.
TEST(Aufruf, ZielImFreienBereich) {
  for (double gut : {400.0, 432.0, 443.99, 470.0}) EXPECT_EQ(Aufruf::pruefeZiel(gut, "x"), std::nullopt) << gut;
  for (double schlecht : std::vector<double>{0.0, -432.0, 399.99, 470.01, 528.0, INFINITY, -INFINITY, NAN}) {
    const auto m = Aufruf::pruefeZiel(schlecht, "wort");
    ASSERT_TRUE(m.has_value()) << schlecht;
    // rfind with start 0 can match only at the beginning, so this tests the prefix.
    EXPECT_EQ(m->rfind("✘ ", 0), 0u);
    EXPECT_NE(m->find("„wort“"), std::string::npos);
    // "wort" has no comma, so mitPunkt() gives none and the hint about the point must be missing.
    EXPECT_EQ(m->find("Punkt"), std::string::npos);
  }
  // A decimal comma is refused with the same number written with a point.
  struct Komma {
    std::string wort;
    bool hinweis;
  };
  // The hint depends on the notation alone: "4,5" gets it although 4.5 Hz is out of range, and
  // "440," gets it because "440." parses. "4,4,0" has two commas and "a.b" is no number, so
  // neither does.
  for (const Komma& k : {Komma{"440,5", true}, Komma{"4,5", true}, Komma{"440,", true}, Komma{"4,4,0", false},
                         Komma{"a,b", false}}) {
    // NAN forces the refusal whatever the word says, as Vergleichslauf does for a word with a
    // comma.
    const auto m = Aufruf::pruefeZiel(NAN, k.wort);
    ASSERT_TRUE(m.has_value()) << k.wort;
    EXPECT_EQ(m->rfind("✘ Als Ziel geht ein A4 von 400 bis 470 Hz, nicht „" + k.wort + "“.", 0), 0u) << *m;
    // Replaces every comma, so for "4,4,0" the text searched for is "4.4.0", which must not
    // appear.
    std::string punkt = k.wort;
    std::replace(punkt.begin(), punkt.end(), ',', '.');
    EXPECT_EQ(m->find(" Dezimalstellen mit Punkt schreiben: „" + punkt + "“.") != std::string::npos, k.hinweis) << *m;
  }
}

// A sub-option can be given and still have no value: "--einpflegen" is followed by another "--"
// word and "--sicherung" ends the line. "--muster" occurs twice, and its first value counts.
TEST(Aufruf, Unteroptionen) {
  const std::vector<std::string> a = {"p", "--muster", "{titel}", "--einpflegen", "--muster", "x", "--sicherung"};
  EXPECT_EQ(Aufruf::unteroption(a, "--muster").wert, "{titel}");
  EXPECT_TRUE(Aufruf::unteroption(a, "--einpflegen").gegeben);
  EXPECT_EQ(Aufruf::unteroption(a, "--einpflegen").wert, std::nullopt);
  EXPECT_TRUE(Aufruf::unteroption(a, "--sicherung").gegeben);
  EXPECT_EQ(Aufruf::unteroption(a, "--sicherung").wert, std::nullopt);
  EXPECT_FALSE(Aufruf::unteroption(a, "--ersetzen").gegeben);

  // Here too the first occurrence wins, 441.5 and not 1. A value that does not parse gives the
  // same result as a missing one.
  EXPECT_EQ(quelleVonHand({"p", "--quelle", "441.5", "--quelle", "1"}), 441.5);
  EXPECT_EQ(quelleVonHand({"p", "--quelle", "abc"}), std::nullopt);
  EXPECT_EQ(quelleVonHand({"p", "--quelle"}), std::nullopt);
  EXPECT_EQ(quelleVonHand({"p"}), std::nullopt);
}

// Sends the error lines to a temporary file, so that the refusals of ordnerDa() can be compared
// word for word.
TEST(Aufruf, OrdnerDa) {
  clitest::TempOrdner t;
  clitest::schreibeText(t / "Lied.flac", "x");
  // mkstemp writes the final name over the X's, so this has to be a writable array.
  char name[] = "/tmp/quenlar-fehler-XXXXXX";
  const int fd = ::mkstemp(name);
  ASSERT_GE(fd, 0);
  Ausgabe::umleiten(-1, fd);
  EXPECT_TRUE(ordnerDa(t.pfad()));
  EXPECT_FALSE(ordnerDa(t / "Lied.flac"));
  EXPECT_FALSE(ordnerDa(t / "fehlt"));
  // Ends the redirection before the descriptor is closed; later error lines would otherwise go to
  // a closed descriptor.
  Ausgabe::umleiten(-1, -1);
  ::close(fd);
  // Exactly two lines are expected, so the accepted folder must print nothing. The file appears
  // with its last name only, the missing folder with its full path.
  EXPECT_EQ(clitest::liesText(name),
            "✘ Lied.flac ist kein Ordner, sondern eine Datei.\n✘ Diesen Ordner gibt es nicht: " + (t / "fehlt") + "\n");
  ::unlink(name);
}

TEST(Aufruf, HilfetextFormen) {
  const std::string& h = hilfetext();
  EXPECT_EQ(h.rfind("QUENLAR Converter — Musikdateien dauerhaft umstimmen\n", 0), 0u);
  EXPECT_NE(h.back(), '\n');
  // 26 line breaks and none at the end make 27 lines, the count the next test demands.
  EXPECT_EQ(std::count(h.begin(), h.end(), '\n'), 26);
  // Descriptions begin after 37 characters.
  EXPECT_NE(h.find("\n  --hilfe                            dieser Text\n"), std::string::npos);
  // deute() knows this option, but the help text does not list it.
  EXPECT_EQ(h.find("--abbild-store"), std::string::npos);
}

// The English help text is the German one translated: the same lines, the
// same option words in the same places, the descriptions after 37
// characters as well.
TEST(Aufruf, HilfetextEnglischGleichGebaut) {
  // Fetches the help text in one language and splits it into lines. The stream holds its own copy
  // of the text, so switching the language again before reading does no harm.
  auto zeilen = [](const std::string& sprache) {
    Texte::setzeSprache(sprache);
    std::istringstream text(QuenlarConverter::lok("hilfe.text"));
    Texte::setzeSprache("");
    std::vector<std::string> z;
    for (std::string zeile; std::getline(text, zeile);) z.push_back(zeile);
    return z;
  };
  const std::vector<std::string> de = zeilen("de"), en = zeilen("en");
  ASSERT_EQ(de.size(), 27u);
  ASSERT_EQ(en.size(), de.size());
  // If both requests returned the same language, every comparison below would pass without testing
  // anything.
  EXPECT_NE(en, de);
  for (size_t i = 1; i < de.size(); ++i) {
    SCOPED_TRACE(en[i]);
    EXPECT_EQ(en[i].empty(), de[i].empty());
    const size_t wort = de[i].find("--");
    // Lines without an option, or with nothing from the description column on, have no pair of
    // texts to compare.
    if (wort == std::string::npos || de[i].size() <= 37) continue;
    // Compares from the start of the line through the blank behind the option word, so the indent
    // counts too: for "  --hilfe " that is the first 10 characters.
    EXPECT_EQ(en[i].substr(0, de[i].find(' ', wort) + 1), de[i].substr(0, de[i].find(' ', wort) + 1));
    // Must stop the test here, because index 37 is read next.
    ASSERT_GT(en[i].size(), 37u);
    EXPECT_EQ(en[i][36], ' ');
    EXPECT_NE(en[i][37], ' ');
  }
}

}  // namespace
