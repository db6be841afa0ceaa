// The built program without options on a real X display (ctest runs this
// under xvfb-run), from the build tree and from an installed copy: its window maps with the title "QUENLAR Converter" at
// least 720 × 480 large, with the class of its launcher and an icon a
// desktop shows (the ring of the brand mark, square, at small and large
// sizes: no copy lies where the icon theme looks; a copy of the program
// alone, outside its build tree, shows it too), draws its header
// band and its background, and the program ends cleanly with code 0 when
// the window is asked to close (the way a window manager does it:
// WM_DELETE_WINDOW).
//
// With QUENLAR_BILDSCHIRM set to a path, the window's picture is also
// written there as PNG (to look at it).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <QColor>
#include <QImage>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "QuenlarConverter/testhilfe/Installieren.h"
#include "QuenlarConverter/tests/xvfb/XAnzeige.h"
#include "Testhilfe/Testhilfe.h"

namespace {

using namespace std::chrono_literals;
using namespace xanzeige;
using testhilfe::TempOrdner;

// One picture of a window's icon as a desktop reads it from _NET_WM_ICON
// (width, height, then that many ARGB pixels, picture after picture).
struct Symbolbild {
  uint32_t breite = 0, hoehe = 0;
  std::vector<uint32_t> pixel;
};

std::vector<Symbolbild> symbolbilder(xcb_connection_t* c, xcb_window_t w) {
  const std::vector<uint32_t> z = zahlen(c, w, atom(c, "_NET_WM_ICON"), XCB_ATOM_CARDINAL);
  std::vector<Symbolbild> bilder;
  for (size_t i = 0; i + 2 <= z.size();) {
    Symbolbild b{z[i], z[i + 1], {}};
    const size_t n = size_t(b.breite) * b.hoehe;
    if (n == 0 || i + 2 + n > z.size()) break;
    b.pixel.assign(z.begin() + long(i + 2), z.begin() + long(i + 2 + n));
    bilder.push_back(std::move(b));
    i += 2 + n;
  }
  return bilder;
}

// The icon shows the mark's gold ring: square pictures of at most 256
// pixels, the smallest at most 32, each covered in part by opaque pixels
// of about the ring's gold (208, 161, 70).
void pruefeSymbol(xcb_connection_t* c, xcb_window_t w) {
  const std::vector<Symbolbild> bilder = symbolbilder(c, w);
  ASSERT_FALSE(bilder.empty()) << "the window has no icon with pixels";
  uint32_t kleinstes = ~0u;
  for (const Symbolbild& b : bilder) {
    EXPECT_EQ(b.breite, b.hoehe) << "an icon of " << b.breite << " × " << b.hoehe;
    EXPECT_LE(b.breite, 256u);
    kleinstes = std::min(kleinstes, b.breite);
    size_t deckend = 0;
    double rot = 0, gruen = 0, blau = 0;
    for (const uint32_t p : b.pixel) {
      if ((p >> 24) < 128) continue;
      ++deckend;
      rot += (p >> 16) & 0xff;
      gruen += (p >> 8) & 0xff;
      blau += p & 0xff;
    }
    ASSERT_GT(deckend, b.pixel.size() / 10) << "an icon of " << b.breite << " pixels shows nearly nothing";
    const QColor mitte(int(rot / double(deckend)), int(gruen / double(deckend)), int(blau / double(deckend)));
    EXPECT_LE(abstand(mitte, QColor(208, 161, 70)), 40) << mitte.name().toStdString() << " at " << b.breite;
  }
  EXPECT_LE(kleinstes, 32u);
}

// The program at `p` started without options: its window comes up with
// the class a desktop matches to the launcher, draws and closes cleanly.
void pruefeFenster(const std::string& p) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
  XANZEIGE_BRAUCHT_THEMA();
  TempOrdner konfig("quenlar-xvfb-konfig");
  TempOrdner ausgabe("quenlar-xvfb-ausgabe");
  const std::string fehlerPfad = ausgabe / "fehler";

  Prozess prozess({p}, mitThema({{"XDG_CONFIG_HOME", konfig.pfad()}, {"QT_QPA_PLATFORM", ""}}), fehlerPfad);
  ASSERT_GT(prozess.pid(), 0);

  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  ASSERT_EQ(xcb_connection_has_error(c), 0);
  const xcb_window_t wurzel = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;

  // The window maps.
  const std::optional<Fund> fund = warteAufFenster(c, wurzel, "QUENLAR Converter", 30s);
  if (!fund) {
    xcb_disconnect(c);
    FAIL() << "no window appeared; standard error: " << testhilfe::liesText(fehlerPfad);
  }
  EXPECT_GE(fund->breite, 720);
  EXPECT_GE(fund->hoehe, 480);
  // Instance: the program's file name; class: the one the launcher names.
  EXPECT_EQ(klasse(c, fund->fenster), std::string("quenlar-converter") + '\0' + QUENLAR_FENSTERKLASSE + '\0');
  pruefeSymbol(c, fund->fenster);

  // It draws: the header band on top, the window background below it.
  const QColor band(26, 30, 54), grund(236, 236, 236);
  QImage bild;
  warteBis(
      [&] {
        bild = bildVon(c, *fund);
        return !bild.isNull() && abstand(bild.pixelColor(4, 4), band) <= 3 &&
               abstand(bild.pixelColor(4, bild.height() / 2), grund) <= 3;
      },
      40s, 100ms);
  ASSERT_FALSE(bild.isNull());
  EXPECT_LE(abstand(bild.pixelColor(4, 4), band), 3) << bild.pixelColor(4, 4).name().toStdString();
  EXPECT_LE(abstand(bild.pixelColor(4, bild.height() / 2), grund), 3)
      << bild.pixelColor(4, bild.height() / 2).name().toStdString();
  if (const char* ziel = std::getenv("QUENLAR_BILDSCHIRM"); ziel && *ziel) bild.save(QString::fromLocal8Bit(ziel));

  // Closed like a window manager closes it, a moment after it came up (as
  // a user would): the program ends with 0. A request that comes while the
  // program is still starting may go unseen, as with any window; it is
  // repeated once while the window is still there.
  std::this_thread::sleep_for(500ms);
  schliesse(c, fund->fenster);
  std::optional<int> status;
  bool wiederholt = false;
  const auto anfang = std::chrono::steady_clock::now();
  warteBis(
      [&] {
        if ((status = prozess.ende())) return true;
        if (!wiederholt && std::chrono::steady_clock::now() > anfang + 5s && suche(c, wurzel, "QUENLAR Converter")) {
          wiederholt = true;
          schliesse(c, fund->fenster);
        }
        return false;
      },
      15s);
  if (!status) {
    const bool nochDa = suche(c, wurzel, "QUENLAR Converter").has_value();
    xcb_disconnect(c);
    FAIL() << "the program did not end after its window was closed (window still mapped: " << nochDa
           << "); standard error: " << testhilfe::liesText(fehlerPfad);
  }
  xcb_disconnect(c);
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0);
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_EQ(testhilfe::liesText(fehlerPfad).find("✘"), std::string::npos) << testhilfe::liesText(fehlerPfad);
  EXPECT_TRUE(themaGeladen(testhilfe::liesText(fehlerPfad)));
}

TEST(Fensterstart, FensterErscheintZeichnetUndSchliesstSauber) { pruefeFenster(programm()); }

// A copy of the program alone, moved out of its build tree (no resource
// folder, no icon theme beside it): its window still carries the ring.
TEST(Fensterstart, KopieAusserhalbDesBaums) {
  TempOrdner t("quenlar-xvfb-kopie");
  const std::string kopie = t / "bin/quenlar-converter";
  std::filesystem::create_directories(t / "bin");
  std::filesystem::copy_file(programm(), kopie);
  pruefeFenster(kopie);
}

// The same from an installed copy (cmake --install into a fresh prefix),
// started the way a desktop starts it: by the command of its launcher,
// whose window class is the window's.
TEST(Fensterstart, AusDerInstallation) {
  TempOrdner t("quenlar-xvfb-installation");
  std::string protokoll;
  ASSERT_TRUE(installtest::installiere(std::string(QUENLAR_BIN_DIR) + "/..", t.pfad(), &protokoll)) << protokoll;
  const std::string starter =
      testhilfe::liesText(t / "share/applications/" QUENLAR_ANWENDUNG ".desktop");
  auto wert = [&](const std::string& schluessel) {
    const size_t a = starter.find("\n" + schluessel + "=");
    if (a == std::string::npos) return std::string();
    const size_t von = a + schluessel.size() + 2;
    return starter.substr(von, starter.find('\n', von) - von);
  };
  EXPECT_EQ(wert("StartupWMClass"), QUENLAR_FENSTERKLASSE);
  const std::string befehl = wert("Exec");
  ASSERT_EQ(befehl, t / "bin/quenlar-converter") << starter;
  pruefeFenster(befehl);
}

}  // namespace
