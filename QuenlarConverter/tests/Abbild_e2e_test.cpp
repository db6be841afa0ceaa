// The window pictures of the built program: "--abbild" and "--abbild-store"
// without any display, from the build tree and from an installed copy. The
// files, their order, their lines on standard output, their pixel sizes, a
// second run that replaces them byte for byte (into the current folder), a
// folder that does not exist, the user's filing settings left as they were,
// the store samples in English, and a platform named by the caller that
// cannot draw.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>

#include "QuenlarConverter/gemeinsam/Warnung.h"
#include "QuenlarConverter/testhilfe/CliTestHilfe.h"

using namespace clitest;

namespace {

const std::string warnung = "ACHTUNG: Dieser Lauf kommt NICHT aus einer Installation (cmake --install).\n";

// The window pictures in their order: scene name, width and height in
// logical pixels (height 0: the filing sheet's own).
struct Bild {
  std::string name;
  int breite, hoehe;
};
const std::vector<Bild> fensterbilder = {
    {"1-leer", 760, 520},          {"2-probelauf", 760, 520}, {"3-schriften", 760, 520},
    {"4-einsortieren", 560, 0},    {"4-einsortieren-muster", 560, 0},
    {"5-abschluss", 760, 520},     {"6-laeuft", 760, 900},    {"8-liste", 760, 760},
    {"7-fertig", 760, 520},        {"9-waehler", 640, 440},
};
const std::vector<std::string> storebilder = {"converter-store-1-probelauf.png", "converter-store-2-liste.png",
                                              "converter-store-3-laeuft.png", "converter-store-4-fertig.png"};

std::vector<std::string> erwarteteDateien() {
  std::vector<std::string> d;
  for (const char* art : {"hell", "dunkel"})
    for (const Bild& b : fensterbilder) d.push_back("converter-" + b.name + "-" + art + ".png");
  return d;
}

std::vector<std::string> zeilen(const std::string& text) {
  std::vector<std::string> z;
  std::istringstream s(text);
  for (std::string zeile; std::getline(s, zeile);) z.push_back(zeile);
  return z;
}

uintmax_t groesse(const std::string& pfad) { return fs::file_size(pfad); }

// A run without any display, in a settings and runtime folder of its own.
class Bilder : public ::testing::Test {
 protected:
  Optionen ohneAnzeige() const {
    Optionen o;
    o.umgebung = {{"DISPLAY", ""},
                  {"WAYLAND_DISPLAY", ""},
                  {"QT_QPA_PLATFORM", ""},
                  {"XDG_CONFIG_HOME", konfig_.pfad()},
                  {"XDG_RUNTIME_DIR", laufzeit_.pfad()}};
    return o;
  }
  void SetUp() override { ::chmod(laufzeit_.pfad().c_str(), 0700); }

  TempOrdner konfig_{"quenlar-abbild-konfig"};
  TempOrdner laufzeit_{"quenlar-abbild-laufzeit"};
};

// The lines of the pictures written into `ordner`: path, two blanks, the
// size in kB of 1000 bytes.
std::vector<std::string> erwarteteZeilen(const std::string& ordner, const std::vector<std::string>& dateien) {
  std::vector<std::string> z;
  for (const auto& d : dateien)
    z.push_back(ordner + "/" + d + "  (" + std::to_string(groesse(ordner + "/" + d) / 1000) + " kB)");
  return z;
}

TEST_F(Bilder, ZwanzigFensterbilderInIhrerReihenfolgeUndEinZweiterLaufGleichAufsByte) {
  TempOrdner t;
  const std::string ordner = t / "Bilder";
  fs::create_directories(ordner);
  // Settings of the user, which the pictures must leave alone.
  const std::string einstellungen = konfig_.pfad() + "/quenlar-converter/einstellungen.ini";
  fs::create_directories(fs::path(einstellungen).parent_path());
  const std::string vorher =
      "[General]\neinpflegen=false\nersetzen=false\neingangLeeren=false\neinpflegenOrdner=/home/nutzer/Sammlung\n";
  schreibeText(einstellungen, vorher);

  const Lauf l = starte({"--abbild", ordner}, ohneAnzeige());
  ASSERT_EQ(l.code, 0) << l.fehler;
  const std::vector<std::string> dateien = erwarteteDateien();
  EXPECT_EQ(inhalt(ordner), [&] {
    auto s = dateien;
    std::sort(s.begin(), s.end());
    return s;
  }());
  // One line per file, in picture order: ten light, then ten dark.
  EXPECT_EQ(zeilen(l.aus), erwarteteZeilen(ordner, dateien));
  // The warning once, though the dispatch and the renderer both ask for it.
  EXPECT_EQ(l.fehler, warnungAusserhalbText());

  for (size_t i = 0; i < dateien.size(); ++i) {
    SCOPED_TRACE(dateien[i]);
    const auto g = pngGroesse(ordner + "/" + dateien[i]);
    ASSERT_TRUE(g);
    const Bild& b = fensterbilder[i % fensterbilder.size()];
    EXPECT_EQ(g->first, uint32_t(2 * b.breite));
    if (b.hoehe > 0) {
      EXPECT_EQ(g->second, uint32_t(2 * b.hoehe));
    } else {
      EXPECT_GT(g->second, 600u);  // the sheet: as high as its rows
    }
  }
  // The sheet replacing in place is shorter than the one showing the pattern.
  EXPECT_LT(pngGroesse(ordner + "/converter-4-einsortieren-hell.png")->second,
            pngGroesse(ordner + "/converter-4-einsortieren-muster-hell.png")->second);
  EXPECT_EQ(liesText(einstellungen), vorher);
  EXPECT_EQ(inhalt(konfig_.pfad()), (std::vector<std::string>{"quenlar-converter", "quenlar-converter/einstellungen.ini"}));

  // Again, without a folder: into the current one, replacing every file
  // with the same bytes.
  std::map<std::string, std::string> erste;
  for (const auto& d : dateien) erste[d] = liesText(ordner + "/" + d);
  Optionen hier = ohneAnzeige();
  hier.arbeitsordner = ordner;
  const Lauf zweiter = starte({"--abbild"}, hier);
  ASSERT_EQ(zweiter.code, 0) << zweiter.fehler;
  EXPECT_EQ(zeilen(zweiter.aus).size(), 20u);
  EXPECT_EQ(inhalt(ordner).size(), 20u);
  for (const auto& d : dateien) EXPECT_TRUE(liesText(ordner + "/" + d) == erste[d]) << d;
  EXPECT_EQ(liesText(einstellungen), vorher);
}

TEST_F(Bilder, FehlenderOrdnerZwanzigFehlschlaegeZwanzigMeldungen) {
  TempOrdner t;
  const std::string fehlt = t / "gibt es nicht";
  const Lauf l = starte({"--abbild", fehlt}, ohneAnzeige());
  EXPECT_EQ(l.code, 1);
  EXPECT_EQ(l.aus, "");
  ASSERT_EQ(l.fehler.rfind(warnungAusserhalbText(), 0), 0u) << l.fehler;
  // A line for every picture, the filing sheets' among them, in picture order.
  std::vector<std::string> erwartet;
  for (const char* art : {"hell", "dunkel"})
    for (const Bild& b : fensterbilder) erwartet.push_back(fehlt + "/converter-" + b.name + "-" + art + ".png: ");
  const std::vector<std::string> meldungen = zeilen(l.fehler.substr(warnungAusserhalbText().size()));
  ASSERT_EQ(meldungen.size(), 20u) << l.fehler;
  for (size_t i = 0; i < meldungen.size(); ++i) {
    EXPECT_EQ(meldungen[i].rfind(erwartet[i], 0), 0u) << meldungen[i];
    EXPECT_GT(meldungen[i].size(), erwartet[i].size()) << "no reason: " << meldungen[i];
  }
  EXPECT_FALSE(fs::exists(fehlt));
}

TEST_F(Bilder, VierStorebilderDeutschUndEnglisch) {
  TempOrdner t;
  const std::string deutsch = t / "de", englisch = t / "en";
  fs::create_directories(deutsch);
  fs::create_directories(englisch);
  const Lauf de = starte({"--abbild-store", deutsch}, ohneAnzeige());
  ASSERT_EQ(de.code, 0) << de.fehler;
  EXPECT_EQ(inhalt(deutsch), storebilder);
  EXPECT_EQ(zeilen(de.aus), erwarteteZeilen(deutsch, storebilder));
  for (const auto& d : storebilder) EXPECT_EQ(pngGroesse(deutsch + "/" + d), (std::pair<uint32_t, uint32_t>{1520, 1520})) << d;

  Optionen en = ohneAnzeige();
  en.umgebung["LANGUAGE"] = "en_GB:de";
  const Lauf l = starte({"--abbild-store", englisch}, en);
  ASSERT_EQ(l.code, 0) << l.fehler;
  EXPECT_EQ(inhalt(englisch), storebilder);
  // Other folder names, title and playlist (and window texts): other pictures.
  for (const auto& d : storebilder) EXPECT_FALSE(liesText(deutsch + "/" + d) == liesText(englisch + "/" + d)) << d;

  const Lauf fehlt = starte({"--abbild-store", t / "fehlt"}, ohneAnzeige());
  EXPECT_EQ(fehlt.code, 1);
  EXPECT_EQ(zeilen(fehlt.fehler.substr(warnungAusserhalbText().size())).size(), 4u) << fehlt.fehler;
}

// A platform the caller names must be able to draw; Qt would abort the
// process otherwise.
TEST_F(Bilder, BenanntePlattformOhneAnzeigeEineZeileUndCode2) {
  TempOrdner t;
  Optionen stumm = ohneAnzeige();
  stumm.umgebung["QT_QPA_PLATFORM"] = "xcb";
  stumm.umgebung["DISPLAY"] = ":97";
  const Lauf l = starte({"--abbild-store", t.pfad()}, stumm);
  EXPECT_EQ(l.code, 2);
  EXPECT_EQ(l.aus, "");
  EXPECT_TRUE(enthaelt(l.fehler, "✘ ")) << l.fehler;
  EXPECT_TRUE(enthaelt(l.fehler, "„:97“ antwortet nicht")) << l.fehler;
  EXPECT_TRUE(inhalt(t.pfad()).empty());
}

// The installed program draws the same, without the warning.
TEST_F(Bilder, AusDerInstallation) {
  TempOrdner t;
  const std::string praefix = t / "prefix";
  std::string protokoll;
  ASSERT_TRUE(installiere(praefix, &protokoll)) << protokoll;
  Optionen installiert = ohneAnzeige();
  installiert.programm = praefix + "/bin/quenlar-converter";
  const std::string fenster = t / "Fenster", store = t / "Store";
  fs::create_directories(fenster);
  fs::create_directories(store);
  const Lauf f = starte({"--abbild", fenster}, installiert);
  const Lauf s = starte({"--abbild-store", store}, installiert);
  EXPECT_EQ(f.code, 0) << f.fehler;
  EXPECT_EQ(f.fehler, "");
  EXPECT_EQ(zeilen(f.aus), erwarteteZeilen(fenster, erwarteteDateien()));
  EXPECT_EQ(s.code, 0) << s.fehler;
  EXPECT_EQ(s.fehler, "");
  EXPECT_EQ(inhalt(store), storebilder);
  EXPECT_EQ(zeilen(s.aus), erwarteteZeilen(store, storebilder));
  // The same bytes as the build tree draws.
  const std::string bau = t / "Bau";
  fs::create_directories(bau);
  ASSERT_EQ(starte({"--abbild-store", bau}, ohneAnzeige()).code, 0);
  for (const auto& d : storebilder) EXPECT_TRUE(liesText(bau + "/" + d) == liesText(store + "/" + d)) << d;
}

}  // namespace
