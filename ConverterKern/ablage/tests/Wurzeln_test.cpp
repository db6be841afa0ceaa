// The roots of a run taken once: every spelling of a folder gives its one
// absolute path, and the settings that would scatter or lose files are
// refused before anything changes.
#include "ConverterKern/ablage/Wurzeln.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/testhilfe/AblageTestHilfe.h"

using namespace ablagetest;

namespace {

// The test runs in `ordner` while it lives.
struct ArbeitenIn {
  std::string vorher = std::filesystem::current_path().string();
  explicit ArbeitenIn(const std::string& ordner) { std::filesystem::current_path(ordner); }
  ~ArbeitenIn() { std::filesystem::current_path(vorher); }
};

}  // namespace

TEST(Wurzeln, JedeSchreibweiseGibtDenAbsolutenPfad) {
  TempOrdner t;
  const std::string musik = Pfad::aufgeloest(t / "Musik");
  const std::string sammlung = musik + "/Sammlung";
  legeOrdnerAn(sammlung + "/Album");
  std::filesystem::create_directory_symlink(sammlung, musik + "/Verweis");
  std::filesystem::create_symlink(sammlung + "/Album/a.flac", musik + "/Lied.flac");
  schreibe(sammlung + "/Album/a.flac", "a");

  struct Fall {
    std::string arbeitsordner, schreibweise;
  };
  const Fall faelle[] = {
      {sammlung, "."},
      {sammlung + "/Album", ".."},
      {musik, "Sammlung"},
      {musik, "Sammlung/"},
      {musik, "./Sammlung//Album/.."},
      {musik, "Verweis"},
      {musik, musik + "/Verweis/"},
      {sammlung, sammlung},
  };
  for (const Fall& f : faelle) {
    ArbeitenIn hier(f.arbeitsordner);
    const Ablage::Wurzelpruefung p =
        Ablage::pruefeWurzeln({.quellen = {f.schreibweise}, .sammlung = f.schreibweise, .ersetzenIn = f.schreibweise});
    ASSERT_FALSE(p.nein) << f.schreibweise << ": " << *p.nein;
    EXPECT_EQ(p.wurzeln.quellen, std::vector<std::string>{sammlung}) << f.schreibweise;
    EXPECT_EQ(p.wurzeln.sammlung, sammlung) << f.schreibweise;
    EXPECT_EQ(p.wurzeln.ersetzenIn, sammlung) << f.schreibweise;
    EXPECT_EQ(Ablage::pruefeWurzeln({.eingang = f.schreibweise}).wurzeln.eingang, sammlung) << f.schreibweise;
  }
  // A done folder that does not exist yet is taken as absolute as well.
  {
    ArbeitenIn hier(sammlung);
    const Ablage::Wurzelpruefung p = Ablage::pruefeWurzeln({.eingang = ".", .erledigt = "../neu/erledigt/"});
    ASSERT_FALSE(p.nein) << *p.nein;
    EXPECT_EQ(p.wurzeln.erledigt, musik + "/neu/erledigt");
    // A source given as a link to a file keeps the link's name.
    ArbeitenIn dort(musik);
    EXPECT_EQ(Ablage::pruefeWurzeln({.quellen = {"./Lied.flac"}}).wurzeln.quellen,
              std::vector<std::string>{musik + "/Lied.flac"});
  }
}

TEST(Wurzeln, Abgelehnt) {
  TempOrdner t;
  const std::string musik = Pfad::aufgeloest(t / "Musik");
  const std::string sammlung = musik + "/Sammlung";
  const std::string eingang = musik + "/Eingang";
  legeOrdnerAn(sammlung + "/SICH");
  legeOrdnerAn(eingang + "/Sammlung");
  // A library inside the folder its originals would go to without a backup
  // root of its own (the one beside its parent).
  const std::string inSicherung = musik + "/Originale vor 432/Sammlung";
  legeOrdnerAn(inSicherung);
  std::filesystem::create_directory_symlink(sammlung, musik + "/Verweis");

  struct Fall {
    Ablage::Wurzeln w;
    std::optional<std::string> teil;  // a piece of the reason; none: accepted
  };
  const Fall faelle[] = {
      // The backup protects the library only from outside it.
      {{.ersetzenIn = sammlung, .sicherung = sammlung}, "Die Sicherung (" + sammlung + ") darf nicht"},
      {{.ersetzenIn = sammlung, .sicherung = sammlung + "/SICH"}, "Die Sicherung (" + sammlung + "/SICH)"},
      {{.ersetzenIn = sammlung, .sicherung = musik + "/Verweis/neu"}, "Die Sicherung (" + sammlung + "/neu)"},
      {{.ersetzenIn = sammlung, .sicherung = musik}, "darf nicht in ihrer Sicherung (" + musik + ")"},
      {{.ersetzenIn = sammlung, .sicherung = musik + "/Originale vor 432"}, std::nullopt},
      {{.ersetzenIn = sammlung, .sicherung = sammlung + "-alt"}, std::nullopt},
      // Without one, the backup beside the library counts.
      {{.ersetzenIn = inSicherung, .zielAnzeige = "432"},
       "Die Sammlung (" + inSicherung + ") darf nicht in ihrer Sicherung (" + musik + "/Originale vor 432)"},
      {{.ersetzenIn = inSicherung}, std::nullopt},
      {{.ersetzenIn = inSicherung, .sicherung = t / "Sicherung", .zielAnzeige = "432"}, std::nullopt},
      {{.ersetzenIn = sammlung, .zielAnzeige = "432"}, std::nullopt},
      // The done folder must lie outside the inbox.
      {{.eingang = eingang, .erledigt = eingang}, "Der Erledigt-Ordner (" + eingang + ")"},
      {{.eingang = eingang, .erledigt = eingang + "/fertig"}, "darf nicht der Eingang (" + eingang + ") sein"},
      {{.eingang = eingang, .erledigt = eingang + " erledigt"}, std::nullopt},
      {{.sammlung = eingang + "/Sammlung", .eingang = eingang, .erledigt = musik + "/fertig"},
       "trüge sonst die Sammlung fort"},
      // ... and outside the library (filing or replacing): the originals
      // would sit among the results.
      {{.sammlung = sammlung, .eingang = eingang, .erledigt = sammlung},
       "Der Erledigt-Ordner (" + sammlung + ") darf nicht die Sammlung (" + sammlung + ")"},
      {{.sammlung = sammlung, .eingang = eingang, .erledigt = sammlung + "/SICH/alt"}, "darf nicht die Sammlung"},
      {{.ersetzenIn = sammlung, .eingang = eingang, .erledigt = musik + "/Verweis/erledigt"}, "darf nicht die Sammlung"},
      {{.sammlung = sammlung, .eingang = eingang, .erledigt = sammlung + "-erledigt"}, std::nullopt},
      {{.sammlung = sammlung, .erledigt = sammlung + "/erledigt"}, std::nullopt},  // no inbox emptied
      // A library must exist; a pattern and a target name must give names.
      {{.sammlung = musik + "/Samlung"}, "Die Sammlung „" + musik + "/Samlung“ gibt es nicht"},
      {{.ersetzenIn = musik + "/Samlung"}, "gibt es nicht"},
      {{.sammlung = sammlung, .muster = "{foo}/{titel}.{endung}"}, "unbekannten Platzhalter „{foo}“"},
      {{.sammlung = sammlung, .muster = "{kuenstler}/{Titel}"}, "„{Titel}“"},
      {{.sammlung = sammlung, .muster = "./"}, "ergibt keinen Dateinamen"},
      {{.sammlung = sammlung, .muster = "{kuenstler}/{nr} {titel} {x.{endung}"}, std::nullopt},
      {{.zielName = ""}, "Der Zielname ist leer"},
      {{.zielName = "  \t"}, "Der Zielname ist leer"},
      {{.zielName = "a/b"}, "enthält „/“"},
      {{.zielName = "Verdi"}, std::nullopt},
  };
  for (const Fall& f : faelle) {
    const Ablage::Wurzelpruefung p = Ablage::pruefeWurzeln(f.w);
    if (!f.teil) {
      EXPECT_FALSE(p.nein) << *p.nein;
      continue;
    }
    ASSERT_TRUE(p.nein) << *f.teil;
    EXPECT_NE(p.nein->find(*f.teil), std::string::npos) << *p.nein;
  }
  // Nothing was created on the way.
  EXPECT_EQ(namen(musik), (std::vector<std::string>{"Eingang", "Originale vor 432", "Sammlung", "Verweis"}));
  EXPECT_EQ(namen(sammlung), std::vector<std::string>{"SICH"});
}
