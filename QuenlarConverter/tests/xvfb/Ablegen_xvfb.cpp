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
// With QUENLAR_BILDSCHIRME set to a folder, the window's picture after the
// drop, after the dry run and after the run is written there as PNG.
#include <gtest/gtest.h>
#include <sys/wait.h>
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
#include <thread>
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

// Names below `ordner` that begin with a dot, at any depth.
std::vector<std::string> versteckte(const std::string& ordner) {
  std::vector<std::string> v;
  for (const auto& e : fs::recursive_directory_iterator(ordner))
    if (e.path().filename().string().rfind('.', 0) == 0) v.push_back(e.path().string());
  return v;
}

TEST(Ablegen, OrdnerAusEinemAnderenProgrammMitDerTastaturUmstimmen) {
  TESTHILFE_BRAUCHT_WERKZEUGE("openbox");
  XANZEIGE_BRAUCHT_THEMA();
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
  TempOrdner t("quenlar-xvfb-ablegen");
  const std::string musik = clitest::ordner(t / "musik");
  const std::string cafe = clitest::ordner(musik + "/Caf\xe9");
  clitest::musik(cafe + "/01 a.flac", 440.0, 2.0);
  const std::string heim = clitest::ordner(t / "heim"), konfig = clitest::ordner(t / "konfig");
  const char* bilder = std::getenv("QUENLAR_BILDSCHIRME");

  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  ASSERT_EQ(xcb_connection_has_error(c), 0);
  struct Trenne {
    xcb_connection_t* c;
    ~Trenne() { xcb_disconnect(c); }
  } trenne{c};
  const xcb_window_t wurzel = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  {
    xcb_test_get_version_reply_t* v =
        xcb_test_get_version_reply(c, xcb_test_get_version(c, 2, 1), nullptr);
    ASSERT_NE(v, nullptr) << "the X server has no XTEST";
    std::free(v);
  }

  // The window manager, on this display only; it is there once it names
  // its check window on the root.
  const std::vector<std::pair<std::string, std::string>> eigenes = {
      {"HOME", heim}, {"XDG_CONFIG_HOME", konfig}, {"QT_QPA_PLATFORM", ""}};
  Prozess fenstermanager({testhilfe::sh("command -v openbox | tr -d '\\n'")}, eigenes, t / "openbox.fehler");
  ASSERT_TRUE(fenstermanagerDa(c, wurzel)) << "openbox did not start: " << testhilfe::liesText(t / "openbox.fehler");

  std::vector<std::pair<std::string, std::string>> umgebung = eigenes;
  umgebung.push_back({"LANG", "de_DE.UTF-8"});
  umgebung.push_back({"LC_ALL", ""});
  Prozess programm({xanzeige::programm()}, mitThema(umgebung), t / "programm.fehler");
  const std::optional<Fund> fenster = warteAufFenster(c, wurzel, "QUENLAR Converter", 30s);
  ASSERT_TRUE(fenster) << "no window appeared; standard error: " << testhilfe::liesText(t / "programm.fehler");
  auto bild = [&] { return bildVon(c, *fenster); };
  auto merke = [&](const char* name) {
    if (bilder && *bilder) bild().save(QString::fromLocal8Bit(bilder) + "/" + name);
  };
  // Every window of the program: the main window, and a chooser if one opened.
  auto offen = [&] { return xanzeige::fensterDesProgramms(c, wurzel).size(); };
  ASSERT_TRUE(warteBis([&] {
    const QImage b = bild();
    return !b.isNull() && abstand(b.pixelColor(4, b.height() / 2), QColor(236, 236, 236)) <= 3;
  }, 40s)) << "the window did not draw";

  Prozess quelle({std::string(QUENLAR_ZIEHQUELLE), dateiOrt(cafe)}, eigenes, t / "quelle.fehler");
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
  merke("1-abgelegt.png");

  // The keyboard focus stays with the source after a drop; a click on an
  // empty spot of the window gives it to the window, as a user does.
  eingabe.bewege(fx + 40, fy + fenster->hoehe / 2);
  eingabe.druecke();
  eingabe.loese();
  ASSERT_TRUE(warteBis([&] { return hatFokus(c, fenster->fenster); }, 10s)) << "the window did not get the focus";

  // Return wherever the focus landed: the dry run, not a chooser. It ends
  // with the item listed and the footer at rest.
  eingabe.tippe(zeilenschaltung);
  bool waehler = false;
  const bool probelauf = warteBis([&] {
    waehler = offen() > 1;
    return waehler || fussRuhtMitListe(bild());
  }, 30s);
  ASSERT_FALSE(waehler) << "Return opened a chooser";
  ASSERT_TRUE(probelauf) << "Return did not lead to a dry run that listed the folder; standard error: "
                         << testhilfe::liesText(t / "programm.fehler");
  merke("2-probelauf.png");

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
    waehler = waehler || offen() > 1;
    return fs::exists(ergebnis) && bericht();
  }, 40s);
  EXPECT_FALSE(waehler) << "Return opened a chooser";
  ASSERT_TRUE(lauf) << "no result beside the source; the music folder holds: "
                    << testing::PrintToString(TempOrdner::namenIn(musik));
  merke("3-umgestimmt.png");

  // Closed like a window manager closes it: the program ends with 0.
  schliesse(c, fenster->fenster);
  std::optional<int> status;
  EXPECT_TRUE(warteBis([&] { return (status = programm.ende()).has_value(); }, 20s))
      << "the program did not end after its window was closed";
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0);
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_EQ(testhilfe::liesText(t / "programm.fehler").find("✘"), std::string::npos)
      << testhilfe::liesText(t / "programm.fehler");
  EXPECT_TRUE(themaGeladen(testhilfe::liesText(t / "programm.fehler")));

  // The folder of exactly those bytes holds the source and its result (a
  // FLAC file), and no other folder appeared; nothing hidden is left.
  EXPECT_EQ(TempOrdner::namenIn(musik), (std::vector<std::string>{"Caf\xe9", "QUENLAR-Berichte"}));
  EXPECT_EQ(TempOrdner::namenIn(cafe), (std::vector<std::string>{"01 a (432 Hz).flac", "01 a.flac"}));
  EXPECT_EQ(testhilfe::liesText(ergebnis).substr(0, 4), "fLaC");
  EXPECT_EQ(versteckte(musik), std::vector<std::string>{});

  quelle.beende();
  fenstermanager.beende();
}

}  // namespace
