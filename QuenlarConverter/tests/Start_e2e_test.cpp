// The start-up of the built program: help, unknown options, the window
// without a display, the folder checks and refused values of every tool, the dry run.
#include <gtest/gtest.h>

#include <algorithm>

#include "QuenlarConverter/kommandozeile/App.h"
#include "QuenlarConverter/testhilfe/CliTestHilfe.h"

using namespace clitest;

namespace {

const std::string warnung = "ACHTUNG: Dieser Lauf kommt NICHT aus einem .app-Buendel.\n";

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
  const Optionen ohneAnzeige{{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}}};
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
    const Lauf l = starte({}, {{{"DISPLAY", ":97"}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", plattform}}});
    EXPECT_EQ(l.code, 2);
    EXPECT_TRUE(enthaelt(l.fehler, "✘ ")) << l.fehler;
    EXPECT_TRUE(enthaelt(l.fehler, "„:97“ antwortet nicht")) << l.fehler;
  }
  for (const std::string bild : {"--abbild", "--abbild-store"}) {
    const Lauf l = starte({bild});
    EXPECT_EQ(l.code, 2);
    EXPECT_TRUE(enthaelt(l.fehler, "✘ Fensterbilder")) << l.fehler;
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
      {{"--umwandeln", quelle, "--eingang-leeren", fehlt}, "✘ Diesen Ordner gibt es nicht: " + fehlt, 2},
      {{"--umwandeln", quelle, "--ersetzen", fehlt}, "✘ Diesen Ordner gibt es nicht: " + fehlt, 2},
      {{"--umwandeln", quelle, "--ersetzen", sammlung, "--sicherung", fehlt}, "✘ Diesen Ordner gibt es nicht: " + fehlt, 2},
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

}  // namespace
