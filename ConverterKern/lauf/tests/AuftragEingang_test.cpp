// Emptying the inbox: finished entries to the done folder, unfinished ones
// stay with a reason, empty ones go -- bottom-up, so nothing but litter and
// empty folders is ever removed.
#include "ConverterKern/lauf/AuftragEingang.h"

#include <gtest/gtest.h>

#include "ConverterKern/testhilfe/AblageTestHilfe.h"
#include "ConverterKern/auftrag/Durchreise.h"
#include "ConverterKern/allgemein/Sprache.h"
#include "ConverterKern/ablage/Verschieben.h"
#include "TovraneCore/Dateien.h"
#include "TovraneCore/Zwischendatei.h"
#include "TovraneCore/plattform/Deskriptor.h"

using namespace ablagetest;
using Auftrag::Absicht;

namespace {

// Inbox <t>/E, library <t>/L, done folder <t>/D (not there yet).
struct Eingang {
  TempOrdner t;
  std::string e = t / "E";
  std::string l = t / "L";
  std::string d = t / "D";
  Eingang() {
    legeOrdnerAn(e);
    legeOrdnerAn(l);
  }
  // An item of the inbox entry whose result was filed into the library.
  Auftrag::Posten abgelegt(const std::string& relativ, Absicht absicht = Absicht::umrechnen) const {
    schreibe(e + "/" + relativ, "ton " + relativ);
    schreibe(l + "/" + relativ, "abgelegt");
    return posten(e + "/" + relativ, absicht, l + "/" + relativ);
  }
};

}  // namespace

TEST(AuftragEingang, Fertig) {
  Eingang g;
  auto p = g.abgelegt("A/01.flac");
  EXPECT_TRUE(Auftrag::istFertig(p, g.l));
  EXPECT_TRUE(Auftrag::istFertig(p, g.l + "/"));
  EXPECT_FALSE(Auftrag::istFertig(p, std::nullopt));
  EXPECT_FALSE(Auftrag::istFertig(p, std::string()));
  EXPECT_FALSE(Auftrag::istFertig(p, g.t / "L/A/01.fla"));
  // A result below a folder that only begins like the library.
  schreibe(g.t / "L2/x.flac", "x");
  EXPECT_FALSE(Auftrag::istFertig(posten(g.e + "/A/x.flac", Absicht::umrechnen, g.t / "L2/x.flac"), g.l));
  // A playlist track filed into the playlists folder beside the library;
  // the same name inside some other folder is not filed.
  schreibe(g.t / "Wiedergabelisten/Liste/1 x.flac", "x");
  EXPECT_TRUE(Auftrag::istFertig(
      posten(g.e + "/Liste/1 x.flac", Absicht::umrechnen, g.t / "Wiedergabelisten/Liste/1 x.flac"), g.l));
  schreibe(g.t / "Anderswo/Wiedergabelisten/Liste/1 x.flac", "x");
  EXPECT_FALSE(Auftrag::istFertig(
      posten(g.e + "/Liste/1 x.flac", Absicht::umrechnen, g.t / "Anderswo/Wiedergabelisten/Liste/1 x.flac"), g.l));
  fs::remove(g.l + "/A/01.flac");
  EXPECT_FALSE(Auftrag::istFertig(p, g.l));
  for (const Absicht a : Auftrag::alleAbsichten()) {
    const auto q = posten(g.e + "/A/02.flac", a);
    EXPECT_EQ(Auftrag::istFertig(q, g.l), a == Absicht::zielVorhanden) << Auftrag::rawValue(a);
  }
}

// An item whose target was there already is finished -- but with a library
// not while the result another run left beside it (taken up by this run)
// lies anywhere but in the library.
TEST(AuftragEingang, FremdesErgebnisIstErstImArchivFertig) {
  Eingang g;
  schreibe(g.e + "/A/01 (432 Hz).flac", "ergebnis");
  schreibe(g.l + "/A/01.flac", "abgelegt");
  const struct {
    std::optional<std::string> ergebnis;
    std::optional<std::string> sammlung;
    bool fertig;
  } faelle[] = {
      {std::nullopt, g.l, true},                    // nothing taken up
      {g.e + "/A/01 (432 Hz).flac", g.l, false},    // taken up, still beside its source
      {g.l + "/A/01.flac", g.l, true},              // taken up and filed
      {g.l + "/A/02.flac", g.l, false},             // filed, and gone since
      {g.e + "/A/01 (432 Hz).flac", std::nullopt, true},  // no library: beside the source is its place
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.ergebnis.value_or("-"));
    EXPECT_EQ(Auftrag::istFertig(posten(g.e + "/A/01.flac", Absicht::zielVorhanden, f.ergebnis), f.sammlung), f.fertig);
  }
}

TEST(AuftragEingang, FertigesAlbumZiehtUm) {
  Eingang g;
  const std::vector<Auftrag::Posten> posten = {g.abgelegt("Album/01.flac"), g.abgelegt("Album/02.flac")};
  schreibe(g.e + "/Album/cover.jpg", "bild");
  const auto r = Auftrag::leereEingang(posten, g.e, g.d, g.l);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], (Auftrag::Geraeumt{g.e + "/Album", g.d + "/Album", std::nullopt}));
  EXPECT_TRUE(r[0].gelungen());
  EXPECT_FALSE(da(g.e + "/Album"));
  EXPECT_EQ(lies(g.d + "/Album/01.flac"), "ton Album/01.flac");
  EXPECT_EQ(lies(g.d + "/Album/cover.jpg"), "bild");
  EXPECT_TRUE(da(g.d + "/" + Durchreise::markenname));
  EXPECT_TRUE(da(g.e + "/" + Durchreise::markenname));
  EXPECT_FALSE(da(g.l + "/" + Durchreise::markenname));
}

TEST(AuftragEingang, UnfertigesBleibt) {
  struct Fall {
    const char* was;
    std::function<std::vector<Auftrag::Posten>(Eingang&)> bereite;
    std::optional<std::string> sammlung;  // "-" stands for the library of the fixture
    std::string grund;
  };
  const std::vector<Fall> faelle = {
      {"one item without tone",
       [](Eingang& g) {
         schreibe(g.e + "/Album/02.flac", "stumm");
         return std::vector<Auftrag::Posten>{g.abgelegt("Album/01.flac"), posten(g.e + "/Album/02.flac", Absicht::keinTon)};
       },
       "-", lok("eingang.nichtFertigEins", 1, 2, std::string("02.flac"))},  // one of two: singular
      {"no library given",
       [](Eingang& g) {
         return std::vector<Auftrag::Posten>{g.abgelegt("Album/01.flac"), g.abgelegt("Album/02.flac")};
       },
       std::nullopt, lok("eingang.nichtFertig", 2, 2, std::string("01.flac"))},
      {"a folder in it cannot be read: told as a folder, not counted as a track",
       [](Eingang& g) {
         legeOrdnerAn(g.e + "/Album/Geheim");
         std::vector<Auftrag::Posten> p = Auftrag::fehlerposten({g.e + "/Album/Geheim"});
         p.push_back(g.abgelegt("Album/01.flac"));
         return p;
       },
       "-", lok("eingang.ordnerUnlesbar", std::string("Geheim"))},
      {"two folders cannot be read and one of three tracks is not finished",
       [](Eingang& g) {
         legeOrdnerAn(g.e + "/Album/A");
         legeOrdnerAn(g.e + "/Album/B");
         schreibe(g.e + "/Album/03.flac", "stumm");
         std::vector<Auftrag::Posten> p = Auftrag::fehlerposten({g.e + "/Album/A", g.e + "/Album/B"});
         p.push_back(g.abgelegt("Album/01.flac"));
         p.push_back(g.abgelegt("Album/02.flac"));
         p.push_back(posten(g.e + "/Album/03.flac", Absicht::keinTon));
         return p;
       },
       "-", lok("eingang.ordnerUnlesbarMehr", 2, std::string("A")) + " " +
               lok("eingang.nichtFertigEins", 1, 3, std::string("03.flac"))},
      {"the entry's place in the done folder is taken",
       [](Eingang& g) {
         schreibe(g.d + "/Album/alt.txt", "schon da");
         return std::vector<Auftrag::Posten>{g.abgelegt("Album/01.flac")};
       },
       "-", lok("eingang.dortSchon")},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.was);
    Eingang g;
    const auto posten = f.bereite(g);
    const auto r = Auftrag::leereEingang(posten, g.e, g.d, f.sammlung == "-" ? std::optional<std::string>(g.l) : f.sammlung);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].grund, f.grund);
    EXPECT_FALSE(r[0].gelungen());
    // Unfinished items are no failure of the emptying; a taken place is.
    EXPECT_EQ(r[0].gescheitert(), f.grund == lok("eingang.dortSchon"));
    EXPECT_EQ(lies(g.e + "/Album/01.flac"), "ton Album/01.flac");
    EXPECT_FALSE(da(g.d + "/Album/01.flac"));
  }
}

// Another run over the same inbox moved the entry to the done folder while
// this one worked: nothing of it stays, so nothing "stays" -- whatever this
// run's items say (results beside the sources, no library given).
TEST(AuftragEingang, VonAnderemLaufWeggeraeumtBleibtNichtLiegen) {
  Eingang g;
  const std::vector<Auftrag::Posten> posten = {g.abgelegt("Album/01.flac"), g.abgelegt("Album/02.flac")};
  Verschieben::ordnerAnlegen(g.d);
  Verschieben::verschiebe(g.e + "/Album", g.d + "/Album");
  for (const std::optional<std::string>& sammlung : {std::optional<std::string>(), std::optional<std::string>(g.l)}) {
    const auto r = Auftrag::leereEingang(posten, g.e, g.d, sammlung);
    EXPECT_TRUE(r.empty()) << r[0].von << ": " << r[0].grund.value_or("");
  }
  EXPECT_EQ(lies(g.d + "/Album/01.flac"), "ton Album/01.flac");
}

TEST(AuftragEingang, GanzEingepflegtesIstErledigt) {
  // Every file of the entry was moved into the library (filed with its
  // source): the entry is done, no failure; an emptied folder goes too.
  Eingang g;
  schreibe(g.l + "/Single.flac", "abgelegt");
  schreibe(g.l + "/Liste/01.flac", "abgelegt");
  legeOrdnerAn(g.e + "/Playlist Sommer");
  const std::vector<Auftrag::Posten> posten = {
      ablagetest::posten(g.e + "/Single.flac", Absicht::schonAmZiel, g.l + "/Single.flac"),
      ablagetest::posten(g.e + "/Playlist Sommer/01.flac", Absicht::schonAmZiel, g.l + "/Liste/01.flac")};
  const auto r = Auftrag::leereEingang(posten, g.e, g.d, g.l);
  EXPECT_TRUE(r.empty()) << r[0].von << ": " << r[0].grund.value_or("");
  EXPECT_FALSE(da(g.e + "/Playlist Sommer"));
  EXPECT_FALSE(da(g.d));
}

TEST(AuftragEingang, ZwischendateienReisenNichtMit) {
  // A hidden intermediate of a run inside an entry: one nobody holds (a run
  // cut short, however recently, also a stretch cut short that proves
  // nothing) goes before the entry moves, and is counted; one a writer
  // holds keeps the entry in the inbox, which is no failure: a file as
  // another run's, the partial folder of a move in progress as a leftover.
  const struct {
    const char* was;
    const char* name;
    bool ordner;
    bool gehalten;
    const char* grund;  // none: the entry moves
  } faelle[] = {
      {"frei", ".01 (432 Hz).teil.flac", false, false, nullptr},
      {"gehalten", ".01 (432 Hz).teil.flac", false, true, "eingang.andererLauf"},
      {"Signal ohne Nachsatz", ".01 (432 Hz).teil.f32", false, false, nullptr},
      {"Teilordner, frei", ".Bonus.1a2b3c4d.teil", true, false, nullptr},
      {"Teilordner, gehalten", ".Bonus.1a2b3c4d.teil", true, true, "eingang.zwischendateien"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    Eingang g;
    const std::vector<Auftrag::Posten> posten = {g.abgelegt("Album/CD 2/01.flac")};
    const std::string rest = g.e + "/Album/CD 2/" + f.name;
    Deskriptor sperre;
    if (f.ordner) {
      sperre = Deskriptor(Zwischendatei::legeOrdnerAn(rest, 0700));
      ASSERT_TRUE(sperre.offen());
      schreibe(rest + "/02.flac", "halb");
      if (!f.gehalten) sperre.schliesse();
    } else {
      schreibe(rest, "halb");
      if (f.gehalten) sperre = Deskriptor(Dateien::sperre(rest));
    }
    ASSERT_EQ(sperre.offen(), f.gehalten);
    int weg = -1;
    const auto r = Auftrag::leereEingang(posten, g.e, g.d, g.l, &weg);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].grund, f.grund ? std::optional(lok(f.grund)) : std::nullopt);
    EXPECT_FALSE(r[0].gescheitert());
    EXPECT_EQ(weg, f.grund ? 0 : 1);
    EXPECT_FALSE(da(g.d + "/Album/CD 2/" + f.name));
    EXPECT_EQ(da(g.d + "/Album/CD 2/01.flac"), !f.grund);
    EXPECT_EQ(da(rest), f.grund != nullptr);
  }
}

TEST(AuftragEingang, UnterbrocheneVerschiebungWirdVollendet) {
  // A move across volumes cut short after the entry's copy took its name in
  // the done folder: the inbox still holds all of it (or, after part of the
  // clean-up, some of it). The entry counts as moved and its rest goes.
  Eingang g;
  const std::vector<Auftrag::Posten> posten = {g.abgelegt("Album/01.flac"), g.abgelegt("Album/CD 2/02.flac"),
                                               g.abgelegt("Single.flac")};
  schreibe(g.e + "/Album/cover.jpg", "bild");
  legeOrdnerAn(g.d);
  fs::copy(g.e + "/Album", g.d + "/Album", fs::copy_options::recursive);
  fs::copy_file(g.e + "/Single.flac", g.d + "/Single.flac");
  fs::remove(g.e + "/Album/cover.jpg");
  const auto r = Auftrag::leereEingang(posten, g.e, g.d, g.l);
  ASSERT_EQ(r.size(), 2u);
  for (const auto& e : r) EXPECT_TRUE(e.gelungen()) << e.von << ": " << e.grund.value_or("");
  EXPECT_FALSE(da(g.e + "/Album"));
  EXPECT_FALSE(da(g.e + "/Single.flac"));
  EXPECT_EQ(lies(g.d + "/Album/CD 2/02.flac"), "ton Album/CD 2/02.flac");
  EXPECT_EQ(lies(g.d + "/Album/cover.jpg"), "bild");
}

TEST(AuftragEingang, ReihenfolgeEinzeldateiUndFremdePosten) {
  Eingang g;
  schreibe(g.e + "/x.flac", "einzeln");
  schreibe(g.t / "anderswo/y.flac", "draussen");
  const std::vector<Auftrag::Posten> posten = {g.abgelegt("alpha/01.flac"), g.abgelegt("Zeta/01.flac"),
                                               ablagetest::posten(g.e + "/x.flac", Absicht::zielVorhanden),
                                               ablagetest::posten(g.t / "anderswo/y.flac", Absicht::zielVorhanden)};
  const auto r = Auftrag::leereEingang(posten, g.e, g.d, g.l);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].von, g.e + "/Zeta");
  EXPECT_EQ(r[1].von, g.e + "/alpha");
  EXPECT_EQ(r[2].von, g.e + "/x.flac");
  for (const auto& x : r) EXPECT_TRUE(x.gelungen()) << *x.grund;
  EXPECT_EQ(lies(g.d + "/x.flac"), "einzeln");
  EXPECT_EQ(lies(g.t / "anderswo/y.flac"), "draussen");
}

TEST(AuftragEingang, LeeresWirdVonUntenHerGeraeumt) {
  Eingang g;
  // A finished entry that holds only litter and an empty folder goes away.
  auto p = g.abgelegt("Album/01.flac");
  fs::remove(g.e + "/Album/01.flac");
  schreibe(g.e + "/Album/.DS_Store", "streu");
  schreibe(g.e + "/Album/Thumbs.db", "streu");  // the litter of shared drives too
  legeOrdnerAn(g.e + "/Album/Scans/leer");
  schreibe(g.e + "/Album/Scans/desktop.ini", "streu");
  // Top-level folders without items: litter only goes, a picture stays.
  schreibe(g.e + "/Leer/.DS_Store", "streu");
  schreibe(g.e + "/Leer/DESKTOP.INI", "streu");
  schreibe(g.e + "/Bilder/cover.jpg", "bild");
  // A folder named like the litter file is no litter.
  schreibe(g.e + "/Tarnung/.DS_Store/wichtig.txt", "wichtig");
  // A link loop ends, and the folder holding it stays.
  legeOrdnerAn(g.e + "/Schleife");
  ::symlink("..", (g.e + "/Schleife/zurueck").c_str());
  // A link to an empty folder elsewhere: neither the link nor what it
  // points to is removed.
  schreibe(g.t / "draussen/.DS_Store", "fremd");
  ::symlink((g.t / "draussen").c_str(), (g.e + "/Verweis").c_str());

  EXPECT_TRUE(Auftrag::nurNochLeer(g.e + "/Album"));
  EXPECT_FALSE(Auftrag::nurNochLeer(g.e + "/Schleife"));
  EXPECT_FALSE(Auftrag::nurNochLeer(g.e + "/Tarnung"));
  EXPECT_FALSE(Auftrag::nurNochLeer(g.e + "/Bilder/cover.jpg"));
  EXPECT_FALSE(Auftrag::nurNochLeer(g.e + "/fehlt"));

  const auto r = Auftrag::leereEingang({p}, g.e, g.d, g.l);
  EXPECT_TRUE(r.empty());
  EXPECT_FALSE(da(g.e + "/Album"));
  EXPECT_FALSE(da(g.e + "/Leer"));
  EXPECT_FALSE(da(g.d));  // nothing moved, so no done folder
  EXPECT_EQ(lies(g.e + "/Bilder/cover.jpg"), "bild");
  EXPECT_EQ(lies(g.e + "/Tarnung/.DS_Store/wichtig.txt"), "wichtig");
  EXPECT_TRUE(da(g.e + "/Schleife/zurueck"));
  EXPECT_TRUE(da(g.e + "/Verweis"));
  EXPECT_EQ(lies(g.t / "draussen/.DS_Store"), "fremd");
}

TEST(AuftragEingang, ErledigtOrdnerNichtAnlegbar) {
  Eingang g;
  schreibe(g.d, "eine Datei, wo der Erledigt-Ordner hin soll");
  const std::vector<Auftrag::Posten> posten = {g.abgelegt("A/01.flac"), g.abgelegt("B/01.flac")};
  const auto r = Auftrag::leereEingang(posten, g.e, g.d, g.l);
  ASSERT_EQ(r.size(), 2u);
  for (const auto& x : r) {
    ASSERT_TRUE(x.grund);
    EXPECT_NE(x.grund->find(Verschieben::ursache(ENOTDIR)), std::string::npos) << *x.grund;
  }
  EXPECT_EQ(lies(g.e + "/A/01.flac"), "ton A/01.flac");
  EXPECT_EQ(lies(g.e + "/B/01.flac"), "ton B/01.flac");
}

TEST(AuftragEingangGetrennt, ErledigtAufAnderemDatentraeger) {
  Eingang g;
  Tmpfs zweit(g.t.pfad());
  ABLAGE_BRAUCHT(zweit.bereit());
  const auto posten = std::vector<Auftrag::Posten>{g.abgelegt("Album/01.flac"), g.abgelegt("Album/CD 2/01.flac")};
  const auto r = Auftrag::leereEingang(posten, g.e, zweit / "D", g.l);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(r[0].gelungen()) << *r[0].grund;
  EXPECT_EQ(lies(zweit / "D/Album/CD 2/01.flac"), "ton Album/CD 2/01.flac");
  EXPECT_FALSE(da(g.e + "/Album"));
  EXPECT_EQ(namen(zweit / "D"), (std::vector<std::string>{".quenlar-durchreise", "Album"}));
}

TEST(AuftragEingangGetrennt, ErledigtVollOderSchreibgeschuetzt) {
  for (const bool voll : {true, false}) {
    SCOPED_TRACE(voll ? "done volume full" : "done volume read-only");
    Eingang g;
    Tmpfs klein(g.t.pfad(), "64k");
    ABLAGE_BRAUCHT(klein.bereit());
    const auto p = g.abgelegt("Album/01.flac");
    const std::string gross(300000, 'a');
    schreibe(g.e + "/Album/01.flac", gross);
    legeOrdnerAn(klein / "D");
    if (!voll) {
      ASSERT_TRUE(klein.nurLesen(true));
    }
    const auto r = Auftrag::leereEingang({p}, g.e, klein / "D", g.l);
    ASSERT_EQ(r.size(), 1u);
    ASSERT_TRUE(r[0].grund);
    EXPECT_NE(r[0].grund->find(Verschieben::ursache(voll ? ENOSPC : EROFS)), std::string::npos) << *r[0].grund;
    EXPECT_EQ(lies(g.e + "/Album/01.flac"), gross);
    if (voll) {
      EXPECT_EQ(namen(klein / "D"), std::vector<std::string>{".quenlar-durchreise"});
    }
  }
}
