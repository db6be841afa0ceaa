// A folder dragged from another program onto the window on a real X display
// (ctest runs this under xvfb-run), with a window manager (openbox), and the
// rest done with the keyboard, all through the X server's own input (XTest):
// the folder's name is not UTF-8 ("Caf\xe9"), as a file manager drops it
// ("file:///…/Caf%E9"). The drag source (Ziehquelle) is pressed on, the
// pointer moved in steps onto the drop zone and released; a click gives the
// window the keyboard focus, as a user gives it; Return starts the dry run
// (no chooser opens), Return again the run; the result lies beside the
// source in that very folder, and the program ends with 0 when the window
// is closed, leaving no hidden file behind.
//
// With QUENLAR_BILDSCHIRME set to a folder, the screen after the drop,
// after the dry run and after the run is written there as PNG.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QColor>
#include <QImage>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "QuenlarConverter/testhilfe/CliTestHilfe.h"
#include "QuenlarConverter/tests/xvfb/XAnzeige.h"
#include "Testhilfe/Testhilfe.h"

namespace {

using namespace std::chrono_literals;
using namespace xanzeige;
using testhilfe::TempOrdner;
namespace fs = std::filesystem;

// A local path as a file manager puts it into text/uri-list: every byte
// but the unreserved ones and "/" percent-encoded, one by one.
std::string dateiOrt(const std::string& pfad) {
  std::string ort = "file://";
  for (const unsigned char b : pfad) {
    if (std::isalnum(b) || b == '-' || b == '.' || b == '_' || b == '~' || b == '/') {
      ort += static_cast<char>(b);
    } else {
      char kode[4];
      std::snprintf(kode, sizeof kode, "%%%02X", b);
      ort += kode;
    }
  }
  return ort;
}

// The drop zone's dashed border drawn gold while a drag is over it (the
// light appearance).
const QColor gold(133, 97, 29);

bool randGold(const QImage& b) {
  int n = 0;
  for (int y = b.height() / 3; y < 2 * b.height() / 3; ++y)
    for (int x = 8; x < 40; ++x) n += abstand(b.pixelColor(x, y), gold) <= 16;
  return n >= 20;
}

TEST(Ablegen, OrdnerAusEinemAnderenProgrammMitDerTastaturUmstimmen) {
  TESTHILFE_BRAUCHT_WERKZEUGE("openbox");
  XANZEIGE_BRAUCHT_THEMA();
  TempOrdner t("quenlar-xvfb-ablegen");
  const std::string musik = clitest::ordner(t / "musik");
  const std::string cafe = clitest::ordner(musik + "/Caf\xe9");
  clitest::musik(cafe + "/01 a.flac", 440.0, 2.0);
  Sitzung sitzung(t);
  ASSERT_TRUE(sitzung.starte());
  xcb_connection_t* c = sitzung.c();
  const xcb_window_t wurzel = sitzung.wurzel();
  const Fund* fenster = &sitzung.fenster();
  auto bild = [&] { return sitzung.bild(); };

  Prozess quelle({std::string(QUENLAR_ZIEHQUELLE), dateiOrt(cafe)}, sitzung.umgebung(), t / "quelle.fehler");
  const std::optional<Fund> quellfenster = warteAufFenster(c, wurzel, "Ziehquelle", 30s);
  ASSERT_TRUE(quellfenster) << testhilfe::liesText(t / "quelle.fehler");

  // Where to press and where to drop, on the screen; the two windows must
  // not cover each other there.
  const auto [fx, fy] = ort(c, wurzel, fenster->fenster);
  const auto [qx, qy] = ort(c, wurzel, quellfenster->fenster);
  const int vonX = qx + quellfenster->breite / 2, vonY = qy + quellfenster->hoehe / 2;
  const int nachX = fx + fenster->breite / 2, nachY = fy + fenster->hoehe / 2;
  ASSERT_FALSE(nachX >= qx && nachX < qx + quellfenster->breite && nachY >= qy && nachY < qy + quellfenster->hoehe)
      << "the drag source covers the drop zone";

  // The drag: pressed on the source, moved in steps onto the drop zone,
  // which turns gold while the drag is over it, and released there.
  Eingabe eingabe(c, wurzel);
  eingabe.bewege(vonX, vonY);
  eingabe.druecke();
  eingabe.zieheNach(vonX, vonY, nachX, nachY, 30);
  const bool gold = warteBis([&] {
    eingabe.bewege(nachX + 1, nachY);
    eingabe.bewege(nachX, nachY);
    return randGold(bild());
  }, 20s);
  eingabe.loese();
  ASSERT_TRUE(gold) << "the drop zone did not show the drag; source: " << testhilfe::liesText(t / "quelle.fehler");
  ASSERT_TRUE(warteBis([&] { return testhilfe::liesText(t / "quelle.fehler").find("Ziehquelle: ") != std::string::npos; },
                    20s));
  EXPECT_NE(testhilfe::liesText(t / "quelle.fehler").find("Ziehquelle: 1\n"), std::string::npos)
      << "the window did not agree to a copy: " << testhilfe::liesText(t / "quelle.fehler");
  EXPECT_TRUE(warteBis([&] { return !randGold(bild()); }, 10s)) << "the drop zone stayed gold after the drop";
  sitzung.merke("ablegen-1-abgelegt");

  // The keyboard focus stays with the source after a drop; a click on an
  // empty spot of the window gives it to the window, as a user does.
  eingabe.klicke(fx + 40, fy + fenster->hoehe / 2);
  ASSERT_TRUE(warteBis([&] { return hatFokus(c, fenster->fenster); }, 10s)) << "the window did not get the focus";

  // Return wherever the focus landed: the dry run, not a chooser. It ends
  // with the item listed and the footer at rest.
  eingabe.tippe(zeilenschaltung);
  bool waehler = false;
  const bool probelauf = warteBis([&] {
    waehler = sitzung.offen() > 1;
    return waehler || fussRuhtMitListe(bild());
  }, 30s);
  ASSERT_FALSE(waehler) << "Return opened a chooser";
  ASSERT_TRUE(probelauf) << "Return did not lead to a dry run that listed the folder; standard error: "
                         << sitzung.fehler();
  sitzung.merke("ablegen-2-probelauf");

  // Return again: the run. Its result lies beside the source, in the folder
  // of the dropped bytes; the run ends with its report.
  ASSERT_TRUE(hatFokus(c, fenster->fenster));
  eingabe.tippe(zeilenschaltung);
  const std::string ergebnis = cafe + "/01 a (432 Hz).flac";
  auto bericht = [&] {
    if (!fs::is_directory(musik + "/QUENLAR-Berichte")) return false;
    for (const std::string& n : TempOrdner::namenIn(musik + "/QUENLAR-Berichte"))
      if (n.rfind("QUENLAR-Bericht-", 0) == 0) return true;
    return false;
  };
  const bool lauf = warteBis([&] {
    waehler = waehler || sitzung.offen() > 1;
    return fs::exists(ergebnis) && bericht();
  }, 40s);
  EXPECT_FALSE(waehler) << "Return opened a chooser";
  ASSERT_TRUE(lauf) << "no result beside the source; the music folder holds: "
                    << testing::PrintToString(TempOrdner::namenIn(musik));
  sitzung.merke("ablegen-3-umgestimmt");

  // Closed like a window manager closes it: the program ends with 0.
  EXPECT_TRUE(sitzung.schliesseSauber());

  // The folder of exactly those bytes holds the source and its result (a
  // FLAC file), and no other folder appeared; nothing hidden is left.
  EXPECT_EQ(TempOrdner::namenIn(musik), (std::vector<std::string>{"Caf\xe9", "QUENLAR-Berichte"}));
  EXPECT_EQ(TempOrdner::namenIn(cafe), (std::vector<std::string>{"01 a (432 Hz).flac", "01 a.flac"}));
  EXPECT_EQ(testhilfe::liesText(ergebnis).substr(0, 4), "fLaC");
  EXPECT_EQ(clitest::versteckte(musik), std::vector<std::string>{});

  quelle.beende();
}

}  // namespace
