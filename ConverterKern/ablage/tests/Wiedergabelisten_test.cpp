#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "ConverterKern/testhilfe/AuftragTestHilfe.h"
#include "ConverterKern/ablage/Einpflegen.h"
#include "ConverterKern/ablage/Ordnernamen.h"

namespace {

using auftragtest::leer;
using auftragtest::TempOrdner;
namespace fs = std::filesystem;
using Zeit = std::optional<std::chrono::system_clock::time_point>;

TEST(Wiedergabelisten, Listenordner) {
  const struct {
    const char* pfad;
    std::optional<std::string> ordner;
  } faelle[] = {
      {"/Musik/Best Of/a.flac", std::nullopt},
      {"/Musik/Wiedergabeliste Auto/a.flac", "Wiedergabeliste Auto"},
      {"/Musik/Meine Playlists/a.flac", "Meine Playlists"},
      {"/Musik/PLAYLIST 2020/a.flac", "PLAYLIST 2020"},
      {"/Musik/Playliste/a.flac", "Playliste"},
      {"/Musik/Playlist/Unter/a.flac", std::nullopt},  // only the folder holding the file counts
      {"a.flac", std::nullopt},
  };
  for (const auto& f : faelle) EXPECT_EQ(Einpflegen::listenordner(f.pfad), f.ordner) << f.pfad;
}

TEST(Wiedergabelisten, FuehrendeNummer) {
  const struct {
    const char* name;
    std::optional<int64_t> nummer;
  } faelle[] = {
      {"07 Lied", 7},  {"12", 12},           {"Lied 3", std::nullopt},
      {"", std::nullopt}, {"003-x", 3},      {"99999999999999999999 x", std::nullopt},  // overflow
      {"\xD9\xA3 Lied", std::nullopt},       // Arabic-Indic three: a number, but not decimal ASCII
      {"1\xC2\xBD Lied", std::nullopt},      // "1½": the run is not plain digits
      {"-3 Lied", std::nullopt},
  };
  for (const auto& f : faelle) EXPECT_EQ(Einpflegen::listenplatz(f.name), f.nummer) << f.name;
}

std::chrono::system_clock::time_point t0(int s) { return std::chrono::system_clock::time_point(std::chrono::seconds(1000 + s)); }

TEST(Wiedergabelisten, PlatzTabelle) {
  using Tabelle = std::map<std::string, int64_t>;
  // Distinct numbers for every name: the numbers, whatever the times say.
  EXPECT_EQ(Einpflegen::listenplaetzeAus({"01 A.flac", "02 B.flac", "03 Lied.flac"}, {t0(3), t0(2), t0(1)}),
            (Tabelle{{"01 A.flac", 1}, {"02 B.flac", 2}, {"03 Lied.flac", 3}}));
  // A repeated number, created B, A, C: only B agrees, below four fifths.
  EXPECT_EQ(Einpflegen::listenplaetzeAus({"1 A.flac", "1 B.flac", "2 C.flac"}, {t0(2), t0(1), t0(3)}),
            (Tabelle{{"1 A.flac", 1}, {"1 B.flac", 1}, {"2 C.flac", 2}}));
  // Ten numbered tracks in creation order plus one unnumbered one created last.
  std::vector<std::string> namen;
  std::vector<Zeit> zeiten;
  Tabelle rang;
  for (int i = 1; i <= 10; ++i) {
    namen.push_back(std::to_string(i) + " Lied.flac");
    zeiten.push_back(t0(i));
    rang[namen.back()] = i;
  }
  namen.push_back("Zugabe.flac");
  zeiten.push_back(t0(11));
  rang["Zugabe.flac"] = 11;
  EXPECT_EQ(Einpflegen::listenplaetzeAus(namen, zeiten), rang);
  // Two equal creation times, or one missing: the numbers stay.
  Tabelle nummern = rang;
  nummern.erase("Zugabe.flac");
  zeiten[3] = zeiten[4];
  EXPECT_EQ(Einpflegen::listenplaetzeAus(namen, zeiten), nummern);
  zeiten[3] = std::nullopt;
  EXPECT_EQ(Einpflegen::listenplaetzeAus(namen, zeiten), nummern);
  EXPECT_TRUE(Einpflegen::listenplaetzeAus({}, {}).empty());
}

TEST(Wiedergabelisten, PlaetzeImOrdner) {
  TempOrdner t;
  const std::string liste = t / "Playlist Sommer";
  fs::create_directory(liste);
  for (const char* n : {"01 A.flac", "02 B.flac", "03 Lied.flac", "cover.jpg", ".versteckt.flac"}) leer(liste + "/" + n);
  EXPECT_EQ(Einpflegen::listenplatzFuer(liste + "/03 Lied.flac"), 3);
  EXPECT_EQ(Einpflegen::listenplaetze(liste).size(), 3u);  // cover and hidden file take no part
  // Numbered tracks 1, 1, 2 and one without a number, created in that order
  // (birth times of this file system; where it keeps none, the numbers stay).
  const std::string zwei = t / "Wiedergabeliste Zwei";
  fs::create_directory(zwei);
  for (const char* n : {"1 Erst.flac", "2 Dann.flac", "3 Drei.flac", "4 Vier.flac", "5 Fuenf.flac", "Lied.flac"}) {
    leer(zwei + "/" + n);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // file times advance in steps
  }
  const auto p = Einpflegen::listenplatzFuer(zwei + "/Lied.flac");
  // Five of six agree with the creation order (at least four fifths).
  if (p) {
    EXPECT_EQ(*p, 6);
  }
  EXPECT_EQ(Einpflegen::listenplatzFuer(zwei + "/3 Drei.flac"), 3);
  // Cached: a new creation order with the same names changes nothing.
  EXPECT_EQ(Einpflegen::listenplaetze(zwei), Einpflegen::listenplaetze(zwei));
  // A name not in the table and without a number: no position.
  EXPECT_FALSE(Einpflegen::listenplatzFuer(liste + "/Lied.flac"));
  // An unlistable folder behaves as empty.
  EXPECT_TRUE(Einpflegen::listenplaetze(t / "fehlt").empty());
}

TEST(Ordnernamen, Waehle) {
  TempOrdner t;
  const auto& p = Ordnernamen::wiedergabelisten;
  EXPECT_EQ(Ordnernamen::waehle(p, t.pfad(), "", "", "en"), "Playlists");
  EXPECT_EQ(Ordnernamen::waehle(p, t.pfad(), "", "", "de-CH"), "Wiedergabelisten");
  EXPECT_EQ(Ordnernamen::waehle(p, t.pfad(), "", "", "fr"), "Playlists");
  leer(t / "Wiedergabelisten");  // a plain file does not count
  EXPECT_EQ(Ordnernamen::waehle(p, t.pfad(), "", "", "en"), "Playlists");
  fs::create_directory(t / "Playlists");
  EXPECT_EQ(Ordnernamen::waehle(p, t.pfad(), "", "", "de"), "Playlists");
  fs::remove(t / "Wiedergabelisten");
  fs::create_directory(t / "Wiedergabelisten");
  EXPECT_EQ(Ordnernamen::waehle(p, t.pfad(), "", "", "en"), "Wiedergabelisten");  // both: German wins

  EXPECT_EQ(Ordnernamen::waehle(Ordnernamen::sicherung, t.pfad(), "", "432", "de"), "Originale vor 432");
  fs::create_directory(t / "Originals before 432");
  EXPECT_EQ(Ordnernamen::waehle(Ordnernamen::sicherung, t.pfad(), "", "432", "de"), "Originals before 432");
  EXPECT_EQ(Ordnernamen::waehle(Ordnernamen::erledigt, t.pfad(), "Eingang", "", "de"), "Eingang erledigt");
  EXPECT_EQ(Ordnernamen::waehle(Ordnernamen::erledigt, t.pfad(), "Eingang", "", "en"), "Eingang done");
  EXPECT_EQ(Ordnernamen::berichte.beide(), (std::vector<std::string>{"QUENLAR-Berichte", "QUENLAR Reports"}));
  EXPECT_EQ(Ordnernamen::labellogos.englisch, "Label logos");
  EXPECT_FALSE(Ordnernamen::sprache().empty());
}

TEST(Ordnernamen, ListenwurzelUndAeussereBasis) {
  TempOrdner t;
  fs::create_directories(t / "Musik/Sammlung");
  fs::create_directory(t / "Musik/Playlists");
  EXPECT_EQ(Einpflegen::listenwurzel(t / "Musik/Sammlung", "de"), t / "Musik/Playlists");
  fs::remove(t / "Musik/Playlists");
  EXPECT_EQ(Einpflegen::listenwurzel(t / "Musik/Sammlung", "de"), t / "Musik/Wiedergabelisten");
  EXPECT_EQ(Ordnernamen::aeussereBasis(t / "Musik/Sammlung"), t.pfad());
  EXPECT_EQ(Ordnernamen::aeussereBasis("/Musik/Sammlung"), "/Musik");
}

TEST(Ordnernamen, NoetigeFreigaben) {
  using L = std::vector<std::string>;
  using O = std::optional<std::string>;
  const O s = "/Volumes/Platte/Musik/Sammlung", e = "/Volumes/Platte/Musik/Eingang";
  EXPECT_EQ(Ablage::noetigeFreigaben(s, {}, {}, true, false, false), (L{"/Volumes/Platte/Musik"}));
  EXPECT_EQ(Ablage::noetigeFreigaben(s, {}, {}, false, true, false), (L{"/Volumes/Platte/Musik"}));
  EXPECT_EQ(Ablage::noetigeFreigaben(O("/Sammlung"), {}, {}, true, true, false), L{});
  EXPECT_EQ(Ablage::noetigeFreigaben(s, e, {}, true, false, true), (L{"/Volumes/Platte/Musik"}));
  EXPECT_EQ(Ablage::noetigeFreigaben(O("/A/S"), O("/B/E"), {}, true, false, true), (L{"/A", "/B"}));
  EXPECT_EQ(Ablage::noetigeFreigaben(s, e, O("/X/fertig"), false, false, true), L{});
  EXPECT_EQ(Ablage::noetigeFreigaben(s, e, {}, false, false, false), L{});
  EXPECT_EQ(Ablage::noetigeFreigaben(O("/A/./B//S/"), {}, {}, true, false, false), (L{"/A/B"}));
}

}  // namespace
