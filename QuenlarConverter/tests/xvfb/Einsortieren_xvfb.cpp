// The filing sheet over a window of the smallest size (720 × 480) at the
// bottom of a screen 900 pixels high, on a real X display (ctest runs this
// under xvfb-run) with a window manager (openbox), all through the X
// server's own input (XTest): the sheet is opened with the footer's filing
// button, filing is switched on with the keyboard (Tab, Space), and the
// sheet, grown by the rows that come with it, still lies on the screen and
// within the height of its window; its done button is in view and closes it
// when clicked, and Return closes the sheet opened again.
//
// With QUENLAR_BILDSCHIRME set to a folder, the screen after each step is
// written there as PNG.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QColor>
#include <QImage>
#include <QRect>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "QuenlarConverter/tests/xvfb/XAnzeige.h"
#include "Testhilfe/Testhilfe.h"

namespace {

using namespace std::chrono_literals;
using namespace xanzeige;
using testhilfe::TempOrdner;

// A window's place on the screen with the window manager's frame around it
// (_NET_FRAME_EXTENTS: left, right, top, bottom).
QRect mitRahmen(xcb_connection_t* c, xcb_window_t wurzel, const Fund& f) {
  const auto [x, y] = ort(c, wurzel, f.fenster);
  const std::vector<uint32_t> r = zahlen(c, f.fenster, atom(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
  const int links = r.size() == 4 ? int(r[0]) : 0, rechts = r.size() == 4 ? int(r[1]) : 0;
  const int oben = r.size() == 4 ? int(r[2]) : 0, unten = r.size() == 4 ? int(r[3]) : 0;
  return QRect(x - links, y - oben, f.breite + links + rechts, f.hoehe + oben + unten);
}

// Whether a pixel is clearly not the light window ground (236, 236, 236).
bool etwas(const QColor& p) { return abstand(p, QColor(236, 236, 236)) > 40; }

// The footer's filing button in the window's pixels: the text just left of
// the main button at the trailing end of the footer's middle line.
std::optional<std::pair<int, int>> einsortierknopf(const QImage& b) {
  const int y = b.height() - 21;
  int x = b.width() - 1;
  while (x > 0 && !etwas(b.pixelColor(x, y))) --x;  // the main button's trailing edge
  while (x > 0 && etwas(b.pixelColor(x, y))) --x;   // across it
  while (x > 0 && !etwas(b.pixelColor(x, y))) --x;  // the gap
  if (x < b.width() / 2) return std::nullopt;
  return std::pair<int, int>(x - 20, y);
}

// The middle of the gold done button in `bereich` of the screen `schirm`:
// the gold pixels of the sheet's bottom bar. None when none are in view.
std::optional<std::pair<int, int>> fertigKnopf(const QImage& schirm, const QRect& bereich) {
  const QRect sicht = bereich & schirm.rect();
  QRect gold;
  for (int y = std::max(sicht.top(), sicht.bottom() - 70); y <= sicht.bottom(); ++y)
    for (int x = sicht.left() + sicht.width() / 2; x <= sicht.right(); ++x)
      if (abstand(schirm.pixelColor(x, y), QColor(133, 97, 29)) <= 24) gold |= QRect(x, y, 1, 1);
  if (gold.width() < 20 || gold.height() < 10) return std::nullopt;
  return std::pair<int, int>(gold.center().x(), gold.center().y());
}

TEST(Einsortieren, BlattPasstUeberDasKleinsteFensterUndFertigBleibtErreichbar) {
  TESTHILFE_BRAUCHT_WERKZEUGE("openbox");
  XANZEIGE_BRAUCHT_THEMA();
  TempOrdner t("quenlar-xvfb-einsortieren");
  Sitzung sitzung(t);
  ASSERT_TRUE(sitzung.starte());
  xcb_connection_t* c = sitzung.c();
  const xcb_window_t wurzel = sitzung.wurzel();
  const xcb_screen_t* bildschirm = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const QRect schirm(0, 0, bildschirm->width_in_pixels, bildschirm->height_in_pixels);
  ASSERT_EQ(schirm.height(), 900) << "runs on a screen 900 pixels high";
  int nummer = 0;
  auto merke = [&](const char* was) { sitzung.merke("einsortieren-" + std::to_string(++nummer) + "-" + was); };
  std::optional<Fund> fenster = sitzung.fenster();

  // The window at its smallest, its frame at the bottom of the screen.
  {
    const uint32_t lage[] = {200, uint32_t(schirm.height() - 480 - 8), 720, 480};
    xcb_configure_window(c, fenster->fenster,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         lage);
    xcb_flush(c);
  }
  ASSERT_TRUE(warteBis([&] {
    fenster = suche(c, wurzel, "QUENLAR Converter");
    return fenster && fenster->breite == 720 && fenster->hoehe == 480 &&
           mitRahmen(c, wurzel, *fenster).bottom() >= schirm.height() - 12;
  }, 10s)) << "the window did not take its smallest size at the bottom of the screen";
  const QRect hauptRahmen = mitRahmen(c, wurzel, *fenster);
  const auto [fx, fy] = ort(c, wurzel, fenster->fenster);

  Eingabe eingabe(c, wurzel);
  auto offen = [&] { return sitzung.offen(); };
  std::optional<Fund> blatt;
  auto oeffneBlatt = [&, fx = fx, fy = fy] {
    std::optional<std::pair<int, int>> knopf;
    ASSERT_TRUE(warteBis([&] { return (knopf = einsortierknopf(bildVon(c, *fenster))).has_value(); }, 20s))
        << "no filing button in the footer";
    eingabe.klicke(fx + knopf->first, fy + knopf->second);
    blatt.reset();
    ASSERT_TRUE(warteBis([&] { return (blatt = suche(c, wurzel, "Einsortieren")) && hatFokus(c, blatt->fenster); }, 20s))
        << "the filing sheet did not open with the keyboard";
    std::this_thread::sleep_for(300ms);
  };

  oeffneBlatt();
  ASSERT_TRUE(blatt);
  merke("geoeffnet");
  const int vorher = blatt->hoehe;

  // Filing on: Tab from the first control (the inbox's choose button) to
  // the filing switch, Space flips it; the rows that come with it.
  eingabe.tippe(tabulator);
  eingabe.tippe(leertaste);
  ASSERT_TRUE(warteBis([&] {
    blatt = suche(c, wurzel, "Einsortieren");
    return blatt && blatt->hoehe > vorher;
  }, 10s)) << "switching filing on did not bring its rows";
  std::this_thread::sleep_for(500ms);  // placed anew
  blatt = suche(c, wurzel, "Einsortieren");
  ASSERT_TRUE(blatt);
  merke("einsortieren");

  // On the screen and no higher than its window.
  const QRect blattRahmen = mitRahmen(c, wurzel, *blatt);
  EXPECT_TRUE(schirm.contains(blattRahmen)) << "the sheet at " << blattRahmen.x() << "," << blattRahmen.y() << " "
                                            << blattRahmen.width() << " × " << blattRahmen.height()
                                            << " leaves the screen";
  EXPECT_LE(blatt->hoehe, fenster->hoehe);
  EXPECT_LE(blattRahmen.height(), hauptRahmen.height());

  // The done button in view (the pointer off it, which lights it up),
  // clicked: the sheet closes.
  eingabe.bewege(2, 2);
  std::this_thread::sleep_for(400ms);
  const auto [bx, by] = ort(c, wurzel, blatt->fenster);
  const std::optional<std::pair<int, int>> fertig =
      fertigKnopf(sitzung.schirmbild(), QRect(bx, by, blatt->breite, blatt->hoehe));
  ASSERT_TRUE(fertig) << "the done button is not in view; the sheet at " << bx << "," << by << " " << blatt->breite
                      << " × " << blatt->hoehe;
  eingabe.klicke(fertig->first, fertig->second);
  EXPECT_TRUE(warteBis([&] { return offen() == 1; }, 10s)) << "clicking the done button did not close the sheet";

  // Opened again (as high at once): Return closes it, from the control
  // that has the keys.
  oeffneBlatt();
  merke("wieder");
  eingabe.tippe(zeilenschaltung);
  EXPECT_TRUE(warteBis([&] { return offen() == 1; }, 10s)) << "Return did not close the sheet";
  merke("zu");

  sitzung.setzeFenster(*fenster);
  EXPECT_TRUE(sitzung.schliesseSauber());
}

}  // namespace
