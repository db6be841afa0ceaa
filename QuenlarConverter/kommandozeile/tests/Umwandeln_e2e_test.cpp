// The command-line conversion end to end: results beside the sources,
// filing, cue sheets, companions, inbox, replacement with backup, leftovers,
// the exit code, stopping on a signal, progress, names shown visibly.
#include <sys/stat.h>
#include <sys/time.h>

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "QuenlarConverter/testhilfe/CliTestHilfe.h"
#include "ConverterKern/umrechnung/Messung.h"
#include "Etiketten/Metadaten.h"
#include "TovraneCore/Utf8.h"

using namespace clitest;

namespace {

const auto tags = albumEtiketten;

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

// Under a file-size limit (ulimit -f) a result that would grow past it fails
// like one on a full disk: the run is not killed, the other file is
// converted, nothing hidden stays behind, the report names the reason
// without the hidden name, and the exit code is 1.
TEST(Umwandeln, DateigrenzeLaesstDenPostenScheitern) {
  TempOrdner t;
  const std::string quelle = ordner(t / "Quelle");
  musik(quelle + "/klein.flac", 440.0, 2.0);
  musik(quelle + "/gross.flac", 440.0, 16.0);
  Optionen grenze;
  grenze.dateigrenze = 3 * static_cast<int64_t>(fs::file_size(quelle + "/klein.flac"));
  ASSERT_LT(grenze.dateigrenze, static_cast<int64_t>(fs::file_size(quelle + "/gross.flac")));
  grenze.hoechstensSekunden = 240;
  const Lauf l = starte({"--umwandeln", quelle}, grenze);
  ASSERT_FALSE(l.getoetet) << l.fehler;
  EXPECT_EQ(l.code, 1) << l.fehler;
  EXPECT_TRUE(gibtEs(quelle + "/klein (432 Hz).flac")) << ::testing::PrintToString(inhalt(quelle));
  EXPECT_FALSE(gibtEs(quelle + "/gross (432 Hz).flac"));
  EXPECT_EQ(versteckte(t.pfad()), std::vector<std::string>{}) << ::testing::PrintToString(inhalt(t.pfad()));
  const size_t zeile = l.aus.find("\ngross.flac\n");
  ASSERT_NE(zeile, std::string::npos) << l.aus;
  const std::string eintrag = l.aus.substr(zeile, l.aus.find("\n\n", zeile + 1) - zeile);
  EXPECT_TRUE(enthaelt(eintrag, "→ Fehler: ")) << eintrag;
  EXPECT_TRUE(enthaelt(eintrag, "zu groß")) << eintrag;
  EXPECT_TRUE(enthaelt(eintrag, "„Quelle“")) << eintrag;
  EXPECT_FALSE(enthaelt(l.aus, ".teil")) << l.aus;
  EXPECT_TRUE(enthaelt(l.aus, "JEDE DATEI EINZELN")) << l.aus;
}

// The same job started twice at once (a script run twice): every file is
// converted once. The run that comes second finds each file converted and
// in place already, and never shifts a result a second time.
TEST(Umwandeln, ZweiLaeufeZugleichRechnenNichtDoppelt) {
  TempOrdner t;
  const std::string sammlung = ordner(t / "Musik/Sammlung");
  const std::string album = ordner(sammlung + "/Kuenstlerin/Platte");
  for (int i = 1; i <= 3; ++i)
    musik(album + "/0" + std::to_string(i) + ".flac", 440.0, 3.0, tags("T" + std::to_string(i), std::to_string(i)));
  Hintergrund a({"--umwandeln", album, "--ersetzen", sammlung});
  Hintergrund b({"--umwandeln", album, "--ersetzen", sammlung});
  const Lauf la = a.ende(), lb = b.ende();
  EXPECT_EQ(la.code, 0) << la.fehler;
  EXPECT_EQ(lb.code, 0) << lb.fehler;
  for (int i = 1; i <= 3; ++i) {
    const std::string datei = album + "/0" + std::to_string(i) + ".flac";
    SCOPED_TRACE(datei);
    EXPECT_TRUE(Metadaten::herkunft(datei).has_value());
    EXPECT_NEAR(Messung::miss(datei).a4Hz, 432.0, 1.0);  // not 424: shifted once
    EXPECT_NEAR(Messung::miss(t / "Originale vor 432/Kuenstlerin/Platte/0" + std::to_string(i) + ".flac").a4Hz,
                440.0, 1.0);
  }
  EXPECT_EQ(inhalt(album).size(), 3u) << ::testing::PrintToString(inhalt(album));
  EXPECT_EQ(versteckte(t.pfad()), std::vector<std::string>{}) << ::testing::PrintToString(inhalt(t.pfad()));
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

// Ctrl-C or SIGTERM while a run is busy: nothing new is begun, what is in
// work is given up without leaving a file behind, what was finished stays and
// is reported (a finished stretch of an album not yet written waits hidden
// for the next run, and the lines say how many), and the exit code tells the
// signal. The short file is an album of its own, the two long ones another.
TEST(Umwandeln, UnterbrechungRaeumtAufUndBerichtet) {
  struct Fall {
    int signal;
    std::string wartenAuf;  // the moment of the signal: a line of standard error
    int code;
    std::optional<bool> kurzFertig;  // the short file was converted before the signal (none: either)
  };
  const std::vector<Fall> faelle = {
      {SIGINT, "  Umrechnen 1/3: kurz.flac\n", 130, true},  // while the long album is stretched
      {SIGTERM, "  Messen 3/3\n", 143, false},              // before anything is stretched
      {SIGHUP, "  Messen 2/3\n", 129, false},               // the terminal went away: like SIGTERM
      {SIGINT, "  Spitzen 1/3\n", 130, std::nullopt},       // while the long album keeps what it stretched
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.signal);
    TempOrdner t;
    const std::string quelle = ordner(t / "Quelle");
    const std::string sammlung = ordner(t / "Musik/Sammlung");
    musik(quelle + "/kurz.flac", 440.0, 2.0, {{"ALBUM", "Kurz"}, {"TITLE", "Kurz"}});
    musik(quelle + "/lang1.flac", 440.0, 10.0, tags("Lang", "2"));
    musik(quelle + "/lang2.flac", 440.0, 10.0, tags("Lang2", "3"));
    std::map<std::string, std::string> vorher;
    for (const std::string& n : inhalt(quelle)) vorher[n] = liesText(quelle + "/" + n);

    Hintergrund lauf({"--umwandeln", quelle, "--einpflegen", sammlung});
    ASSERT_TRUE(lauf.wartetAuf(f.wartenAuf)) << lauf.fehlerBisher();
    lauf.signal(f.signal);
    const Lauf l = lauf.ende();
    EXPECT_EQ(l.code, f.code) << l.fehler;
    EXPECT_TRUE(enthaelt(l.fehler, "✘ Abgebrochen (")) << l.fehler;

    // No intermediate anywhere but the long album's finished stretches, the
    // sources as they were, and nothing filed: the filing comes after the
    // run and is not begun.
    size_t gestreckt = 0;
    for (const std::string& n : versteckte(t.pfad())) {
      EXPECT_TRUE(n == "Quelle/.lang1 (432 Hz).teil.f32" || n == "Quelle/.lang2 (432 Hz).teil.f32") << n;
      ++gestreckt;
    }
    EXPECT_EQ(enthaelt(l.fehler, "  " + std::to_string(gestreckt) + " Stück(e) eines unfertigen Albums sind schon gestreckt"),
              gestreckt > 0)
        << l.fehler;
    for (const auto& [n, bytes] : vorher) EXPECT_TRUE(liesText(quelle + "/" + n) == bytes) << n;
    EXPECT_EQ(inhalt(sammlung), std::vector<std::string>{});
    EXPECT_FALSE(enthaelt(l.fehler, "eingepflegt:")) << l.fehler;

    // The finished result is whole and reported; the others are not there
    // and are reported as not converted.
    const std::string kurz = quelle + "/kurz (432 Hz).flac";
    if (f.kurzFertig) EXPECT_EQ(gibtEs(kurz), *f.kurzFertig);
    if (gibtEs(kurz)) {
      EXPECT_TRUE(Metadaten::herkunft(kurz).has_value());
      EXPECT_TRUE(enthaelt(l.aus, "   ✔ kurz (432 Hz).flac\n")) << l.aus;
    }
    // The long album's pass was not complete: none of it is written.
    EXPECT_FALSE(gibtEs(quelle + "/lang1 (432 Hz).flac") || gibtEs(quelle + "/lang2 (432 Hz).flac"));
    EXPECT_TRUE(enthaelt(l.aus, "Nicht umgerechnet (Lauf angehalten)")) << l.aus;
    EXPECT_TRUE(enthaelt(l.aus, "JEDE DATEI EINZELN")) << l.aus;
  }
}

// Standard error a pipe that its reader closed at once: the run is not
// killed by SIGPIPE half-way through a file; it converts everything, leaves
// nothing hidden and writes its report.
TEST(Umwandeln, GeschlossenePipeBeendetNichts) {
  TempOrdner t;
  const std::string quelle = ordner(t / "Quelle");
  musik(quelle + "/a.flac", 440.0, 2.0);
  musik(quelle + "/b.flac", 440.0, 2.0);
  const std::string code = t / "code", bericht = t / "bericht.txt";
  testhilfe::sh("( " + testhilfe::zitiere(programm()) + " --umwandeln " + testhilfe::zitiere(quelle) + " 2>&1 >" +
                               testhilfe::zitiere(bericht) + "; echo $? >" + testhilfe::zitiere(code) + " ) | true");
  EXPECT_EQ(liesText(code), "0\n");
  EXPECT_TRUE(gibtEs(quelle + "/a (432 Hz).flac"));
  EXPECT_TRUE(gibtEs(quelle + "/b (432 Hz).flac"));
  EXPECT_EQ(versteckte(t.pfad()), std::vector<std::string>{}) << ::testing::PrintToString(inhalt(t.pfad()));
  EXPECT_TRUE(enthaelt(liesText(bericht), "JEDE DATEI EINZELN"));
}

// Progress of every long phase on standard error: whole lines into a file,
// one line that overwrites itself on a terminal.
TEST(Umwandeln, FortschrittAlsZeilenOderAufDemTerminal) {
  TempOrdner t;
  const std::string quelle = ordner(t / "Quelle");
  musik(quelle + "/a.flac", 440.0, 2.0);
  musik(quelle + "/b.flac", 440.0, 2.0);

  const Lauf datei = starte({"--umwandeln", quelle});
  ASSERT_EQ(datei.code, 0) << datei.fehler;
  EXPECT_EQ(datei.fehler.find('\r'), std::string::npos) << datei.fehler;
  for (const char* zeile : {"\n  Messen 1/2\n  Messen 2/2\n", "\n  Spitzen 2/2\n", "\n  Umrechnen 1/2: ", "\n  Umrechnen 2/2: "})
    EXPECT_TRUE(enthaelt(datei.fehler, zeile)) << zeile << "\n" << datei.fehler;
  EXPECT_LT(datei.fehler.find("  Messen 2/2"), datei.fehler.find("  Spitzen"));
  EXPECT_LT(datei.fehler.find("  Spitzen"), datei.fehler.find("  Umrechnen 1/2"));

  for (const char* n : {"a (432 Hz).flac", "b (432 Hz).flac"}) fs::remove(quelle + "/" + n);
  Optionen terminal;
  terminal.terminal = true;
  const Lauf tty = starte({"--umwandeln", quelle}, terminal);
  ASSERT_EQ(tty.code, 0) << tty.fehler;
  // The counter goes back to the start of its line; the start lines of the
  // files stand on lines of their own above it (a terminal ends lines with
  // "\r\n").
  for (const char* stueck : {"\r  Messen 1/2\r  Messen 2/2", "\r  Umrechnen 2/2: ", "  a.flac …\r\n"})
    EXPECT_TRUE(enthaelt(tty.fehler, stueck)) << stueck << "\n" << tty.fehler;
  EXPECT_FALSE(enthaelt(tty.fehler, "  Messen 1/2\r\n")) << tty.fehler;
}

// The options of a run as "nobody" (when the test runs as root) over the
// folders below `t`: everyone may enter `t` and write into the folders
// `offen`, and no one but root may read `geheim`.
Optionen ohneLeserecht(const TempOrdner& t, std::initializer_list<std::string> offen, const std::string& geheim) {
  ::chmod(t.pfad().c_str(), 0755);
  for (const std::string& o : offen) ::chmod(o.c_str(), 0777);
  ::chmod(geheim.c_str(), 0);
  Optionen als;
  als.alsNiemand = true;
  return als;
}

// A sub-folder of the inbox that cannot be read is an error of the run: it is
// listed in the report, the exit code is 1, and emptying the inbox leaves the
// entry that holds it where it is (the child runs as "nobody" when the test
// runs as root).
TEST(Umwandeln, UnlesbarerUnterordnerBleibtImEingang) {
  TempOrdner t;
  const std::string eingang = ordner(t / "Eingang");
  const std::string album = ordner(eingang + "/Album");
  const std::string geheim = ordner(album + "/Geheim");
  const std::string sammlung = ordner(t / "Sammlung");
  const std::string erledigt = ordner(t / "Erledigt");
  musik(album + "/a.flac", 440.0, 2.0, tags("Erstes", "1"));
  musik(geheim + "/x.flac", 440.0, 2.0);
  const Optionen als = ohneLeserecht(t, {eingang, album, sammlung, erledigt}, geheim);
  const Lauf l = starte({"--umwandeln", eingang, "--einpflegen", sammlung, "--eingang-leeren", erledigt}, als);
  EXPECT_EQ(l.code, 1) << l.fehler;
  EXPECT_TRUE(enthaelt(l.fehler, "  bleibt liegen: Album — ")) << l.fehler;
  EXPECT_TRUE(enthaelt(l.aus, "Geheim")) << l.aus;
  EXPECT_TRUE(fs::exists(geheim + "/x.flac"));
  EXPECT_TRUE(inhalt(erledigt).empty()) << ::testing::PrintToString(inhalt(erledigt));
}

// The dry run shows what the run does, for another user too (the child runs
// as "nobody" when the test runs as root): a file and a sub-folder that
// cannot be read are listed as errors in both, and the backup of the
// replaced library is entered by neither. The run ends with exit code 1 for
// them; the dry run only reports and ends with 0.
TEST(Umwandeln, ProbelaufZeigtWasDerLaufTut) {
  TempOrdner t;
  const std::string musik_ = ordner(t / "Musik");
  const std::string sammlung = ordner(musik_ + "/Sammlung");
  const std::string album = ordner(sammlung + "/Album");
  const std::string geheim = ordner(sammlung + "/Geheim");
  const std::string sicherung = ordner(musik_ + "/Sicherung/Alt");
  musik(album + "/a.flac", 440.0, 2.0, tags("Erstes", "1"));
  musik(album + "/b.flac", 440.0, 2.0, tags("Zweites", "2"));
  ::chmod((album + "/b.flac").c_str(), 0);
  musik(geheim + "/x.flac", 440.0, 2.0);
  musik(sicherung + "/z.flac", 440.0, 2.0, tags("Erstes", "1"));
  const Optionen als = ohneLeserecht(t, {musik_, sammlung, album, musik_ + "/Sicherung", sicherung}, geheim);
  // The backup could be entered only when the scan runs around it: the
  // source is the library's parent, whose sub-folders both hold music.
  const std::vector<std::string> optionen{musik_, "--ersetzen", sammlung, "--sicherung", musik_ + "/Sicherung"};
  std::vector<std::string> probelauf{"--probelauf"}, umwandeln{"--umwandeln"};
  probelauf.insert(probelauf.end(), optionen.begin(), optionen.end());
  umwandeln.insert(umwandeln.end(), optionen.begin(), optionen.end());
  const Lauf probe = starte(probelauf, als);
  const auto vorher = inhalt(album);
  const Lauf lauf = starte(umwandeln, als);
  ::chmod(geheim.c_str(), 0755);
  EXPECT_EQ(probe.code, 0) << probe.fehler << probe.aus;
  EXPECT_EQ(lauf.code, 1) << lauf.fehler << lauf.aus;
  for (const Lauf* l : {&probe, &lauf}) {
    EXPECT_TRUE(enthaelt(l->aus, "  Dateien gefunden                     3\n")) << l->aus;
    EXPECT_TRUE(enthaelt(l->aus, "Sammlung/Geheim\n        nicht gemessen\n   → Fehler: Der Ordner „Geheim“ lässt sich "
                                 "nicht lesen.\n"))
        << l->aus;
    EXPECT_TRUE(enthaelt(l->aus, "b.flac\n   FLAC nicht gemessen\n   → Fehler: „b.flac“ ist nicht lesbar: kein "
                                 "Leserecht für diese Datei\n"))
        << l->aus;
    EXPECT_TRUE(enthaelt(l->aus, "Sammlung/Album/a.flac\n")) << l->aus;
    EXPECT_FALSE(enthaelt(l->aus, "Sicherung/Alt")) << l->aus;
  }
  EXPECT_TRUE(enthaelt(probe.aus, "  würden umgerechnet                   1\n")) << probe.aus;
  EXPECT_EQ(vorher, (std::vector<std::string>{"a.flac", "b.flac"}));  // the dry run wrote nothing
  EXPECT_TRUE(enthaelt(lauf.fehler, "  ersetzt: 1, liegengeblieben: 0\n")) << lauf.fehler;
}

// Two targets that round to the same whole number give two results: a run
// at 433.4 Hz after one at 432.6 Hz converts again, and its result's name,
// the report's headline, the marker's text (as metaflac reads it) and the
// library folder name the target as it was given.
TEST(Umwandeln, ZielMitNachkommastellen) {
  TESTHILFE_BRAUCHT_WERKZEUGE("metaflac");
  TempOrdner t;
  const std::string quelle = ordner(t / "Quelle");
  const std::string sammlung = ordner(t / "Sammlung");
  musik(quelle + "/Lied.flac", 440.0, 2.0);
  const Lauf erster = starte({"--umwandeln", quelle, "432.6"});
  ASSERT_EQ(erster.code, 0) << erster.fehler;
  ASSERT_TRUE(gibtEs(quelle + "/Lied (432.6 Hz).flac")) << ::testing::PrintToString(inhalt(quelle));
  EXPECT_TRUE(enthaelt(erster.aus, "Zielstimmung: 432.6 Hz\n")) << erster.aus;

  const Lauf zweiter = starte({"--umwandeln", quelle, "433.4", "--einpflegen", sammlung});
  EXPECT_EQ(zweiter.code, 0) << zweiter.fehler;
  EXPECT_TRUE(enthaelt(zweiter.fehler, "  Lied.flac …\n")) << zweiter.fehler;
  EXPECT_TRUE(enthaelt(zweiter.aus, "Zielstimmung: 433.4 Hz\n")) << zweiter.aus;
  EXPECT_FALSE(enthaelt(zweiter.aus, "Ziel schon vorhanden")) << zweiter.aus;
  std::string gefunden;
  for (const std::string& n : inhalt(sammlung))
    if (n.ends_with("/Lied.flac")) gefunden = sammlung + "/" + n;
  ASSERT_FALSE(gefunden.empty()) << ::testing::PrintToString(inhalt(sammlung));
  EXPECT_TRUE(enthaelt(gefunden, "/Quelle (433.4 Hz)/")) << gefunden;
  EXPECT_NEAR(Messung::miss(gefunden).a4Hz, 433.4, 0.5);
  const std::string marke = testhilfe::sh("metaflac --show-tag=QUENLAR_UMGESTIMMT " + testhilfe::zitiere(gefunden));
  EXPECT_TRUE(enthaelt(marke, "(433.4-Hz-Stimmung)")) << marke;
}

// A source pitch given by hand that the target cannot be reached from (the
// stretcher would clamp the factor 0.216) is refused, by the dry run as by
// the run, before anything is measured or written.
TEST(Umwandeln, QuelleVonHandAusserReichweite) {
  TempOrdner t;
  const std::string quelle = ordner(t / "Quelle");
  musik(quelle + "/Lied.flac", 440.0, 1.0);
  for (const char* werkzeug : {"--probelauf", "--umwandeln"}) {
    const Lauf l = starte({werkzeug, quelle, "--quelle", "2000"});
    EXPECT_EQ(l.code, 2) << werkzeug << l.fehler;
    EXPECT_TRUE(enthaelt(l.fehler, "✘ Die angegebene Stimmung der Quellen (2000.0 Hz) liegt zu weit vom Ziel (432.0 Hz)"))
        << l.fehler;
    EXPECT_EQ(l.aus, "");
  }
  EXPECT_EQ(inhalt(quelle), std::vector<std::string>{"Lied.flac"});
}

// Two sources that want one result name ("Lied.flac" and "Lied.wav" both
// give "Lied (432 Hz).flac"): the dry run counts and decides them as the run
// does, one to be converted and the other with its target taken.
TEST(Umwandeln, ProbelaufMarktDoppelteZiele) {
  TempOrdner t;
  const std::string quelle = ordner(t / "Quelle");
  musik(quelle + "/Lied.flac", 440.0, 2.0);
  musik(quelle + "/Lied.wav", 440.0, 2.0);
  const Lauf probe = starte({"--probelauf", quelle});
  const Lauf lauf = starte({"--umwandeln", quelle});
  EXPECT_EQ(probe.code, 0) << probe.fehler;
  EXPECT_EQ(lauf.code, 0) << lauf.fehler;
  EXPECT_TRUE(enthaelt(probe.aus, "  würden umgerechnet                   1\n")) << probe.aus;
  EXPECT_TRUE(enthaelt(lauf.aus, "  umgerechnet                          1\n")) << lauf.aus;
  // The same file keeps its target, and the same one is told it is taken.
  const auto entscheidung = [](const std::string& bericht, const std::string& datei) {
    const size_t block = bericht.find("\n" + datei + "\n");
    if (block == std::string::npos) return std::string();
    const size_t ab = bericht.find("→ ", block), bis = bericht.find(':', ab);
    return bericht.substr(ab, bis - ab);
  };
  EXPECT_EQ(entscheidung(probe.aus, "Lied.flac"), "→ Umrechnen") << probe.aus;
  EXPECT_EQ(entscheidung(probe.aus, "Lied.wav"), "→ Ziel vorhanden") << probe.aus;
  for (const char* datei : {"Lied.flac", "Lied.wav"})
    EXPECT_EQ(entscheidung(probe.aus, datei), entscheidung(lauf.aus, datei)) << datei << "\n" << lauf.aus;
}

// A folder the result cannot be written into fails at decision time, before
// anything is converted (the child runs as "nobody" when the test runs as root).
TEST(Umwandeln, UnbeschreibbarerOrdnerFaelltGleichAuf) {
  TempOrdner t;
  ::chmod(t.pfad().c_str(), 0755);
  const std::string quelle = ordner(t / "Nur lesen");
  musik(quelle + "/a.flac", 440.0, 2.0);
  musik(quelle + "/b.flac", 432.0, 2.0);
  ::chmod(quelle.c_str(), 0555);
  Optionen als;
  als.alsNiemand = true;
  const Lauf l = starte({"--umwandeln", quelle}, als);
  ::chmod(quelle.c_str(), 0755);
  EXPECT_EQ(l.code, 1) << l.fehler;
  EXPECT_FALSE(enthaelt(l.fehler, "  a.flac …")) << l.fehler;  // no conversion began
  EXPECT_TRUE(enthaelt(l.aus, "a.flac\n   FLAC A4 = 44")) << l.aus;
  EXPECT_TRUE(enthaelt(l.aus, "→ Fehler: „a (432 Hz).flac“ kann nicht angelegt werden: Der Ordner „Nur lesen“ ist "
                              "schreibgeschützt\n"))
      << l.aus;
  EXPECT_TRUE(enthaelt(l.aus, "→ Schon am Ziel: ")) << l.aus;  // what needs no writing keeps its decision
  EXPECT_EQ(inhalt(quelle), (std::vector<std::string>{"a.flac", "b.flac"}));
}

// The album of ALAC copies gets the one attenuation of the album, as its
// FLAC originals do: the album key reads the tags of every format.
TEST(Umwandeln, AlacAlbumEineDaempfung) {
  TESTHILFE_BRAUCHT_WERKZEUGE("ffmpeg", "sox");
  TempOrdner t;
  const std::string flac = ordner(t / "FLAC"), alac = ordner(t / "ALAC");
  // A plucked string near full scale overshoots when shifted; the quieter
  // tracks would need nothing on their own.
  const std::vector<std::string> pegel = {"0.99", "0.5", "0.3"};
  for (size_t i = 0; i < pegel.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    const std::string datei = flac + "/" + n + ".flac";
    ASSERT_EQ(testhilfe::fuehreAus("sox -n -r 44100 -c 2 -b 16 " + testhilfe::zitiere(datei) + " synth 2 pluck 440 vol " +
                                   pegel[i]),
              0);
    Metadaten::setzeEtiketten(tags("Stueck " + n, n), datei);
    ASSERT_TRUE(alacKopie(datei, alac + "/" + n + ".m4a"));
  }
  std::set<std::string> daempfungen;
  for (const std::string& d : {flac, alac}) {
    const Lauf l = starte({"--umwandeln", d});
    ASSERT_EQ(l.code, 0) << l.fehler;
    // Every track: "um X dB leiser, so wie das ganze Album „Platte“", one X for all.
    std::istringstream s(l.aus);
    int gefunden = 0;
    for (std::string z; std::getline(s, z);) {
      const size_t a = z.find("um ");
      const size_t b = z.find(" dB leiser, so wie das ganze Album „Platte“");
      if (a == std::string::npos || b == std::string::npos || b < a) continue;
      daempfungen.insert(z.substr(a + 3, b - a - 3));
      ++gefunden;
    }
    EXPECT_EQ(gefunden, 3) << l.aus;
    EXPECT_FALSE(enthaelt(l.aus, "damit nichts übersteuert")) << l.aus;  // no file on its own
  }
  EXPECT_EQ(daempfungen.size(), 1u) << ::testing::PrintToString(daempfungen);
}

// Clutter of shared drives (Thumbs.db, desktop.ini) is neither a track nor
// an obstacle to emptying the inbox.
TEST(Umwandeln, StreudateienImEingang) {
  TempOrdner t;
  const std::string eingang = ordner(t / "Eingang");
  const std::string album = ordner(eingang + "/Platte");
  const std::string sammlung = ordner(t / "Musik/Sammlung");
  const std::string erledigt = ordner(t / "Erledigt");
  musik(album + "/01 a.flac", 440.0, 2.0, tags("Erstes", "1"));
  schreibeText(album + "/Thumbs.db", "streu");
  schreibeText(album + "/desktop.ini", "[.ShellClassInfo]");
  const std::string leer = ordner(eingang + "/Leer");
  schreibeText(leer + "/THUMBS.DB", "streu");
  schreibeText(leer + "/Desktop.ini", "streu");

  const Lauf l = starte({"--umwandeln", eingang, "--einpflegen", sammlung, "--eingang-leeren", erledigt});
  ASSERT_EQ(l.code, 0) << l.fehler;
  EXPECT_TRUE(enthaelt(l.fehler, "  weggeraeumt: Platte\n")) << l.fehler;
  EXPECT_FALSE(enthaelt(l.fehler, "bleibt liegen")) << l.fehler;
  EXPECT_FALSE(enthaelt(l.aus, "Thumbs.db")) << l.aus;
  EXPECT_FALSE(enthaelt(l.aus, "desktop.ini")) << l.aus;
  EXPECT_TRUE(enthaelt(l.aus, "  Dateien gefunden                     1\n")) << l.aus;
  EXPECT_TRUE(gibtEs(erledigt + "/Platte/01 a.flac"));
  EXPECT_TRUE(gibtEs(erledigt + "/Platte/Thumbs.db"));
  EXPECT_FALSE(gibtEs(leer));  // nothing but clutter: removed
}

// A filing pattern without the extension still names an audio file.
TEST(Umwandeln, MusterOhneEndung) {
  struct Fall {
    std::string muster, datei;
  };
  const std::vector<Fall> faelle = {
      {"{kuenstler}/{titel}", "Kuenstlerin/Erstes.flac"},
      {"{kuenstler}/{titel}.{endung}", "Kuenstlerin/Erstes.flac"},
      {"{kuenstler}/{titel}.FLAC", "Kuenstlerin/Erstes.FLAC"},
      {"{album}/{nr} {titel}.wav", "Platte/01 Erstes.wav.flac"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.muster);
    TempOrdner t;
    const std::string quelle = ordner(t / "Quelle");
    const std::string sammlung = ordner(t / "Sammlung");
    musik(quelle + "/a.flac", 440.0, 2.0, tags("Erstes", "1"));
    const Lauf l = starte({"--umwandeln", quelle, "--einpflegen", sammlung, "--muster", f.muster});
    ASSERT_EQ(l.code, 0) << l.fehler;
    EXPECT_TRUE(enthaelt(l.fehler, "  eingepflegt: 1, uebersprungen: 0\n")) << l.fehler;
    EXPECT_TRUE(fs::is_regular_file(sammlung + "/" + f.datei)) << ::testing::PrintToString(inhalt(sammlung));
  }
}

// Names with line feeds, escape sequences or bytes that are not UTF-8: every
// line of the report and of standard error names them visibly, each on its
// one line, and both outputs stay valid UTF-8.
TEST(Umwandeln, NamenSichtbarInBerichtUndZeilen) {
  TempOrdner t;
  const std::string quelle = ordner(t / "Quelle");
  musik(quelle + "/Zeile\nzwei.flac", 440.0, 2.0);
  musik(quelle + "/caf\xE9.flac", 440.0, 2.0);
  musik(quelle + "/rot\x1B[31m.flac", 440.0, 2.0);
  const Lauf l = starte({"--umwandeln", quelle});
  ASSERT_EQ(l.code, 0) << l.fehler;
  EXPECT_TRUE(Utf8::gueltig(l.aus));
  EXPECT_TRUE(Utf8::gueltig(l.fehler));
  EXPECT_EQ(l.aus.find('\x1B'), std::string::npos);
  EXPECT_EQ(l.fehler.find('\x1B'), std::string::npos);
  for (const char* zeile : {"\nZeile\\nzwei.flac\n", "\ncaf\\xE9.flac\n", "\nrot\\x1B[31m.flac\n",
                            "   ✔ Zeile\\nzwei (432 Hz).flac\n", "   ✔ caf\\xE9 (432 Hz).flac\n"})
    EXPECT_TRUE(enthaelt(l.aus, zeile)) << zeile << "\n" << l.aus;
  for (const char* zeile : {"  Zeile\\nzwei.flac …\n", "  caf\\xE9.flac …\n", "  rot\\x1B[31m.flac …\n"})
    EXPECT_TRUE(enthaelt(l.fehler, zeile)) << zeile << "\n" << l.fehler;
  EXPECT_TRUE(gibtEs(quelle + "/Zeile\nzwei (432 Hz).flac"));  // the files themselves keep their names
}

}  // namespace
