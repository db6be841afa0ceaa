#include <gtest/gtest.h>

#include <filesystem>
#include <chrono>
#include <map>

#include "ConverterKern/testhilfe/AuftragTestHilfe.h"
#include "ConverterKern/ablage/AblageProbe.h"
#include "ConverterKern/ablage/Einpflegen.h"
#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/allgemein/Sprache.h"
#include "TovraneCore/Utf8.h"

namespace {

using namespace Auftrag;
using auftragtest::flac;
using auftragtest::TempOrdner;
namespace fs = std::filesystem;
using Tags = std::map<std::string, std::string>;

const std::string& vorgabe() { return Einpflegen::musterVorgabe; }

Posten posten(const std::string& pfad, Absicht a = Absicht::umrechnen, std::optional<std::string> ergebnis = {}) {
  return Posten{.pfad = pfad, .name = fs::path(pfad).filename().string(), .format = "FLAC", .absicht = a,
                .ergebnisPfad = std::move(ergebnis)};
}

TEST(Einpflegen, VorgabeUndPlatzhalter) {
  EXPECT_EQ(vorgabe(), "{kuenstler}/{album} ({stimmung} Hz)/{nr} {titel}.{endung}");
  const auto p = Einpflegen::platzhalter();
  ASSERT_EQ(p.size(), 6u);
  const char* namen[] = {"{kuenstler}", "{album}", "{nr}", "{titel}", "{stimmung}", "{endung}"};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(p[i].name, namen[i]);
    EXPECT_FALSE(p[i].was.empty());
    EXPECT_EQ(p[i].was.rfind("platz.", 0), std::string::npos) << "missing text for " << namen[i];
  }
}

TEST(Einpflegen, Sauber) {
  const std::string unbekannt = lok("platz.unbekannt");
  const struct {
    std::string ein, aus;
  } faelle[] = {
      {"Teil: Zwei", "Teil Zwei"},
      {"A/B", "A-B"},
      {"...", unbekannt},
      {".hidden", "hidden"},
      {"a  b", "a b"},
      {"a     b", "a b"},
      {" / ", "-"},
      {"..", unbekannt},
      {"../../etc", "-..-etc"},
      {"a:b\\c", "a-b-c"},
      {std::string("a\0b", 3), "a-b"},
      {"\n\t Name \xE2\x80\xA8", "Name"},
      {"", unbekannt},
      {"   ", unbekannt},
      {"AC/DC: Live", "AC-DC Live"},
      {"Ti\ttel\x01 mit\x1F Steuer\x7Fzeichen", "Ti-tel- mit- Steuer-zeichen"},  // control characters inside
      {"Zeile\neins", "Zeile-eins"},
      {"\xFF\xFE", "\xFF\xFE"},  // not UTF-8: kept as it is
  };
  for (const auto& f : faelle) {
    const std::string s = Einpflegen::sauber(f.ein);
    EXPECT_EQ(s, f.aus) << f.ein;
    EXPECT_EQ(s.find('/'), std::string::npos);
    EXPECT_FALSE(s.empty() || s[0] == '.');
  }
}

class EinpflegenPfad : public ::testing::Test {
 protected:
  TempOrdner t;
  std::string ordner() { return t / "Quelle"; }
  void SetUp() override { fs::create_directory(ordner()); }

  // A source and its converted result carrying `tags`.
  Posten umgerechnet(const std::string& name, const Tags& tags) {
    const std::string quelle = ordner() + "/" + name + ".flac";
    const std::string ergebnis = ordner() + "/" + name + " (432 Hz).flac";
    flac(quelle, tags);
    flac(ergebnis, tags);
    return posten(quelle, Absicht::umrechnen, ergebnis);
  }
  std::optional<std::string> rel(const Posten& p, const std::string& muster = Einpflegen::musterVorgabe) {
    return Einpflegen::pfad(p, muster, "432");
  }
};

TEST_F(EinpflegenPfad, MusterMitEtiketten) {
  const Tags voll = {{"ALBUMARTIST", "Anna"}, {"ALBUM", "Reise"}, {"TRACKNUMBER", "3/12"}, {"TITLE", "Morgen"}};
  EXPECT_EQ(rel(umgerechnet("a", voll)), "Anna/Reise (432 Hz)/03 Morgen.flac");
  const struct {
    const char* name;
    Tags tags;
    const char* erwartet;
  } faelle[] = {
      {"b", {{"ALBUMARTIST", "Anna"}, {"ALBUM", "Reise"}, {"TITLE", "Morgen"}}, "Anna/Reise (432 Hz)/Morgen.flac"},
      {"c", {{"ALBUMARTIST", "Anna"}, {"ALBUM", "Reise"}, {"TRACKNUMBER", "A1"}, {"TITLE", "Morgen"}}, "Anna/Reise (432 Hz)/Morgen.flac"},
      {"d", {{"ALBUMARTIST", "Anna"}, {"ALBUM", "Reise"}, {"TRACKNUMBER", "007"}, {"TITLE", "M"}}, "Anna/Reise (432 Hz)/07 M.flac"},
      {"e", {{"ALBUMARTIST", " \t"}, {"ARTIST", "Bo"}, {"ALBUM", "R"}, {"TRACK", "/12"}, {"TITLE", "M"}}, "Bo/R (432 Hz)/12 M.flac"},
  };
  for (const auto& f : faelle) EXPECT_EQ(rel(umgerechnet(f.name, f.tags)), f.erwartet) << f.name;
  EXPECT_EQ(rel(umgerechnet("g", voll), "{kuenstler}/../{titel} {jahr}.{endung}"), "Anna/Morgen {jahr}.flac");
  EXPECT_EQ(rel(umgerechnet("h", voll), "/{kuenstler}//./{titel}"), "Anna/Morgen.flac");  // the extension added
}

TEST_F(EinpflegenPfad, LangeNamenGekuerzt) {
  // Tag values longer than a name may be: each folder cut to 255 bytes, the
  // file name to 249 with its extension, at a character boundary (two-byte
  // "ä" never split).
  std::string lang;
  for (int i = 0; i < 200; ++i) lang += "\xC3\xA4";  // 400 bytes
  const auto r = rel(umgerechnet("l", {{"ALBUMARTIST", lang}, {"ALBUM", "Reise"}, {"TITLE", lang}}));
  ASSERT_TRUE(r);
  std::vector<std::string> teile;
  for (const fs::path& t : fs::path(*r)) teile.push_back(t.string());
  ASSERT_EQ(teile.size(), 3u) << *r;
  EXPECT_EQ(teile[0], lang.substr(0, 254));
  EXPECT_EQ(teile[1], "Reise (432 Hz)");
  EXPECT_EQ(teile[2], lang.substr(0, 244) + ".flac");
  EXPECT_TRUE(Utf8::gueltig(*r));
}

TEST_F(EinpflegenPfad, Rueckfaelle) {
  // No title: the result's file name without the target marker. No album
  // and no neighbours: the folder's name.
  fs::create_directory(t / "Live 1999");
  const std::string q = t / "Live 1999/Lied.flac", e = t / "Live 1999/Lied (432 Hz).flac";
  flac(q);
  flac(e);
  const std::string unbekannt = lok("platz.unbekannt");
  EXPECT_EQ(rel(posten(q, Absicht::umrechnen, e)), unbekannt + "/Live 1999 (432 Hz)/Lied.flac");
  // Filed unconverted: the source stands for itself.
  EXPECT_EQ(rel(posten(q, Absicht::schonAmZiel)), unbekannt + "/Live 1999 (432 Hz)/Lied.flac");
  // Nothing to file.
  EXPECT_FALSE(rel(posten(q, Absicht::ausgenommen)));
  EXPECT_FALSE(Einpflegen::zielweg(posten(q, Absicht::fehler), t / "S", vorgabe(), "432"));
}

TEST_F(EinpflegenPfad, NachbarnStimmenAb) {
  flac(ordner() + "/n1.flac", {{"ALBUMARTIST", "Cara"}, {"ALBUM", "X"}});
  flac(ordner() + "/n2.flac", {{"ARTIST", "Cara"}});
  flac(ordner() + "/n3.flac");  // no artist: no vote
  auftragtest::leer(ordner() + "/notiz.txt");
  const Posten p = umgerechnet("ich", {{"TITLE", "T"}});
  // The result beside the source is an audio file without artist: no vote.
  EXPECT_EQ(rel(p), "Cara/X (432 Hz)/T.flac");
  EXPECT_EQ(Nachbarn::wert(p.pfad, {"ALBUMARTIST", "ARTIST"}), "Cara");
  flac(ordner() + "/n4.flac", {{"ARTIST", "Dora"}});
  EXPECT_FALSE(Nachbarn::wert(p.pfad, {"ALBUMARTIST", "ARTIST"}));
  EXPECT_EQ(rel(p), lok("platz.unbekannt") + "/X (432 Hz)/T.flac");
  EXPECT_FALSE(Nachbarn::wert(t / "fehlt/x.flac", {"ARTIST"}));
}

TEST_F(EinpflegenPfad, ErgebnisNochNichtDa) {
  // The decision asks before converting: tags come from the source.
  const std::string q = ordner() + "/Lied.flac";
  flac(q, {{"ARTIST", "Anna"}, {"ALBUM", "R"}});
  EXPECT_EQ(rel(posten(q, Absicht::umrechnen, ordner() + "/Lied (432 Hz).flac")), "Anna/R (432 Hz)/Lied.flac");
}

TEST_F(EinpflegenPfad, FeindlicheEtikettenBleibenInDerSammlung) {
  const std::string wurzel = t / "Sammlung";
  fs::create_directory(wurzel);
  const Tags boese[] = {
      {{"ARTIST", "../../.."}, {"ALBUM", ".."}, {"TITLE", "../../etc/passwd"}},
      {{"ARTIST", "/"}, {"ALBUM", "/etc"}, {"TITLE", "."}},
      {{"ARTIST", std::string("\0", 1)}, {"ALBUM", " .. / .. "}, {"TITLE", "{kuenstler}/../x"}},
      {{"ALBUMARTIST", "..\\..\\x"}, {"ALBUM", "...."}, {"TITLE", "..\n"}, {"TRACKNUMBER", "-1"}},
  };
  int i = 0;
  for (const Tags& tags : boese) {
    const Posten p = umgerechnet("boese" + std::to_string(i++), tags);
    for (const std::string& muster : {vorgabe(), std::string("{titel}"), std::string("{album}/{kuenstler}/{titel}.{endung}")}) {
      const auto weg = Einpflegen::zielweg(p, wurzel, muster, "432");
      ASSERT_TRUE(weg) << muster;
      EXPECT_TRUE(Pfad::liegtUnter(*weg, wurzel)) << *weg;
      EXPECT_EQ(Pfad::standardisiert(*weg), *weg) << *weg;  // no ".", "..", "//" in it
      const std::string rest = weg->substr(wurzel.size() + 1);
      for (const auto& teil : fs::path(rest)) EXPECT_NE(teil.string()[0], '.') << *weg;
    }
  }
}

TEST_F(EinpflegenPfad, MusterOhneDateiWirdAbgelehnt) {
  for (const char* schlecht : {"", "/", ".", "./..", "//./"}) EXPECT_TRUE(Einpflegen::pruefeMuster(schlecht)) << schlecht;
  for (const char* gut : {"{titel}", "{nr}", "{kuenstler}/{album}/{nr} {titel}.{endung}", "x"})
    EXPECT_FALSE(Einpflegen::pruefeMuster(gut)) << gut;

  const std::string wurzel = t / "Sammlung";
  fs::create_directories(wurzel + "/Anna");
  const Posten p = umgerechnet("a", {{"ARTIST", "Anna"}, {"TITLE", "T"}});
  // Expands to nothing for this file: never the library root itself.
  for (const char* muster : {"{nr}", "", "./{nr}/.."}) {
    const Einpflegen::Ziel z = Einpflegen::ziel(p, wurzel, muster, "432");
    EXPECT_FALSE(z.weg) << muster;
    ASSERT_TRUE(z.grund) << muster;
    EXPECT_NE(z.grund->find("a.flac"), std::string::npos);
  }
  // Expands to an existing folder: refused, the folder is untouched.
  fs::create_directories(wurzel + "/Anna/Ordner.flac");
  const Einpflegen::Ziel z = Einpflegen::ziel(p, wurzel, "{kuenstler}/Ordner", "432");
  EXPECT_FALSE(z.weg);
  ASSERT_TRUE(z.grund);
  EXPECT_NE(z.grund->find(wurzel + "/Anna/Ordner.flac"), std::string::npos);
  EXPECT_FALSE(Einpflegen::zielweg(p, wurzel, "{kuenstler}/Ordner", "432"));
  // A usable pattern: a path and no reason; without the extension it is added.
  for (const char* muster : {"{kuenstler}/{titel}.{endung}", "{kuenstler}/{titel}", "{kuenstler}/{titel}.FLAC"}) {
    const Einpflegen::Ziel gut = Einpflegen::ziel(p, wurzel, muster, "432");
    EXPECT_EQ(Pfad::klein(gut.weg.value_or("")), Pfad::klein(wurzel + "/Anna/T.flac")) << muster;
    EXPECT_FALSE(gut.grund) << muster;
  }
  EXPECT_EQ(Einpflegen::zielweg(p, wurzel, "{kuenstler}", "432"), wurzel + "/Anna.flac");
  EXPECT_EQ(Einpflegen::zielweg(p, wurzel, "{titel}.m4a", "432"), wurzel + "/T.m4a.flac");
  // A file without an audio extension is never filed.
  Posten ohne = p;
  ohne.ergebnisPfad = ordner() + "/a (432 Hz).flac.teil";
  const Einpflegen::Ziel nie = Einpflegen::ziel(ohne, wurzel, "{kuenstler}/{titel}.{endung}", "432");
  EXPECT_FALSE(nie.weg);
  ASSERT_TRUE(nie.grund);
  EXPECT_NE(nie.grund->find("a (432 Hz).flac.teil"), std::string::npos) << *nie.grund;
}

TEST_F(EinpflegenPfad, Wiedergabeliste) {
  const std::string musik = t / "Musik";
  const std::string sammlung = musik + "/Sammlung";
  const std::string liste = t / "Meine Playlist 2020";
  fs::create_directories(sammlung);
  fs::create_directory(musik + "/Playlists");
  fs::create_directory(liste);
  for (int i = 1; i <= 6; ++i) auftragtest::leer(liste + "/0" + std::to_string(i) + " X" + std::to_string(i) + ".flac");
  const std::string quelle = liste + "/05 X5.flac";
  flac(quelle, {{"ARTIST", "Egal"}});
  const std::string ergebnis = liste + "/05 X5 (432 Hz).flac";
  flac(ergebnis);
  const Posten p = posten(quelle, Absicht::umrechnen, ergebnis);
  EXPECT_EQ(Einpflegen::zielweg(p, sammlung, vorgabe(), "432"), musik + "/Playlists/Meine Playlist 2020/05 X5.flac");
  // Filed unconverted: the source's own extension.
  fs::create_directory(t / "Wiedergabeliste B");
  auftragtest::tonDatei(t / "Wiedergabeliste B/Lied.wav");
  EXPECT_EQ(Einpflegen::zielweg(posten(t / "Wiedergabeliste B/Lied.wav", Absicht::schonAmZiel), sammlung, vorgabe(), "432"),
            musik + "/Playlists/Wiedergabeliste B/Lied.wav");
  EXPECT_FALSE(Einpflegen::zielweg(posten(quelle, Absicht::ausgenommen), sammlung, vorgabe(), "432"));
}

TEST_F(EinpflegenPfad, WiedergabelisteNummeriertNeu) {
  // Creation times as the test says: the order in which the names are listed.
  std::map<std::string, std::chrono::system_clock::time_point> erstellt;
  const auto t0 = std::chrono::system_clock::time_point{} + std::chrono::hours(24 * 365 * 50);
  const auto lege = [&](const std::string& pfad, bool alsFlac) {
    if (alsFlac) {
      flac(pfad);
    } else {
      auftragtest::leer(pfad);
    }
    erstellt[pfad] = t0 + std::chrono::seconds(static_cast<int>(erstellt.size()));
  };
  AblageProbe::erstelltAm = [&](const std::string& ordner, const std::string& name)
      -> std::optional<std::chrono::system_clock::time_point> {
    const auto it = erstellt.find(ordner + "/" + name);
    if (it == erstellt.end()) return std::nullopt;
    return it->second;
  };
  struct Zurueck {
    ~Zurueck() { AblageProbe::erstelltAm = nullptr; }
  } zurueck;

  // Tracks 1 ... 11 created in order, then "7 Lied" last: the creation order
  // agrees with eleven of twelve numbers, so "7 Lied" is at position 12.
  const std::string liste = t / "Playlist Neu";
  fs::create_directory(liste);
  for (int i = 1; i <= 11; ++i) lege(liste + "/" + std::to_string(i) + " T.flac", false);
  lege(liste + "/7 Lied.flac", true);
  ASSERT_EQ(Einpflegen::listenplatzFuer(liste + "/7 Lied.flac"), 12);
  const Posten p = posten(liste + "/7 Lied.flac", Absicht::schonAmZiel);
  EXPECT_EQ(Pfadteile::name(*Einpflegen::zielweg(p, t / "M/S", vorgabe(), "432")), "12 Lied.flac");
  // Three digits stay three digits: "007 Lied" created fifth among 001 ...
  // 010 (nine of ten agree) is at position 5.
  const std::string drei = t / "Playlist Drei";
  fs::create_directory(drei);
  for (const char* n : {"001", "002", "003", "004", "007 Lied", "006", "007", "008", "009", "010"})
    lege(drei + "/" + n + ".flac", false);
  EXPECT_EQ(Pfadteile::name(*Einpflegen::zielweg(posten(drei + "/007 Lied.flac", Absicht::schonAmZiel), t / "M/S",
                                                        vorgabe(), "432")),
            "005 Lied.flac");
  // A repeated number ("4 D", "4 E"): positions by creation; the results a
  // run writes beside the tracks (created later) change none of them, so the
  // decision before the run, the filing after it and the next run agree.
  const std::string wieder = t / "Playlist Wieder";
  fs::create_directory(wieder);
  for (const char* n : {"1 A", "2 B", "3 C", "4 D", "4 E"}) lege(wieder + "/" + n + ".flac", false);
  const auto e = posten(wieder + "/4 E.flac", Absicht::schonAmZiel);
  ASSERT_EQ(Pfadteile::name(*Einpflegen::zielweg(e, t / "M/S", vorgabe(), "432")), "05 E.flac");
  for (const char* n : {"4 E (432 Hz)", "1 A (432 Hz)", "4 D (432 Hz)"}) lege(wieder + "/" + n + ".flac", false);
  EXPECT_EQ(Pfadteile::name(*Einpflegen::zielweg(e, t / "M/S", vorgabe(), "432")), "05 E.flac");
  EXPECT_EQ(Einpflegen::listenplatzFuer(wieder + "/4 D.flac"), 4);
  EXPECT_EQ(Einpflegen::listenplaetze(wieder).size(), 5u);
  // A name that merely looks like a result is a track of the list.
  lege(wieder + "/6 Live (1999 Hz).flac", false);
  EXPECT_EQ(Einpflegen::listenplaetze(wieder).count("6 Live (1999 Hz).flac"), 1u);
  // A name without a leading number is never renumbered.
  EXPECT_EQ(Pfadteile::name(*Einpflegen::zielweg(posten(drei + "/Ohne.flac", Absicht::schonAmZiel), t / "M/S",
                                                        vorgabe(), "432")),
            "Ohne.flac");
}

}  // namespace
