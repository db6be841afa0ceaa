// Cue sheets after a run: only quoted names change, encoding and line ends
// stay, nothing existing is replaced, and the follow-up after a run groups
// the renames by folder pair.
#include "ConverterKern/ablage/Cue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ConverterKern/testhilfe/AuftragTestHilfe.h"
#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/testhilfe/TonTestHilfe.h"
#include "Testhilfe/Testhilfe.h"

namespace {

using tontest::TempOrdner;

std::string liesText(const std::string& pfad) {
  const std::vector<uint8_t> b = tontest::liesBytes(pfad);
  return std::string(b.begin(), b.end());
}

void schreibeText(const std::string& pfad, const std::string& s) {
  tontest::schreibeBytes(pfad, std::vector<uint8_t>(s.begin(), s.end()));
}

// UTF-8 text -> ISO 8859-1 bytes (test input is Latin-1 throughout).
std::string latin1(const std::string& utf8) {
  std::string r;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      r += char(c);
    } else {
      const auto d = static_cast<unsigned char>(utf8[++i]);
      r += char(((c & 0x1F) << 6) | (d & 0x3F));
    }
  }
  return r;
}

std::string mitZeilenende(const std::string& lf, const std::string& ende) {
  std::string r;
  for (char c : lf) {
    if (c == '\n') r += ende;
    else r += c;
  }
  return r;
}

// Names that stand for "@1", "@2", ... in a sheet template.
std::string fuelle(std::string s, const std::vector<std::string>& namen) {
  for (size_t i = 0; i < namen.size(); ++i) {
    const std::string platz = "@" + std::to_string(i + 1);
    for (size_t p; (p = s.find(platz)) != std::string::npos;) s.replace(p, platz.size(), namen[i]);
  }
  return s;
}

std::vector<std::string> versteckte(const std::string& ordner) {
  std::vector<std::string> r;
  for (const auto& e : std::filesystem::directory_iterator(ordner)) {
    const std::string n = e.path().filename().string();
    if (!n.empty() && n[0] == '.') r.push_back(n);
  }
  return r;
}

// ---------------------------------------------------------------------------
// One sheet: the bytes written are the source bytes with only the quoted
// names exchanged.

struct Fall {
  const char* titel;
  std::string vorlage;             // LF template; @n stands for a file name
  std::vector<std::string> alt;    // names in the source sheet
  std::vector<std::string> neu;    // names expected in the new sheet (same positions)
  Cue::Umbenennungen tabelle;
  bool latin1Quelle;               // source bytes in ISO 8859-1
  const char* zeilenende;
  bool latin1Ziel;                 // expected bytes in ISO 8859-1 (else UTF-8)
  int ersetzt;
  int vonWievielen;
};

void PrintTo(const Fall& f, std::ostream* os) { *os << f.titel; }

class EinBlatt : public ::testing::TestWithParam<Fall> {};

TEST_P(EinBlatt, NurDieNamenWechseln) {
  const Fall& f = GetParam();
  TempOrdner t;
  const std::string quelleText = mitZeilenende(fuelle(f.vorlage, f.alt), f.zeilenende);
  const std::string zielText = mitZeilenende(fuelle(f.vorlage, f.neu), f.zeilenende);
  const std::string quellBytes = f.latin1Quelle ? latin1(quelleText) : quelleText;
  const std::string zielBytes = f.latin1Ziel ? latin1(zielText) : zielText;
  schreibeText(t / "Album.cue", quellBytes);

  const auto e = Cue::ziehNach(t / "Album.cue", f.tabelle, "(432 Hz)", std::nullopt);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->quelle, "Album.cue");
  EXPECT_EQ(e->ziel, "Album (432 Hz).cue");
  EXPECT_EQ(e->ersetzt, f.ersetzt);
  EXPECT_EQ(e->vonWievielen, f.vonWievielen);
  EXPECT_EQ(liesText(t / "Album (432 Hz).cue"), zielBytes);
  EXPECT_EQ(liesText(t / "Album.cue"), quellBytes) << "the source sheet is never changed";
  EXPECT_TRUE(versteckte(t.pfad()).empty()) << "no hidden partial file stays behind";
}

const std::string zweiDateien =
    "REM GENRE \"Jazz\"\n"
    "PERFORMER \"Die Band\"\n"
    "TITLE \"Größe & Klang\"\n"
    "FILE \"@1\" WAVE\n"
    "  TRACK 01 AUDIO\n"
    "    TITLE \"Erstes\"\n"
    "    INDEX 01 00:00:00\n"
    "\tFILE \"@2\" WAVE  \n"
    "  TRACK 02 AUDIO\n"
    "    INDEX 01 00:00:00\n";

const std::string dreimalDieselbe =
    "FILE \"@1\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
    "FILE \"@1\" WAVE\n  TRACK 02 AUDIO\n    INDEX 01 03:00:00\n"
    "FILE \"@1\" WAVE\n  TRACK 03 AUDIO\n    INDEX 01 06:00:00\n";

INSTANTIATE_TEST_SUITE_P(
    Faelle, EinBlatt,
    ::testing::Values(
        Fall{"Utf8Lf", "FILE \"@1\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n", {"Song.flac"},
             {"Song (432 Hz).flac"}, {{"Song.flac", "Song (432 Hz).flac"}}, false, "\n", false, 1, 1},
        Fall{"Utf8CrlfZweiDateienMitLeerzeichenUndUmlaut", zweiDateien, {"01 Über den Fluss.flac", "02 Zwei (Live).wav"},
             {"01 Über den Fluss (432 Hz).flac", "02 Zwei (Live) (432 Hz).flac"},
             {{"01 Über den Fluss.flac", "01 Über den Fluss (432 Hz).flac"},
              {"02 Zwei (Live).wav", "02 Zwei (Live) (432 Hz).flac"},
              {"03 Fehlt.flac", "03 Fehlt (432 Hz).flac"}},
             false, "\r\n", false, 2, 2},
        Fall{"Utf8MitBomUndAltemMac", "\xEF\xBB\xBF" "FILE \"@1\" WAVE\n", {"a.flac"}, {"a (432 Hz).flac"},
             {{"a.flac", "a (432 Hz).flac"}}, false, "\r", false, 1, 1},
        Fall{"Latin1CrlfBleibtLatin1", zweiDateien, {"Café.flac", "Straße.wav"},
             {"Café (432 Hz).flac", "Straße (432 Hz).flac"},
             {{"Café.flac", "Café (432 Hz).flac"}, {"Straße.wav", "Straße (432 Hz).flac"}}, true, "\r\n", true, 2, 2},
        Fall{"Latin1LfMitNeuemZeichenAusserhalbWirdUtf8", zweiDateien, {"Café.flac", "Zwei.flac"},
             {"Café (432 ✓ Hz).flac", "Zwei.flac"}, {{"Café.flac", "Café (432 ✓ Hz).flac"}}, true, "\n", false, 1, 2},
        Fall{"DreimalDieselbeZaehltEinmal", dreimalDieselbe, {"Lied.flac"}, {"Lied (432 Hz).flac"},
             {{"Lied.flac", "Lied (432 Hz).flac"}}, false, "\n", false, 1, 3},
        // Quoted names count anywhere, not only in FILE lines.
        Fall{"AuchAusserhalbVonFileZeilen", "REM QUELLE \"@1\"\nFILE \"@1\" WAVE\n", {"x.flac"}, {"y.flac"},
             {{"x.flac", "y.flac"}}, false, "\n", false, 1, 1},
        // One pass over the text: a new name is never renamed again.
        Fall{"KeineKette", "FILE \"@1\" WAVE\nFILE \"@2\" WAVE\n", {"A.flac", "B.flac"}, {"B.flac", "C.flac"},
             {{"A.flac", "B.flac"}, {"B.flac", "C.flac"}}, false, "\n", false, 2, 2},
        // Unquoted and differently cased names stay; the quoted one changes.
        Fall{"UnzitiertUndAndereSchreibweiseBleiben",
             "FILE Song.flac WAVE\nFILE \"song.flac\" WAVE\nFILE \"@1\" WAVE\n", {"Song.flac"}, {"Song (432 Hz).flac"},
             {{"Song.flac", "Song (432 Hz).flac"}}, false, "\n", false, 1, 3}),
    [](const ::testing::TestParamInfo<Fall>& i) { return std::string(i.param.titel); });

TEST(Cue, OhneTrefferEntstehtNichts) {
  TempOrdner t;
  schreibeText(t / "A.cue", "FILE Song.flac WAVE\nFILE \"SONG.FLAC\" WAVE\nTITLE \"Song.flac \"\n");
  EXPECT_FALSE(Cue::ziehNach(t / "A.cue", {{"Song.flac", "Song (432 Hz).flac"}}, "(432 Hz)", std::nullopt));
  EXPECT_FALSE(auftragtest::da(t / "A (432 Hz).cue"));
  EXPECT_FALSE(Cue::ziehNach(t / "fehlt.cue", {{"Song.flac", "x"}}, "(432 Hz)", std::nullopt));
}

TEST(Cue, VorhandenesBlattWirdNieErsetzt) {
  TempOrdner t;
  const std::string blatt = "FILE \"Song.flac\" WAVE\n";
  const Cue::Umbenennungen tabelle{{"Song.flac", "Song (432 Hz).flac"}};

  // A sheet of the new name exists: it stays as it is.
  schreibeText(t / "A.cue", blatt);
  schreibeText(t / "A (432 Hz).cue", "meins");
  EXPECT_FALSE(Cue::ziehNach(t / "A.cue", tabelle, "(432 Hz)", std::nullopt));
  EXPECT_EQ(liesText(t / "A (432 Hz).cue"), "meins");

  // A dangling link of the new name: nothing is written through it.
  schreibeText(t / "B.cue", blatt);
  ASSERT_EQ(::symlink((t / "anderswo.cue").c_str(), (t / "B (432 Hz).cue").c_str()), 0);
  EXPECT_FALSE(Cue::ziehNach(t / "B.cue", tabelle, "(432 Hz)", std::nullopt));
  EXPECT_FALSE(auftragtest::da(t / "anderswo.cue"));
  EXPECT_TRUE(versteckte(t.pfad()).empty());
}

TEST(Cue, ResteEinesAbgebrochenenLaufsSperrenNichts) {
  // A crash while writing leaves at most a hidden partial file; the final
  // name stays free, and the partial is never taken for a sheet.
  TempOrdner t;
  schreibeText(t / "A.cue", "FILE \"Song.flac\" WAVE\n");
  schreibeText(t / ".A (432 Hz).cue.0123ABCD.teil", "FILE \"Song (4");
  const auto e = Cue::ziehNachImOrdner(t.pfad(), {{"Song.flac", "Song (432 Hz).flac"}}, "(432 Hz)", std::nullopt);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].quelle, "A.cue");
  EXPECT_EQ(liesText(t / "A (432 Hz).cue"), "FILE \"Song (432 Hz).flac\" WAVE\n");
}

TEST(Cue, UnbeschreibbarerZielordnerGibtNichts) {
  TempOrdner t;
  schreibeText(t / "A.cue", "FILE \"Song.flac\" WAVE\n");
  const Cue::Umbenennungen tabelle{{"Song.flac", "S2.flac"}};
  EXPECT_FALSE(Cue::ziehNach(t / "A.cue", tabelle, "(432 Hz)", t / "gibtsnicht"));
  EXPECT_FALSE(Cue::ziehNach(t / "A.cue", tabelle, "(432 Hz)", t / "A.cue"));  // a file, no folder
  EXPECT_TRUE(versteckte(t.pfad()).empty());
  testhilfe::alsNiemand({t.pfad()}, [&] {  // root could write the folder
    std::filesystem::create_directory(t / "zu");
    ::chmod((t / "zu").c_str(), 0555);
    EXPECT_FALSE(Cue::ziehNach(t / "A.cue", tabelle, "(432 Hz)", t / "zu"));
  });
  EXPECT_TRUE(std::filesystem::is_empty(t / "zu"));
}

TEST(Cue, ZuLangerNeuerNameHinterlaesstNichts) {
  // The new name no file system takes: the hidden partial file is written
  // (its own name shortened), the final rename fails, and the partial file
  // is removed again.
  TempOrdner t;
  const std::string lang(245, 'x');
  schreibeText(t / (lang + ".cue"), "FILE \"Song.flac\" WAVE\n");
  EXPECT_FALSE(Cue::ziehNach(t / (lang + ".cue"), {{"Song.flac", "S2.flac"}}, "(432 Hz)", std::nullopt));
  EXPECT_TRUE(versteckte(t.pfad()).empty());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.pfad()), std::filesystem::directory_iterator()), 1);
}

TEST(Cue, LiesErkenntKodierungUndBlockiertNicht) {
  TempOrdner t;
  schreibeText(t / "u.cue", "TITLE \"Gr\xC3\xB6\xC3\x9F" "e\"\n");
  schreibeText(t / "l.cue", "TITLE \"Gr\xF6\xDF" "e\"\n");
  const auto u = Cue::lies(t / "u.cue");
  const auto l = Cue::lies(t / "l.cue");
  ASSERT_TRUE(u && l);
  EXPECT_EQ(u->kodierung, Cue::Kodierung::utf8);
  EXPECT_EQ(l->kodierung, Cue::Kodierung::latin1);
  EXPECT_EQ(u->text, l->text);

  // A pipe or a folder with a sheet's name is no sheet (and reading it
  // must not hang).
  ASSERT_EQ(::mkfifo((t / "rohr.cue").c_str(), 0600), 0);
  std::filesystem::create_directory(t / "ordner.cue");
  EXPECT_FALSE(Cue::lies(t / "rohr.cue"));
  EXPECT_FALSE(Cue::lies(t / "ordner.cue"));
  EXPECT_EQ(Cue::dateiZeilen(t / "rohr.cue"), 0);
  EXPECT_TRUE(Cue::ziehNachImOrdner(t.pfad(), {{"x.flac", "y.flac"}}, "(432 Hz)", std::nullopt).empty());
}

TEST(Cue, DateiZeilen) {
  struct Z {
    const char* text;
    int zahl;
  };
  const Z faelle[] = {
      {"FILE \"a\" WAVE\n", 1},
      {"  \t FILE \"a\" WAVE\r\n\tFILE \"b\" WAVE\r\n", 2},
      {"FILE\t\"a\" WAVE\nfile \"a\" WAVE\nFILES \"a\"\nREM FILE \"a\"\n", 0},
      {"FILE   \n", 0},  // only blanks after the keyword: trimmed to "FILE"
      {"FILE \"a\" WAVE", 1},
      {"", 0},
  };
  for (const Z& f : faelle) EXPECT_EQ(Cue::dateiZeilenIn(f.text), f.zahl) << f.text;
  EXPECT_EQ(Cue::dateiZeilen("/gibt/es/nicht.cue"), 0);
}

TEST(Cue, OrdnerReihenfolgeVersteckteUndEigeneBlaetter) {
  TempOrdner t;
  const std::string blatt = "FILE \"Song.flac\" WAVE\n";
  for (const char* n : {"a.cue", "B.cue", ".versteckt.cue", "Gross.CUE", "nicht.txt", "Alt (432 Hz).cue"})
    schreibeText(t / n, blatt);
  const Cue::Umbenennungen tabelle{{"Song.flac", "Song (432 Hz).flac"}, {"Gleich.flac", "Gleich.flac"}};

  const auto erste = Cue::ziehNachImOrdner(t.pfad(), tabelle, "(432 Hz)", std::nullopt);
  std::vector<std::string> quellen, ziele;
  for (const auto& e : erste) {
    quellen.push_back(e.quelle);
    ziele.push_back(e.ziel);
  }
  EXPECT_EQ(quellen, (std::vector<std::string>{".versteckt.cue", "B.cue", "Gross.CUE", "a.cue"}));
  EXPECT_EQ(ziele, (std::vector<std::string>{".versteckt (432 Hz).cue", "B (432 Hz).cue", "Gross (432 Hz).cue",
                                             "a (432 Hz).cue"}));
  EXPECT_FALSE(auftragtest::da(t / "Alt (432 Hz) (432 Hz).cue")) << "a written sheet is not followed up";

  // A second run finds every target present and writes nothing.
  EXPECT_TRUE(Cue::ziehNachImOrdner(t.pfad(), tabelle, "(432 Hz)", std::nullopt).empty());
  // Only entries with equal names: nothing to do at all.
  EXPECT_TRUE(Cue::ziehNachImOrdner(t.pfad(), {{"Gleich.flac", "Gleich.flac"}}, "(432 Hz)", std::nullopt).empty());
  EXPECT_TRUE(Cue::ziehNachImOrdner(t / "fehlt", tabelle, "(432 Hz)", std::nullopt).empty());
}

// ---------------------------------------------------------------------------
// After a run.

Auftrag::Posten posten(const std::string& pfad, Auftrag::Absicht absicht, std::optional<std::string> ergebnis) {
  return Auftrag::Posten{.pfad = pfad, .name = Pfadteile::name(pfad), .format = "FLAC", .gemessenHz = 440.0,
                         .sicherheit = 0.9, .absicht = absicht, .ergebnisPfad = std::move(ergebnis)};
}

TEST(Cue, NachEinemLauf) {
  TempOrdner t;
  for (const char* o : {"Quelle", "Quelle/Ergebnis", "Zweite", "Sammlung"}) std::filesystem::create_directory(t / o);
  schreibeText(t / "Quelle/Album.cue",
               "FILE \"1.flac\" WAVE\nFILE \"2.flac\" WAVE\nFILE \"3.flac\" WAVE\nFILE \"4.flac\" WAVE\n"
               "FILE \"5.flac\" WAVE\n");
  schreibeText(t / "Zweite/z.cue", "FILE \"z.wav\" WAVE\n");
  using A = Auftrag::Absicht;
  const std::vector<Auftrag::Posten> liste = {
      posten(t / "Zweite/z.wav", A::umrechnen, t / "Zweite/z (432 Hz).flac"),
      posten(t / "Quelle/1.flac", A::umrechnen, t / "Quelle/1 (432 Hz).flac"),
      posten(t / "Quelle/2.flac", A::schonAmZiel, t / "Quelle/2 (432 Hz).flac"),  // not converted
      posten(t / "Quelle/3.flac", A::umrechnen, std::nullopt),                    // no result
      posten(t / "Quelle/4.flac", A::umrechnen, t / "Sammlung/4.flac"),           // same name, filed
      posten(t / "Quelle/5.flac", A::umrechnen, t / "Quelle/5 (erst).flac"),
      posten(t / "Quelle/5.flac", A::umrechnen, t / "Quelle/5 (432 Hz).flac"),  // the later one wins
  };
  Auftrag::Einstellungen e;
  const auto ergebnisse = Auftrag::cuesNachziehen(liste, e);
  ASSERT_EQ(ergebnisse.size(), 3u);
  EXPECT_EQ(ergebnisse[0], (Cue::Ergebnis{"Album.cue", "Album (432 Hz).cue", 2, 5}));
  EXPECT_EQ(ergebnisse[1], (Cue::Ergebnis{"Album.cue", "Album (432 Hz).cue", 1, 5}));
  EXPECT_EQ(ergebnisse[2], (Cue::Ergebnis{"z.cue", "z (432 Hz).cue", 1, 1}));
  // A result filed under its source's own name takes the sheet along into
  // the library, though no name in it changes.
  EXPECT_EQ(liesText(t / "Sammlung/Album (432 Hz).cue"), liesText(t / "Quelle/Album.cue"));
  EXPECT_EQ(liesText(t / "Quelle/Album (432 Hz).cue"),
            "FILE \"1 (432 Hz).flac\" WAVE\nFILE \"2.flac\" WAVE\nFILE \"3.flac\" WAVE\nFILE \"4.flac\" WAVE\n"
            "FILE \"5 (432 Hz).flac\" WAVE\n");
  EXPECT_EQ(liesText(t / "Zweite/z (432 Hz).cue"), "FILE \"z (432 Hz).flac\" WAVE\n");

  // Results in another folder: the sheet goes there, the source folder
  // stays as it was.
  const auto anders = Auftrag::cuesNachziehen(
      {posten(t / "Quelle/1.flac", A::umrechnen, t / "Quelle/Ergebnis/1 (528 Hz).flac")},
      Auftrag::Einstellungen(528, 1, {}, std::string("528"), std::nullopt));
  ASSERT_EQ(anders.size(), 1u);
  EXPECT_EQ(liesText(t / "Quelle/Ergebnis/Album (528 Hz).cue"),
            "FILE \"1 (528 Hz).flac\" WAVE\nFILE \"2.flac\" WAVE\nFILE \"3.flac\" WAVE\nFILE \"4.flac\" WAVE\n"
            "FILE \"5.flac\" WAVE\n");
  EXPECT_FALSE(auftragtest::da(t / "Quelle/Album (528 Hz).cue"));
}

TEST(Cue, ZielnameKannDenOrdnerNichtVerlassen) {
  TempOrdner t;
  std::filesystem::create_directory(t / "A");
  schreibeText(t / "A/x.cue", "FILE \"x.flac\" WAVE\n");
  const Auftrag::Einstellungen e(432, 1, {}, std::string("../../b"), std::nullopt);
  EXPECT_EQ(Cue::zusatz(e), "(..-..-b Hz)");
  const auto r = Auftrag::cuesNachziehen({posten(t / "A/x.flac", Auftrag::Absicht::umrechnen, t / "A/x (..-..-b Hz).flac")}, e);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].ziel, "x (..-..-b Hz).cue");
  EXPECT_TRUE(auftragtest::da(t / "A/x (..-..-b Hz).cue"));
  // A suffix handed in directly is made safe the same way.
  EXPECT_EQ(Cue::neuerName("Album.cue", "(a/b Hz)"), "Album (a-b Hz).cue");
}

}  // namespace
