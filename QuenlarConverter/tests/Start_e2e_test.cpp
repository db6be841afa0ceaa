// The start-up of the built program: help, unknown options, the window
// without a display, the folder checks and refused values of every tool,
// the dry run, the installed layout and its warning, output that cannot be
// written.
#include <gtest/gtest.h>

#include <algorithm>

#include "QuenlarConverter/kommandozeile/App.h"
#include "QuenlarConverter/gemeinsam/Warnung.h"
#include "QuenlarConverter/testhilfe/CliTestHilfe.h"

using namespace clitest;

namespace {

const std::string warnung = "ACHTUNG: Dieser Lauf kommt NICHT aus einer Installation (cmake --install).\n";

TEST(Start, HilfeUndUnbekannteWoerter) {
  struct Fall {
    std::vector<std::string> argumente;
    int code;
    bool warnt;
    std::string nachDerHilfe;  // what follows the help text on standard error
  };
  const std::vector<Fall> faelle = {
      {{"--hilfe"}, 0, true, ""},
      {{"-h"}, 0, false, ""},
      {{"--hilfe", "--gibtsnicht"}, 0, true, ""},
      {{"--gibtsnicht"}, 2, true, "\nUnbekannt: --gibtsnicht\n"},
      {{"-x"}, 2, false, "\nUnbekannt: -x\n"},
      {{"--umwandeln"}, 2, true, "\nUnbekannt: --umwandeln\n"},
      {{"--einpflegen", "/tmp"}, 2, true, "\nUnbekannt: --einpflegen\n"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.argumente.front());
    const Lauf l = starte(f.argumente);
    EXPECT_EQ(l.code, f.code);
    EXPECT_EQ(l.aus, "");
    const std::string erwartet = hilfetext() + f.nachDerHilfe;
    if (f.warnt) {
      ASSERT_EQ(l.fehler.rfind(warnung, 0), 0u) << l.fehler;
      EXPECT_EQ(l.fehler.substr(l.fehler.size() - erwartet.size()), erwartet);
      EXPECT_EQ(l.fehler.find("ACHTUNG", 1), std::string::npos);  // once
    } else {
      EXPECT_EQ(l.fehler, erwartet);
    }
  }
}

// Without options the window starts; without a display that can show it,
// a German "✘ " line and code 2 instead of an abort inside Qt.
TEST(Start, OhneSchalterOhneAnzeigeEineZeileUndCode2) {
  Optionen ohneAnzeige;
  ohneAnzeige.umgebung = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}};
  for (const auto& argumente : std::vector<std::vector<std::string>>{{}, {"-psn_0_4711"}, {"nur", "woerter"}}) {
    const Lauf l = starte(argumente, ohneAnzeige);
    EXPECT_EQ(l.code, 2);
    EXPECT_EQ(l.aus, "");
    EXPECT_EQ(l.fehler.rfind("✘ ", 0), 0u) << l.fehler;
    EXPECT_TRUE(enthaelt(l.fehler, "grafische Oberfläche")) << l.fehler;
    EXPECT_FALSE(enthaelt(l.fehler, "ACHTUNG")) << l.fehler;
    EXPECT_EQ(std::count(l.fehler.begin(), l.fehler.end(), '\n'), 1) << l.fehler;
  }
  // A display that does not answer, also when the platform is named.
  for (const std::string plattform : {"", "xcb"}) {
    Optionen stumm;
    stumm.umgebung = {{"DISPLAY", ":97"}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", plattform}};
    const Lauf l = starte({}, stumm);
    EXPECT_EQ(l.code, 2);
    EXPECT_TRUE(enthaelt(l.fehler, "✘ ")) << l.fehler;
    EXPECT_TRUE(enthaelt(l.fehler, "„:97“ antwortet nicht")) << l.fehler;
  }
}

TEST(Start, OrdnerpruefungJedesWerkzeugs) {
  TempOrdner t;
  const std::string datei = t / "Lied.flac";
  schreibeText(datei, "kein Ton");
  const std::string fehlt = t / "gibt es nicht";
  for (const std::string schalter : {"--umschau", "--spitzen", "--umwandeln", "--probelauf", "--abgeschnitten"}) {
    SCOPED_TRACE(schalter);
    Lauf l = starte({schalter, fehlt});
    EXPECT_EQ(l.code, 2);
    EXPECT_TRUE(enthaelt(l.fehler, "✘ Diesen Ordner gibt es nicht: " + fehlt + "\n")) << l.fehler;
    l = starte({schalter, datei});
    EXPECT_EQ(l.code, 2);
    EXPECT_TRUE(enthaelt(l.fehler, "✘ Lied.flac ist kein Ordner, sondern eine Datei.\n")) << l.fehler;
  }
}

// Every refusal of "--umwandeln" comes before anything is written.
TEST(Start, UmwandelnVerweigertFalscheWerteOhneEtwasZuAendern) {
  TempOrdner t;
  const std::string quelle = ordner(t / "Quelle");
  const std::string sammlung = ordner(t / "Sammlung");
  musik(quelle + "/a.flac", 440.0, 2.0);
  const auto vorher = inhalt(t.pfad());
  const std::string fehlt = t / "fehlt";
  struct Fall {
    std::vector<std::string> argumente;
    std::string meldung;
    int code;
  };
  const std::vector<Fall> faelle = {
      {{"--umwandeln", quelle, "440", "a/b"}, "✘ Der Zielname „a/b“", 2},
      {{"--umwandeln", quelle, "0"}, "✘ Als Ziel geht ein A4 von 400 bis 470 Hz, nicht „0“.", 2},
      {{"--umwandeln", quelle, "528"}, "„528“", 2},
      {{"--umwandeln", quelle, "inf"}, "„inf“", 2},
      {{"--umwandeln", quelle, "nan"}, "„nan“", 2},
      {{"--umwandeln", quelle, "--einpflegen", fehlt}, "✘ Diesen Ordner gibt es nicht: " + fehlt, 2},
      {{"--umwandeln", quelle, "--ersetzen", fehlt}, "✘ Diesen Ordner gibt es nicht: " + fehlt, 2},
      // A missing done folder or backup root is made by the run; a file of
      // that name is refused.
      {{"--umwandeln", quelle, "--eingang-leeren", quelle + "/a.flac"}, "✘ a.flac ist kein Ordner, sondern eine Datei.", 2},
      {{"--umwandeln", quelle, "--ersetzen", sammlung, "--sicherung", quelle + "/a.flac"},
       "✘ a.flac ist kein Ordner, sondern eine Datei.", 2},
      {{"--umwandeln", quelle, "--einpflegen"}, "✘ Nach --einpflegen fehlt", 2},
      {{"--umwandeln", quelle, "--einpflegen", "--muster", "x"}, "✘ Nach --einpflegen fehlt", 2},
      {{"--umwandeln", quelle, "--einpflegen", sammlung, "--muster", "/"}, "✘ Das Ablagemuster „/“", 2},
      {{"--umwandeln", quelle, "--quelle", "abc"}, "✘ Nach --quelle gehört eine Stimmung in Hz, nicht „abc“.", 2},
      {{"--umwandeln", quelle, "--quelle"}, "✘ Nach --quelle fehlt", 2},
      {{"--umwandeln", quelle, "--unbekannt"}, "Unbekannt: --unbekannt", 2},
      {{"--umwandeln", quelle, "440", "Name", "-v"}, "Unbekannt: -v", 2},
      {{"--umwandeln", quelle, "--hilfe"}, "Das Original wird nie angefasst.", 0},
      {{"--probelauf", quelle, "471"}, "„471“", 2},
      {{"--spitzen", quelle, "399.9"}, "„399.9“", 2},
      {{"--vergleich", quelle, "a=" + quelle, "1000"}, "„1000“", 2},
  };
  for (const auto& f : faelle) {
    std::string titel;
    for (const auto& a : f.argumente) titel += a + " ";
    SCOPED_TRACE(titel);
    const Lauf l = starte(f.argumente);
    EXPECT_EQ(l.code, f.code);
    EXPECT_TRUE(enthaelt(l.fehler, f.meldung)) << l.fehler;
    EXPECT_EQ(l.aus, "");
  }
  EXPECT_EQ(inhalt(t.pfad()), vorher);
}

// Folders another user may not read (the child runs as "nobody" when the
// test runs as root, who could read anything).
TEST(Start, UnlesbarerOrdnerIstEinFehler) {
  TempOrdner t;
  ::chmod(t.pfad().c_str(), 0755);
  const std::string zu = ordner(t / "zu");
  musik(zu + "/a.flac", 440.0, 2.0);
  ::chmod(zu.c_str(), 0);
  Optionen als;
  als.alsNiemand = true;
  for (const std::string schalter : {"--umwandeln", "--umschau", "--spitzen", "--probelauf", "--abgeschnitten"}) {
    SCOPED_TRACE(schalter);
    const Lauf l = starte({schalter, zu}, als);
    EXPECT_EQ(l.code, 2) << l.aus << l.fehler;
    EXPECT_TRUE(enthaelt(l.fehler + l.aus, zu)) << l.aus << l.fehler;
  }
  const Lauf l = starte({"--speicherprobe", zu}, als);
  EXPECT_EQ(l.code, 2);
  EXPECT_TRUE(enthaelt(l.fehler, "Keine Dateien in " + zu + "\n")) << l.fehler;
  const Lauf innen = starte({"--umwandeln", zu + "/innen"}, als);
  EXPECT_EQ(innen.code, 2);
  EXPECT_TRUE(enthaelt(innen.fehler, "✘ An diesen Ordner komme ich nicht heran (keine Berechtigung): " + zu + "/innen\n"))
      << innen.fehler;
  ::chmod(zu.c_str(), 0755);
  EXPECT_EQ(inhalt(zu), std::vector<std::string>{"a.flac"});

  // The memory check needs a working folder of its own.
  Optionen ohneTmp = als;
  ohneTmp.umgebung["TMPDIR"] = t.pfad();
  ::chmod(t.pfad().c_str(), 0755);
  const Lauf probe = starte({"--speicherprobe", zu}, ohneTmp);
  EXPECT_EQ(probe.code, 2);
  EXPECT_TRUE(enthaelt(probe.fehler, "✘ Kein Arbeitsordner")) << probe.fehler;
}

TEST(Start, ProbelaufSchreibtNichts) {
  TempOrdner t;
  const std::string quelle = ordner(t / "Quelle");
  musik(quelle + "/a.flac", 440.0, 2.0);
  musik(quelle + "/b.flac", 432.0, 2.0);
  const auto vorher = inhalt(t.pfad());
  Lauf l = starte({"--probelauf", quelle, "440", "Kammerton"});
  EXPECT_EQ(l.code, 0) << l.fehler;
  EXPECT_TRUE(enthaelt(l.aus, "a.flac")) << l.aus;
  EXPECT_TRUE(enthaelt(l.aus, "b.flac")) << l.aus;
  EXPECT_EQ(l.aus.back(), '\n');
  EXPECT_EQ(inhalt(t.pfad()), vorher);

  const std::string leer = ordner(t / "leer");
  l = starte({"--probelauf", leer});
  EXPECT_EQ(l.code, 0);
  EXPECT_FALSE(l.aus.empty());
}

// The build tree warns, in terms of the installed layout; an installed copy
// (cmake --install into a fresh prefix) does not, and finds its layout.
TEST(Start, WarnungUndInstallation) {
  const Lauf bau = starte({"--hilfe", "--hilfe"});
  EXPECT_EQ(bau.code, 0);
  ASSERT_EQ(bau.fehler.rfind(warnung, 0), 0u) << bau.fehler;
  const std::string text = bau.fehler.substr(0, bau.fehler.size() - hilfetext().size());
  EXPECT_EQ(text, warnungAusserhalbText());
  EXPECT_EQ(bau.fehler.find("ACHTUNG", 1), std::string::npos);  // once
  for (const char* fremd : {"macOS", "Buendel", "Bündel", ".app", "Contents/MacOS", "0.1.0"})
    EXPECT_FALSE(enthaelt(text, fremd)) << fremd;
  EXPECT_TRUE(enthaelt(text, "<präfix>/bin/quenlar-converter")) << text;

  // The snippet tool keeps standard error empty, warning included.
  TempOrdner t;
  const Lauf json = starte({"--ausschnitt", t / "fehlt-kopf", t / "fehlt-mitte"});
  EXPECT_EQ(json.code, 1);
  EXPECT_EQ(json.fehler, "");
  EXPECT_TRUE(enthaelt(json.aus, "\"fehler\"")) << json.aus;

  const std::string praefix = t / "prefix";
  std::string protokoll;
  ASSERT_TRUE(installiere(praefix, &protokoll)) << protokoll;
  const std::string share = praefix + "/share/quenlar-converter";
  EXPECT_TRUE(fs::is_regular_file(share + "/installiert"));
  for (const char* modul : {"QuenlarConverter", "ConverterKern", "Etiketten", "TovraneCore"})
    EXPECT_TRUE(fs::is_directory(share + "/" + modul)) << modul;
  // The installed program, started by its path in the prefix.
  const auto installiert = [&](const std::vector<std::string>& argumente) {
    Optionen o;
    o.programm = praefix + "/bin/quenlar-converter";
    return starte(argumente, o);
  };
  const Lauf inst = installiert({"--hilfe"});
  EXPECT_EQ(inst.code, 0);
  EXPECT_EQ(inst.fehler, hilfetext());
  // The same program without the marker is a copy outside an install.
  fs::remove(share + "/installiert");
  const Lauf ohne = installiert({"--hilfe"});
  EXPECT_EQ(ohne.fehler.rfind(warnung, 0), 0u) << ohne.fehler;
}

// A position that should be a target A4 must be one, and a tool takes no
// more words than it has positions; both are refused before anything is
// read or written.
TEST(Start, ZielUndUeberzaehligeWoerterVerweigert) {
  TempOrdner t;
  const std::string d = ordner(t / "Album");
  musik(d + "/a.flac", 440.0, 1.0);
  const auto vorher = inhalt(t.pfad());
  struct Fall {
    std::vector<std::string> argumente;
    std::string meldung;
  };
  const std::vector<Fall> faelle = {
      {{"--probelauf", d, "abc"}, "✘ Als Ziel geht ein A4 von 400 bis 470 Hz, nicht „abc“.\n"},
      {{"--probelauf", d, "decide", "cue"}, "✘ Als Ziel geht ein A4 von 400 bis 470 Hz, nicht „decide“.\n"},
      {{"--umwandeln", d, "440Hz"}, "✘ Als Ziel geht ein A4 von 400 bis 470 Hz, nicht „440Hz“.\n"},
      {{"--umwandeln", d, "440,5"},
       "✘ Als Ziel geht ein A4 von 400 bis 470 Hz, nicht „440,5“. Dezimalstellen mit Punkt schreiben: „440.5“.\n"},
      {{"--spitzen", d, "x\ny"}, "✘ Als Ziel geht ein A4 von 400 bis 470 Hz, nicht „x\\ny“.\n"},
      {{"--umwandeln", d, "A", "B", "C"}, "✘ Überzählige Angabe: „C“ — --umwandeln nimmt <ordner> [hz] [name].\n"},
      {{"--umwandeln", d, "440", "B", "C", "D"},
       "✘ Überzählige Angaben: „C“ „D“ — --umwandeln nimmt <ordner> [hz] [name].\n"},
      {{"--umschau", d, "mehr"}, "✘ Überzählige Angabe: „mehr“ — --umschau nimmt <ordner>.\n"},
      {{"--umwandeln", d, "--einpflegen", d, "Muster"}, "✘ Überzählige Angabe: „Muster“ — --umwandeln nimmt"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.argumente[0] + " " + f.argumente.back());
    const Lauf l = starte(f.argumente);
    EXPECT_EQ(l.code, 2);
    EXPECT_TRUE(enthaelt(l.fehler, f.meldung)) << l.fehler;
    EXPECT_EQ(l.aus, "");
  }
  // "Unbekannt: " lists every word that was not understood.
  const Lauf u = starte({"--umwandeln", d, "--quelle", "--gibts", "-x"});
  EXPECT_EQ(u.code, 2);
  EXPECT_TRUE(enthaelt(u.fehler, "\nUnbekannt: --quelle --gibts -x\n")) << u.fehler;
  const Lauf ohne = starte({"--umwandeln", "--gibts"});
  EXPECT_TRUE(enthaelt(ohne.fehler, "\nUnbekannt: --umwandeln --gibts\n")) << ohne.fehler;
  EXPECT_EQ(inhalt(t.pfad()), vorher);
}

// Results that cannot be written to standard output (a full disk) make the
// run fail with a "✘ " line, whatever the tool.
TEST(Start, VolleStandardausgabeIstEinFehler) {
  TESTHILFE_BRAUCHT(fs::exists("/dev/full"), "/dev/full is missing");
  TempOrdner t;
  const std::string d = ordner(t / "Album");
  musik(d + "/a.flac", 440.0, 1.0);
  Optionen voll;
  voll.ausNach = "/dev/full";
  for (const std::vector<std::string>& argumente : std::vector<std::vector<std::string>>{
           {"--probelauf", d}, {"--abgeschnitten", d}, {"--messen", d + "/a.flac", "2"}, {"--vergleich", d}}) {
    SCOPED_TRACE(argumente.front());
    const Lauf l = starte(argumente, voll);
    EXPECT_EQ(l.code, argumente.front() == "--vergleich" ? 2 : 1);
    EXPECT_TRUE(enthaelt(l.fehler, "✘ Die Standardausgabe ließ sich nicht schreiben: kein Platz mehr auf dem Datenträger\n"))
        << l.fehler;
  }
}

}  // namespace
