/*
 * Pins down the wording of a diagnostic report, of the mail built from it, and of the verdicts on
 * measured values. Data runs one way: Diagnosebericht::text() turns a Zustand record into the
 * report, Fehlermeldung::text() sets that report under the questions to the user and replaces
 * paths, and adresse() percent-encodes subject and body into a mailto link. Later stages rely on
 * earlier ones, so several tests feed a real report through the whole chain. The tests share no
 * changing state; they start from a fresh beispiel() record or from their own tables. Most
 * expectations are literal strings, so a changed label or column width fails here.
 */
#include "TovraneCore/Fernsteuerung/Diagnosebericht.h"
#include "TovraneCore/Fernsteuerung/Plausibel.h"
#include "TovraneCore/Kerntexte.h"
#include "TovraneCore/Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

// The underscore keeps the name apart from the function nan() that <cmath> declares.
constexpr double nan_ = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Baseline record that other tests copy and alter in one or two fields. It leaves letzterGrund,
// fehlermeldung and ereignisse untouched, so the report made from it has no reason, no
// FEHLERMELDUNG block and no VERLAUF block. BerichtLayout spells out these values as text, so a
// change here must be made there too.
Diagnosebericht::Zustand beispiel() {
  Diagnosebericht::Zustand z;
  z.version = "2.1.0";
  z.bauzahl = "417";
  z.systemversion = "Debian 12";
  z.modell = "Arbeitsplatz";
  // 7384 s is 2 * 3600 + 3 * 60 + 4, shown as "2 h 3 min"; the 4 seconds are dropped, not rounded.
  z.laufzeitSekunden = 7384;
  z.aktiv = true;
  z.stimmung = "432 Hz";
  z.faktor = 0.981818;
  z.engine = "Bandstrecker";
  z.automatik = false;
  z.ausgabegeraet = "Lautsprecher";
  z.samplerate = 48000;
  // The largest unsigned 64-bit value. Formatting it through a signed type or a double would
  // change the digits that BerichtLayout expects.
  z.aussetzer = 18446744073709551615ull;
  z.fristverletzungen = 3;
  z.spitzenlastProzent = 87.6;
  z.weckverzoegerungen = 2;
  // 12.25 is exact in binary, so one decimal place is a true tie; the expected "12.2" fixes
  // rounding to the even digit.
  z.groessteVerspaetungMillis = 12.25;
  // The levels are fractions shown as whole percent: 0.371 becomes 37 %, and 0.3649, which is
  // 36.49 %, becomes 36 %.
  z.pegelEin = 0.371;
  z.pegelAus = 0.3649;
  z.neuaufbauten = 1;
  return z;
}

TEST(FernsteuerungDiagnose, BerichtLayout) {
  // Compares the whole report at once, so blank lines, column padding and block order count as
  // much as the values.
  EXPECT_EQ(Diagnosebericht::text(beispiel()),
            "QUENLAR TUNER — BERICHT\n"
            "═══════════════════════\n"
            "\n"
            "Version    2.1.0 (Bau 417)\n"
            "System     Debian 12\n"
            "Rechner    Arbeitsplatz\n"
            "Laufzeit   2 h 3 min\n"
            "\n"
            "EINSTELLUNG\n"
            "Zustand    aktiv\n"
            "Stimmung   432 Hz\n"
            "Faktor     ×0.981818\n"
            "Engine     Bandstrecker\n"
            "Automatik  aus\n"
            "\n"
            "TON\n"
            "Ausgabe    Lautsprecher\n"
            "Samplerate 48000 Hz\n"
            "Pegel      37 % → 36 %\n"
            "\n"
            "ZAEHLER\n"
            "Aussetzer            18446744073709551615\n"
            "Fristverletzungen    3 (Spitze 88 %)\n"
            "Weckverzug           2 (bis 12.2 ms)\n"
            "Neuaufbauten         1\n"
            "\n"
            "───────────────────────\n"
            "Bitte beschreibe noch kurz, was du gehoert hast\n"
            "und was du davor gemacht hast.\n");
}

TEST(FernsteuerungDiagnose, BerichtMitAllenBloecken) {
  Diagnosebericht::Zustand z = beispiel();
  z.aktiv = false;
  z.automatik = true;
  z.letzterGrund = "Gerät gewechselt";
  z.fehlermeldung = "Tap verloren";
  z.ereignisse = {"08:15 gestartet", "08:16 Gerät gewechselt"};
  // The three searches cover the inactive and automatic wordings and the order of the optional
  // blocks: the reason stays on the Neuaufbauten line, then come FEHLERMELDUNG, VERLAUF with
  // events indented by two spaces, and the closing rule.
  const std::string t = Diagnosebericht::text(z);
  EXPECT_NE(t.find("Zustand    ausgeschaltet\n"), std::string::npos);
  EXPECT_NE(t.find("Automatik  an\n\nTON\n"), std::string::npos);
  EXPECT_NE(t.find("Neuaufbauten         1 — zuletzt: Gerät gewechselt\n"
                   "\nFEHLERMELDUNG\nTap verloren\n"
                   "\nVERLAUF\n  08:15 gestartet\n  08:16 Gerät gewechselt\n"
                   "\n───────────────────────\n"),
            std::string::npos)
      << t;

  // An empty reason still prints its separator; an empty message no block.
  z.letzterGrund = "";
  z.fehlermeldung = "";
  z.ereignisse.clear();
  const std::string u = Diagnosebericht::text(z);
  // Differs from the untouched field in beispiel(), where the line ends right after the count: an
  // empty reason counts as set, an unset one does not.
  EXPECT_NE(u.find("Neuaufbauten         1 — zuletzt: \n\n───"), std::string::npos) << u;
  EXPECT_EQ(u.find("FEHLERMELDUNG"), std::string::npos);
  EXPECT_EQ(u.find("VERLAUF"), std::string::npos);
}

TEST(FernsteuerungDiagnose, TexteDesAufrufersBleibenAufIhrerZeile) {
  // A line break or another control character in any text of the record is
  // shown, never obeyed: no field can start a line or a block of its own.
  using Setzen = std::function<void(Diagnosebericht::Zustand&, const std::string&)>;
  // Pairs a field name, used for the failure trace and for the one special case below, with a
  // setter, so that the same checks run over each listed text field. A text field added to Zustand
  // is covered only once it gets a row here.
  struct {
    const char* feld;
    Setzen setzen;
  } felder[] = {
      {"version", [](auto& z, const auto& t) { z.version = t; }},
      {"bauzahl", [](auto& z, const auto& t) { z.bauzahl = t; }},
      {"systemversion", [](auto& z, const auto& t) { z.systemversion = t; }},
      {"modell", [](auto& z, const auto& t) { z.modell = t; }},
      {"stimmung", [](auto& z, const auto& t) { z.stimmung = t; }},
      {"engine", [](auto& z, const auto& t) { z.engine = t; }},
      {"ausgabegeraet", [](auto& z, const auto& t) { z.ausgabegeraet = t; }},
      {"letzterGrund", [](auto& z, const auto& t) { z.letzterGrund = t; }},
      {"fehlermeldung", [](auto& z, const auto& t) { z.fehlermeldung = t; }},
      {"ereignisse", [](auto& z, const auto& t) { z.ereignisse = {"08:15 gestartet", t}; }},
  };
  // Mixes the kinds of character that need showing: line feeds, a carriage return, a tab, an
  // escape byte, the line separator U+2028 as three UTF-8 bytes, and the byte FF, which can't
  // occur in UTF-8.
  const std::string boese = "Lautsprecher\n\nFEHLERMELDUNG\r\nalles\x1B[2J \xE2\x80\xA8kaputt\xFF\t.";
  const std::string gezeigt = "Lautsprecher\\n\\nFEHLERMELDUNG\\r\\nalles\\x1B[2J \\u2028kaputt\\xFF\\t.";
  for (const auto& f : felder) {
    SCOPED_TRACE(f.feld);
    // A twin record gets a plain text in the same field. Setting a reason, a message or events can
    // add lines by itself, so only a comparison with this twin shows whether the control
    // characters added any.
    Diagnosebericht::Zustand harmlos = beispiel();
    f.setzen(harmlos, "Lautsprecher");
    Diagnosebericht::Zustand z = beispiel();
    f.setzen(z, boese);
    const std::string t = Diagnosebericht::text(z);
    const std::string h = Diagnosebericht::text(harmlos);
    EXPECT_EQ(std::count(t.begin(), t.end(), '\n'), std::count(h.begin(), h.end(), '\n')) << t;
    EXPECT_NE(t.find(gezeigt), std::string::npos) << t;
    EXPECT_EQ(t.find('\r'), std::string::npos);
    EXPECT_EQ(t.find('\x1B'), std::string::npos);
    // The stray FF byte must be gone as a raw byte, because kodiere() returns nullopt for invalid
    // UTF-8 and no mail link could then be built from the report.
    EXPECT_TRUE(Utf8::gueltig(t));
    // The std::string makes this a comparison of characters; two const char* would compare
    // addresses. Only the message field may produce the heading on a line of its own, since its
    // block prints it anyway.
    const bool mitMeldung = f.feld == std::string("fehlermeldung");
    EXPECT_EQ(t.find("\nFEHLERMELDUNG\n") != std::string::npos, mitMeldung);
  }
  // Backslashes and ordinary Unicode text stay as they are.
  Diagnosebericht::Zustand z = beispiel();
  // Backslashes are not doubled, so a typed backslash followed by n looks the same as a shown line
  // break. The escaping is for reading and can't be reversed.
  z.ausgabegeraet = "Kopfhörer \\ „Büro“";
  EXPECT_NE(Diagnosebericht::text(z).find("Ausgabe    Kopfhörer \\ „Büro“\n"), std::string::npos);
}

TEST(FernsteuerungDiagnose, WarnungBeiStummemEingang) {
  const std::string warnung =
      "Pegel      0 % → 36 %\n"
      "           ⚠ Eingang stumm — entweder spielt nichts,\n"
      "             oder die Verbindung zum Systemton ist weg.\n"
      "\nZAEHLER\n";
  // The warning needs an active state and a level below 0.005. The rows sit on both sides of that
  // limit: 0.004 warns, 0.005 does not, a negative level does, and level 0 stays quiet while
  // inactive.
  struct {
    bool aktiv;
    double pegel;
    bool warnt;
  } faelle[] = {{false, 0, false}, {true, 0.004, true}, {true, 0.005, false}, {true, 0, true}, {true, -1, true}};
  for (const auto& f : faelle) {
    Diagnosebericht::Zustand z = beispiel();
    z.aktiv = f.aktiv;
    z.pegelEin = f.pegel;
    const std::string t = Diagnosebericht::text(z);
    EXPECT_EQ(t.find("⚠ Eingang stumm") != std::string::npos, f.warnt) << f.aktiv << " " << f.pegel;
    // Comparing doubles with == works here because both sides come from the same literal. This row
    // also shows that 0.4 % prints as "0 %" and that the warning stands between the level line and
    // ZAEHLER.
    if (f.warnt && f.pegel == 0.004) {
      EXPECT_NE(t.find(warnung), std::string::npos) << t;
    }
  }
}

TEST(FernsteuerungDiagnose, Laufzeit) {
  // Rows sit at the unit changes: seconds below 60, minutes below 3600, then hours and minutes
  // with no unit for days, so 259261 s gives "72 h 1 min". NaN and negative values give "0 s". The
  // literal 9223372036854775807.0 rounds up to 2^63, one past the signed 64-bit maximum, so it
  // must be clamped before conversion. The clamped value is 2562047788015215 hours and 1807
  // seconds, hence 30 min.
  struct {
    double s;
    const char* text;
  } faelle[] = {
      {0, "0 s"},
      {-5, "0 s"},
      {59.9, "59 s"},
      {60, "1 min"},
      {3599, "59 min"},
      {3600, "1 h 0 min"},
      {7384, "2 h 3 min"},
      {86400 * 3 + 61, "72 h 1 min"},
      {nan_, "0 s"},
      {-inf, "0 s"},
      {inf, "2562047788015215 h 30 min"},  // clamped to the 64-bit range
      {1e300, "2562047788015215 h 30 min"},
      {9223372036854775807.0, "2562047788015215 h 30 min"},
  };
  for (const auto& f : faelle) EXPECT_EQ(Diagnosebericht::laufzeitText(f.s), f.text) << f.s;
  Diagnosebericht::Zustand z = beispiel();
  // Repeats the NaN case through text(), so that the report is seen to use the same rule as
  // laufzeitText().
  z.laufzeitSekunden = nan_;
  EXPECT_NE(Diagnosebericht::text(z).find("Laufzeit   0 s\n\n"), std::string::npos);
}

TEST(FernsteuerungDiagnose, MailBetreffUndText) {
  EXPECT_EQ(Fehlermeldung::betreff("X", "1.2"), "X 1.2 — Fehlermeldung");
  // The body opens with the questions and gaps for answers; the report follows the ruled line
  // unchanged when it holds nothing to replace.
  const std::string text = Fehlermeldung::text("BERICHT\n");
  EXPECT_EQ(text,
            "Was ist passiert?\n\n\n"
            "Was hattest du davor getan?\n\n\n"
            "Passiert es wieder, wenn du es noch einmal versuchst?\n\n\n"
            "────────────────────────────────\n"
            "Technische Angaben — bitte stehen lassen, sie helfen beim Suchen.\n"
            "Pfade sind daraus entfernt; lies sie vor dem Senden durch, ein Dateiname kann noch darin stehen.\n\n"
            "BERICHT\n");
}

TEST(FernsteuerungDiagnose, MailformZeigtSteuerzeichen) {
  // A raw line break in a subject would end the header and turn "Bcc:" into one of its own. Shown
  // as \r\n in visible characters, it stays part of the subject.
  EXPECT_EQ(Fehlermeldung::betreff("X\r\nBcc: y@z", "1.2\n"), "X\\r\\nBcc: y@z 1.2\\n — Fehlermeldung");
  // The report's lines stay lines; within them nothing is obeyed.
  const std::string text = Fehlermeldung::text("A\r\nB\x1B[31m\n\tC\xC2\x85\n");
  // The 9 skips "stehen.\n\n", the end of the introduction, leaving just the report part. Line
  // feeds still separate lines there, while the carriage return, the tab, the escape byte and
  // U+0085 appear as escapes.
  EXPECT_EQ(text.substr(text.find("stehen.\n\n") + 9), "A\\r\nB\\x1B[31m\n\\tC\\u0085\n");
  auto link = Fehlermeldung::adresse("X\r\n", "1", "A\rB\n");
  ASSERT_TRUE(link);
  // No encoded carriage return may appear either. The visible backslash becomes %5C, so a break in
  // the name reads X%5Cr%5Cn, and the only encoded line feeds come from the body's own lines.
  EXPECT_EQ(link->find("%0D"), std::string::npos) << *link;
  EXPECT_NE(link->find("X%5Cr%5Cn%201%20"), std::string::npos) << *link;
  EXPECT_EQ(link->substr(link->size() - 9), "A%5CrB%0A");
}

TEST(FernsteuerungDiagnose, PfadeBleibenAusDerMail) {
  // The body promises that it holds no file names: paths in error texts and
  // events are taken out, whatever else the line says stays.
  const std::string p = TovraneCore::lok("fehlermeldung.pfad");
  // If the lookup merely gave back its key, the comparisons below would still agree with each
  // other while the user read a key instead of a text.
  ASSERT_NE(p, "fehlermeldung.pfad");
  // Each row gives a line and its filtered form. Without an enclosing mark a path runs to the end
  // of the line, since file names may hold spaces, so "fehlt" after "Mein Lied.flac" goes too. A
  // colon followed by a space ends it, as does the matching closing mark. An apostrophe inside a
  // name, as in "it's.flac", does not close a quoted path.
  struct {
    std::string ein;
    std::string aus;
  } faelle[] = {
      {"/home/anna/Musik/Lied.flac", p},
      {"Datei /home/anna/Musik/Mein Lied.flac fehlt", "Datei " + p},
      {"open /home/anna/x.wav: Permission denied", "open " + p + ": Permission denied"},
      {"Öffnen: „/Users/anna/Don't Stop.flac“ (Zugriff verweigert)", "Öffnen: „" + p + "“ (Zugriff verweigert)"},
      {"Fehler bei \"/tmp/a b/c.aiff\".", "Fehler bei \"" + p + "\"."},
      {"'/a/it's.flac', '/b/c.flac'", "'" + p + "', '" + p + "'"},
      {"(/Volumes/Platte/x.flac)", "(" + p + ")"},
      {"[~/Musik/x.flac]", "[" + p + "]"},
      {"Quelle: ~/Musik/x.flac", "Quelle: " + p},
      {"url=file:///Users/anna/x.flac", "url=" + p},
      {"file:/Users/anna/x.flac weg", p},
      {"  08:16 /dev/snd/pcmC0D0p belegt", "  08:16 " + p},
      {"Fehler:\\n/home/anna/x\\t/y", "Fehler:\\n" + p},  // a line break as the report shows it
      // A location of any scheme names a place as well, a link included.
      {"siehe https://quenlar.de/hilfe", "siehe " + p},
      {"Freigabe \"SMB://nas/anna\" fehlt", "Freigabe \"" + p + "\" fehlt"},
      {"Profil:/home/anna: weg", "Profil:" + p + ": weg"},
      // No paths: a slash inside a word or after a number, alone.
      {"Engine     R3/fein", "Engine     R3/fein"},
      {"A / B", "A / B"},
      {"Faktor 1/2", "Faktor 1/2"},
      {"Zeit 08:15 mailto:x", "Zeit 08:15 mailto:x"},
      {"Pegel      37 % → 36 %", "Pegel      37 % → 36 %"},
      {"/", "/"},
      {"", ""},
  };
  for (const auto& f : faelle) EXPECT_EQ(Fehlermeldung::ohnePfade(f.ein), f.aus) << f.ein;
  // The filter works line by line: a path swallows the rest of its own line, here " b", but
  // neither the line feed nor the next line.
  EXPECT_EQ(Fehlermeldung::ohnePfade("a /x\n/y b\nc"), "a " + p + "\n" + p + "\nc");

  Diagnosebericht::Zustand z = beispiel();
  z.fehlermeldung = "/home/anna/Musik/Geheim Lied.flac konnte nicht geöffnet werden";
  z.letzterGrund = "Gerät „/dev/snd/anna“ weg";
  // The last event holds a real line feed, which the report shows as a backslash and an n. The
  // path then follows a letter, so the filter has to treat that shown escape as a separator.
  z.ereignisse = {"08:15 gestartet", "08:16 Fehler: '~/anna/notiz.txt'", "08:17 Fehler:\n/anna/x"};
  const std::string bericht = Diagnosebericht::text(z);
  ASSERT_NE(bericht.find("Geheim Lied.flac"), std::string::npos);  // the report itself is the user's
  const std::string body = Fehlermeldung::text(bericht);
  EXPECT_EQ(body.find("anna"), std::string::npos) << body;
  // Unquoted, the path takes "konnte nicht geöffnet werden" with it, so the placeholder stands
  // alone on the line. The quoted paths in the reason and the event below lose only what is
  // between the marks.
  EXPECT_NE(body.find("\nFEHLERMELDUNG\n" + p + "\n"), std::string::npos) << body;
  EXPECT_NE(body.find("Neuaufbauten         1 — zuletzt: Gerät „" + p + "“ weg\n"), std::string::npos) << body;
  EXPECT_NE(body.find("  08:16 Fehler: '" + p + "'\n"), std::string::npos) << body;
  auto link = Fehlermeldung::adresse("X", "1.2", bericht);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->find("anna"), std::string::npos);
  EXPECT_EQ(link->find("Geheim"), std::string::npos);
  // The 6 is the length of "&body=". The link must carry exactly the body text() gives, so the
  // filtering can't differ between the two.
  EXPECT_EQ(link->substr(link->find("&body=") + 6), Fehlermeldung::kodiere(body));
}

// A path is taken out wherever it begins: after the line's start, any space
// (the Unicode ones too), any punctuation or symbol, a control character or
// a terminal's colour code (raw, or as the mail body shows it), an invisible
// format character, a letter of a script written without spaces; and a
// location of any scheme in any letter case, or a user's home, wherever it
// stands. In the mail body as in the plain filter.
TEST(FernsteuerungDiagnose, PfadeBleibenAusDerMailWoImmerSieBeginnen) {
  const std::string p = TovraneCore::lok("fehlermeldung.pfad");
  // What stands before the path: nothing (the text's start), or a word and a separator.
  const char* davor[] = {"",         "Datei ",  "Datei\t", "Datei\n", "Datei:",       "Datei,",
                         "Datei;",   "Datei(",  "Datei[",  "Datei{",  "Datei\"",      "Datei'",
                         "Datei=",   "Datei\u00A0", "Datei\u2003", "Datei\u3000",
                         // spaces and breaks the mail body shows as escapes
                         "Datei\v", "Datei\f", "Datei\u0085", "Datei\u2028", "Datei\u2029",
                         // colour codes and control bytes, which the mail body shows escaped
                         "Datei\x1B[31m", "Datei\x1B[1;4m", "Datei\x1B", "Datei\x01", "Datei\x7F",
                         // letters of scripts that set no spaces between words
                         "文件", "ファイル", "파일", "ไฟล์",
                         // invisible format characters
                         "Datei\u200B", "Datei\u2060", "Datei\uFEFF", "Datei\u00AD"};
  // Every entry contains "anna", so one search tells whether any telling part survived. They cover
  // absolute paths, the home directory with and without a user name, and schemes in upper and
  // lower case with a host or a login.
  const char* pfade[] = {"/home/anna/Musik/x.flac", "/media/anna/Platte/Lied.wav", "/tmp/anna/a b.aiff",
                         "~/anna/Musik/x.flac", "~anna/Musik/x.flac", "FILE:///home/anna/x.flac",
                         "smb://nas/anna/Musik/x.flac", "sftp://anna@nas/Musik/x.flac"};
  // Tries every prefix with every path, because what counts as a beginning may depend on both. A
  // colour code ends in the letter m, for instance, and a slash after an ordinary letter is not a
  // path.
  for (const char* d : davor) {
    for (const char* pfad : pfade) {
      const std::string zeile = std::string(d) + pfad;
      const std::string ohne = Fehlermeldung::ohnePfade(zeile);
      EXPECT_EQ(ohne.find("anna"), std::string::npos) << zeile << " -> " << ohne;
      // rfind with position 0 can match only at the start, so this checks that the text before the
      // path is kept byte for byte.
      EXPECT_EQ(ohne.rfind(d, 0), 0u) << zeile << " -> " << ohne;
      EXPECT_NE(ohne.find(p), std::string::npos) << zeile << " -> " << ohne;
      // The mail body also shows control characters as escapes, so the characters before the path
      // can differ from those the plain filter sees. The path must vanish by this route too.
      const std::string body = Fehlermeldung::text("FEHLERMELDUNG\n" + zeile + " fehlt\n");
      EXPECT_EQ(body.find("anna"), std::string::npos) << zeile << " -> " << body;
    }
  }
  // Only the path goes: an enclosing mark closes it, a sentence stays.
  EXPECT_EQ(Fehlermeldung::ohnePfade("Datei{/home/anna/x.flac} fehlt"), "Datei{" + p + "} fehlt");
  // The first colon lets a path begin and the second, followed by a space, ends it, so ": weg"
  // remains.
  EXPECT_EQ(Fehlermeldung::ohnePfade("Datei:/home/anna/x.flac: weg"), "Datei:" + p + ": weg");
  // Still no paths: a slash after a letter or digit, a slash alone, a
  // tilde without a slash.
  for (const char* bleibt : {"km/h", "Faktor 1/2", "A / B", "Kanal:\u00A0/", "R3/fein;2/3", "~anna", "ca. ~5 %",
                             "Modus\x1B[31mR3/fein", "文件 A/B"})
    EXPECT_EQ(Fehlermeldung::ohnePfade(bleibt), bleibt);
}

TEST(FernsteuerungDiagnose, MailLink) {
  const std::string postfach(Fehlermeldung::adresse);
  EXPECT_NE(postfach.find('@'), std::string::npos);
  auto link = Fehlermeldung::adresse("X", "1.2/b", "a b\n");
  ASSERT_TRUE(link);
  const std::string anfang = "mailto:" + postfach + "?subject=X%201.2%2Fb%20%E2%80%94%20Fehlermeldung&body=";
  // An ASSERT, since the checks below cut the link at the length of this prefix and would mean
  // nothing if it differed.
  ASSERT_EQ(link->substr(0, anfang.size()), anfang) << *link;
  EXPECT_EQ(link->substr(anfang.size()), Fehlermeldung::kodiere(Fehlermeldung::text("a b\n")));
  // "Was%20ist%20passiert" is 20 characters long; the body starts with the first question, with no
  // separator before it.
  EXPECT_EQ(link->substr(0, anfang.size() + 20), anfang + "Was%20ist%20passiert");
  EXPECT_EQ(link->substr(link->size() - 8), "a%20b%0A");
  EXPECT_EQ(link->find('\n'), std::string::npos);
  EXPECT_EQ(link->find(' '), std::string::npos);
  // Exactly one "?" and one "&" in the link: nothing from the texts can add
  // a header or a field.
  EXPECT_EQ(std::count(link->begin(), link->end(), '?'), 1);
  EXPECT_EQ(std::count(link->begin(), link->end(), '&'), 1);
}

TEST(FernsteuerungDiagnose, Prozentkodierung) {
  // Letters, digits and the listed marks pass; other ASCII becomes a percent sign and two
  // upper-case hex digits. "&", "=", "?" and "+" are among the encoded ones because they have a
  // meaning in a link's query. The row with a zero byte gives its length, as a plain literal would
  // end at that byte. Characters above ASCII are encoded byte by byte, so "€" gives %E2%82%AC.
  struct {
    std::string ein;
    std::string aus;
  } faelle[] = {
      {"abcXYZ019", "abcXYZ019"},
      {"-._~!$'()*,;:@", "-._~!$'()*,;:@"},
      {"&+?=/", "%26%2B%3F%3D%2F"},
      {"\r\nBcc: x@y", "%0D%0ABcc:%20x@y"},
      {"%", "%25"},
      {"#[]{}\"<>\\^`|", "%23%5B%5D%7B%7D%22%3C%3E%5C%5E%60%7C"},
      {std::string("\0\x7f", 2), "%00%7F"},
      {"ä€😀", "%C3%A4%E2%82%AC%F0%9F%98%80"},
      {"", ""},
  };
  for (const auto& f : faelle) EXPECT_EQ(Fehlermeldung::kodiere(f.ein), f.aus) << f.ein;
  // Invalid UTF-8 gives no result instead of a replacement character, and adresse() passes that
  // on, so callers must check the optional before using it.
  EXPECT_EQ(Fehlermeldung::kodiere("\xFF"), std::nullopt);
  EXPECT_EQ(Fehlermeldung::adresse("X", "1", "\xC3"), std::nullopt);
  // These bytes would encode the surrogate U+D800, which UTF-8 forbids. Here they stand in the
  // name, so the subject is checked as well as the body.
  EXPECT_EQ(Fehlermeldung::adresse("\xED\xA0\x80", "1", ""), std::nullopt);
  // Every byte outside the allowed set is encoded.
  for (int c = 1; c < 256; ++c) {
    // The loop starts at 1; the zero byte has its row in the table above.
    const std::string zeichen(1, static_cast<char>(c));
    auto k = Fehlermeldung::kodiere(zeichen);
    if (c >= 0x80) {
      EXPECT_EQ(k, std::nullopt) << c;  // a lone byte above ASCII is no UTF-8
      continue;
    }
    // Values from 0x80 up have already left the loop, so isalnum sees ASCII only and, in the
    // default C locale, accepts just A-Z, a-z and 0-9.
    const bool erlaubt = std::isalnum(c) || std::string_view("-._~!$'()*,;:@").find(static_cast<char>(c)) != std::string_view::npos;
    ASSERT_TRUE(k);
    EXPECT_EQ(*k == zeichen, erlaubt) << c;
    if (!erlaubt) {
      EXPECT_EQ(k->size(), 3u) << c;
    }
  }
}

TEST(FernsteuerungDiagnose, Plausibilitaet) {
  using Plausibel::Befund;
  auto ok = Befund::inOrdnung();
  auto weg = [](const char* g) { return Befund::unmoeglich(g); };
  // Holding the checks as plain function pointers requires each to take one double and return a
  // Befund. The rows fix limits and precedence: 1000 passes, 1000.5 is too long, and beyond
  // 4294000 the overflow reason replaces the length reason. NaN and infinity give "kein Wert"
  // ahead of any range; NaN would slip through simple less-than and greater-than tests. Levels and
  // load get a small margin, up to 1.0001 and 100.5.
  struct {
    Befund (*pruefung)(double);
    double wert;
    Befund erwartet;
  } faelle[] = {
      {Plausibel::verspaetung, -0.1, weg("unter null")},
      {Plausibel::verspaetung, 0, ok},
      {Plausibel::verspaetung, 1000, ok},
      {Plausibel::verspaetung, 1000.5, weg("länger als eine Sekunde")},
      {Plausibel::verspaetung, 4294000, weg("länger als eine Sekunde")},
      {Plausibel::verspaetung, 4294001, weg("Zähler übergelaufen")},
      {Plausibel::verspaetung, inf, weg("kein Wert")},
      {Plausibel::verspaetung, nan_, weg("kein Wert")},
      {Plausibel::pegel, 1.0001, ok},
      {Plausibel::pegel, 0, ok},
      {Plausibel::pegel, 1.00011, weg("außerhalb 0 bis 1")},
      {Plausibel::pegel, -0.0001, weg("außerhalb 0 bis 1")},
      {Plausibel::pegel, -inf, weg("kein Wert")},
      {Plausibel::lastProzent, 100.5, ok},
      {Plausibel::lastProzent, 100.6, weg("über 100 % eines Kerns")},
      {Plausibel::lastProzent, -1, weg("unter null")},
      {Plausibel::lastProzent, nan_, weg("kein Wert")},
      {Plausibel::stimmung, 300, ok},
      {Plausibel::stimmung, 600, ok},
      {Plausibel::stimmung, 432, ok},
      {Plausibel::stimmung, 299.9, weg("kein A4-Bereich")},
      {Plausibel::stimmung, 600.1, weg("kein A4-Bereich")},
      {Plausibel::stimmung, nan_, weg("kein Wert")},
  };
  for (const auto& f : faelle) EXPECT_EQ(f.pruefung(f.wert), f.erwartet) << f.wert;
  // Ties the published constant to the limit used in the rows above, so the two can't drift apart.
  EXPECT_EQ(Plausibel::hoechsteVerspaetungMillis, 1000.0);
}

TEST(FernsteuerungDiagnose, AnzeigeRechnetErsatzNurWennNoetig) {
  // Counts calls of the callback that formats the value. An impossible reading must show its
  // reason without the number being formatted at all, while a plausible one calls it exactly once
  // and shows its result unchanged.
  int aufrufe = 0;
  auto ersatz = [&aufrufe] {
    ++aufrufe;
    return std::string("12.3 ms");
  };
  EXPECT_EQ(Plausibel::anzeige(Plausibel::Befund::unmoeglich("kein Wert"), ersatz), "unplausibel (kein Wert)");
  EXPECT_EQ(aufrufe, 0);
  EXPECT_EQ(Plausibel::anzeige(Plausibel::verspaetung(12.3), ersatz), "12.3 ms");
  EXPECT_EQ(aufrufe, 1);
}

}  // namespace
