// The filing run: each collision rule, backups of displaced originals, and
// that after every failure each original still exists byte-identical at a
// place the result names.
#include "ConverterKern/ablage/EinpflegenLauf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <thread>

#include "ConverterKern/ablage/AblageProbe.h"
#include "ConverterKern/testhilfe/AblageTestHilfe.h"
#include "Etiketten/FremdeEtiketten.h"
#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/allgemein/Sprache.h"
#include "ConverterKern/ablage/Verschieben.h"

using namespace ablagetest;
using Auftrag::Absicht;

namespace {

// Results written as plain text carry no tags, so album and title fall back to folder and file
// name: "E/Reise/01 Morgen (432 Hz).flac" is expected at "Reise/01 Morgen.flac" below the library
// root.
const std::string muster = "{album}/{titel}.{endung}";

// Inbox <t>/E, library <t>/M/L; its backup root is <t>/Originale vor 432.
struct Ablage {
  // Must stay the first member: the three paths below are built from it, and members are
  // initialised in the order of their declaration.
  TempOrdner t;
  std::string eingang = t / "E";
  std::string wurzel = t / "M/L";
  std::string sicherung = t / "Originale vor 432";
  // Creates the library root alone. The backup folder is left out on purpose, so a run has to make
  // it, and one test can put a plain file in its place.
  Ablage() { legeOrdnerAn(wurzel); }

  // A converted item of the inbox album `album`: its source and its result
  // "<name> (432 Hz).flac"; the result holds `inhalt`.
  Auftrag::Posten ergebnis(const std::string& album, const std::string& name, const std::string& inhalt) const {
    // Source and result get different bytes, so a check of the content also tells which of the two
    // files arrived.
    const std::string quelle = eingang + "/" + album + "/" + name + ".flac";
    const std::string ergebnis = eingang + "/" + album + "/" + name + " (432 Hz).flac";
    schreibe(quelle, "quelle " + name);
    schreibe(ergebnis, inhalt);
    return posten(quelle, Absicht::umrechnen, ergebnis);
  }
  // Without a `lauf` a call knows nothing of targets given out before. Tests about two items with
  // one target have to pass the same object to both calls.
  std::optional<Einpflegen::Ergebnis> sortiere(const Auftrag::Posten& p, Einpflegen::Lauf* lauf = nullptr) const {
    return Einpflegen::sortiere(p, wurzel, muster, "432", lauf);
  }
};

// Every regular file below `wurzel` with its bytes.
std::map<std::string, std::string> bestand(const std::string& wurzel) {
  // Links are tested first because is_regular_file() follows them: a link replaced by a copy of
  // its target would otherwise look unchanged. Folders are not recorded, so an empty folder left
  // behind needs a check of its own with namen().
  std::map<std::string, std::string> b;
  for (const auto& e : fs::recursive_directory_iterator(wurzel))
    if (e.is_symlink())
      b[e.path().string()] = "-> " + fs::read_symlink(e.path()).string();
    else if (e.is_regular_file())
      b[e.path().string()] = *lies(e.path().string());
  return b;
}

// Sets the global hook that a run calls once the displaced original is in the backup and before
// the new file is moved in. The destructor clears it even when an ASSERT leaves the test early;
// otherwise the hook would fire in later tests with dangling references.
struct Probe {
  explicit Probe(std::function<void(const std::string&)> f) { AblageProbe::nachSicherung = std::move(f); }
  ~Probe() { AblageProbe::nachSicherung = nullptr; }
};

// Returns only the picture type lines of the FLAC file. In that format type 0 means "other" and
// type 3 "front cover".
std::string bildtypen(const std::string& flac) {
  return testhilfe::sh("metaflac --list --block-type=PICTURE " + testhilfe::zitiere(flac) + " | grep '  type:'");
}

// The length is given because the data contains zero bytes: built from the bare literal, the
// string would end after the first eight bytes.
const std::string kleinesPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x02\x00"
    "\x00\x00\x90\x77\x53\xde\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\x00\x00\x03\x01\x01\x00\xc9"
    "\xfe\x92\xef\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    69);

}  // namespace

// Converting requires a result before the item may be filed. Four other intents are filed with the
// source itself, and the rest stay in the inbox. None of the files exists here, so a positive
// answer does not depend on the disk.
TEST(EinpflegenLauf, DarfEinsortiertWerden) {
  struct Fall {
    Absicht absicht;
    bool mitErgebnis;
    bool darf;
  };
  const std::vector<Fall> faelle = {
      {Absicht::umrechnen, true, true},          {Absicht::umrechnen, false, false},
      {Absicht::schonAmZiel, false, true},       {Absicht::sprache, false, true},
      {Absicht::unsicher, false, true},          {Absicht::bereitsUmgestimmt, false, true},
      {Absicht::ausgenommen, false, false},      {Absicht::keinTon, false, false},
      {Absicht::formatUnbekannt, false, false},  {Absicht::zielVorhanden, false, false},
      {Absicht::fehler, false, false},
  };
  Ablage a;
  for (const Fall& f : faelle) {
    SCOPED_TRACE(Auftrag::rawValue(f.absicht));
    const auto p = posten(a.eingang + "/A/x.flac", f.absicht,
                          f.mitErgebnis ? std::optional<std::string>(a.eingang + "/A/x (432 Hz).flac") : std::nullopt);
    EXPECT_EQ(Einpflegen::darfEinsortiertWerden(p), f.darf);
  }
  // An item that may not be filed yields no result at all, which differs from a skip: a skip has a
  // result with `uebersprungen` and a reason.
  EXPECT_FALSE(a.sortiere(posten(a.eingang + "/A/x.flac", Absicht::ausgenommen)));
}

TEST(EinpflegenLauf, LegtDasErgebnisAbUndMerktDenZielweg) {
  Ablage a;
  Einpflegen::Lauf lauf;
  const auto p = a.ergebnis("Reise", "01 Morgen", "neu");
  const auto e = a.sortiere(p, &lauf);
  ASSERT_TRUE(e);
  EXPECT_FALSE(e->uebersprungen) << e->grund.value_or("");
  // What moves is the converted result, so `von` names that path and not the item's source.
  EXPECT_EQ(e->von, *p.ergebnisPfad);
  EXPECT_EQ(e->nach, a.wurzel + "/Reise/01 Morgen.flac");
  EXPECT_EQ(e->grund, std::nullopt);
  EXPECT_EQ(e->sicherung, std::nullopt);
  EXPECT_EQ(lies(e->nach), "neu");
  EXPECT_FALSE(da(*p.ergebnisPfad));
  // The run compares target paths without regard to case, so two spelled differently count as the
  // same place.
  EXPECT_TRUE(lauf.hat(a.wurzel + "/REISE/01 morgen.flac"));
}

// Each case must end in a skip with exactly the expected reason and leave the tree as it was. A
// new rule needs just one more entry in the table.
TEST(EinpflegenLauf, Kollisionsregeln) {
  struct Fall {
    const char* was;
    // Prepares the library and returns the item to file.
    std::function<Auftrag::Posten(Ablage&)> bereite;
    // A function rather than a string, because a reason can contain a path in the temporary
    // folder, which is known only once the case has its own Ablage.
    std::function<std::string(const Ablage&)> grund;
  };
  const auto text = [](std::string t) { return [t](const Ablage&) { return t; }; };
  const std::vector<Fall> faelle = {
      {"the file already is at its target, spelled otherwise",
       [](Ablage& a) {
         // The tags expand to "REISE/01 MORGEN.flac", which differs from the present path only by
         // case. The file must be recognised as itself and neither renamed nor treated as a
         // collision with another one.
         const std::string f = a.wurzel + "/Reise/01 Morgen.flac";
         flac(f, false, {{"TITLE", "01 MORGEN"}, {"ALBUM", "REISE"}});
         return posten(f, Absicht::schonAmZiel);
       },
       text("liegt schon dort")},
      {"a converted file occupies the target",
       [](Ablage& a) {
         // The `true` makes flac() write a file that counts as converted. Such a file is not
         // displaced into the backup; only an unconverted original makes way for a result.
         flac(a.wurzel + "/Reise/01 Morgen.flac", true);
         return a.ergebnis("Reise", "01 Morgen", "neu");
       },
       text("liegt dort schon")},
      {"the backup place is taken",
       [](Ablage& a) {
         // An unconverted file would normally move to the backup, but a different file already has
         // that place. Going on would destroy one of the two originals, so the new result waits in
         // the inbox.
         schreibe(a.wurzel + "/Reise/01 Morgen.flac", "unverwandelt");
         schreibe(a.sicherung + "/Reise/01 Morgen.flac", "aeltere Sicherung");
         return a.ergebnis("Reise", "01 Morgen", "neu");
       },
       text("liegt dort schon, Sicherung besetzt")},
      {"the source was deleted after the run",
       [](Ablage& a) {
         auto p = a.ergebnis("Reise", "01 Morgen", "neu");
         fs::remove(*p.ergebnisPfad);
         return p;
       },
       text("die Quelle ist nicht mehr da")},
      {"the source was deleted and another file lies at its target",
       [](Ablage& a) {
         // Counterpart to VonAnderemLaufAbgelegtIstErledigt: the file at the target has another
         // title and is not the recorded source, so its presence must not pass for a finished
         // filing.
         const std::string f = a.eingang + "/Reise/01 Morgen.flac";
         flac(f, true, {{"TITLE", "01 Morgen"}, {"ALBUM", "Reise"}});
         Auftrag::Posten p = posten(f, Absicht::bereitsUmgestimmt);
         // The state has to be recorded while the file still exists, hence before the remove
         // below.
         p.quellstand = Auftrag::Dateistand::von(f);
         flac(a.wurzel + "/Reise/01 Morgen.flac", true, {{"TITLE", "anders"}});
         fs::remove(f);
         return p;
       },
       text("die Quelle ist nicht mehr da")},
      {"a different file whose name differs only by case",
       [](Ablage& a) {
         // On a case-sensitive volume both names could exist side by side. The run refuses anyway
         // and names the existing spelling in its reason.
         schreibe(a.wurzel + "/Reise/01 morgen.flac", "andere Datei");
         return a.ergebnis("Reise", "01 Morgen", "neu");
       },
       text(lok("einpflegen.andereSchreibweise", std::string("01 morgen.flac")))},
      {"a link occupies the target",
       [](Ablage& a) {
         // The link leads to a regular file, so a check that follows links would take it for an
         // ordinary unconverted file and move it to the backup.
         schreibe(a.t / "irgendwo.flac", "verlinkt");
         legeOrdnerAn(a.wurzel + "/Reise");
         ::symlink((a.t / "irgendwo.flac").c_str(), (a.wurzel + "/Reise/01 Morgen.flac").c_str());
         return a.ergebnis("Reise", "01 Morgen", "neu");
       },
       [](const Ablage& a) { return lok("einpflegen.keineDatei", a.wurzel + "/Reise/01 Morgen.flac"); }},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.was);
    Ablage a;
    const Auftrag::Posten p = f.bereite(a);
    // Taken after the preparation and before the run, so any difference later comes from the run
    // alone.
    const auto vorher = bestand(a.t.pfad());
    const auto e = a.sortiere(p);
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->uebersprungen);
    ASSERT_TRUE(e->grund);
    EXPECT_EQ(*e->grund, f.grund(a));
    EXPECT_EQ(bestand(a.t.pfad()), vorher);  // nothing moved, nothing changed
  }
}

// Another run over the same inbox filed the file (filed with its source)
// after this run decided it: the very file lies at its target. Done, by that
// run: no skip, no failure, and nothing moves.
TEST(EinpflegenLauf, VonAnderemLaufAbgelegtIstErledigt) {
  Ablage a;
  const std::string f = a.eingang + "/Reise/01 Morgen.flac";
  flac(f, true, {{"TITLE", "01 Morgen"}, {"ALBUM", "Reise"}});
  Auftrag::Posten p = posten(f, Absicht::bereitsUmgestimmt);
  // Recorded before the rename. Renaming within one volume keeps the same file, which lets the run
  // recognise it at the target although the source path is gone.
  p.quellstand = Auftrag::Dateistand::von(f);
  const std::string z = a.wurzel + "/Reise/01 Morgen.flac";
  legeOrdnerAn(a.wurzel + "/Reise");
  fs::rename(f, z);
  const auto vorher = bestand(a.t.pfad());
  const auto e = a.sortiere(p);
  ASSERT_TRUE(e);
  EXPECT_FALSE(e->uebersprungen) << e->grund.value_or("");
  // This flag separates "done by another run" from a filing of its own; both have `uebersprungen`
  // false.
  EXPECT_TRUE(e->andererLauf);
  EXPECT_FALSE(e->gescheitert());
  EXPECT_EQ(e->nach, z);
  EXPECT_EQ(bestand(a.t.pfad()), vorher);
}

TEST(EinpflegenLauf, ZweiStueckeDesselbenZielwegs) {
  Ablage a;
  Einpflegen::Lauf lauf;
  const auto eins = a.ergebnis("A", "x", "erstes");
  const std::string zweitesErgebnis = a.eingang + "/zwei/y (432 Hz).flac";
  // The tags send "zwei/y" to "A/x.flac", the target the first item gets from its folder and file
  // name. flac() returns the bytes written, which are compared at the end.
  const std::string zweitesBytes = flac(zweitesErgebnis, false, {{"ALBUM", "A"}, {"TITLE", "x"}});
  const auto zwei = posten(a.eingang + "/zwei/y.flac", Absicht::umrechnen, zweitesErgebnis);
  // The order matters: the first item enters its target in `lauf`. Without that entry its plain
  // text would look like an unconverted original, and the second item would push it into the
  // backup.
  ASSERT_FALSE(a.sortiere(eins, &lauf)->uebersprungen);
  const auto e = a.sortiere(zwei, &lauf);
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->uebersprungen);
  EXPECT_EQ(e->grund, "denselben Zielweg hat in diesem Lauf schon ein anderes Stück bekommen — bleibt im Eingang");
  EXPECT_EQ(lies(a.wurzel + "/A/x.flac"), "erstes");
  EXPECT_EQ(lies(zweitesErgebnis), zweitesBytes);
}

// The backup repeats the path relative to the library, so "Reise/01 Morgen.flac" keeps its album
// folder there, and `sicherung` tells the caller where the original went.
TEST(EinpflegenLauf, UnverwandeltesOriginalGehtInDieSicherung) {
  Ablage a;
  schreibe(a.wurzel + "/Reise/01 Morgen.flac", "unverwandelt");
  const auto e = a.sortiere(a.ergebnis("Reise", "01 Morgen", "neu"));
  ASSERT_TRUE(e);
  EXPECT_FALSE(e->uebersprungen) << e->grund.value_or("");
  EXPECT_EQ(e->sicherung, a.sicherung + "/Reise/01 Morgen.flac");
  EXPECT_EQ(lies(a.sicherung + "/Reise/01 Morgen.flac"), "unverwandelt");
  EXPECT_EQ(lies(a.wurzel + "/Reise/01 Morgen.flac"), "neu");
}

TEST(EinpflegenLauf, MusterOhneOrtIstEinGrund) {
  Ablage a;
  const auto p = a.ergebnis("Reise", "01 Morgen", "neu");
  // A folder where the file should go.
  legeOrdnerAn(a.wurzel + "/Reise/01 Morgen.flac/drin");
  // A folder is neither overwritten nor moved to the backup. The item is skipped with a reason,
  // and the folder keeps its content.
  const auto e = a.sortiere(p);
  ASSERT_TRUE(e && e->uebersprungen && e->grund);
  EXPECT_EQ(lies(*p.ergebnisPfad), "neu");
  EXPECT_TRUE(istOrdner(a.wurzel + "/Reise/01 Morgen.flac/drin"));
}

TEST(EinpflegenLauf, UnverwandelteFlacBekommtTitelbild) {
  Ablage a;
  const std::string quelle = a.eingang + "/Reise/02 Abend.flac";
  flac(quelle, false);
  FremdeEtiketten::Bild bild;
  bild.daten.assign(kleinesPng.begin(), kleinesPng.end());
  bild.mime = "image/png";
  bild.breite = bild.hoehe = 1;
  bild.tiefe = 24;
  bild.art = 0;
  Metadaten::setzeBild(bild, quelle);
  // Makes sure the picture really starts as type 0; without this the check for type 3 at the end
  // could pass for the wrong reason.
  ASSERT_NE(bildtypen(quelle).find("type: 0"), std::string::npos) << bildtypen(quelle);
  const auto e = a.sortiere(posten(quelle, Absicht::schonAmZiel));
  ASSERT_TRUE(e && !e->uebersprungen) << e->grund.value_or("");
  EXPECT_NE(bildtypen(e->nach).find("type: 3"), std::string::npos) << bildtypen(e->nach);
}

// --- failures: every original stays somewhere the result names -----------

TEST(EinpflegenLauf, UnterbrocheneVerschiebungWirdVollendet) {
  // A move across volumes cut short: the file's copy took its name in the
  // library (or the displaced original's copy in the backup), the inbox copy
  // (or the original) was not removed yet. The rerun completes it.
  Ablage a;
  // The library already holds the same bytes as the inbox result, so only the removal from the
  // inbox is left to do. The target must still be noted in `lauf`, or a later item of the run
  // could claim it.
  const auto p = a.ergebnis("Reise", "01 Morgen", "neu");
  schreibe(a.wurzel + "/Reise/01 Morgen.flac", "neu");
  Einpflegen::Lauf lauf;
  const auto e = a.sortiere(p, &lauf);
  ASSERT_TRUE(e && !e->uebersprungen) << e->grund.value_or("");
  EXPECT_EQ(e->nach, a.wurzel + "/Reise/01 Morgen.flac");
  EXPECT_FALSE(da(*p.ergebnisPfad));
  EXPECT_EQ(lies(e->nach), "neu");
  EXPECT_TRUE(lauf.hat(e->nach));

  // Here the break came one step earlier: backup and library hold the same original. The occupied
  // backup place is accepted because the bytes match, and the new file replaces the library copy.
  const auto q = a.ergebnis("Reise", "02 Abend", "neu 2");
  schreibe(a.wurzel + "/Reise/02 Abend.flac", "unverwandelt");
  schreibe(a.sicherung + "/Reise/02 Abend.flac", "unverwandelt");
  const auto f = a.sortiere(q);
  ASSERT_TRUE(f && !f->uebersprungen) << f->grund.value_or("");
  EXPECT_EQ(f->sicherung, a.sicherung + "/Reise/02 Abend.flac");
  EXPECT_EQ(lies(a.wurzel + "/Reise/02 Abend.flac"), "neu 2");
  EXPECT_EQ(lies(a.sicherung + "/Reise/02 Abend.flac"), "unverwandelt");

  // A file that only looks alike stays where it is.
  const auto r = a.ergebnis("Reise", "03 Nacht", "neu 3");
  // The content starts with the same "neu 3" but is longer, so a comparison of the beginning would
  // not do. The backup differs as well, so neither half of the move counts as already done.
  schreibe(a.wurzel + "/Reise/03 Nacht.flac", "neu 3 anders");
  schreibe(a.sicherung + "/Reise/03 Nacht.flac", "etwas anderes");
  const auto g = a.sortiere(r);
  ASSERT_TRUE(g && g->uebersprungen);
  EXPECT_EQ(g->grund, "liegt dort schon, Sicherung besetzt");
  EXPECT_EQ(lies(*r.ergebnisPfad), "neu 3");
}

TEST(EinpflegenLaufFehler, ZielordnerNichtAnlegbar) {
  Ablage a;
  const auto p = a.ergebnis("Reise", "01 Morgen", "neu");
  // A plain file has the name of the album folder, so creating the folder fails with ENOTDIR. The
  // reason must carry the system's cause, not just say that filing failed.
  schreibe(a.wurzel + "/Reise", "eine Datei, wo der Ordner hin soll");
  const auto vorher = bestand(a.t.pfad());
  const auto e = a.sortiere(p);
  ASSERT_TRUE(e && e->uebersprungen && e->grund);
  EXPECT_NE(e->grund->find(Verschieben::ursache(ENOTDIR)), std::string::npos) << *e->grund;
  EXPECT_EQ(bestand(a.t.pfad()), vorher);
}

TEST(EinpflegenLaufFehler, SicherungsordnerNichtAnlegbar) {
  Ablage a;
  schreibe(a.wurzel + "/Reise/01 Morgen.flac", "unverwandelt");
  schreibe(a.sicherung, "eine Datei, wo die Sicherung hin soll");
  const auto p = a.ergebnis("Reise", "01 Morgen", "neu");
  const auto vorher = bestand(a.t.pfad());
  const auto e = a.sortiere(p);
  ASSERT_TRUE(e && e->uebersprungen && e->grund);
  // rfind with position 0 tests for a prefix: the reason first names the collision, then the cause
  // that kept the backup from being made.
  EXPECT_EQ(e->grund->rfind("liegt dort schon: ", 0), 0u) << *e->grund;
  EXPECT_EQ(bestand(a.t.pfad()), vorher);
}

TEST(EinpflegenLaufFehler, QuelleVerschwindetNachDerSicherung) {
  Ablage a;
  schreibe(a.wurzel + "/Reise/01 Morgen.flac", "unverwandelt");
  const auto p = a.ergebnis("Reise", "01 Morgen", "neu");
  // Takes the result away at the worst moment, when the original has left the library and its
  // successor has not arrived yet.
  Probe probe([&](const std::string&) { fs::rename(*p.ergebnisPfad, a.t / "beiseite.flac"); });
  const auto e = a.sortiere(p);
  ASSERT_TRUE(e && e->uebersprungen && e->grund);
  // The displaced original is back at its place, and the backup is empty.
  EXPECT_EQ(lies(a.wurzel + "/Reise/01 Morgen.flac"), "unverwandelt");
  EXPECT_FALSE(da(a.sicherung + "/Reise/01 Morgen.flac"));
  // After the way back there is no backup any more, so the result must not name one.
  EXPECT_EQ(e->sicherung, std::nullopt);
}

TEST(EinpflegenLaufFehler, RueckwegVersperrtGrundNenntDieSicherung) {
  Ablage a;
  schreibe(a.wurzel + "/Reise/01 Morgen.flac", "unverwandelt");
  const auto p = a.ergebnis("Reise", "01 Morgen", "neu");
  // The hook removes the result and also fills the freed target. The original cannot return
  // without overwriting the newcomer, so it stays in the backup, and both `sicherung` and the
  // reason must say where.
  Probe probe([&](const std::string&) {
    fs::rename(*p.ergebnisPfad, a.t / "beiseite.flac");
    schreibe(a.wurzel + "/Reise/01 Morgen.flac", "dazwischengekommen");
  });
  const auto e = a.sortiere(p);
  ASSERT_TRUE(e && e->uebersprungen && e->grund && e->sicherung);
  EXPECT_NE(e->grund->find(*e->sicherung), std::string::npos) << *e->grund;
  EXPECT_EQ(lies(*e->sicherung), "unverwandelt");
}

TEST(EinpflegenLaufFehler, ZweiterDatentraegerVoll) {
  TempOrdner t;
  Tmpfs klein(t.pfad(), "64k");
  ABLAGE_BRAUCHT(klein.bereit());
  const std::string wurzel = klein / "M/L";
  // 300000 bytes cannot fit on a volume of 64k (65536 bytes), so the copy fails on the way, after
  // the small original has already been displaced.
  const std::string gross(300000, 'g');
  const std::string quelle = t / "E/Reise/01 Morgen.flac";
  const std::string ergebnis = t / "E/Reise/01 Morgen (432 Hz).flac";
  schreibe(quelle, "quelle");
  schreibe(ergebnis, gross);
  schreibe(wurzel + "/Reise/01 Morgen.flac", "unverwandelt");
  const auto e = Einpflegen::sortiere(posten(quelle, Absicht::umrechnen, ergebnis), wurzel, muster, "432");
  ASSERT_TRUE(e && e->uebersprungen && e->grund);
  EXPECT_NE(e->grund->find(Verschieben::ursache(ENOSPC)), std::string::npos) << *e->grund;
  EXPECT_EQ(lies(ergebnis), gross);
  EXPECT_EQ(lies(wurzel + "/Reise/01 Morgen.flac"), "unverwandelt");
  // Lists the whole folder, because a partial copy under a temporary name would escape a check of
  // the target alone.
  EXPECT_EQ(namen(wurzel + "/Reise"), std::vector<std::string>{"01 Morgen.flac"});
}

TEST(EinpflegenLaufFehler, KeineLeerenOrdnerBleiben) {
  // The folders made for a file that then does not arrive go again.
  TempOrdner t;
  Tmpfs klein(t.pfad(), "64k");
  ABLAGE_BRAUCHT(klein.bereit());
  const std::string wurzel = klein / "M/L";
  legeOrdnerAn(wurzel);
  const std::string quelle = t / "E/Reise/01 Morgen.flac";
  const std::string ergebnis = t / "E/Reise/01 Morgen (432 Hz).flac";
  schreibe(quelle, "quelle");
  schreibe(ergebnis, std::string(300000, 'g'));
  const auto e = Einpflegen::sortiere(posten(quelle, Absicht::umrechnen, ergebnis), wurzel, muster, "432");
  ASSERT_TRUE(e && e->uebersprungen && e->grund);
  // Looks at the names directly, as bestand() would not show an empty "Reise". The library root
  // existed before the run and stays.
  EXPECT_EQ(namen(wurzel), std::vector<std::string>{});
}

TEST(EinpflegenLaufFehler, SammlungSchreibgeschuetzt) {
  TempOrdner t;
  Tmpfs zweit(t.pfad());
  ABLAGE_BRAUCHT(zweit.bereit());
  const std::string wurzel = zweit / "M/L";
  schreibe(wurzel + "/Reise/01 Morgen.flac", "unverwandelt");
  // Two items reach the write protection by different ways: this one needs a new album folder,
  // while the second finds its target occupied and would first have to displace the original.
  const std::string quelle = t / "E/Andere/02 Abend.flac";
  const std::string ergebnis = t / "E/Andere/02 Abend (432 Hz).flac";
  schreibe(quelle, "quelle");
  schreibe(ergebnis, "neu");
  const std::string quelle2 = t / "E/Reise/01 Morgen.flac";
  const std::string ergebnis2 = t / "E/Reise/01 Morgen (432 Hz).flac";
  schreibe(quelle2, "quelle");
  schreibe(ergebnis2, "neu2");
  // Protected only now, since the library had to be filled first.
  ASSERT_TRUE(zweit.nurLesen(true));
  const auto vorher = bestand(t.pfad());
  for (const auto& p : {posten(quelle, Absicht::umrechnen, ergebnis), posten(quelle2, Absicht::umrechnen, ergebnis2)}) {
    const auto e = Einpflegen::sortiere(p, wurzel, muster, "432");
    ASSERT_TRUE(e && e->uebersprungen && e->grund);
    EXPECT_NE(e->grund->find(Verschieben::ursache(EROFS)), std::string::npos) << *e->grund;
  }
  EXPECT_EQ(bestand(t.pfad()), vorher);
}

TEST(EinpflegenLaufFehler, EingangNurLesbarDieKopieGehtWieder) {
  TempOrdner t;
  Tmpfs zweit(t.pfad());
  ABLAGE_BRAUCHT(zweit.bereit());
  const std::string wurzel = zweit / "M/L";
  schreibe(wurzel + "/Reise/01 Morgen.flac", "unverwandelt");
  schreibe(t / "E/Reise/01 Morgen.flac", "quelle");
  schreibe(t / "E/Reise/01 Morgen (432 Hz).flac", "neu");
  // A second, read-only view of the inbox. The result can be read and copied from there but not
  // removed, so the move fails at its last step, when the copy is already in the library.
  Bindung sicht(t / "E", t / "E-sicht");
  ABLAGE_BRAUCHT(sicht.bereit() && sicht.nurLesen());
  const auto e = Einpflegen::sortiere(
      posten(t / "E-sicht/Reise/01 Morgen.flac", Absicht::umrechnen, t / "E-sicht/Reise/01 Morgen (432 Hz).flac"),
      wurzel, muster, "432");
  ASSERT_TRUE(e && e->uebersprungen && e->grund);
  // The inbox file could not leave, so the library is as before.
  EXPECT_EQ(lies(wurzel + "/Reise/01 Morgen.flac"), "unverwandelt");
  // Read through the original path, which shows the same file as the read-only view.
  EXPECT_EQ(lies(t / "E/Reise/01 Morgen (432 Hz).flac"), "neu");
  EXPECT_EQ(namen(wurzel + "/Reise"), std::vector<std::string>{"01 Morgen.flac"});
}

// --- backup paths, warnings, name tests ---------------------------------

TEST(EinpflegenLauf, Sicherungsweg) {
  TempOrdner t;
  const std::string wurzel = t / "Musik/Sammlung";
  const std::string listen = Einpflegen::listenwurzel(wurzel);
  const std::string listenName = Pfadteile::name(listen);
  EXPECT_EQ(Einpflegen::sicherungsweg(wurzel + "/Anna/Reise/01.flac", wurzel), "Anna/Reise/01.flac");
  // Dots in the path and a slash at the end of the root are resolved before comparing, so
  // different spellings of one place give the same backup path.
  EXPECT_EQ(Einpflegen::sicherungsweg(wurzel + "/./Anna/../Anna/01.flac", wurzel + "/"), "Anna/01.flac");
  // Playlists are filed outside the library root. Their folder name is kept in front, so that they
  // do not mix with the library's albums in the backup.
  EXPECT_EQ(Einpflegen::sicherungsweg(listen + "/Sommer/05 Song.flac", wurzel), listenName + "/Sommer/05 Song.flac");
  EXPECT_EQ(Einpflegen::sicherungsweg(t / "anderswo/x.flac", wurzel), "x.flac");
  // "Sammlung2" begins with the same text as the root but is not inside it. The comparison goes by
  // whole path components, and a file outside keeps only its name.
  EXPECT_EQ(Einpflegen::sicherungsweg(wurzel + "2/x.flac", wurzel), "x.flac");
}

TEST(EinpflegenLauf, WarnungVorDemAblegen) {
  TempOrdner t;
  legeOrdnerAn(t / "Medien/Sammlung");
  // This folder marks "Mediathek" as an Apple Music library, so a root deeper inside it gets the
  // warning even with an empty list of media folders.
  legeOrdnerAn(t / "Mediathek/Automatically Add to Music.localized");
  legeOrdnerAn(t / "Mediathek/Media/Musik");
  schreibe(t / "Album/01.flac", "x");
  schreibe(t / "Album/cover.jpg", "x");
  legeOrdnerAn(t / "Leer");
  schreibe(t / "Texte/liesmich.txt", "x");
  const std::string apple = lok("warnung.appleMusic");
  // A configured media folder counts itself and everything below it, with or without a slash at
  // its end; "Medien2" only shares the beginning of the name.
  EXPECT_EQ(Einpflegen::warnungFuer(t / "Medien", {t / "Medien"}), apple);
  EXPECT_EQ(Einpflegen::warnungFuer(t / "Medien/Sammlung", {t / "Medien/"}), apple);
  EXPECT_EQ(Einpflegen::warnungFuer(t / "Medien2", {t / "Medien"}), std::nullopt);
  EXPECT_EQ(Einpflegen::warnungFuer(t / "Mediathek/Media/Musik", {}), apple);
  EXPECT_TRUE(Einpflegen::inAppleMusicMediathek(t / "Mediathek/Media/Musik"));
  EXPECT_FALSE(Einpflegen::inAppleMusicMediathek(t / "Medien"));
  // Audio lying directly in the chosen root suggests that an album was picked instead of a
  // library. An empty folder, one with only text, or a missing one gives no warning.
  EXPECT_EQ(Einpflegen::warnungFuer(t / "Album", {}), lok("warnung.wurzelIstAlbum", std::string("Album")));
  EXPECT_EQ(Einpflegen::warnungFuer(t / "Leer", {}), std::nullopt);
  EXPECT_EQ(Einpflegen::warnungFuer(t / "Texte", {}), std::nullopt);
  EXPECT_EQ(Einpflegen::warnungFuer(t / "gibtsnicht", {}), std::nullopt);
  EXPECT_TRUE(Einpflegen::konfigurierteMedienordner().empty());
}

TEST(EinpflegenLauf, EchterHeimordnerKommtAusDerBenutzerdatenbank) {
  const char* alt = std::getenv("HOME");
  // Copied at once, because the pointer from getenv may become invalid when setenv changes the
  // variable.
  const std::string vorher = alt ? alt : "";
  const std::string echt = Einpflegen::echterHeimordner();
  ::setenv("HOME", "/tmp/quenlar-falsches-heim", 1);
  // EXPECT rather than ASSERT, so the test goes on after a mismatch and reaches the line that puts
  // HOME back for later tests.
  EXPECT_EQ(Einpflegen::echterHeimordner(), echt);
  ::setenv("HOME", vorher.c_str(), 1);
  EXPECT_FALSE(echt.empty());
  EXPECT_NE(echt, "/tmp/quenlar-falsches-heim");
}

// Only the file name and its immediate folder count: "/M/432er/x.flac" matches, "/432/M/A/x.flac"
// does not. The number must not be the tail of a longer one, as in "1432", and "Hz" may have any
// case or be absent.
TEST(EinpflegenLauf, ZielstimmungImNamen) {
  const std::vector<std::pair<std::string, bool>> faelle = {
      {"/M/A/432 Hz Mix.flac", true},       {"/M/Album (528 Hz)/01.flac", true}, {"/M/A/03 Lied (444 Hz).flac", true},
      {"/M/A/1432 Lied.flac", false},       {"/M/432er/x.flac", true},           {"/432/M/A/x.flac", false},
      {"x.flac", false},                    {"/M/A/Lied (432 HZ).FLAC", true},
  };
  for (const auto& [pfad, erwartet] : faelle) EXPECT_EQ(Einpflegen::zielstimmungImNamen(pfad), erwartet) << pfad;
}

TEST(EinpflegenLauf, VomConverter) {
  TempOrdner t;
  flac(t / "a.flac", true);
  flac(t / "b.flac", false);
  EXPECT_TRUE(Einpflegen::vomConverter(t / "a.flac"));
  EXPECT_FALSE(Einpflegen::vomConverter(t / "b.flac"));
  // A missing file simply counts as not converted and raises no error.
  EXPECT_FALSE(Einpflegen::vomConverter(t / "fehlt.flac"));
}

// Four threads note 200 different paths each, so exactly 800 must be there at the end; an entry
// lost to a race would lower the count.
TEST(EinpflegenLauf, LaufIstGleichzeitigBenutzbar) {
  Einpflegen::Lauf lauf;
  std::vector<std::thread> faeden;
  for (int f = 0; f < 4; ++f)
    faeden.emplace_back([&lauf, f] {
      for (int i = 0; i < 200; ++i) lauf.merke("/L/" + std::to_string(f) + "/" + std::to_string(i) + ".flac");
    });
  for (auto& f : faeden) f.join();
  EXPECT_EQ(lauf.vergeben().size(), 800u);
  // The last path of the last thread, "/L/3/199.flac", found despite other case and a "."
  // component. Threads count from 0 to 3, so nothing was noted under "/L/4".
  EXPECT_TRUE(lauf.hat("/l/./3/199.FLAC"));
  EXPECT_FALSE(lauf.hat("/L/4/0.flac"));
}
