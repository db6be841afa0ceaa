// The measuring tools end to end: --messen, --spitzen, --abgeschnitten,
// --umschau, --vergleich, --ausschnitt and --speicherprobe on generated
// folders.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "QuenlarConverter/testhilfe/CliTestHilfe.h"

using namespace clitest;

namespace {

// Splits at newlines. Blank lines stay as empty elements, and a final newline adds none:
// "a\n\nb\n" gives {"a", "", "b"}. The fixed indices in the tests below therefore count the blank
// separator lines too.
std::vector<std::string> zeilen(const std::string& text) {
  std::vector<std::string> r;
  std::istringstream s(text);
  std::string z;
  while (std::getline(s, z)) r.push_back(z);
  return r;
}

// Reads the whole source and writes one byte range of it. A count that runs past the end is cut to
// what is there, so callers may pass the file size to mean "to the end"; a start beyond the end
// makes substr throw.
void kopiereTeil(const std::string& von, const std::string& nach, size_t ab, size_t anzahl) {
  const std::string b = liesText(von);
  schreibeText(nach, b.substr(ab, anzahl));
}

// Goes through the three exit codes of --messen: 0 when the ways agree, 1 when they differ, 2 when
// fewer than two of them gave a value to compare.
TEST(Messen, DreiWegeEinigUndUnlesbarerKopf) {
  TempOrdner t;
  musik(t / "a.flac", 440.0, 2.0);
  Lauf l = starte({"--messen", t / "a.flac", "30"});
  EXPECT_EQ(l.code, 0) << l.aus;
  const auto z = zeilen(l.aus);
  // Fatal on purpose: the lines below index z directly, and a shorter output would be read out of
  // bounds.
  ASSERT_GE(z.size(), 8u) << l.aus;
  EXPECT_EQ(z[0], "Datei: a.flac");
  EXPECT_EQ(z[1], "  44100 Hz, 2 Kanaele, 16 Bit, 2.0 s");
  EXPECT_EQ(z[2], "");
  // regex_match has to cover the whole line, so the column widths are checked along with the
  // words. The pitch pattern accepts 430.00 to 449.99 and leaves the exact figure open.
  EXPECT_TRUE(std::regex_match(z[3], std::regex(R"(  ganz gelesen       4[34]\d\.\d\d Hz  [ \d]{3} % sicher  100 % mit Ton)"))) << z[3];
  // rfind with position 0 can match only at the very start, so a result of 0 means "begins with".
  // The same idiom returns throughout these tests.
  EXPECT_EQ(z[4].rfind("  Ausschnitt         ", 0), 0u) << z[4];
  EXPECT_TRUE(std::regex_match(z[5], std::regex(R"(  stroemend  .* mit Ton  [ \d]{4}\d Cent Streuung)"))) << z[5];
  EXPECT_EQ(z.back().rfind("✔ Die drei Wege sind sich einig (", 0), 0u) << l.aus;

  // Half the whole file at one pitch, the middle at another: the short
  // excerpt and the streaming way hear the middle only.
  musikFolge(t / "folge.flac", {{450, 2.5}, {440, 1.5}, {450, 2.5}});
  // The last argument is the excerpt length in seconds. The file lasts 6.5 s with its middle at
  // 3.25 s, so one second around it spans 2.75 to 3.75 s, inside the 440 Hz part from 2.5 to 4.0
  // s. The whole reading has 5 of its 6.5 s at 450 Hz, hence the disagreement.
  l = starte({"--messen", t / "folge.flac", "1"});
  EXPECT_EQ(l.code, 1) << l.aus;
  EXPECT_TRUE(std::regex_match(zeilen(l.aus).back(), std::regex(R"(✘ Die Wege weichen um \d+\.\d\d Hz voneinander ab)")))
      << l.aus;

  // The header is intact, the audio behind it is not.
  std::string b = liesText(t / "a.flac");
  // The first 100 bytes stay, enough for the "fLaC" mark, a block header and the 34 bytes of
  // stream information (42 in total). The rest becomes a fixed pattern rather than random data, so
  // the run is repeatable: byte 100 turns into 100 * 7919 mod 256 = 92.
  for (size_t i = 100; i < b.size(); ++i) b[i] = static_cast<char>((i * 7919) & 0xFF);
  schreibeText(t / "muell.flac", b);
  l = starte({"--messen", t / "muell.flac"});
  EXPECT_EQ(l.code, 2) << l.aus;
  EXPECT_TRUE(enthaelt(l.aus, "  ganz gelesen      — nicht lesbar (die anderen Wege oft doch)\n")) << l.aus;
  EXPECT_TRUE(enthaelt(l.aus, "  Ausschnitt        — nicht lesbar\n")) << l.aus;
  EXPECT_TRUE(enthaelt(l.aus, "                    ! nur ")) << l.aus;
  EXPECT_EQ(zeilen(l.aus).back(), "✘ Weniger als zwei Wege haben geantwortet — nichts zu vergleichen");

  // Here not even the header can be read. The output then shrinks to two lines, the file name and
  // the reason, without the format line or the table of ways.
  schreibeText(t / "kaputt.flac", "das ist kein FLAC");
  l = starte({"--messen", t / "kaputt.flac"});
  EXPECT_EQ(l.code, 2);
  EXPECT_EQ(zeilen(l.aus).front(), "Datei: kaputt.flac");
  EXPECT_EQ(zeilen(l.aus).back().rfind("✘ ", 0), 0u) << l.aus;
  EXPECT_EQ(zeilen(l.aus).size(), 2u) << l.aus;
}

TEST(Messen, NichtsZuMessen) {
  TempOrdner t;
  musik(t / "a.flac", 440.0, 2.0);
  stille(t / "still.flac", 10.0);
  ordner(t / "Ordner");
  // The member zeilen hides the function of that name only inside the struct; in the loop below,
  // zeilen(l.aus) still calls the function while f.zeilen is the expected list.
  struct Fall {
    std::vector<std::string> argumente;
    std::vector<std::string> zeilen;
  };
  // The expected lists are complete outputs, so they also fix the order of the checks: bad seconds
  // are refused before the "Datei:" line appears, a missing path or a folder only after it. "nan"
  // and "inf" are refused just as 0 and -5 are.
  const std::vector<Fall> faelle = {
      {{"--messen", t / "a.flac", "0"}, {"✘ Als Sekunden geht nur eine Zahl über 0, nicht „0“."}},
      {{"--messen", t / "a.flac", "-5"}, {"✘ Als Sekunden geht nur eine Zahl über 0, nicht „-5“."}},
      {{"--messen", t / "a.flac", "nan"}, {"✘ Als Sekunden geht nur eine Zahl über 0, nicht „nan“."}},
      {{"--messen", t / "a.flac", "inf"}, {"✘ Als Sekunden geht nur eine Zahl über 0, nicht „inf“."}},
      {{"--messen", t / "fehlt.flac"}, {"Datei: fehlt.flac", "✘ „" + (t / "fehlt.flac") + "“ gibt es nicht."}},
      {{"--messen", t / "Ordner"}, {"Datei: Ordner", "✘ „" + (t / "Ordner") + "“ ist ein Ordner, keine Datei."}},
      // Silence: every way reads, none hears a tone, nothing is compared.
      {{"--messen", t / "still.flac"},
       {"Datei: still.flac", "  44100 Hz, 2 Kanaele, 16 Bit, 10.0 s", "", "  ganz gelesen      — kein Ton gefunden",
        "  Ausschnitt        — kein Ton gefunden", "  stroemend         — kein Ton gefunden", "",
        "✘ Kein Weg hat einen Ton gefunden — nichts zu vergleichen"}},
  };
  for (const Fall& f : faelle) {
    const Lauf l = starte(f.argumente);
    EXPECT_EQ(l.code, 2) << l.aus;
    EXPECT_EQ(zeilen(l.aus), f.zeilen) << l.aus;
  }
}

// Both files lie at 432 Hz and the target is 440.5, so both need converting. One is loud and has
// no album, the other is quiet and tagged, which brings out both wordings in the last column.
TEST(Spitzen, JeDateiUndJeAlbum) {
  TempOrdner t;
  const std::string d = ordner(t / "d");
  musik(d + "/laut.flac", 432.0, 2.0, {}, 0.97);
  musik(d + "/leise.flac", 432.0, 2.0, {{"ALBUM", "Platte"}, {"ARTIST", "X"}}, 0.2);
  Lauf l = starte({"--spitzen", d, "440.5"});
  EXPECT_EQ(l.code, 0) << l.fehler;
  const auto z = zeilen(l.aus);
  ASSERT_EQ(z.size(), 8u) << l.aus;
  // The heading shows the target without its decimals: 440.5 was passed, 440 is printed.
  EXPECT_EQ(z[0], "Was jede Datei für sich bräuchte (Ziel 440 Hz):");
  EXPECT_EQ(z[1], "");
  // The name column is 40 wide: "laut.flac" has 9 characters and 31 spaces, "leise.flac" below has
  // 10 and 30.
  EXPECT_TRUE(std::regex_match(z[2], std::regex(R"(  laut\.flac {31}[ \d]\d\.\d\d → [ \d]\d\.\d dB   steht für sich)"))) << z[2];
  EXPECT_TRUE(std::regex_match(z[3], std::regex(R"(  leise\.flac {30} 0\.\d\d →  0\.0 dB   Album „Platte“)"))) << z[3];
  EXPECT_EQ(z[4], "");
  EXPECT_EQ(z[5], "Angewandt wird:");
  EXPECT_TRUE(std::regex_match(z[6], std::regex(R"(  laut\.flac {31}[ \d]\d\.\d dB)"))) << z[6];
  EXPECT_EQ(z[7], "  leise.flac" + std::string(30, ' ') + " 0.0 dB");

  const std::string schon = ordner(t / "schon");
  musik(schon + "/a.flac", 432.0, 2.0);
  // Without a target argument a file at 432 Hz counts as finished, so the tool prints one
  // sentence, no table, and still ends with 0.
  l = starte({"--spitzen", schon});
  EXPECT_EQ(l.code, 0);
  EXPECT_EQ(l.aus, "Nichts umzurechnen.\n");
}

// The folder holds nine FLAC files: gut, gross, six shortened ones and one without a length. The
// capital extension of gross.FLAC counts, the WAV file does not.
TEST(Abgeschnitten, ZaehltUndNenntFuenf) {
  TempOrdner t;
  const std::string d = ordner(t / "d");
  musik(d + "/gut.flac", 440.0, 1.0);
  musik(d + "/gross.FLAC", 440.0, 1.0);
  musik(d + "/daneben.wav", 440.0, 1.0);
  const std::string ganz = liesText(d + "/gut.flac");
  // Keeps the first 60 % of the bytes. The header still promises the full sample count while the
  // audio stops early, which is what makes a file count as cut off.
  for (int i = 1; i <= 6; ++i) schreibeText(d + "/kurz" + std::to_string(i) + ".flac", ganz.substr(0, ganz.size() * 6 / 10));
  // No length in the stream information: the 36-bit total sample count is 0.
  std::string ohne = ganz;
  // The sample count starts in the low half of byte 21; the high half belongs to the bits per
  // sample and has to survive, hence the mask. The remaining 32 bits of the count are bytes 22 to
  // 25.
  ohne[21] = static_cast<char>(ohne[21] & 0xF0);
  for (int i = 22; i < 26; ++i) ohne[i] = 0;
  schreibeText(d + "/ohne.flac", ohne);

  Lauf l = starte({"--abgeschnitten", d});
  EXPECT_EQ(l.code, 0) << l.fehler;
  const auto z = zeilen(l.aus);
  ASSERT_EQ(z.size(), 9u) << l.aus;
  EXPECT_EQ(z[0], "FLAC-Dateien:        9");
  EXPECT_EQ(z[1], "ohne Laengenangabe:  1");
  // 6 of 9 is 66.7 %, shown rounded. The file without a length is in the nine but not in the six.
  EXPECT_EQ(z[2], "abgeschnitten:       6  (67 %)");
  EXPECT_EQ(z[3], "");
  // Six files are cut off but only five are named. The pattern leaves open which five, so the test
  // does not depend on the order in which the folder is read.
  for (int i = 4; i < 9; ++i) EXPECT_TRUE(std::regex_match(z[i], std::regex("  · kurz[1-6]\\.flac"))) << z[i];

  const std::string leer = ordner(t / "leer");
  l = starte({"--abgeschnitten", leer});
  EXPECT_EQ(l.code, 0);
  // With no files the percentage is left out altogether, so there is no division by zero to show.
  EXPECT_EQ(l.aus, "FLAC-Dateien:        0\nohne Laengenangabe:  0\nabgeschnitten:       0\n");
}

// One album is spread over the folders A and B, so its row can only come from grouping by tag. Of
// the eight files one looks converted already and three in C carry no album, which leaves seven to
// measure and four for the row.
TEST(Umschau, AlbenUeberOrdnerHinwegUndUebergangenes) {
  TempOrdner t;
  const std::string wurzel = ordner(t / "Musik");
  const std::string a = ordner(wurzel + "/A"), b = ordner(wurzel + "/B");
  const std::string album = "Ein Album mit einem sehr langen Namen, fünfzig Zei";  // 50 characters
  ASSERT_EQ(album.size(), 51u);  // "ü" takes two bytes
  musik(a + "/1.flac", 440.0, 2.0, {{"ALBUM", album}});
  // Spaces and a tab around the tag must not split the album. If they did, only three titles would
  // share the plain name and the row would vanish.
  musik(a + "/2.flac", 444.0, 2.0, {{"ALBUM", "  " + album + "\t"}});
  musik(b + "/3.flac", 446.0, 2.0, {{"ALBUM", album}});
  musik(b + "/4.flac", 448.0, 2.0, {{"ALBUM", album}});
  musik(b + "/5 (432 Hz).flac", 432.0, 2.0, {{"ALBUM", album}});
  // Three titles are not enough for a row.
  const std::string c = ordner(wurzel + "/C");
  for (int i = 1; i <= 3; ++i) musik(c + "/" + std::to_string(i) + ".flac", 440.0, 2.0);

  Lauf l = starte({"--umschau", wurzel});
  EXPECT_EQ(l.code, 0) << l.fehler;
  const auto z = zeilen(l.aus);
  // The highest index used below is 12 + 3 = 15, so at least 16 lines are needed.
  ASSERT_GE(z.size(), 16u) << l.aus;
  EXPECT_EQ(z[0], "1 von 8 Dateien übergangen — sie sehen nach schon umgewandelt aus.");
  EXPECT_EQ(z[1], "");
  EXPECT_EQ(z[2], "Alben mit mindestens vier messbaren Titeln, nach Eignung zum Vergleichen:");
  EXPECT_EQ(z[3], "");
  EXPECT_EQ(z[4], "  Titel  A4-Mittel  Streuung  sicher  MB   Album");
  std::string regel = "  ";
  // The dash takes several bytes in UTF-8, so the string constructor that repeats a single char
  // cannot build this rule.
  for (int i = 0; i < 61; ++i) regel += "─";
  EXPECT_EQ(z[5], regel);
  // The mean of 440, 444, 446 and 448 is 444.5. The table cuts the album name to 38 characters,
  // which ends it right after "Namen,"; the line that names the best album below carries it in
  // full.
  EXPECT_TRUE(std::regex_match(z[6], std::regex(R"(     4     444\.\d\d   [ \d]{2}\d\.\d\d   [ \d]{3}\d %     0  Ein Album mit einem sehr langen Namen,)"))) << z[6];
  EXPECT_EQ(z[7], "");
  EXPECT_EQ(z[8], "Beste Eignung: „" + album + "\"");
  // One folder is printed although the album spans two: the one that holds its first titles.
  EXPECT_EQ(z[9], "  " + a);
  EXPECT_EQ(z[10].rfind("  Mittel 444.", 0), 0u) << z[10];
  EXPECT_EQ(z[11], "");
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(std::regex_match(z[12 + i], std::regex("    " + std::to_string(i + 1) + R"(\.flac {38} 4[34]\d\.\d\d Hz  [ \d]{2}\d %)")))
        << z[12 + i];
  // The counter, a whole line per file when standard error is no terminal.
  EXPECT_EQ(l.fehler.find('\r'), std::string::npos) << l.fehler;
  EXPECT_TRUE(enthaelt(l.fehler, "\n  1/7\n  2/7\n")) << l.fehler;
  EXPECT_TRUE(enthaelt(l.fehler, "\n  7/7\n")) << l.fehler;
  // The total of the counter leaves out the file that was passed over, so it must stop at 7
  // although eight files were found.
  EXPECT_FALSE(enthaelt(l.fehler, "8/7")) << l.fehler;

  // Measurable files without a large enough album are a valid result, code 0. A folder in which
  // nothing is left to measure, as in the next case, ends with 2.
  l = starte({"--umschau", c});
  EXPECT_EQ(l.code, 0);
  EXPECT_EQ(l.aus, "Kein Album mit mindestens vier messbaren Titeln.\n\n");

  const std::string fertig = ordner(t / "fertig");
  musik(fertig + "/x (432 Hz).flac", 432.0, 1.0);
  l = starte({"--umschau", fertig});
  EXPECT_EQ(l.code, 2);
  EXPECT_EQ(l.aus, "1 von 1 Dateien übergangen — sie sehen nach schon umgewandelt aus.\n\nNichts Frisches gefunden.\n");
}

// ALAC files group by their album tag as FLAC files do, across folders.
TEST(Umschau, AlacAlbumUeberOrdnerHinweg) {
  TESTHILFE_BRAUCHT_WERKZEUGE("ffmpeg");
  TempOrdner t;
  const std::string roh = ordner(t / "roh");
  // The FLAC originals lie in a folder beside this one, so the survey sees only the ALAC copies.
  const std::string wurzel = ordner(t / "Musik");
  const std::string a = ordner(wurzel + "/CD 1"), b = ordner(wurzel + "/CD 2");
  const std::vector<double> hz = {440.0, 442.0, 444.0, 446.0};
  for (size_t i = 0; i < hz.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    musik(roh + "/" + n + ".flac", hz[i], 2.0, {{"ALBUM", "Doppelalbum"}, {"ARTIST", "Band"}});
    // Titles 1 and 2 go to the first folder, 3 and 4 to the second. Neither reaches four titles
    // alone, so a row appears only if the tag joins them.
    ASSERT_TRUE(alacKopie(roh + "/" + n + ".flac", (i < 2 ? a : b) + "/" + n + ".m4a"));
  }
  const Lauf l = starte({"--umschau", wurzel});
  EXPECT_EQ(l.code, 0) << l.fehler;
  const auto z = zeilen(l.aus);
  ASSERT_GE(z.size(), 10u) << l.aus;
  // The mean of the four pitches is 443. The row is at index 4, not 6 as in the test above,
  // because nothing was passed over and the note about it, with its blank line, is missing.
  EXPECT_TRUE(std::regex_match(z[4], std::regex(R"(     4     44[23]\.\d\d   [ \d]{2}\d\.\d\d   [ \d]{3}\d %     0  Doppelalbum {27})"))) << z[4];
  EXPECT_EQ(z[6], "Beste Eignung: „Doppelalbum\"");
  EXPECT_EQ(z[7], "  " + a);
}

// --spitzen names the album of ALAC files and gives them one attenuation.
TEST(Spitzen, AlacImAlbum) {
  TESTHILFE_BRAUCHT_WERKZEUGE("ffmpeg");
  TempOrdner t;
  const std::string roh = ordner(t / "roh"), d = ordner(t / "d");
  // The levels differ widely on purpose: judged alone, the loud title would need more attenuation
  // than the quiet one, so equal figures at the end show that the album was treated as one.
  musik(roh + "/1.flac", 440.0, 2.0, {{"ALBUM", "Platte"}, {"ALBUMARTIST", "X"}}, 0.97);
  musik(roh + "/2.flac", 440.0, 2.0, {{"ALBUM", "Platte"}, {"ALBUMARTIST", "X"}}, 0.2);
  ASSERT_TRUE(alacKopie(roh + "/1.flac", d + "/1.m4a"));
  ASSERT_TRUE(alacKopie(roh + "/2.flac", d + "/2.m4a"));
  const Lauf l = starte({"--spitzen", d});
  EXPECT_EQ(l.code, 0) << l.fehler;
  const auto z = zeilen(l.aus);
  ASSERT_EQ(z.size(), 8u) << l.aus;
  EXPECT_TRUE(enthaelt(z[2], "   Album „Platte“")) << z[2];
  EXPECT_TRUE(enthaelt(z[3], "   Album „Platte“")) << z[3];
  // The last seven characters are the figure with its unit, such as " 0.0 dB". Comparing the two
  // ends avoids fixing the value itself.
  EXPECT_EQ(z[6].substr(z[6].size() - 7), z[7].substr(z[7].size() - 7));  // one attenuation for both
  // Progress of its three passes, as whole lines.
  for (const char* zeile : {"  Messen 2/2\n", "  Spitzen 2/2\n", "  Spitzen je Album 2/2\n"})
    EXPECT_TRUE(enthaelt(l.fehler, zeile)) << zeile << l.fehler;
}

TEST(Vergleich, SaetzeZielUndFalscheAufrufe) {
  TempOrdner t;
  const std::string quelle = ordner(t / "Quelle");
  // The "=" in the folder name matters: the argument name=folder has to be split at its first "=",
  // or the path would be torn apart.
  const std::string neu = ordner(t / "Neu=Stand");
  musik(quelle + "/a.flac", 440.0, 2.0);
  musik(neu + "/a (528 Hz).flac", 443.99, 2.0);

  Lauf l = starte({"--vergleich", quelle, "erster=" + neu, "443.99"});
  EXPECT_EQ(l.code, 0) << l.fehler;
  EXPECT_EQ(l.aus.rfind("Messe erster …\n\n", 0), 0u) << l.aus;
  // The printed 528 Hz is the C above the A: 443.99 * 2^(3/12) is about 528.0.
  EXPECT_TRUE(enthaelt(l.aus, "Ziel: 528 Hz  (A4 = 443.99 Hz)")) << l.aus;
  EXPECT_TRUE(enthaelt(l.fehler, "\n  1/1\n")) << l.fehler;
  EXPECT_EQ(l.fehler.find('\r'), std::string::npos) << l.fehler;
  EXPECT_FALSE(enthaelt(l.aus, "Nichts zu messen")) << l.aus;

  // The folder keeps a second "="; "~" means the home folder.
  Optionen heim;
  // HOME points into the test's folder, so "~" leads to the set made above and not to the real
  // home of whoever runs the test.
  heim.umgebung["HOME"] = t.pfad();
  l = starte({"--vergleich", quelle, "zweiter=~/Neu=Stand"}, heim);
  EXPECT_EQ(l.code, 0);
  EXPECT_TRUE(enthaelt(l.aus, "Ziel: 432 Hz")) << l.aus;
  EXPECT_FALSE(enthaelt(l.aus, "Nichts zu messen")) << l.aus;

  // A number alone is taken as the target, with no set to compare. That is allowed and the output
  // starts with a blank line, whereas the source folder alone gets the usage line and code 2.
  l = starte({"--vergleich", quelle, "440"});
  EXPECT_EQ(l.code, 0);
  EXPECT_EQ(l.aus.rfind("\n", 0), 0u) << l.aus;
  EXPECT_TRUE(enthaelt(l.aus, "Ziel: 440 Hz")) << l.aus;

  struct Falsch {
    std::vector<std::string> argumente;
    std::string aus;
  };
  // Pairs are handled one after the other: in the second case "Messe a …" is already out when the
  // bad argument is reported. An empty name and an empty folder are refused just like a missing
  // "=".
  const std::vector<Falsch> falsch = {
      {{"--vergleich", quelle}, "Aufruf: --vergleich <quellordner> <name=ordner> [...] [zielHz]\n"},
      {{"--vergleich", quelle, "a=" + neu, "ohneGleich"}, "Messe a …\nErwartet <name=ordner>, bekommen: ohneGleich\n"},
      {{"--vergleich", quelle, "=" + quelle}, "Erwartet <name=ordner>, bekommen: =" + quelle + "\n"},
      {{"--vergleich", quelle, "name="}, "Erwartet <name=ordner>, bekommen: name=\n"},
  };
  for (const auto& f : falsch) {
    l = starte(f.argumente);
    EXPECT_EQ(l.code, 2);
    EXPECT_EQ(l.aus, f.aus);
  }
  // A target with a decimal comma is refused before anything is measured,
  // with the hint to write a point; a comma that makes no number is a pair.
  l = starte({"--vergleich", quelle, "a=" + neu, "440,5"});
  EXPECT_EQ(l.code, 2);
  EXPECT_EQ(l.aus, "");
  EXPECT_TRUE(enthaelt(
      l.fehler, "\n✘ Als Ziel geht ein A4 von 400 bis 470 Hz, nicht „440,5“. Dezimalstellen mit Punkt schreiben: „440.5“.\n"))
      << l.fehler;
  l = starte({"--vergleich", quelle, "a=" + neu, "4,4,0"});
  EXPECT_EQ(l.code, 2);
  EXPECT_EQ(l.aus, "Messe a …\nErwartet <name=ordner>, bekommen: 4,4,0\n");
}

TEST(Vergleich, NenntQuellenOhneErgebnis) {
  // b.wav was never converted: the report names it. A result whose source
  // is gone, and a file of no audio format, are not named.
  TempOrdner t;
  const std::string quelle = ordner(t / "Quelle");
  const std::string neu = ordner(t / "Neu");
  musik(quelle + "/a.flac", 440.0, 2.0);
  musik(quelle + "/b.wav", 440.0, 2.0);
  schreibeText(quelle + "/notiz.txt", "x");
  // The result belongs to a.flac through its name, once the " (432 Hz)" ending is set aside.
  musik(neu + "/a (432 Hz).flac", 432.0, 2.0);
  musik(neu + "/weg (432 Hz).flac", 432.0, 2.0);

  const Lauf l = starte({"--vergleich", quelle, "neu=" + neu});
  EXPECT_EQ(l.code, 0) << l.fehler;
  EXPECT_TRUE(enthaelt(l.aus, "\n  Ohne Gegenstück                1\n")) << l.aus;
  EXPECT_TRUE(enthaelt(l.aus, "\n  Kein Gegenstück gefunden für:\n     b.wav\n\n")) << l.aus;
  EXPECT_TRUE(enthaelt(l.aus, "\n  a.flac\n")) << l.aus;
  EXPECT_FALSE(enthaelt(l.aus, "weg (432 Hz)")) << l.aus;
  EXPECT_FALSE(enthaelt(l.aus, "notiz")) << l.aus;
}

TEST(Ausschnitt, JsonAusZweiStueckenUndFehler) {
  TempOrdner t;
  // A temporary folder of its own for the started tool. The check at the end can then demand that
  // it is empty, after successful and failed runs alike.
  const std::string tmp = ordner(t / "tmp");
  Optionen o;
  o.umgebung["TMPDIR"] = tmp;
  musik(t / "ganz.flac", 440.0, 2.0);
  const size_t groesse = fs::file_size(t / "ganz.flac");
  kopiereTeil(t / "ganz.flac", t / "kopf.bin", 0, 8192);
  // Starts a third of the way in, so this piece has no header and most likely begins in the middle
  // of a frame; the reader has to find the next one itself.
  kopiereTeil(t / "ganz.flac", t / "mitte.bin", groesse / 3, groesse);

  for (const auto& [kopf, mitte] : std::vector<std::pair<std::string, std::string>>{
           {t / "kopf.bin", t / "mitte.bin"}, {t / "ganz.flac", t / "ganz.flac"}}) {
    // A word that is no number is accepted in place of the seconds and the measurement goes ahead.
    // Numbers that are not above 0 are refused further down.
    const Lauf l = starte({"--ausschnitt", kopf, mitte, "kein"}, o);
    EXPECT_EQ(l.code, 0) << l.aus;
    EXPECT_EQ(l.fehler, "");  // no warning either: this tool keeps standard error empty
    ASSERT_FALSE(l.aus.empty());
    EXPECT_EQ(l.aus.back(), '\n');
    EXPECT_EQ(std::count(l.aus.begin(), l.aus.end(), '\n'), 1);
    const nlohmann::json j = nlohmann::json::parse(l.aus);
    std::vector<std::string> schluessel;
    for (auto it = j.begin(); it != j.end(); ++it) schluessel.push_back(it.key());
    // The JSON library sorts object keys when it parses, so this comparison proves which keys
    // exist but not their printed order. The check on the raw text below covers the first one.
    EXPECT_EQ(schluessel, (std::vector<std::string>{"a4Hz", "anteilMitTon", "bytes", "cent", "rahmenAb", "sicherheit",
                                                    "streuungCent"}));
    EXPECT_EQ(l.aus.find("{\"a4Hz\":"), 0u) << l.aus;
    EXPECT_NEAR(j["a4Hz"].get<double>(), 440.0, 1.5);
    EXPECT_GT(j["bytes"].get<int64_t>(), 0);
  }

  musik(t / "kopf.wav", 440.0, 0.5);
  struct Fall {
    std::string kopf, mitte, fehler;
  };
  const std::vector<Fall> faelle = {
      {t / "kopf.wav", t / "mitte.bin", "Die Kopfbytes beginnen nicht mit „fLaC“."},
      {t / "fehlt.bin", t / "mitte.bin", "fehlt.bin"},
      {t / "kopf.bin", t / "kopf.wav", "Im Mittelstück ist kein gültiger Rahmen."},
      {t / "kurz.bin", t / "mitte.bin", "Im Kopf steht kein STREAMINFO."},
      {t / "tmp", t / "mitte.bin", "„" + tmp + "“ ist ein Ordner, keine Datei."},
  };
  // Eight bytes are the "fLaC" mark and one block header, so the stream information itself is
  // missing. The table above holds only paths; the file has to exist by the time the loop starts.
  kopiereTeil(t / "ganz.flac", t / "kurz.bin", 0, 8);
  for (const auto& f : faelle) {
    const Lauf l = starte({"--ausschnitt", f.kopf, f.mitte}, o);
    // Failures of this tool end with 1 and are reported on standard output, as a JSON object whose
    // single key is "fehler".
    EXPECT_EQ(l.code, 1);
    const nlohmann::json j = nlohmann::json::parse(l.aus);
    ASSERT_EQ(j.size(), 1u) << l.aus;
    EXPECT_TRUE(enthaelt(j["fehler"].get<std::string>(), f.fehler)) << l.aus;
  }
  // Seconds that are a number but none above 0 are refused before anything is built.
  for (const std::string sekunden : {"0", "-5", "nan"}) {
    const Lauf l = starte({"--ausschnitt", t / "kopf.bin", t / "mitte.bin", sekunden}, o);
    EXPECT_EQ(l.code, 1);
    EXPECT_EQ(l.aus, "{\"fehler\":\"Als Sekunden geht nur eine Zahl über 0, nicht „" + sekunden + "“.\"}\n");
  }
  EXPECT_TRUE(inhalt(tmp).empty()) << ::testing::PrintToString(inhalt(tmp));
}

TEST(Speicherprobe, ReiheUndUrteil) {
  TempOrdner t;
  const std::string tmp = ordner(t / "tmp");
  Optionen o;
  o.umgebung["TMPDIR"] = tmp;
  const std::string d = ordner(t / "d");
  musik(d + "/a.flac", 440.0, 1.5);
  musik(d + "/b.flac", 446.0, 1.5);
  // A result beside a source from an earlier run does not keep the source
  // from the probe, which converts into a folder of its own.
  schreibeText(d + "/a (432 Hz).flac", "frueheres Ergebnis");
  // The number is how many conversions to run, not how many files: with two usable sources the
  // list starts over, giving a, b, a.
  Lauf l = starte({"--speicherprobe", d, "3"}, o);
  EXPECT_EQ(l.code, 0) << l.aus;
  const auto z = zeilen(l.aus);
  ASSERT_GE(z.size(), 20u) << l.aus;
  EXPECT_TRUE(std::regex_match(z[0], std::regex(R"(Ruhewert vor der Arbeit: \d+\.\d MB)"))) << z[0];
  EXPECT_EQ(z[2], "  Nr  Datei                          Quelle  vorher  gemess  fertig");
  const std::vector<std::string> namen = {"a.flac", "b.flac", "a.flac"};
  for (int i = 0; i < 3; ++i) {
    // The first 35 characters are four spaces, the number, two spaces and 28 for the name: 6
    // characters and 22 spaces.
    EXPECT_EQ(z[4 + i].substr(0, 7 + 28), "    " + std::to_string(i + 1) + "  " + namen[i] + std::string(22, ' '))
        << z[4 + i];
  }
  EXPECT_EQ(z[8], "  (alle Zahlen in MB)");
  EXPECT_EQ(z[10], "Uebergangen:");
  EXPECT_EQ(z[11].rfind("  · a (432 Hz).flac: ", 0), 0u) << z[11];
  EXPECT_EQ(z[14], "Dateien umgerechnet:   3");
  EXPECT_EQ(z[z.size() - 2], "✔ Spitze unter 300 MB");
  EXPECT_EQ(z.back(), "✔ Waechst nicht mit der Anzahl");
  EXPECT_TRUE(inhalt(tmp).empty()) << ::testing::PrintToString(inhalt(tmp));
  // The source folder must look as it did before, with no new results beside the originals.
  EXPECT_EQ(inhalt(d), (std::vector<std::string>{"a (432 Hz).flac", "a.flac", "b.flac"}));

  // Nothing to convert: no verdict on a single figure.
  const std::string schon = ordner(t / "schon");
  musik(schon + "/s.flac", 432.0, 1.5);
  // The only file is already at the target, so nothing is converted. A trend needs at least two
  // figures, hence code 2 instead of a pass.
  l = starte({"--speicherprobe", schon, "kein"}, o);
  EXPECT_EQ(l.code, 2);
  EXPECT_TRUE(enthaelt(l.aus, "Uebergangen:\n  · s.flac: schonAmZiel (")) << l.aus;
  EXPECT_TRUE(enthaelt(l.aus, "Dateien umgerechnet:   0\n")) << l.aus;
  EXPECT_EQ(zeilen(l.aus).back(), "✘ Weniger als zwei Dateien umgerechnet — kein Trend zu beurteilen");

  const std::string leer = ordner(t / "leer");
  l = starte({"--speicherprobe", leer}, o);
  EXPECT_EQ(l.code, 2);
  EXPECT_TRUE(enthaelt(l.fehler, "Keine Dateien in " + leer + "\n"));
  EXPECT_EQ(l.aus, "");
  EXPECT_TRUE(inhalt(tmp).empty());
}

// The working folders of --speicherprobe and --ausschnitt go on SIGTERM as
// well, and one that a killed run left goes with the next start; one that a
// running tool holds stays.
TEST(Speicherprobe, ArbeitsordnerGehtAufJedemWeg) {
  TempOrdner t;
  const std::string tmp = ordner(t / "tmp");
  Optionen o;
  o.umgebung["TMPDIR"] = tmp;
  const std::string d = ordner(t / "d");
  musik(d + "/a.flac", 440.0, 3.0);
  // 200 conversions keep the tool busy long enough for the signal to reach it in the middle of its
  // work.
  Hintergrund lauf({"--speicherprobe", d, "200"}, o);
  // Waits until a FLAC file shows up in the temporary folder. A signal sent earlier could arrive
  // before there was anything to clear away, and the check for an empty folder would then prove
  // nothing.
  const bool da = testhilfe::warteBis(
      [&] {
        for (const std::string& n : inhalt(tmp))
          if (n.find(".flac") != std::string::npos) return true;
        return false;
      },
      std::chrono::seconds(60), std::chrono::milliseconds(10));
  ASSERT_TRUE(da) << lauf.fehlerBisher();
  lauf.signal(SIGTERM);
  const Lauf l = lauf.ende();
  EXPECT_TRUE(l.getoetet);  // the signal still ends the tool as it would have
  EXPECT_TRUE(inhalt(tmp).empty()) << ::testing::PrintToString(inhalt(tmp));

  // Left by killed runs: one nobody holds, one a running tool holds.
  const std::string alt = ordner(tmp + "/quenlar-ausschnitt-abc123");
  schreibeText(alt + "/ausschnitt.flac", "halb");
  const std::string gehalten = ordner(tmp + "/quenlar-ausschnitt-xyz789");
  // The lock is tied to this open descriptor, so it must stay open until the tool has ended.
  // O_CLOEXEC keeps the started tool from inheriting it.
  const int fd = ::open(gehalten.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  // Shares the prefix, but the ending is longer than the six characters of the two names above.
  // Clearing by prefix alone would delete it.
  const std::string fremd = ordner(tmp + "/quenlar-ausschnitt-anderer-name");
  musik(t / "ganz.flac", 440.0, 2.0);
  const Lauf a = starte({"--ausschnitt", t / "ganz.flac", t / "ganz.flac"}, o);
  ::close(fd);
  EXPECT_EQ(a.code, 0) << a.aus;
  EXPECT_FALSE(fs::exists(alt));
  EXPECT_TRUE(fs::exists(gehalten));
  EXPECT_TRUE(fs::exists(fremd));  // not a name this program makes
}

}  // namespace
