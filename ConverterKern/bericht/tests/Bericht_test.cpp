/*
 * Checks the report's text, its counts and the place its file is written to. Items are built by
 * hand, so the expected numbers follow from the lists in each test. The usual road is a list of
 * items and the settings into Bericht::text, whose result is compared as a whole or searched for
 * fragments after ohneZeit has replaced the clock line. Bericht::zaehle, zeile, ordner and
 * schreibe are also called on their own. The expected strings are German, so the fixture sets that
 * language before each test and resets it afterwards.
 */
#include "ConverterKern/bericht/Bericht.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <clocale>
#include <filesystem>
#include <regex>
#include <thread>

#include "ConverterKern/auftrag/Auftrag.h"
#include "ConverterKern/testhilfe/LaufTestHilfe.h"
#include "ConverterKern/allgemein/Sprache.h"
#include "TovraneCore/Texte.h"

namespace {

using namespace Auftrag;
using lauftest::TempOrdner;
namespace fs = std::filesystem;

// Builds an item from its path, with the name taken from the path. The format is fixed to FLAC, so
// a test that needs another one overwrites it afterwards. The remark goes into both bemerkung and
// grundbemerkung. Leaving out ergebnis makes an item that was decided but has no result.
Posten p(const std::string& pfad, Absicht a, std::optional<double> hz = std::nullopt,
         std::optional<double> sicher = std::nullopt, std::optional<std::string> bemerkung = std::nullopt,
         std::optional<std::string> ergebnis = std::nullopt) {
  // Designated initialisers must follow the declaration order of the members in Posten, so
  // reordering those members breaks this line.
  return Posten{.pfad = pfad, .name = Pfadteile::name(pfad), .format = "FLAC", .gemessenHz = hz, .sicherheit = sicher,
                .absicht = a, .bemerkung = bemerkung, .ergebnisPfad = ergebnis, .grundbemerkung = bemerkung};
}

// Target 432 Hz and tolerance 1.0 Hz, which the expected texts print. Tests that need a name,
// exceptions or another target change their own copy.
Einstellungen einstellungen() { return Einstellungen(432.0, 1.0, {}, std::nullopt, std::nullopt); }

// The report with its one clock-dependent line taken out (checked on its own).
std::string ohneZeit(const std::string& text) {
  // Only the shape of the date and time is checked. The line feeds at both ends make the pattern
  // cover a whole line, so extra text after the minutes would not match.
  const std::regex zeit("\nZeitpunkt:    [0-9]{2}\\.[0-9]{2}\\.[0-9]{4}, [0-9]{2}:[0-9]{2}\n");
  // EXPECT is used because ASSERT needs a function that returns void. Without a match the text
  // comes back unchanged and the caller's comparison fails too.
  EXPECT_TRUE(std::regex_search(text, zeit)) << text;
  return std::regex_replace(text, zeit, "\nZeitpunkt:    <zeit>\n");
}


// The string constructor with a count repeats a single byte, but a frame character takes three
// bytes in UTF-8, hence this loop.
std::string wiederhole(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// Counts UTF-8 characters by skipping continuation bytes, whose top two bits are 10. The three
// bytes E2 95 90 therefore count as 1, since only E2 is no continuation byte.
size_t zeichen(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// Bericht::text takes no language argument, so the language set here decides its wording. TearDown
// also runs after a failed check, which keeps the setting from reaching later tests.
class BerichtTest : public ::testing::Test {
 protected:
  void SetUp() override { Texte::setzeSprache("de"); }
  void TearDown() override { Texte::setzeSprache(""); }
};

TEST_F(BerichtTest, Zaehlen) {
  // The first two items differ in what counts here: a.flac has a result path and is counted as
  // converted, b.flac has none and is counted as not done. The other nine each carry a different
  // intent.
  std::vector<Posten> liste = {
      p("/M/a.flac", Absicht::umrechnen, 440.0, 0.9, "x", "/M/a (432 Hz).flac"),
      p("/M/b.flac", Absicht::umrechnen, 440.0, 0.9),  // decided, never converted (stopped run)
      p("/M/c.flac", Absicht::schonAmZiel), p("/M/d.flac", Absicht::ausgenommen), p("/M/e.flac", Absicht::sprache),
      p("/M/f.flac", Absicht::unsicher),    p("/M/g.flac", Absicht::keinTon),     p("/M/h.flac", Absicht::bereitsUmgestimmt),
      p("/M/i.txt", Absicht::formatUnbekannt), p("/M/j.flac", Absicht::zielVorhanden), p("/M/k.flac", Absicht::fehler),
  };
  // These marks are counted beside the intent, not instead of it. Items 3 and 10 give
  // abgeschnitten = 2 and are still counted as ausgenommen and fehler, so the intent counts alone
  // add up to 1 + 1 + 9 = 11.
  liste[0].gedaempftUm = 0.1f;
  liste[0].quelleGesagt = true;
  liste[3].quelleUnvollstaendig = true;
  liste[10].quelleUnvollstaendig = true;

  Bericht::Zusammenfassung lauf;
  lauf.gesamt = 11;
  lauf.umgerechnet = 1;
  lauf.nichtErledigt = 1;
  lauf.schonAmZiel = lauf.ausgenommen = lauf.sprache = lauf.unsicher = lauf.keinTon = lauf.bereitsUmgestimmt =
      lauf.formatUnbekannt = lauf.zielVorhanden = lauf.fehler = 1;
  lauf.quelleGesagt = 1;
  lauf.gedaempft = 1;
  lauf.abgeschnitten = 2;
  EXPECT_EQ(Bericht::zaehle(liste), lauf);

  // In a dry run every item decided for conversion would be converted.
  Bericht::Zusammenfassung probe = lauf;
  // b.flac moves from not done to converted, 1 + 1 = 2. The marks copied from lauf stay as they
  // are, so a dry run must count them in the same way.
  probe.umgerechnet = 2;
  probe.nichtErledigt = 0;
  EXPECT_EQ(Bericht::zaehle(liste, true), probe);
  EXPECT_EQ(Bericht::zaehle({}), Bericht::Zusammenfassung{});
}

TEST_F(BerichtTest, GanzerBericht) {
  // The order here differs from the expected one on purpose. The report sorts by the name it
  // shows, upper case before lower case and the Hebrew name last. Paths below /R are shown
  // relative to it, while fremd.flac lies elsewhere and appears with its bare name.
  std::vector<Posten> liste = {
      p("/R/x/leise.flac", Absicht::keinTon, 430.0, 0.1),  // a stored pitch is not shown for keinTon
      p("/R/a/Lied.flac", Absicht::umrechnen, 440.6, 0.912, "440.6 \xE2\x86\x92 432.0 Hz", "/R/a/Lied (432 Hz).flac"),
      p("/anders/fremd.flac", Absicht::fehler, std::nullopt, std::nullopt, "kaputt"),
      p("/R/\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D.wav", Absicht::formatUnbekannt),
      p("/R/B.flac", Absicht::schonAmZiel, 432.3, 0.8, "am Ziel"),
  };
  liste[1].gedaempftUm = 0.05f;
  liste[2].quelleUnvollstaendig = true;
  // A three-letter format shows the padding: WAV gets a second space so that the following text
  // lines up with the FLAC entries.
  liste[3].format = "WAV";

  // The split after \x9C is needed because a hex escape takes in every hex digit that follows,
  // here the B and E of the word. Summary rows with a count of zero are absent. One of five files
  // was converted, so 4 remain untouched, which is 80 %, and a certainty of 0.912 is shown as 91
  // %. The right-to-left name is preceded by an invisible left-to-right mark.
  const std::string erwartet =
      "\xE2\x95\x94" + wiederhole("\xE2\x95\x90", 59) + "\xE2\x95\x97\n" +
      "\xE2\x95\x91   Q U E N L A R   \xC2\xB7   C O N V E R T E R                   \xE2\x95\x91\n"
      "\xE2\x95\x9A" + wiederhole("\xE2\x95\x90", 59) + "\xE2\x95\x9D\n"
      "\n"
      "Die umgerechneten Dateien liegen neben ihren Quellen.\n\n"
      "Ordner:      /R\n"
      "Zielstimmung: 432 Hz\n"
      "Toleranz:     \xC2\xB1 1.0 Hz\n"
      "Zeitpunkt:    <zeit>\n"
      "Programm:     " + programmkennung() + "\n\n" +
      wiederhole("\xE2\x94\x80", 59) + "\n"
      "\xC3\x9C" "BERSICHT\n\n"
      "  Dateien gefunden                     5\n"
      "  umgerechnet                          1\n"
      "  schon am Ziel                        1\n"
      "  ohne messbaren Ton                   1\n"
      "  Format unbekannt                     1\n"
      "  Fehler                               1\n"
      "  ged\xC3\xA4mpft                             1\n"
      "  Quelle endet zu fr\xC3\xBCh                 1\n"
      "\n4 von 5 Dateien bleiben unber\xC3\xBChrt (80 %).\n"
      "Wer misst, muss nicht alles anfassen.\n"
      "\n" + wiederhole("\xE2\x94\x80", 59) + "\n"
      "JEDE DATEI EINZELN\n\n"
      "B.flac\n"
      "   FLAC A4 = 432.3 Hz, Sicherheit 80 %\n"
      "   \xE2\x86\x92 Schon am Ziel: am Ziel\n\n"
      "a/Lied.flac\n"
      "   FLAC A4 = 440.6 Hz, Sicherheit 91 %\n"
      "   \xE2\x86\x92 Umrechnen: 440.6 \xE2\x86\x92 432.0 Hz\n"
      "   \xE2\x9C\x94 Lied (432 Hz).flac\n\n"
      "fremd.flac\n"
      "   FLAC nicht gemessen\n"
      "   ! Die Quelle endet fr\xC3\xBCher, als ihr Kopf sagt.\n"
      "   \xE2\x86\x92 Fehler: kaputt\n\n"
      "x/leise.flac\n"
      "   FLAC nicht gemessen\n"
      "   \xE2\x86\x92 Kein Ton\n\n"
      "\xE2\x80\x8E\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D.wav\n"
      "   WAV  nicht gemessen\n"
      "   \xE2\x86\x92 Format unbekannt\n\n" +
      wiederhole("\xE2\x94\x80", 59) + "\n"
      "Die anderen raten. Dieser hier misst \xE2\x80\x94 und zeigt, was er\n"
      "gemessen hat. Jede Zahl oben steht in der Datei selbst.\n";
  // Numbers keep "." whatever the process locale says.
  const char* alt = std::setlocale(LC_ALL, nullptr);
  // Copied at once, because a later setlocale call may overwrite the storage the returned pointer
  // refers to.
  const std::string vorher = alt ? alt : "C";
  // German number format uses a decimal comma, which would show up in the pitches. Where this
  // locale is not installed the call changes nothing and the text is made in the active one.
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  const std::string text = Bericht::text(liste, einstellungen(), "/R", false);
  // Restored before the comparison, so that only the making of the text runs under the other
  // locale.
  std::setlocale(LC_ALL, vorher.c_str());
  EXPECT_EQ(ohneZeit(text), erwartet);

  // The frame lines are as wide as the product line.
  std::istringstream zeilen(text);
  std::string z1, z2, z3;
  std::getline(zeilen, z1);
  std::getline(zeilen, z2);
  std::getline(zeilen, z3);
  // 59 bars and two corners make 61 characters, although the line holds 183 bytes. That is why the
  // width is taken with zeichen and not with size.
  EXPECT_EQ(zeichen(z1), 61u);
  EXPECT_EQ(zeichen(z2), 61u);
  EXPECT_EQ(zeichen(z3), 61u);
}

TEST_F(BerichtTest, LeererProbelaufMitNamenUndAusnahmen) {
  // A name and a list of exceptions change the head: the name is followed by the pitch with two
  // decimals, and a line for the exceptions appears. Neither shows up in the full report above.
  Einstellungen e = einstellungen();
  e.zielName = "Verdi";
  e.ausnehmen = {440.0, 444.4};
  const std::string text = ohneZeit(Bericht::text({}, e, "~/Musik", true));
  const std::string erwartet =
      "\n"
      "PROBELAUF \xE2\x80\x94 nichts wurde geschrieben, nur gemessen und entschieden.\n\n"
      "Ordner:      ~/Musik\n"
      "Zielstimmung: Verdi Hz  (A4 = 432.00 Hz)\n"
      "Toleranz:     \xC2\xB1 1.0 Hz\n"
      "Ausgenommen:  440.0 Hz, 444.4 Hz\n"
      "Zeitpunkt:    <zeit>\n";
  // The fragment is searched for as one piece, so no other line may stand between its parts. The
  // banner before it is left to the full report test.
  EXPECT_NE(text.find(erwartet), std::string::npos) << text;
  // Only the found line, no "unberührt" sentence, an empty file section.
  const std::string uebersicht = "\xC3\x9C" "BERSICHT\n\n  Dateien gefunden                     0\n\n" +
                                 wiederhole("\xE2\x94\x80", 59) + "\nJEDE DATEI EINZELN\n\n" +
                                 wiederhole("\xE2\x94\x80", 59) + "\nDie anderen raten.";
  EXPECT_NE(text.find(uebersicht), std::string::npos) << text;
}

// A target that is not whole is named with its decimals, as in the names
// of the results; a whole one as it always was.
TEST_F(BerichtTest, ZielstimmungMitNachkommastellen) {
  // Deduction turns both literals into const char*, so the two pairs have one type despite the
  // different string lengths. The line feed in the searched text makes sure nothing follows the
  // unit, such as a second pitch in brackets.
  for (const auto& [a4, zeile] : {std::pair{433.5, "Zielstimmung: 433.5 Hz\n"}, std::pair{432.0, "Zielstimmung: 432 Hz\n"}}) {
    Einstellungen e = einstellungen();
    e.zielA4 = a4;
    const std::string text = Bericht::text({}, e, "/R", false);
    EXPECT_NE(text.find(zeile), std::string::npos) << text;
  }
}

TEST_F(BerichtTest, WoDieErgebnisseLiegen) {
  // Cuts out the block between the first blank line, which follows the banner, and the folder
  // line. The heading "in 3 Ordnern:" does not end the cut early, because an n stands before its
  // colon.
  const auto zweite = [](const std::vector<Posten>& l, const std::string& ordner = "/R/") {
    const std::string t = Bericht::text(l, einstellungen(), ordner, false);
    const size_t a = t.find("\n\n") + 2;
    return t.substr(a, t.find("Ordner:") - a);
  };
  const Posten ohne = p("/R/a.flac", Absicht::schonAmZiel);
  EXPECT_EQ(zweite({ohne}), "Es wurde nichts umgerechnet.\n\n");
  // The results lie in two folders, /R and /R/u, but both are below the run's folder, so one
  // sentence covers them and no list is made.
  EXPECT_EQ(zweite({p("/R/a.flac", Absicht::umrechnen, 440.0, 1.0, std::nullopt, "/R/a (432 Hz).flac"),
                    p("/R/u/b.flac", Absicht::umrechnen, 440.0, 1.0, std::nullopt, "/R/u/b (432 Hz).flac")}),
            "Die umgerechneten Dateien liegen neben ihren Quellen.\n\n");
  // A single folder elsewhere is named in the sentence itself.
  EXPECT_EQ(zweite({p("/R/a.flac", Absicht::umrechnen, 440.0, 1.0, std::nullopt, "/Bib/A/a (432 Hz).flac"),
                    p("/R/b.flac", Absicht::umrechnen, 440.0, 1.0, std::nullopt, "/Bib/A/b (432 Hz).flac")}),
            "Die umgerechneten Dateien liegen in /Bib/A\n\n");
  // The third item was not converted but has a result path, so its folder is listed too. /Bib/B
  // and /Bib/b stay apart because case matters, and /R is listed by name once a result lies
  // outside it.
  EXPECT_EQ(zweite({p("/R/a.flac", Absicht::umrechnen, 440.0, 1.0, std::nullopt, "/Bib/b/a (432 Hz).flac"),
                    p("/R/b.flac", Absicht::umrechnen, 440.0, 1.0, std::nullopt, "/R/b (432 Hz).flac"),
                    p("/R/c.flac", Absicht::schonAmZiel, 432.0, 1.0, std::nullopt, "/Bib/B/c.flac")}),
            "Die umgerechneten Dateien liegen in 3 Ordnern:\n\n   /Bib/B\n   /Bib/b\n   /R\n\n");
  // Beside means below the run's folder by whole components: a library
  // "/R-lib" next to the folder "/R" is a place of its own.
  EXPECT_EQ(zweite({p("/R/a.flac", Absicht::umrechnen, 440.0, 1.0, std::nullopt, "/R-lib/A/a (432 Hz).flac")}, "/R"),
            "Die umgerechneten Dateien liegen in /R-lib/A\n\n");
  // The same folder without its trailing slash must give the same answer as the default "/R/"
  // above.
  EXPECT_EQ(zweite({p("/R/a.flac", Absicht::umrechnen, 440.0, 1.0, std::nullopt, "/R/a (432 Hz).flac")}, "/R"),
            "Die umgerechneten Dateien liegen neben ihren Quellen.\n\n");
  // A dry run says so, whatever the items hold.
  const std::string t = Bericht::text({p("/R/a.flac", Absicht::umrechnen, 440.0, 1.0, std::nullopt, "/X/a.flac")},
                                      einstellungen(), "/R", true);
  EXPECT_NE(t.find("\n\nPROBELAUF"), std::string::npos);
  // The dry run also changes the label of the count, since the item would only have been
  // converted.
  EXPECT_NE(t.find("  w\xC3\xBCrden umgerechnet                   1\n"), std::string::npos) << t;
}

TEST_F(BerichtTest, AngehaltenerLaufZaehltNichtsAlsUmgerechnet) {
  // Only the first item has a result path. The three added next have the same intent and remark
  // but no result, which is how a stopped run leaves them.
  std::vector<Posten> liste = {p("/R/a.flac", Absicht::umrechnen, 440.0, 0.9, "440.0 \xE2\x86\x92 432.0 Hz", "/R/a (432 Hz).flac")};
  for (const char* n : {"/R/b.flac", "/R/c.flac", "/R/d.flac"}) liste.push_back(p(n, Absicht::umrechnen, 440.0, 0.9, "440.0 \xE2\x86\x92 432.0 Hz"));
  const std::string t = Bericht::text(liste, einstellungen(), "/R", false);
  EXPECT_NE(t.find("  umgerechnet                          1\n"
                   "  nicht umgerechnet (angehalten)       3\n"),
            std::string::npos)
      << t;
  // One of four was converted, so the three that were not reached count as untouched: 3 of 4 is 75
  // %.
  EXPECT_NE(t.find("3 von 4 Dateien bleiben unber\xC3\xBChrt (75 %)."), std::string::npos);
  // The remark is kept, but the label before it changes from the one used for converted items.
  EXPECT_NE(t.find("b.flac\n   FLAC A4 = 440.0 Hz, Sicherheit 90 %\n   \xE2\x86\x92 Nicht umgerechnet (Lauf angehalten): 440.0"),
            std::string::npos)
      << t;
  // Without a result path no result name may appear for b.flac.
  EXPECT_EQ(t.find("b (432 Hz)"), std::string::npos);
}

TEST_F(BerichtTest, Zaehlzeilen) {
  // Ten items, four converted: 6 of 10 untouched, 60 %.
  std::vector<Posten> zehn;
  for (int i = 0; i < 10; ++i) {
    const std::string n = "/R/" + std::to_string(i) + ".flac";
    // Having a result path is enough to count as converted; the made-up ending .x shows that its
    // name does not matter.
    zehn.push_back(i < 4 ? p(n, Absicht::umrechnen, 440.0, 1.0, std::nullopt, n + ".x") : p(n, Absicht::schonAmZiel));
  }
  EXPECT_NE(Bericht::text(zehn, einstellungen(), "/R", false).find("\n\n6 von 10 Dateien bleiben unber\xC3\xBChrt (60 %).\n"),
            std::string::npos);
  // Wide counts are not cut, short ones right-aligned; long labels whole.
  std::vector<Posten> viele(7, p("/R/a.flac", Absicht::keinTon));
  // Seven copies of one path are counted as seven files, so equal paths are not merged.
  EXPECT_NE(Bericht::text(viele, einstellungen(), "/R", false).find("  Dateien gefunden                     7\n"),
            std::string::npos);
  // A label longer than its column is kept whole and the count follows after one space. A short
  // one is padded so that label and count together fill 38 characters after the indent.
  EXPECT_EQ(Bericht::zeile(std::string(40, 'L'), 123456, false), "  " + std::string(40, 'L') + " 123456\n");
  EXPECT_EQ(Bericht::zeile("x", 7, false), "  x" + std::string(31, ' ') + "     7\n");
  // The last argument decides about a zero count: false drops the row, true prints it. The
  // two-byte ä gets the same 31 spaces as x above, so the padding counts characters and not bytes.
  EXPECT_EQ(Bericht::zeile("\xC3\xA4", 0, false), "");
  EXPECT_EQ(Bericht::zeile("\xC3\xA4", 0, true), "  \xC3\xA4" + std::string(31, ' ') + "     0\n");
}

TEST_F(BerichtTest, OrdnerUndDatei) {
  TempOrdner t;
  const std::string quelle = t / "Eingang";
  fs::create_directory(quelle);
  // The report folder stands beside the source folder, and the language picks its name.
  EXPECT_EQ(Bericht::ordner(quelle, std::nullopt, "de"), t / "QUENLAR-Berichte");
  EXPECT_EQ(Bericht::ordner(quelle, std::nullopt, "en"), t / "QUENLAR Reports");
  // With a library folder given, the report folder stands beside that one instead. Bib does not
  // exist here, so the path is worked out without needing it.
  EXPECT_EQ(Bericht::ordner(quelle, t / "Bib/Musik", "de"), t / "Bib/QUENLAR-Berichte");
  fs::create_directory(t / "QUENLAR Reports");
  // A report folder that already exists under the other language's name is used again, even though
  // German is asked for.
  EXPECT_EQ(Bericht::ordner(quelle, std::nullopt, "de"), t / "QUENLAR Reports");
  // Removed again, because the reports written below would otherwise go there and miss the
  // expected path.
  fs::remove(t / "QUENLAR Reports");

  // Two reports of the same second: the second gets "-2".
  std::string a, b;
  // The file name carries the time to the second, so the suffix appears only when both writes fall
  // into one second. A longer b by exactly the two characters of "-2" shows that they did;
  // otherwise the reports are deleted and the pair is written again.
  for (int versuch = 0; versuch < 5; ++versuch) {
    for (const auto& e : fs::directory_iterator(t.pfad()))
      if (e.path().filename().string().rfind("QUENLAR-B", 0) == 0) fs::remove_all(e.path());
    a = Bericht::schreibe("eins", quelle, false);
    b = Bericht::schreibe("zwei", quelle, false);
    if (b.size() == a.size() + 2) break;  // else a new second began in between
  }
  const std::regex muster(".*/QUENLAR-Berichte/QUENLAR-Bericht-[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{6}\\.txt");
  EXPECT_TRUE(std::regex_match(a, muster)) << a;
  // Dropping the last four characters removes ".txt", so the suffix is expected between the time
  // and the ending.
  EXPECT_EQ(b, a.substr(0, a.size() - 4) + "-2.txt");
  EXPECT_EQ(tontest::liesBytes(a), (std::vector<uint8_t>{'e', 'i', 'n', 's'}));
  EXPECT_EQ(tontest::liesBytes(b), (std::vector<uint8_t>{'z', 'w', 'e', 'i'}));
  const std::string probe = Bericht::schreibe("p", quelle, true);
  EXPECT_NE(Pfadteile::name(probe).find("QUENLAR-Probelauf-"), std::string::npos);
  // Three reports have been written here by now, and none may leave a file with a leading dot
  // beside it.
  for (const auto& e : fs::directory_iterator(t / "QUENLAR-Berichte"))
    EXPECT_NE(e.path().filename().string()[0], '.') << "helper file left behind";

  // The report folder cannot be made (a file holds its name): the report
  // lands in the source folder itself.
  TempOrdner u;
  fs::create_directory(u / "Quelle");
  // A plain file with the folder's name keeps the report folder from being created.
  tontest::schreibeBytes(u / "QUENLAR-Berichte", {'x'});
  const std::string c = Bericht::schreibe("drei", u / "Quelle", false);
  EXPECT_EQ(Pfadteile::ohneName(c), u / "Quelle");
  // The file in the way must keep its content.
  EXPECT_EQ(tontest::liesBytes(u / "QUENLAR-Berichte"), (std::vector<uint8_t>{'x'}));
  // Nowhere to write at all: an error.
  EXPECT_THROW(Bericht::schreibe("vier", u / "QUENLAR-Berichte/Quelle", false), std::system_error);
}

}  // namespace
