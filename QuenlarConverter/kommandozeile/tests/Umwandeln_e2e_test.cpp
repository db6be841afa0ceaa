// The command-line conversion end to end: results beside the sources,
// filing, cue sheets, companions, inbox, replacement with backup, leftovers
// and the exit code.
#include <sys/time.h>

#include <gtest/gtest.h>

#include "QuenlarConverter/testhilfe/CliTestHilfe.h"
#include "Etiketten/Metadaten.h"

using namespace clitest;

namespace {

const auto tags = albumEtiketten;

bool gibtEs(const std::string& p) { return fs::exists(p); }

// Filing, cue follow-up, companions and the inbox in one run: the cue sheet
// is followed up before the inbox step moves the album away.
TEST(Umwandeln, EinpflegenCueUndEingang) {
  TempOrdner t;
  const std::string eingang = ordner(t / "Eingang");
  const std::string album = ordner(eingang + "/Platte");
  const std::string sammlung = ordner(t / "Musik/Sammlung");
  const std::string erledigt = ordner(t / "Erledigt");
  musik(album + "/01 a.flac", 440.0, 2.0, tags("Erstes", "1"));
  musik(album + "/02 b.flac", 432.0, 2.0, tags("Zweites", "2"));
  schreibeText(album + "/Platte.cue", "FILE \"01 a.flac\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n");
  schreibeText(album + "/cover.jpg", "\xFF\xD8\xFF\xE0 kein echtes Bild");
  stille(eingang + "/stille.flac");

  const Lauf l = starte({"--umwandeln", eingang, "--einpflegen", sammlung, "--eingang-leeren", erledigt});
  ASSERT_EQ(l.code, 0) << l.fehler;
  EXPECT_TRUE(enthaelt(l.fehler, "  01 a.flac …\n")) << l.fehler;
  EXPECT_FALSE(enthaelt(l.fehler, "  02 b.flac …")) << l.fehler;
  EXPECT_TRUE(enthaelt(l.fehler, "  eingepflegt: 2, uebersprungen: 0\n")) << l.fehler;
  EXPECT_TRUE(enthaelt(l.fehler, " — 1 von 1 Zeilen\n")) << l.fehler;
  EXPECT_TRUE(enthaelt(l.fehler, "  weggeraeumt: Platte\n")) << l.fehler;
  EXPECT_TRUE(enthaelt(l.fehler, "  bleibt liegen: stille.flac — ")) << l.fehler;
  // The order of the steps: filing, cue sheets, inbox.
  EXPECT_LT(l.fehler.find("eingepflegt:"), l.fehler.find("Cue nachgezogen:"));
  EXPECT_LT(l.fehler.find("Cue nachgezogen:"), l.fehler.find("weggeraeumt:"));
  // The report is all of standard output.
  EXPECT_TRUE(enthaelt(l.aus, "01 a.flac")) << l.aus;
  EXPECT_TRUE(enthaelt(l.aus, "stille.flac")) << l.aus;
  EXPECT_FALSE(enthaelt(l.aus, "eingepflegt:"));

  const std::string ziel = sammlung + "/Kuenstlerin/Platte (432 Hz)";
  EXPECT_TRUE(gibtEs(ziel + "/01 Erstes.flac")) << ::testing::PrintToString(inhalt(sammlung));
  EXPECT_TRUE(gibtEs(ziel + "/02 Zweites.flac")) << ::testing::PrintToString(inhalt(sammlung));
  EXPECT_TRUE(Metadaten::herkunft(ziel + "/01 Erstes.flac").has_value());
  bool cueDa = false;
  for (const auto& e : fs::directory_iterator(ziel))
    if (e.path().extension() == ".cue") {
      cueDa = true;
      EXPECT_TRUE(enthaelt(liesText(e.path().string()), "FILE \"01 Erstes.flac\" WAVE\r\n"));
    }
  EXPECT_TRUE(cueDa) << ::testing::PrintToString(inhalt(ziel));
  EXPECT_TRUE(gibtEs(ziel + "/cover.jpg"));
  EXPECT_TRUE(fs::is_directory(sammlung + "/.quenlar-neu"));
  // The album went to the done folder, originals and sheet untouched; the
  // silent file stays in the inbox.
  EXPECT_TRUE(gibtEs(erledigt + "/Platte/01 a.flac"));
  EXPECT_EQ(liesText(erledigt + "/Platte/Platte.cue"),
            "FILE \"01 a.flac\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n");
  EXPECT_FALSE(gibtEs(album));
  EXPECT_TRUE(gibtEs(eingang + "/stille.flac"));
  EXPECT_FALSE(gibtEs(sammlung + "/Kuenstlerin/Platte (432 Hz)/stille.flac"));
}

TEST(Umwandeln, ErsetzenMitSicherung) {
  TempOrdner t;
  // The backup goes beside the library's parent: both stay inside the test folder.
  const std::string sammlung = ordner(t / "Musik/Sammlung");
  const std::string album = ordner(sammlung + "/Kuenstlerin/Platte");
  musik(album + "/01 a.flac", 440.0, 2.0, tags("Erstes", "1"));
  const std::string original = liesText(album + "/01 a.flac");

  const Lauf l = starte({"--umwandeln", album, "--ersetzen", sammlung});
  ASSERT_EQ(l.code, 0) << l.fehler;
  const std::string sicherung = t / "Originale vor 432";
  EXPECT_TRUE(enthaelt(l.fehler, "  ersetzt: 1, liegengeblieben: 0\n")) << l.fehler;
  EXPECT_TRUE(enthaelt(l.fehler, "  Originale gesichert in: " + sicherung + "\n")) << l.fehler;
  // The original lies in the backup, the converted file in its place.
  EXPECT_TRUE(liesText(sicherung + "/Kuenstlerin/Platte/01 a.flac") == original)
      << ::testing::PrintToString(inhalt(t.pfad()));
  EXPECT_TRUE(Metadaten::herkunft(album + "/01 a.flac").has_value());

  // A run that has nothing to replace says so.
  const std::string schon = ordner(sammlung + "/Andere");
  musik(schon + "/b.flac", 432.0, 2.0);
  const std::string eigene = ordner(t / "Eigene Sicherung");
  const Lauf l2 = starte({"--umwandeln", schon, "--ersetzen", sammlung, "--sicherung", eigene});
  ASSERT_EQ(l2.code, 0) << l2.fehler;
  EXPECT_TRUE(enthaelt(l2.fehler, "  ersetzt: 0, liegengeblieben: 0\n  keine Originale gesichert\n")) << l2.fehler;
  EXPECT_TRUE(inhalt(eigene).empty());
}

// A file that ends with `fehler` makes the exit code 1; leftovers of an
// aborted run are swept first; a target name and A4 are used as given.
TEST(Umwandeln, FehlerResteUndZielname) {
  TempOrdner t;
  const std::string quelle = ordner(t / "Quelle");
  musik(quelle + "/b.flac", 432.0, 2.0);
  const std::string lang = std::string(246, 'x') + ".flac";  // the result name would be too long
  musik(quelle + "/" + lang, 432.0, 2.0);
  const std::string rest = quelle + "/.b (Probe Hz).teil.flac";
  schreibeText(rest, "halb");
  const timeval alt[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimes(rest.c_str(), alt), 0);

  // A library that does not hold the sources: nothing is replaced.
  const std::string fremd = ordner(t / "Musik/Fremd");
  const Lauf l = starte({"--umwandeln", quelle, "440", "Probe", "--ersetzen", fremd});
  EXPECT_EQ(l.code, 1) << l.fehler;
  EXPECT_TRUE(enthaelt(l.fehler, "  nicht ersetzt: b.flac — ")) << l.fehler;
  EXPECT_TRUE(enthaelt(l.fehler, "  ersetzt: 0, liegengeblieben: 1\n  keine Originale gesichert\n")) << l.fehler;
  const size_t zeile = l.fehler.find("  1 Zwischendatei(en) von einem abgebrochenen Lauf weggeraeumt\n");
  ASSERT_NE(zeile, std::string::npos) << l.fehler;
  EXPECT_LT(zeile, l.fehler.find("  b.flac …\n"));
  EXPECT_FALSE(gibtEs(rest));
  EXPECT_TRUE(gibtEs(quelle + "/b (Probe Hz).flac")) << ::testing::PrintToString(inhalt(quelle));
  EXPECT_TRUE(enthaelt(l.aus, lang)) << l.aus;
}

TEST(Umwandeln, LeererOrdner) {
  TempOrdner t;
  const std::string quelle = ordner(t / "Quelle");
  const std::string sammlung = ordner(t / "Musik/Sammlung");
  const Lauf l = starte({"--umwandeln", quelle, "--einpflegen", sammlung});
  EXPECT_EQ(l.code, 0) << l.fehler;
  EXPECT_FALSE(enthaelt(l.fehler, " …\n")) << l.fehler;
  EXPECT_TRUE(enthaelt(l.fehler, "  eingepflegt: 0, uebersprungen: 0\n")) << l.fehler;
  EXPECT_FALSE(l.aus.empty());
}

}  // namespace
