// The window's chooser worked with the keyboard on a real X display (ctest
// runs this under xvfb-run), with a window manager (openbox), all through
// the X server's own input (XTest): the choose button is clicked, a folder's
// path typed and taken with Return, then Return in the window starts the
// dry run (no chooser opens again) and Return once more the run. Only the
// folder typed is converted: its sibling and the home folder around it
// stay as they were. The path is typed where a user types it: at once as
// the chooser opens, after Tab into its list, or into the field and then
// Tab on to the list before Return.
//
// With QUENLAR_BILDSCHIRME set to a folder, the screen after each step is
// written there as PNG.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QImage>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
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

// A key of a case: a keysym, or text typed key by key.
struct Schritt {
  std::optional<xcb_keysym_t> taste;
  std::string text;
};

struct Fall {
  const char* name;
  std::vector<Schritt> schritte;  // in the chooser, after it opened
};

void PrintTo(const Fall& f, std::ostream* os) { *os << f.name; }

class Waehlen : public testing::TestWithParam<Fall> {};

TEST_P(Waehlen, GetipptenOrdnerMitDerTastaturUmstimmen) {
  TESTHILFE_BRAUCHT_WERKZEUGE("openbox");
  XANZEIGE_BRAUCHT_THEMA();
  const Fall& fall = GetParam();
  TempOrdner t("quenlar-xvfb-waehlen");
  Sitzung sitzung(t);
  const std::string a1 = clitest::ordner(sitzung.heim() + "/Musik/A1");
  const std::string b2 = clitest::ordner(sitzung.heim() + "/Musik/B2");
  clitest::musik(a1 + "/01 a.flac", 440.0, 2.0);
  clitest::musik(b2 + "/01 b.flac", 440.0, 2.0);
  ASSERT_TRUE(sitzung.starte());
  xcb_connection_t* c = sitzung.c();
  const xcb_window_t wurzel = sitzung.wurzel();
  const Fund* fenster = &sitzung.fenster();
  const auto [fx, fy] = ort(c, wurzel, fenster->fenster);
  auto bild = [&] { return sitzung.bild(); };
  int nummer = 0;
  auto merke = [&](const char* was) {
    sitzung.merke(std::string(fall.name) + "-" + std::to_string(++nummer) + "-" + was);
  };
  auto offen = [&] { return sitzung.offen(); };

  // The choose button of the drop zone, clicked as a user clicks it; the
  // chooser opens and has the keyboard.
  std::optional<std::pair<int, int>> knopf;
  ASSERT_TRUE(warteBis([&] { return (knopf = weisserKnopf(bild())).has_value(); }, 40s))
      << "no choose button in the drop zone";
  Eingabe eingabe(c, wurzel);
  eingabe.klicke(fx + knopf->first, fy + knopf->second);
  std::optional<Fund> waehler;
  ASSERT_TRUE(warteBis([&] {
    for (const Fund& f : fensterDesProgramms(c, wurzel))
      if (f.fenster != fenster->fenster) waehler = f;
    return waehler && hatFokus(c, waehler->fenster);
  }, 20s)) << "the chooser did not open with the keyboard";
  std::this_thread::sleep_for(500ms);  // its folder listed
  merke("waehler");

  // The keys of the case, at a person's pace; the chooser has closed after them.
  for (const Schritt& s : fall.schritte) {
    if (s.taste) {
      eingabe.tippe(*s.taste);
    } else {
      eingabe.schreibe(s.text);
    }
    std::this_thread::sleep_for(700ms);
  }
  merke("gewaehlt");
  ASSERT_TRUE(warteBis([&] { return offen() == 1; }, 10s)) << "the chooser is still open after the keys";
  ASSERT_TRUE(warteBis([&] { return hatFokus(c, fenster->fenster); }, 10s)) << "the window did not get the keys back";

  // Return in the window: the dry run, not the chooser again.
  eingabe.tippe(zeilenschaltung);
  bool nochmal = false;
  const bool probelauf = warteBis([&] {
    nochmal = offen() > 1;
    return nochmal || fussRuhtMitListe(bild());
  }, 30s);
  merke("probelauf");
  ASSERT_FALSE(nochmal) << "Return opened the chooser again";
  ASSERT_TRUE(probelauf) << "Return did not lead to a dry run; standard error: " << sitzung.fehler();

  // Return again: the run, of the folder typed.
  eingabe.tippe(zeilenschaltung);
  const std::string ergebnis = a1 + "/01 a (432 Hz).flac";
  const bool lauf = warteBis([&] {
    nochmal = nochmal || offen() > 1;
    return fs::exists(ergebnis) && fs::is_directory(sitzung.heim() + "/Musik/QUENLAR-Berichte");
  }, 60s);
  merke("umgestimmt");
  EXPECT_FALSE(nochmal) << "Return opened the chooser again";
  ASSERT_TRUE(lauf) << "the folder typed was not converted; it holds: " << testing::PrintToString(TempOrdner::namenIn(a1));
  EXPECT_TRUE(sitzung.schliesseSauber());

  // Nothing outside the folder typed was converted or written.
  EXPECT_EQ(TempOrdner::namenIn(b2), std::vector<std::string>{"01 b.flac"});
  EXPECT_EQ(TempOrdner::namenIn(sitzung.heim() + "/Musik"),
            (std::vector<std::string>{"A1", "B2", "QUENLAR-Berichte"}));
  EXPECT_EQ(TempOrdner::namenIn(a1), (std::vector<std::string>{"01 a (432 Hz).flac", "01 a.flac"}));
}

const Schritt zurueck{zeilenschaltung, {}}, weiter{tabulator, {}}, pfad{std::nullopt, "~/Musik/A1"};

// Return in the field goes to the folder typed, Return in its list takes it.
INSTANTIATE_TEST_SUITE_P(Orte, Waehlen,
                         testing::Values(Fall{"sofort", {pfad, zurueck, zurueck}},
                                         Fall{"inDerListe", {weiter, pfad, zurueck, zurueck}},
                                         Fall{"feldDannListe", {pfad, weiter, zurueck, zurueck}}),
                         [](const testing::TestParamInfo<Fall>& i) { return std::string(i.param.name); });

}  // namespace
