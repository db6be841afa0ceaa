// The completion screen on a real X display (ctest runs this under
// xvfb-run) with a window manager (openbox), all through the X server's own
// input (XTest): a folder typed into the chooser is converted with Return,
// and while the completion screen is shown the keys stay on it. Tab goes
// round its two buttons and Space presses the one it reaches ("Bericht
// zeigen"), never a control beneath (the chooser or the filing sheet would
// open); Return after any number of Tabs presses "Weiter"; after a click on
// "Bericht zeigen" Return still goes on.
//
// With QUENLAR_BILDSCHIRME set to a folder, the screen after each step is
// written there as PNG.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QColor>
#include <QImage>
#include <QRect>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "QuenlarConverter/testhilfe/CliTestHilfe.h"
#include "QuenlarConverter/tests/xvfb/XAnzeige.h"
#include "Testhilfe/Testhilfe.h"

namespace {

using namespace std::chrono_literals;
using namespace xanzeige;
using testhilfe::TempOrdner;
namespace fs = std::filesystem;

// The gold continue button of the completion screen in the window's pixels:
// the longest run of its gold along a row in the lower half (a confetti
// strip in gold is a few pixels long), as the row's span.
std::optional<QRect> weiterKnopf(const QImage& b) {
  QRect best;
  for (int y = b.height() / 2; y < b.height(); ++y) {
    int anfang = -1;
    for (int x = 0; x <= b.width(); ++x) {
      const bool gold = x < b.width() && abstand(b.pixelColor(x, y), QColor(133, 97, 29)) <= 24;
      if (gold && anfang < 0) anfang = x;
      if (!gold && anfang >= 0) {
        if (x - anfang > best.width()) best = QRect(anfang, y, x - anfang, 1);
        anfang = -1;
      }
    }
  }
  if (best.width() < 30) return std::nullopt;
  return best;
}

TEST(Feier, TastenBleibenAufDemFertigbild) {
  TESTHILFE_BRAUCHT_WERKZEUGE("openbox");
  XANZEIGE_BRAUCHT_THEMA();
  TempOrdner t("quenlar-xvfb-feier");
  Sitzung sitzung(t);
  const std::string a1 = clitest::ordner(sitzung.heim() + "/Musik/A1");
  clitest::musik(a1 + "/01 a.flac", 440.0, 2.0);
  ASSERT_TRUE(sitzung.starte());
  xcb_connection_t* c = sitzung.c();
  const xcb_window_t wurzel = sitzung.wurzel();
  const Fund& fenster = sitzung.fenster();
  const auto [fx, fy] = ort(c, wurzel, fenster.fenster);
  int nummer = 0;
  auto merke = [&](const char* was) { sitzung.merke("feier-" + std::to_string(++nummer) + "-" + was); };
  auto offen = [&] { return sitzung.offen(); };
  Eingabe eingabe(c, wurzel);

  // The folder chosen with the keyboard, its dry run and its run.
  std::optional<std::pair<int, int>> knopf;
  ASSERT_TRUE(warteBis([&] { return (knopf = weisserKnopf(sitzung.bild())).has_value(); }, 40s));
  eingabe.klicke(fx + knopf->first, fy + knopf->second);
  ASSERT_TRUE(warteBis([&] { return offen() == 2; }, 20s)) << "the chooser did not open";
  std::this_thread::sleep_for(500ms);
  eingabe.schreibe("~/Musik/A1");
  for (int i = 0; i < 2; ++i) {
    std::this_thread::sleep_for(700ms);
    eingabe.tippe(zeilenschaltung);
  }
  ASSERT_TRUE(warteBis([&] { return offen() == 1 && hatFokus(c, fenster.fenster); }, 10s));
  eingabe.tippe(zeilenschaltung);
  ASSERT_TRUE(warteBis([&] { return fussRuhtMitListe(sitzung.bild()); }, 30s)) << "no dry run";
  eingabe.tippe(zeilenschaltung);

  // The completion screen, its continue button in full view.
  std::optional<QRect> weiter;
  const bool fertig = warteBis([&] {
    return fs::exists(a1 + "/01 a (432 Hz).flac") && !fussRuhtMitListe(sitzung.bild()) &&
           (weiter = weiterKnopf(sitzung.bild())).has_value();
  }, 60s);
  merke("fertigbild");
  ASSERT_TRUE(fertig) << "no completion screen; standard error: " << sitzung.fehler();
  std::this_thread::sleep_for(1500ms);  // come in and at rest

  // Tab once (from "Weiter" to "Bericht zeigen"), Space: the report is
  // shown, nothing beneath opens, the screen stays.
  eingabe.tippe(tabulator);
  std::this_thread::sleep_for(300ms);
  eingabe.tippe(leertaste);
  std::this_thread::sleep_for(1500ms);
  merke("tab-leer");
  EXPECT_EQ(offen(), 1u) << "Tab and Space reached a control beneath the completion screen";
  EXPECT_FALSE(fussRuhtMitListe(sitzung.bild())) << "the completion screen went";
  if (offen() != 1) return;

  // Tab round several times, then Return: "Weiter".
  for (int i = 0; i < 5; ++i) {
    eingabe.tippe(tabulator);
    std::this_thread::sleep_for(150ms);
  }
  eingabe.tippe(zeilenschaltung);
  EXPECT_TRUE(warteBis([&] { return fussRuhtMitListe(sitzung.bild()); }, 10s))
      << "Return after Tab did not close the completion screen";
  merke("weiter");
  EXPECT_EQ(offen(), 1u);

  // A second run of the list (its result there already): the screen again;
  // "Bericht zeigen" clicked, then Return goes on.
  eingabe.tippe(zeilenschaltung);  // the dry run
  ASSERT_TRUE(warteBis([&] { return fussRuhtMitListe(sitzung.bild()); }, 30s));
  std::this_thread::sleep_for(500ms);
  eingabe.tippe(zeilenschaltung);  // the run
  ASSERT_TRUE(warteBis([&] {
    return !fussRuhtMitListe(sitzung.bild()) && (weiter = weiterKnopf(sitzung.bild())).has_value();
  }, 60s)) << "no second completion screen";
  std::this_thread::sleep_for(1500ms);
  weiter = weiterKnopf(sitzung.bild());
  ASSERT_TRUE(weiter);
  eingabe.klicke(fx + weiter->left() - 40, fy + weiter->center().y());
  std::this_thread::sleep_for(1000ms);
  merke("bericht-geklickt");
  EXPECT_FALSE(fussRuhtMitListe(sitzung.bild()));
  eingabe.tippe(zeilenschaltung);
  EXPECT_TRUE(warteBis([&] { return fussRuhtMitListe(sitzung.bild()); }, 10s))
      << "Return after a click on \"Bericht zeigen\" did not close the completion screen";
  EXPECT_EQ(offen(), 1u);
  merke("zu");
  EXPECT_TRUE(sitzung.schliesseSauber());
}

}  // namespace
