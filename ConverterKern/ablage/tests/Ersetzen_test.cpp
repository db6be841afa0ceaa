// In-place replacement: the original into the backup, the result into its
// place; every refusal changes nothing, every late failure puts the
// original back or says where it lies.
#include "ConverterKern/ablage/Ersetzen.h"

#include <gtest/gtest.h>

#include <functional>

#include "ConverterKern/ablage/AblageProbe.h"
#include "ConverterKern/testhilfe/AblageTestHilfe.h"
#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/allgemein/Sprache.h"
#include "ConverterKern/ablage/Verschieben.h"

using namespace ablagetest;
using Auftrag::Absicht;

namespace {

// A library <t>/Musik/Sammlung with one album and a converted result
// beside the original.
struct Sammlung {
  // Declared first because members are initialised in this order and each path below is built from
  // this folder.
  TempOrdner t;
  std::string wurzel = t / "Musik/Sammlung";
  std::string album = wurzel + "/Anna/Reise";
  std::string original = album + "/01 Morgen.flac";
  std::string ergebnis = album + "/01 Morgen (432 Hz).flac";
  Sammlung() {
    schreibe(original, "original");
    schreibe(ergebnis, "ergebnis");
  }
  // The qualified name is needed: inside the struct, the member posten() hides the free function
  // that it calls.
  Auftrag::Posten posten() const { return ablagetest::posten(original, Absicht::umrechnen, ergebnis); }
  // Worked out anew on each call from what is on disk, since a backup folder that already exists
  // can decide the name.
  std::string sicherung() const { return Ersetzen::sicherungswurzel(wurzel, "432", "de"); }
};

// Installs a hook that runs once the original lies in the backup and before the result takes its
// place, so a test can disturb the swap at that point. The hook is shared state and the lambdas
// capture locals of the test by reference. The destructor therefore clears it; otherwise a later
// swap would call into variables that no longer exist.
struct Probe {
  explicit Probe(std::function<void(const std::string&)> f) { AblageProbe::nachSicherung = std::move(f); }
  ~Probe() { AblageProbe::nachSicherung = nullptr; }
};

}  // namespace

TEST(Ersetzen, Sicherungswurzel) {
  TempOrdner t;
  legeOrdnerAn(t / "Musik/Sammlung");
  // The grandparent of the library is writable: the backup lies beside
  // the library's parent.
  EXPECT_EQ(Ersetzen::sicherungswurzel(t / "Musik/Sammlung", "432", "de"), t / "Originale vor 432");
  // With neither folder present, the language alone picks the name.
  EXPECT_EQ(Ersetzen::sicherungswurzel(t / "Musik/Sammlung", "432", "en"), t / "Originals before 432");
  legeOrdnerAn(t / "Originals before 528");
  // The existing English folder wins although German is asked for, so a change of language does
  // not spread the backups for one pitch over two folders.
  EXPECT_EQ(Ersetzen::sicherungswurzel(t / "Musik/Sammlung", "528", "de"), t / "Originals before 528");
  // A target display never leads out of the base folder.
  EXPECT_EQ(Pfadteile::ohneName(Ersetzen::sicherungswurzel(t / "Musik/Sammlung", "../x", "de")), t.pfad());
  EXPECT_EQ(Ersetzen::sicherungsPraefix, "Originale vor ");
  // Each prefix ends in a blank because the target display follows directly: "Originale vor " and
  // "432" give "Originale vor 432".
  EXPECT_EQ(Ersetzen::sicherungsPraefixe(), (std::vector<std::string>{"Originale vor ", "Originals before "}));
}

TEST(Ersetzen, TauschtOriginalUndErgebnis) {
  Sammlung s;
  // The outcome has two levels: an empty optional means there was nothing to swap, while a value
  // with grund set means the swap was refused or failed. That is why the tests assert g before
  // they look inside it.
  const auto g = Ersetzen::tausche(s.posten(), s.sicherung(), s.wurzel);
  ASSERT_TRUE(g);
  EXPECT_TRUE(g->gelungen()) << *g->grund;
  EXPECT_EQ(g->ziel, s.original);
  // The path below the library root, Anna/Reise/01 Morgen.flac, is repeated below the backup root,
  // so files of the same name from different albums do not collide.
  EXPECT_EQ(g->sicherung, s.t / "Originale vor 432/Anna/Reise/01 Morgen.flac");
  EXPECT_EQ(lies(s.original), "ergebnis");
  EXPECT_EQ(lies(*g->sicherung), "original");
  EXPECT_FALSE(da(s.ergebnis));
}

TEST(Ersetzen, NeueEndungBeiAnderemFormat) {
  Sammlung s;
  const std::string mp3 = s.album + "/02 Abend.mp3";
  const std::string ergebnis = s.album + "/02 Abend (432 Hz).flac";
  schreibe(mp3, "mp3");
  schreibe(ergebnis, "flac");
  const auto g = Ersetzen::tausche(posten(mp3, Absicht::umrechnen, ergebnis), s.sicherung(), s.wurzel);
  ASSERT_TRUE(g && g->gelungen());
  // The target joins the stem of the original with the extension of the result: "02 Abend.mp3" and
  // ".flac" give "02 Abend.flac". The backup keeps the old extension.
  EXPECT_EQ(g->ziel, s.album + "/02 Abend.flac");
  EXPECT_EQ(lies(s.album + "/02 Abend.flac"), "flac");
  EXPECT_EQ(lies(s.t / "Originale vor 432/Anna/Reise/02 Abend.mp3"), "mp3");
  EXPECT_FALSE(da(mp3));
}

TEST(Ersetzen, OhneErgebnisKeinBefund) {
  Sammlung s;
  // An item that names no result yields an empty optional. One that names a result which is gone
  // from disk is a refusal with a reason, as the first case of the table below shows.
  EXPECT_FALSE(Ersetzen::tausche(posten(s.original, Absicht::umrechnen), s.sicherung(), s.wurzel));
}

TEST(Ersetzen, AblehnungenAendernNichts) {
  struct Fall {
    const char* was;
    // Prepares the disk in a fresh library and returns the item to swap, so each case can break
    // one condition and leave the others intact.
    std::function<Auftrag::Posten(Sammlung&)> bereite;
    std::string schluessel;
    // Whether the refusal still names a backup path; here that is so only when the place in the
    // backup is already taken.
    bool mitSicherung;
  };
  const std::vector<Fall> faelle = {
      {"result deleted before the swap",
       [](Sammlung& s) {
         fs::remove(s.ergebnis);
         return s.posten();
       },
       "ersetzen.keinErgebnis", false},
      {"result written elsewhere",
       [](Sammlung& s) {
         // Still inside the library, so only the rule that the result must lie in the folder of
         // its original is broken.
         schreibe(s.wurzel + "/anders/01 Morgen (432 Hz).flac", "woanders");
         return posten(s.original, Absicht::umrechnen, s.wurzel + "/anders/01 Morgen (432 Hz).flac");
       },
       "ersetzen.nichtDaneben", false},
      {"source outside the library",
       [](Sammlung& s) {
         schreibe(s.t / "Eingang/x.flac", "x");
         schreibe(s.t / "Eingang/x (432 Hz).flac", "y");
         return posten(s.t / "Eingang/x.flac", Absicht::umrechnen, s.t / "Eingang/x (432 Hz).flac");
       },
       "ersetzen.nichtInSammlung", false},
      {"source in a folder that only begins like the library",
       [](Sammlung& s) {
         // Gives Musik/Sammlung2, which has the library path as a plain string prefix. The test
         // for "inside" must therefore end at a path separator, or this file would count as part
         // of the library.
         schreibe(s.wurzel + "2/x.flac", "x");
         schreibe(s.wurzel + "2/x (432 Hz).flac", "y");
         return posten(s.wurzel + "2/x.flac", Absicht::umrechnen, s.wurzel + "2/x (432 Hz).flac");
       },
       "ersetzen.nichtInSammlung", false},
      {"backup place taken by an earlier run",
       [](Sammlung& s) {
         // The content must differ from "original": a byte-identical file in this place counts as
         // a finished backup and the swap goes ahead.
         schreibe(s.t / "Originale vor 432/Anna/Reise/01 Morgen.flac", "frueher");
         return s.posten();
       },
       "ersetzen.sicherungBesetzt", true},
      {"a FLAC of the original's name beside a WAV original",
       [](Sammlung& s) {
         // The WAV would become "03 Nacht.flac", a name that belongs to another file, whose
         // content a swap would destroy.
         schreibe(s.album + "/03 Nacht.wav", "wav");
         schreibe(s.album + "/03 Nacht.flac", "daneben");
         schreibe(s.album + "/03 Nacht (432 Hz).flac", "neu");
         return posten(s.album + "/03 Nacht.wav", Absicht::umrechnen, s.album + "/03 Nacht (432 Hz).flac");
       },
       "ersetzen.zielBesetzt", false},
      {"a file whose name differs from the original's only by case",
       [](Sammlung& s) {
         // The target is "04 Tag.flac", from the stem and the extension of the result. This needs
         // a file system that tells case apart; elsewhere the first two writes would reach the
         // same file.
         schreibe(s.album + "/04 Tag.FLAC", "gross");
         schreibe(s.album + "/04 Tag.flac", "klein, eine andere Datei");
         schreibe(s.album + "/04 Tag (432 Hz).flac", "neu");
         return posten(s.album + "/04 Tag.FLAC", Absicht::umrechnen, s.album + "/04 Tag (432 Hz).flac");
       },
       "ersetzen.zielBesetzt", false},
      {"the original is a link",
       [](Sammlung& s) {
         schreibe(s.t / "woanders.flac", "echt");
         ::symlink((s.t / "woanders.flac").c_str(), (s.album + "/05 Link.flac").c_str());
         schreibe(s.album + "/05 Link (432 Hz).flac", "neu");
         return posten(s.album + "/05 Link.flac", Absicht::umrechnen, s.album + "/05 Link (432 Hz).flac");
       },
       "ersetzen.keineDatei", false},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.was);
    Sammlung s;
    const Auftrag::Posten p = f.bereite(s);
    // Taken after bereite, which itself writes files, and over the whole temporary folder, so a
    // stray file in the backup or outside the library would show up as well.
    std::map<std::string, std::string> vorher;
    for (const auto& e : fs::recursive_directory_iterator(s.t.pfad()))
      if (e.is_regular_file()) vorher[e.path().string()] = *lies(e.path().string());
    const auto g = Ersetzen::tausche(p, s.sicherung(), s.wurzel);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->grund, lok(f.schluessel));
    // A refused item reports its own source path as the target, since the file has not moved.
    EXPECT_EQ(g->ziel, p.pfad);
    EXPECT_EQ(g->sicherung.has_value(), f.mitSicherung);
    std::map<std::string, std::string> nachher;
    for (const auto& e : fs::recursive_directory_iterator(s.t.pfad()))
      if (e.is_regular_file()) nachher[e.path().string()] = *lies(e.path().string());
    EXPECT_EQ(vorher, nachher);
  }
  // The source being the library root itself.
  Sammlung s;
  // The root is a folder and has no path below itself to repeat in the backup. Only the presence
  // of a reason is checked, not which one.
  const auto g = Ersetzen::tausche(posten(s.wurzel, Absicht::umrechnen, s.ergebnis), s.sicherung(), s.wurzel);
  ASSERT_TRUE(g);
  EXPECT_NE(g->grund, std::nullopt);
}

TEST(Ersetzen, LetzterSchrittMisslingtOriginalKommtZurueck) {
  Sammlung s;
  // Taking the result away after the backup leaves the last step nothing to move, which forces the
  // way back.
  Probe probe([&](const std::string&) { fs::rename(s.ergebnis, s.t / "weggenommen.flac"); });
  const auto g = Ersetzen::tausche(s.posten(), s.sicherung(), s.wurzel);
  ASSERT_TRUE(g);
  ASSERT_FALSE(g->gelungen());
  EXPECT_EQ(lies(s.original), "original");
  EXPECT_EQ(g->ziel, s.original);
  EXPECT_FALSE(da(s.t / "Originale vor 432/Anna/Reise/01 Morgen.flac"));
}

TEST(Ersetzen, LetzterSchrittUndRueckwegMisslingenGrundNenntDieSicherung) {
  Sammlung s;
  // Besides removing the result, the hook puts a new file in the original's place. Moving the
  // original back would overwrite "dazwischen", so it stays in the backup and the reason must
  // contain its full path, the user's only pointer to it.
  Probe probe([&](const std::string&) {
    fs::rename(s.ergebnis, s.t / "weggenommen.flac");
    schreibe(s.original, "dazwischen");
  });
  const auto g = Ersetzen::tausche(s.posten(), s.sicherung(), s.wurzel);
  ASSERT_TRUE(g && g->grund && g->sicherung);
  EXPECT_NE(g->grund->find(*g->sicherung), std::string::npos) << *g->grund;
  EXPECT_EQ(lies(*g->sicherung), "original");
  EXPECT_EQ(lies(s.original), "dazwischen");
}

TEST(ErsetzenGetrennt, SicherungAufAnderemDatentraeger) {
  Sammlung s;
  // A plain rename cannot cross volumes, so the original has to be copied and then removed. Being
  // declared after s, this volume is destroyed before the temporary folder that s owns.
  Tmpfs zweit(s.t.pfad());
  ABLAGE_BRAUCHT(zweit.bereit());
  const auto g = Ersetzen::tausche(s.posten(), zweit / "Sicherung", s.wurzel);
  ASSERT_TRUE(g && g->gelungen());
  EXPECT_EQ(lies(zweit / "Sicherung/Anna/Reise/01 Morgen.flac"), "original");
  EXPECT_EQ(lies(s.original), "ergebnis");
}

TEST(ErsetzenGetrennt, SicherungVollOderSchreibgeschuetzt) {
  for (const bool voll : {true, false}) {
    SCOPED_TRACE(voll ? "backup volume full" : "backup volume read-only");
    Sammlung s;
    // 300000 bytes against a volume of 64k (65536 bytes): the copy starts and runs out of space
    // partway, rather than failing at once.
    const std::string gross(300000, 'o');
    schreibe(s.original, gross);
    Tmpfs klein(s.t.pfad(), "64k");
    ABLAGE_BRAUCHT(klein.bereit());
    if (!voll) {
      ASSERT_TRUE(klein.nurLesen(true));
    }
    const auto g = Ersetzen::tausche(s.posten(), klein / "Sicherung", s.wurzel);
    ASSERT_TRUE(g && g->grund);
    EXPECT_NE(g->grund->find(Verschieben::ursache(voll ? ENOSPC : EROFS)), std::string::npos) << *g->grund;
    EXPECT_EQ(lies(s.original), gross);
    EXPECT_EQ(lies(s.ergebnis), "ergebnis");
    // A full volume may take the folders and part of the data before it fails, so the broken copy
    // must be gone again. On the read-only volume nothing could be created at all.
    if (voll) {
      EXPECT_EQ(namen(klein / "Sicherung/Anna/Reise"), std::vector<std::string>{});
    }
  }
}

TEST(Ersetzen, GleicheKopieInDerSicherungGiltAlsGesichert) {
  // A move across volumes cut short after the copy took its name: the
  // original lies in the library and, byte-identical, in the backup.
  Sammlung s;
  // The same place as in the refused case with "frueher", but now with the bytes of the original.
  // The swap accepts this copy as the backup and carries on to the last step.
  const std::string b = s.t / "Originale vor 432/Anna/Reise/01 Morgen.flac";
  schreibe(b, "original");
  const auto g = Ersetzen::tausche(s.posten(), s.sicherung(), s.wurzel);
  ASSERT_TRUE(g && g->gelungen()) << g->grund.value_or("");
  EXPECT_EQ(lies(s.original), "ergebnis");
  EXPECT_EQ(lies(b), "original");
  EXPECT_EQ(namen(s.album), std::vector<std::string>{"01 Morgen.flac"});
}

// Completing what an interrupted run left: tiny real FLAC files, since a
// result is only put in place when it is a plausible conversion.
TEST(ErsetzenNachholen, ErgebnisDanebenOderOriginalSchonGesichert) {
  const Auftrag::Einstellungen e;
  {
    SCOPED_TRACE("result beside its original, not swapped");
    Sammlung s;
    const std::string o = flac(s.original, false), r = flac(s.ergebnis, true);
    // The item names only the original and no result; nachholen has to find "01 Morgen (432
    // Hz).flac" beside it by itself.
    const auto g = Ersetzen::nachholen(posten(s.original, Absicht::zielVorhanden), e, s.sicherung(), s.wurzel);
    ASSERT_TRUE(g && g->gelungen()) << g->grund.value_or("");
    EXPECT_EQ(g->ziel, s.original);
    EXPECT_EQ(lies(s.original), r);
    EXPECT_EQ(lies(*g->sicherung), o);
  }
  {
    SCOPED_TRACE("original in the backup, result under its own name");
    Sammlung s;
    const std::string b = s.t / "Originale vor 432/Anna/Reise/01 Morgen.flac";
    const std::string o = flac(b, false), r = flac(s.ergebnis, true);
    fs::remove(s.original);
    // Here the item is the result itself and the way is worked out backwards: without " (432 Hz)"
    // the name is "01 Morgen.flac", and the file at the same relative path in the backup shows
    // that the first half of the swap was done.
    const auto g = Ersetzen::nachholen(posten(s.ergebnis, Absicht::bereitsUmgestimmt), e, s.sicherung(), s.wurzel);
    ASSERT_TRUE(g && g->gelungen()) << g->grund.value_or("");
    EXPECT_EQ(g->ziel, s.original);
    EXPECT_EQ(g->sicherung, b);
    EXPECT_EQ(lies(s.original), r);
    EXPECT_EQ(lies(b), o);
    EXPECT_FALSE(da(s.ergebnis));
  }
}

TEST(ErsetzenNachholen, NichtsZuVollendenOderUnplausibel) {
  const Auftrag::Einstellungen e;
  Sammlung s;
  const std::string o = flac(s.original, false);
  // A result that does not fit the original (a tenth of a second against a
  // second) is never put in its place.
  const std::string kurz = flac(s.ergebnis, true);
  // Two channels of 44100 frames at 44100 Hz make exactly one second. This overwrites the short
  // original written above, so the lengths no longer agree.
  Tondatei::schreibe(Tondatei::Inhalt(std::vector<std::vector<float>>(2, std::vector<float>(44100, 0.1f)), 44100,
                                      Tondatei::Format::flac, 16),
                     s.original);
  const std::string lang = *lies(s.original);
  const auto g = Ersetzen::nachholen(posten(s.original, Absicht::zielVorhanden), e, s.sicherung(), s.wurzel);
  ASSERT_TRUE(g && g->grund);
  EXPECT_EQ(*g->grund, lok("ersetzen.unplausibel"));
  EXPECT_EQ(lies(s.original), lang);
  EXPECT_EQ(lies(s.ergebnis), kurz);
  // Not even the backup folder exists, so plausibility is judged before the first step that
  // changes the disk.
  EXPECT_FALSE(da(s.sicherung()));
  // Nothing half done: a result whose original is still in place, an item
  // that this run converts, a marked file beside without a matching backup.
  EXPECT_FALSE(Ersetzen::nachholen(posten(s.ergebnis, Absicht::bereitsUmgestimmt), e, s.sicherung(), s.wurzel));
  EXPECT_FALSE(Ersetzen::nachholen(posten(s.original, Absicht::umrechnen), e, s.sicherung(), s.wurzel));
  // With a library root that does not contain the source, nachholen stays silent, whereas tausche
  // answers the same situation with a reason.
  EXPECT_FALSE(Ersetzen::nachholen(posten(s.original, Absicht::zielVorhanden), e, s.sicherung(), s.t / "Andere"));
  fs::remove(s.original);
  // Now the original's place is free but the backup is still empty, so nothing proves that this
  // result belongs to an interrupted swap.
  EXPECT_FALSE(Ersetzen::nachholen(posten(s.ergebnis, Absicht::bereitsUmgestimmt), e, s.sicherung(), s.wurzel));
  // Two originals in the backup that would both give this result: not ours
  // to choose.
  flac(s.t / "Originale vor 432/Anna/Reise/01 Morgen.wav", false);
  // Extensions are dropped when looking for the original, so both "01 Morgen.wav" and "01
  // Morgen.aiff" would lead to "01 Morgen.flac". With two candidates the result stays under its
  // own name.
  flac(s.t / "Originale vor 432/Anna/Reise/01 Morgen.aiff", false);
  EXPECT_FALSE(Ersetzen::nachholen(posten(s.ergebnis, Absicht::bereitsUmgestimmt), e, s.sicherung(), s.wurzel));
  EXPECT_EQ(lies(s.ergebnis), kurz);
}
