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
#include <sys/wait.h>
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
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
  const Fall& fall = GetParam();
  TempOrdner t("quenlar-xvfb-waehlen");
  const std::string heim = clitest::ordner(t / "heim"), konfig = clitest::ordner(t / "konfig");
  const std::string a1 = clitest::ordner(heim + "/Musik/A1"), b2 = clitest::ordner(heim + "/Musik/B2");
  clitest::musik(a1 + "/01 a.flac", 440.0, 2.0);
  clitest::musik(b2 + "/01 b.flac", 440.0, 2.0);
  const char* bilder = std::getenv("QUENLAR_BILDSCHIRME");

  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  ASSERT_EQ(xcb_connection_has_error(c), 0);
  struct Trenne {
    xcb_connection_t* c;
    ~Trenne() { xcb_disconnect(c); }
  } trenne{c};
  const xcb_window_t wurzel = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;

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
  const auto [fx, fy] = ort(c, wurzel, fenster->fenster);
  auto bild = [&] { return bildVon(c, *fenster); };
  int nummer = 0;
  auto merke = [&](const char* was) {
    if (!bilder || !*bilder) return;
    const Fund schirm{wurzel, xcb_setup_roots_iterator(xcb_get_setup(c)).data->width_in_pixels,
                      xcb_setup_roots_iterator(xcb_get_setup(c)).data->height_in_pixels};
    bildVon(c, schirm).save(QString::fromLocal8Bit(bilder) + "/" + fall.name + "-" + QString::number(++nummer) +
                            "-" + was + ".png");
  };
  auto offen = [&] { return fensterDesProgramms(c, wurzel).size(); };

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
  ASSERT_TRUE(probelauf) << "Return did not lead to a dry run; standard error: "
                         << testhilfe::liesText(t / "programm.fehler");

  // Return again: the run, of the folder typed.
  eingabe.tippe(zeilenschaltung);
  const std::string ergebnis = a1 + "/01 a (432 Hz).flac";
  const bool lauf = warteBis([&] {
    nochmal = nochmal || offen() > 1;
    return fs::exists(ergebnis) && fs::is_directory(heim + "/Musik/QUENLAR-Berichte");
  }, 60s);
  merke("umgestimmt");
  EXPECT_FALSE(nochmal) << "Return opened the chooser again";
  ASSERT_TRUE(lauf) << "the folder typed was not converted; it holds: " << testing::PrintToString(TempOrdner::namenIn(a1));
  schliesse(c, fenster->fenster);
  std::optional<int> status;
  EXPECT_TRUE(warteBis([&] { return (status = programm.ende()).has_value(); }, 20s))
      << "the program did not end after its window was closed";

  // Nothing outside the folder typed was converted or written.
  EXPECT_EQ(TempOrdner::namenIn(b2), std::vector<std::string>{"01 b.flac"});
  EXPECT_EQ(TempOrdner::namenIn(heim + "/Musik"), (std::vector<std::string>{"A1", "B2", "QUENLAR-Berichte"}));
  EXPECT_EQ(TempOrdner::namenIn(a1), (std::vector<std::string>{"01 a (432 Hz).flac", "01 a.flac"}));
  EXPECT_EQ(testhilfe::liesText(t / "programm.fehler").find("✘"), std::string::npos)
      << testhilfe::liesText(t / "programm.fehler");
  EXPECT_TRUE(themaGeladen(testhilfe::liesText(t / "programm.fehler")));
  fenstermanager.beende();
}

const Schritt zurueck{zeilenschaltung, {}}, weiter{tabulator, {}}, pfad{std::nullopt, "~/Musik/A1"};

// Return in the field goes to the folder typed, Return in its list takes it.
INSTANTIATE_TEST_SUITE_P(Orte, Waehlen,
                         testing::Values(Fall{"sofort", {pfad, zurueck, zurueck}},
                                         Fall{"inDerListe", {weiter, pfad, zurueck, zurueck}},
                                         Fall{"feldDannListe", {pfad, weiter, zurueck, zurueck}}),
                         [](const testing::TestParamInfo<Fall>& i) { return std::string(i.param.name); });

}  // namespace
