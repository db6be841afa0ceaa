// Comparison of conversions: the pairing key, the text's exact layout, its
// figures, the peak scan and a run over two tiny folders.
#include "ConverterKern/bericht/Vergleich.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ConverterKern/testhilfe/AuftragTestHilfe.h"
#include "ConverterKern/testhilfe/Klangproben.h"
#include "Etiketten/Metadaten.h"
#include "ConverterKern/testhilfe/TonTestHilfe.h"
#include "ConverterKern/audio/Tondatei.h"
#include "Testhilfe/Testhilfe.h"

namespace {

using tontest::TempOrdner;

// ---------------------------------------------------------------------------
// Pairing key

TEST(Vergleich, KennungPaarungstabelle) {
  // Two names and whether their keys must be equal.
  struct Paar {
    const char* a;
    const char* b;
    bool paaren;
  };
  // For "Song_440 Hz (432 Hz).flac" the ending goes first, then the group, then the pitch number
  // that now stands last, which leaves "song". "Song 4321" keeps its number because it has four
  // digits. Lower case leaves ß as it is, so it does not match the SS of the upper-case spelling.
  const Paar faelle[] = {
      {"01 Song.flac", "01 Song (432 Hz).flac", true},
      {"Track_01 - Intro.FLAC", "track 01 intro (432 Hz).flac", true},
      {"Track 01 (Live).flac", "Track 01.flac", true},
      {"Song.flac", "Song-432hz.flac", true},
      {"Song.wav", "Song_440 Hz (432 Hz).flac", true},  // pitch number after a removed group
      {"Lied.flac", "Lied (Remaster 2011) (432 Hz).flac", true},
      {"Café.flac", "Cafe\xCC\x81 (432 Hz).flac", true},  // composed and decomposed é
      {"Straße.flac", "STRASSE.flac", false},
      {"Song.flac", "Song 2.flac", false},
      {"Take 5.flac", "Take 6.flac", false},
      {"Song 1999.flac", "Song.flac", false},  // not a 4xx number
      {"Song 4321.flac", "Song.flac", false},
      {"Song.flac", "Song (432 Hz) Bonus.flac", false},  // the group must end the name
  };
  // Only equality is compared here, so a change that alters both keys alike would pass. The second
  // table therefore fixes the keys themselves.
  for (const Paar& p : faelle)
    EXPECT_EQ(Vergleich::kennung(p.a) == Vergleich::kennung(p.b), p.paaren) << p.a << " / " << p.b;

  struct Schluessel {
    const char* name;
    const char* kennung;
  };
  // Only the last ending is dropped, so "a.b.flac" gives "ab", and a name without one is used
  // whole. A trailing 432 goes even without Hz, while the 4 at the start of a name stays. Letters
  // outside the Latin alphabet are kept, otherwise such names would all end up with an empty key.
  const Schluessel schluessel[] = {
      {"01 Song.flac", "01song"},
      {"01 Song (432 Hz).flac", "01song"},
      {"Song-432hz.flac", "song"},
      {"A (Live) (432 Hz).flac", "a"},
      {"README", "readme"},
      {"a.b.flac", "ab"},
      {"Ärger über Öl.flac", "ärgerüberöl"},
      {"שיר 1.flac", "שיר1"},
      {"曲 (432 Hz).flac", "曲"},
      {"Track 432.flac", "track"},
      {"4 Non Blondes.flac", "4nonblondes"},
  };
  for (const Schluessel& s : schluessel) EXPECT_EQ(Vergleich::kennung(s.name), s.kennung) << s.name;
}

// ---------------------------------------------------------------------------
// The text

double hzFuerCent(double cent, double ziel = 432.0) { return ziel * std::exp2(cent / 1200.0); }

// The order of the last four numbers is easy to mix up: tags and pictures of the result come
// first, then those of the source. The two lengths run the other way, source before result.
Vergleich::Befund befund(std::string name, std::optional<double> quelleHz, std::optional<double> ergebnisHz,
                         int64_t ql, int64_t el, float spitze, int et, int bi, int qet, int qbi) {
  Vergleich::Befund b;
  b.name = std::move(name);
  b.quelleHz = quelleHz;
  b.ergebnisHz = ergebnisHz;
  b.quelleLaenge = ql;
  b.ergebnisLaenge = el;
  b.spitze = spitze;
  b.etiketten = et;
  b.bilder = bi;
  b.quellEtiketten = qet;
  b.quellBilder = qbi;
  return b;
}

TEST(Vergleich, TextGenauImAufbau) {
  // The deviations +1, -3 and +2 give a mean of 0, a worst value of -3 and a spread of 2 - (-3) =
  // 5; the file without a result pitch is left out of them but still counts in "von 4". Its length
  // is not called changed, because the source length is 0. c.flac has more tags than its source,
  // which is no loss. The findings are given unsorted and expected sorted by name.
  const std::vector<Vergleich::Gruppe> gruppen = {
      {"Lauf A",
       {
           befund("b.flac", 440.0, hzFuerCent(1), 1000, 1000, 0.9f, 3, 1, 3, 1),
           befund("a.flac", 441.5, hzFuerCent(-3), 1000, 1012, 1.25f, 2, 0, 3, 1),
           befund("c.flac", std::nullopt, hzFuerCent(2), 1000, 995, 0.5f, 5, 0, 0, 0),
           befund("שיר.flac", 440.0, std::nullopt, 0, 500, 0.0f, 0, 0, 0, 0),
       },
       {"z.flac", "ד.wav"}},
      {"Straße", {befund("x.flac", 440.0, std::nullopt, 10, 10, 0.1f, 0, 0, 0, 0)}, {"y.flac"}},
  };
  // Built in a loop because each of these characters takes several bytes. The 59 bars are the
  // inner width of the banner.
  std::string oben = "╔", unten = "╚", strich;
  for (int i = 0; i < 59; ++i) {
    oben += "═";
    unten += "═";
    strich += "─";
  }
  oben += "╗";
  unten += "╝";
  // The left-to-right mark is invisible, so it is spelled out as bytes. It is expected before
  // names that start with right-to-left letters, both in the findings and in the list of missing
  // ones.
  const std::string lrm = "\xE2\x80\x8E";
  // The upper-case title turns ß into SS, unlike the pairing key. The second group has no measured
  // result, so a single sentence replaces its figures and its list of missing files is not printed
  // either. The pitches follow from the cents: 432 * 2^(-3/1200) is 431.25.
  const std::string erwartet =
      oben + "\n" +
      "║   Q U E N L A R   ·   V E R G L E I C H                   ║\n" +
      unten + "\n" +
      "\n"
      "Ziel: 432 Hz  (A4 = 432.00 Hz)\n"
      "Gemessen wird die Stimmung des Ergebnisses. Wie es klingt,\n"
      "steht hier nicht — das hört ein Mensch.\n"
      "\n" +
      strich + "\n" +
      "LAUF A\n"
      "\n"
      "  Mittlere Abweichung vom Ziel    +0.00 Cent\n"
      "  Schlimmster Einzelwert          -3.00 Cent\n"
      "  Streuung über das Album           5.00 Cent\n"
      "  Übersteuert                    1 von 4\n"
      "  Länge verändert                2 von 4\n"
      "  Etiketten verloren             1 von 4\n"
      "  Titelbilder verloren           1 von 4\n"
      "  Ohne Gegenstück                2\n"
      "\n"
      "  a.flac\n"
      "     441.50 Hz → 431.25 Hz   -3.00 ct   ⚠ übersteuert (1.25)   Länge +12 Werte   ⚠ Titelbild fehlt   ⚠ Etiketten fehlen\n"
      "  b.flac\n"
      "     440.00 Hz → 432.25 Hz   +1.00 ct\n"
      "  c.flac\n"
      "     — Hz → 432.50 Hz   +2.00 ct   Länge -5 Werte\n"
      "  " + lrm + "שיר.flac\n"
      "     440.00 Hz → — Hz   —\n"
      "\n"
      "  Kein Gegenstück gefunden für:\n"
      "     z.flac\n"
      "     " + lrm + "ד.wav\n"
      "\n" +
      strich + "\n" +
      "STRASSE\n"
      "\n"
      "  Nichts zu messen.\n"
      "\n" +
      strich + "\n" +
      "Null Cent heißt: genau auf dem Ziel. Alles andere ist der\n"
      "Preis dafür, die Quelle nicht gemessen zu haben.\n";
  EXPECT_EQ(Vergleich::text(gruppen, 432.0, "432"), erwartet);
}

TEST(Vergleich, TextZahlen) {
  // Returns the rest of the line from the given start, without its line feed. The placeholder for
  // a missing line gives a readable failure, where substr would throw.
  const auto zeileMit = [](const std::string& text, const std::string& anfang) {
    const size_t p = text.find(anfang);
    if (p == std::string::npos) return std::string("(fehlt)");
    return text.substr(p, text.find('\n', p) - p);
  };
  // Deviations in cents and the three figures expected for them, each six characters wide with its
  // padding.
  struct Fall {
    std::vector<double> cent;
    const char* mittel;
    const char* schlimmste;
    const char* streuung;
  };
  // For {3, -3} the mean is 0 and the spread 6. In the last case the mean of -0.0003 and the worst
  // value of -0.001 both round to zero, and the sign must then be a plus.
  const Fall faelle[] = {
      {{1, -3, 2}, " +0.00", " -3.00", "  5.00"},
      {{3, -3}, " +0.00", " +3.00", "  6.00"},  // a tie keeps the first
      {{-12.346}, "-12.35", "-12.35", "  0.00"},
      {{-0.001, 0.0004}, " +0.00", " +0.00", "  0.00"},  // never "-0.00"
  };
  for (const Fall& f : faelle) {
    Vergleich::Gruppe g{"g", {}, {}};
    // Lengths are equal and the other values zero, so only the pitch differs between the cases.
    for (double c : f.cent) g.befunde.push_back(befund("n.flac", 440.0, hzFuerCent(c), 1, 1, 0, 0, 0, 0, 0));
    const std::string t = Vergleich::text({g}, 432.0, "432");
    EXPECT_EQ(zeileMit(t, "  Mittlere"), std::string("  Mittlere Abweichung vom Ziel   ") + f.mittel + " Cent");
    EXPECT_EQ(zeileMit(t, "  Schlimmster"), std::string("  Schlimmster Einzelwert         ") + f.schlimmste + " Cent");
    EXPECT_EQ(zeileMit(t, "  Streuung"), std::string("  Streuung über das Album         ") + f.streuung + " Cent");
  }

  // The target line; no groups at all still gives banner and closing lines.
  const std::string leer = Vergleich::text({}, 443.99, "528");
  // The name is printed as given and is not derived from the pitch: "528" stands beside 443.99.
  EXPECT_EQ(zeileMit(leer, "Ziel:"), "Ziel: 528 Hz  (A4 = 443.99 Hz)");
  EXPECT_NE(leer.find("Preis dafür, die Quelle nicht gemessen zu haben.\n"), std::string::npos);

  // A source without tags or pictures never shows a loss; a measurement
  // that failed shows no deviation.
  const std::string ohne =
      Vergleich::text({{"g", {befund("n.flac", 440.0, 432.0, 0, 77, 0.5f, 4, 2, 0, 0)}, {}}}, 432.0, "432");
  // The warning sign marks clipping and lost tags or pictures alike, so its absence rules out all
  // three. The result has 4 tags and 2 pictures where the source has none.
  EXPECT_EQ(ohne.find("⚠"), std::string::npos);
  // The source length is 0, which stands for an unreadable header, so the 77 frames of the result
  // must not be reported as +77.
  EXPECT_EQ(ohne.find("Länge +"), std::string::npos);
  EXPECT_EQ(zeileMit(ohne, "  Etiketten verloren"), "  Etiketten verloren             0 von 1");
  // The row for missing counterparts is left out when there are none, while the loss rows are
  // printed even at 0.
  EXPECT_EQ(ohne.find("Ohne Gegenstück"), std::string::npos);
}

TEST(Vergleich, CentVomZiel) {
  // 864 is twice 432, one octave, and an octave has 1200 cents.
  EXPECT_NEAR(*befund("n", {}, 864.0, 0, 0, 0, 0, 0, 0, 0).centVomZiel(432.0), 1200.0, 1e-9);
  EXPECT_FALSE(befund("n", {}, std::nullopt, 0, 0, 0, 0, 0, 0, 0).centVomZiel(432.0));
  // The logarithm of 0 is not finite and a target of 0 would divide by zero, so both must give no
  // value.
  EXPECT_FALSE(befund("n", {}, 0.0, 0, 0, 0, 0, 0, 0, 0).centVomZiel(432.0));
  EXPECT_FALSE(befund("n", {}, 432.0, 0, 0, 0, 0, 0, 0, 0).centVomZiel(0.0));
}

// ---------------------------------------------------------------------------
// Peak and a run over two folders

void schreibe(const std::string& pfad, std::vector<std::vector<float>> kanaele, double rate = 8000) {
  // The ending of the path picks the format, so the same helper writes WAV and FLAC. An ending
  // that is not recognised falls back to FLAC.
  const auto format = Tondatei::formatVon(Tondatei::endungVon(pfad));
  Tondatei::schreibe(Tondatei::Inhalt(std::move(kanaele), rate, format.value_or(Tondatei::Format::flac), 16), pfad);
}

TEST(Vergleich, Spitze) {
  TempOrdner t;
  // The first channel holds a steady 0.125, so a scan that missed the second channel or stopped
  // early would return that. The peak is negative, which also checks that the absolute value is
  // taken.
  std::vector<float> leise(20000, 0.125f), laut(20000, 0.0f);
  laut[15000] = -0.5f;  // in the fourth block of 4096, on the second channel
  schreibe(t / "s.wav", {leise, laut});
  EXPECT_FLOAT_EQ(Vergleich::spitze(t / "s.wav"), 0.5f);
  EXPECT_EQ(Vergleich::spitze(t / "fehlt.flac"), 0.0f);
  // The file begins with the FLAC marker and then breaks off, so it exists but yields no samples.
  tontest::schreibeBytes(t / "kaputt.flac", {'f', 'L', 'a', 'C', 0, 1, 2});
  EXPECT_EQ(Vergleich::spitze(t / "kaputt.flac"), 0.0f);
}

std::vector<float> akkorde(double a4, double sekunden) {
  // The rate must match the default of schreibe. Samples made for one rate and written with
  // another would be measured at a shifted pitch.
  Klangproben::Klang k;
  k.rate = 8000;
  k.a4 = a4;
  k.sekunden = sekunden;
  k.abfall = 2.5;
  return Klangproben::akkorde(k);
}

// Used twice: imported as the cover of the source FLAC and written as a separate picture file
// beside it.
const std::vector<uint8_t> einPunktPng = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
    0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0x64, 0x60, 0xF8, 0x5F, 0x0F, 0x00, 0x02, 0x87, 0x01, 0x80,
    0xEB, 0x47, 0xBA, 0x92, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

TEST(Vergleich, LaufUeberZweiOrdner) {
  // The cover is put into the source file by running metaflac as a program, so the test depends on
  // that tool.
  TESTHILFE_BRAUCHT_WERKZEUGE("metaflac");
  TempOrdner t;
  std::filesystem::create_directory(t / "Quelle");
  std::filesystem::create_directory(t / "Ergebnis");

  // Source: a tagged FLAC with a cover, a WAV without counterpart, a file of
  // a format nobody reads, a companion picture, and a FLAC whose result is
  // broken.
  const auto quelle = akkorde(440, 3);
  // Both channels hold the same samples. The length expected later is that of one channel, since
  // it is counted in frames.
  schreibe(t / "Quelle/01 Lied.flac", {quelle, quelle});
  Metadaten::setzeEtiketten(std::map<std::string, std::string>{{"TITLE", "Lied"}, {"ARTIST", "Band"}},
                            t / "Quelle/01 Lied.flac");
  tontest::schreibeBytes(t / "bild.png", einPunktPng);
  // In metaflac's picture specification the first field is the picture type, 3 being the front
  // cover, and the empty fields are filled from the image. Quoting is needed because the shell
  // would act on the bars and on the space in the file name.
  ASSERT_EQ(tontest::fuehreAus("metaflac --import-picture-from=" + tontest::zitiere("3||||" + (t / "bild.png")) + " " +
                               tontest::zitiere(t / "Quelle/01 Lied.flac")),
            0);
  schreibe(t / "Quelle/b.wav", {std::vector<float>(800, 0.1f)});
  tontest::schreibeBytes(t / "Quelle/c.ogg", {'O', 'g', 'g', 'S'});
  tontest::schreibeBytes(t / "Quelle/cover.jpg", einPunktPng);
  schreibe(t / "Quelle/d.flac", {std::vector<float>(800, 0.1f)});

  // Results: the converted song 12 frames longer, one tag and the cover
  // lost; a broken result for d; a result without source.
  auto ergebnis = akkorde(432, 3);
  // Twelve silent samples at the end make the length differ by a known amount without touching the
  // chords.
  ergebnis.resize(ergebnis.size() + 12, 0.0f);
  schreibe(t / "Ergebnis/01 Lied (432 Hz).flac", {ergebnis, ergebnis});
  Metadaten::setzeEtiketten(std::map<std::string, std::string>{{"TITLE", "Lied"}}, t / "Ergebnis/01 Lied (432 Hz).flac");
  // The name still pairs with d.flac, so this source counts as having a result although nothing in
  // it can be measured.
  tontest::schreibeBytes(t / "Ergebnis/d (432 Hz).flac", {'k', 'a', 'p', 'u', 't', 't'});
  schreibe(t / "Ergebnis/fremd (432 Hz).flac", {std::vector<float>(800, 0.1f)});

  std::vector<std::pair<int, int>> schritte;
  const Vergleich::Ausgang a = Vergleich::fuehreAus(t / "Quelle", t / "Ergebnis", LokalerOrdner(),
                                                    [&](int i, int n) { schritte.emplace_back(i, n); });

  // Five files lie in the source folder but four steps are reported, and only three of those end
  // as a finding or a missing result. The total therefore includes an entry that is not compared.
  EXPECT_EQ(schritte, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
  // The source without a result (b.wav) is named; a result without a source
  // and the file of an unknown format are neither compared nor named.
  EXPECT_EQ(a.ohneGegenstueck, (std::vector<std::string>{"b.wav"}));
  // ASSERT, because both elements are accessed below.
  ASSERT_EQ(a.befunde.size(), 2u);

  const Vergleich::Befund& lied = a.befunde[0];
  EXPECT_EQ(lied.name, "01 Lied.flac");
  // Both values are dereferenced next, so the test must stop here if one is missing.
  ASSERT_TRUE(lied.quelleHz && lied.ergebnisHz);
  EXPECT_NEAR(*lied.quelleHz, 440.0, 1.0);
  EXPECT_NEAR(*lied.ergebnisHz, 432.0, 1.0);
  EXPECT_EQ(lied.quelleLaenge, int64_t(quelle.size()));
  EXPECT_EQ(lied.ergebnisLaenge, int64_t(quelle.size()) + 12);
  // The lower bound shows that real samples were scanned, since a failed scan would give 0.
  EXPECT_GT(lied.spitze, 0.2f);
  EXPECT_LE(lied.spitze, 1.0f);
  EXPECT_EQ(lied.quellEtiketten, 2);
  EXPECT_EQ(lied.etiketten, 1);
  EXPECT_EQ(lied.quellBilder, 1);
  EXPECT_EQ(lied.bilder, 0);

  const Vergleich::Befund& d = a.befunde[1];
  EXPECT_EQ(d.name, "d.flac");
  // A broken result still makes a finding: its own fields are empty or 0, while the source length
  // is read as usual.
  EXPECT_FALSE(d.ergebnisHz);
  EXPECT_EQ(d.ergebnisLaenge, 0);
  EXPECT_EQ(d.quelleLaenge, 800);
  EXPECT_EQ(d.spitze, 0.0f);
  EXPECT_EQ(d.etiketten, 0);

  // The whole road into the text.
  const std::string text = Vergleich::text({{"A", a.befunde, a.ohneGegenstueck}}, 432.0, "432");
  EXPECT_NE(text.find("Länge +12 Werte   ⚠ Titelbild fehlt   ⚠ Etiketten fehlen\n"), std::string::npos) << text;
  // d.flac counts as changed too, 800 frames against 0. Only a source length of 0 keeps a pair out
  // of this row, as the text tests above show.
  EXPECT_NE(text.find("  Länge verändert                2 von 2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  Ohne Gegenstück                1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  Kein Gegenstück gefunden für:\n     b.wav\n"), std::string::npos) << text;

  // Folders that do not exist: nothing to compare, no failure. Without the
  // result folder every source audio file stands without a result.
  const Vergleich::Ausgang ohneErgebnis = Vergleich::fuehreAus(t / "Quelle", t / "gibtsnicht", LokalerOrdner());
  EXPECT_TRUE(ohneErgebnis.befunde.empty());
  // The names come in scan order, and c.ogg is missing because its format is unknown.
  EXPECT_EQ(ohneErgebnis.ohneGegenstueck, (std::vector<std::string>{"01 Lied.flac", "b.wav", "d.flac"}));
  const Vergleich::Ausgang ohneQuelle = Vergleich::fuehreAus(t / "gibtsnicht", t / "Ergebnis", LokalerOrdner());
  EXPECT_TRUE(ohneQuelle.befunde.empty());
  // Without a source folder nothing can be missing, even though the result folder holds files.
  EXPECT_TRUE(ohneQuelle.ohneGegenstueck.empty());
}

}  // namespace
