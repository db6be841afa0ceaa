#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "ConverterKern/auftrag/Auftrag.h"
#include "ConverterKern/lauf/AuftragReste.h"
#include "ConverterKern/testhilfe/AuftragTestHilfe.h"
#include "TovraneCore/Zwischendatei.h"
#include "TovraneCore/plattform/Deskriptor.h"

namespace {

using namespace Auftrag;
using auftragtest::alter;
using auftragtest::da;
using auftragtest::leer;
using auftragtest::TempOrdner;
namespace fs = std::filesystem;

Posten posten(const std::string& pfad) {
  return Posten{.pfad = pfad, .name = fs::path(pfad).filename().string(), .format = "FLAC",
                .absicht = Absicht::umrechnen};
}

TEST(Reste, Namen) {
  const struct {
    const char* name;
    bool zwischen;
  } faelle[] = {
      {".Lied (432 Hz).teil.flac", true},
      {".Lied (432 Hz).teil.FLAC", true},
      {".Lied (432 Hz).teil.m4a", true},
      {".a.teil.aifc", true},
      {".Lied (432 Hz).teil.f32", true},            // signal kept by the album pass
      {".Lied (432 Hz).flac.teil.1A2B3C4D", true},  // head rewrite, as written by the tag code
      {".Lied (432 Hz).flac.1a2b3c4d.teil", true},  // head rewrite, other spelling
      {"Lied.teil.flac", false},                    // not hidden
      {".Lied.teil", false},                        // no point after "teil"
      {".teil.flac", false},
      {".Lied.teil.txt", false},                    // not an audio extension
      {".Lied.teil.flac.bak", false},
      {".Lied.teil.", false},
      {".Notizen.teil.1A2B3C4D", false},            // the rewritten file is no audio file
      {".Lied.flac.1A2B3C4.teil", false},
      {".Lied.flac.teil", true},                    // a copy across volumes (filing, backup, inbox)
      {".cover.jpg.teil", true},                    // a companion picture's copy
      {".2026-03-01-091542.txt.0a1b2c3d.teil", true},  // notice file
      {".Platte.cue.0A1B2C3D.teil", true},          // cue sheet
      {".Bericht.txt.teil", true},                  // report
      {".quenlar-E621E1F8-C36C-495A-93FC-0C247A3E6E5F.m4a", true},  // tag rewrite of an M4A result
      {".quenlar-E621E1F8-C36C-495A-93FC.m4a", false},
      {".quenlar-E621E1F8-C36C-495A-93FC-0C247A3E6E5F.m4b", false},
      {".Notizen.doc.teil", false},                 // no kind this program writes
      {".bashrc.teil", false},
      {".DS_Store", false},
      {".quenlar-neu", false},
  };
  for (const auto& f : faelle) EXPECT_EQ(istZwischenname(f.name), f.zwischen) << f.name;
  // The partial folder of a folder moved across volumes.
  EXPECT_TRUE(istZwischenordner(".Platte.1a2b3c4d.teil"));
  EXPECT_TRUE(istZwischenordner(".Best of 1999.0A1B2C3D.teil"));
  EXPECT_FALSE(istZwischenordner(".Platte.teil"));
  EXPECT_FALSE(istZwischenordner("..1a2b3c4d.teil"));
  EXPECT_FALSE(istZwischenordner("Platte.1a2b3c4d.teil"));
}

TEST(Reste, NameZuLang) {
  EXPECT_FALSE(nameZuLang(std::string(255, 'a')));
  EXPECT_TRUE(nameZuLang(std::string(256, 'a')));
  std::string zweiBytes;
  for (int i = 0; i < 128; ++i) zweiBytes += "\xC3\xA4";  // 128 x "ä" = 256 bytes
  EXPECT_TRUE(nameZuLang(zweiBytes));
  EXPECT_FALSE(nameZuLang(zweiBytes.substr(2)));
  EXPECT_EQ(hoechsteNamenslaenge, 255u);
  EXPECT_EQ(restAlterMindestens, 600.0);
}

TEST(Reste, RaeumtFreieZwischendateienDerQuellordner) {
  // Nobody holds them: they go however young, also a signal that proves
  // nothing (no whole trailer: a stretch cut short). Kept signals wait by
  // their own rule (the store's tests).
  TempOrdner t;
  const auto jetzt = std::chrono::system_clock::now();
  fs::create_directories(t / "M/Unter");
  leer(t / "M/a.flac");
  leer(t / "M/b.flac");
  const struct {
    const char* name;
    double alterS;
    bool bleibt;
  } dateien[] = {
      {"M/.Lied (432 Hz).teil.flac", 601, false},
      {"M/.Lied2 (432 Hz).teil.flac", 0, false},
      {"M/.Genau (432 Hz).teil.flac", 600, false},
      {"M/.x.flac.teil.0A1B2C3D", 1, false},
      {"M/.Lied (432 Hz).teil.f32", 1, false},
      {"M/.Alt (432 Hz).teil.f32", 600, false},
      {"M/Lied.teil.flac", 9999, true},
      {"M/.Lied.teil", 9999, true},
      {"M/Unter/.c (432 Hz).teil.flac", 9999, true},  // sub-folders are not looked at
  };
  for (const auto& d : dateien) {
    leer(t / d.name, "x");
    alter(t / d.name, jetzt, d.alterS);
  }
  // A folder and a link with an intermediate's name are never removed.
  fs::create_directory(t / "M/.Ordner.teil.flac");
  alter(t / "M/.Ordner.teil.flac", jetzt, 9999);
  leer(t / "fremd.flac");
  fs::create_symlink(t / "fremd.flac", t / "M/.Link.teil.flac");
  alter(t / "M/.Link.teil.flac", jetzt, 9999);

  // Two items in one folder: one listing, each file removed once.
  EXPECT_EQ(raeumeReste({posten(t / "M/a.flac"), posten(t / "M/b.flac")}, jetzt), 6);
  for (const auto& d : dateien) EXPECT_EQ(da(t / d.name), d.bleibt) << d.name;
  EXPECT_TRUE(fs::is_directory(t / "M/.Ordner.teil.flac"));
  EXPECT_TRUE(da(t / "M/.Link.teil.flac"));
  EXPECT_TRUE(da(t / "fremd.flac"));
  EXPECT_EQ(raeumeReste({posten(t / "M/a.flac")}, jetzt), 0);
  EXPECT_EQ(raeumeReste({posten(t / "fehlt/a.flac")}, jetzt), 0);
  EXPECT_EQ(raeumeReste({}, jetzt), 0);
}

TEST(Reste, Schreibordner) {
  // Every folder the run writes into besides the sources' own.
  TempOrdner t;
  fs::create_directories(t / "Musik/Sammlung/Anna/Platte");
  const std::string q = t / "Musik/Sammlung/Anna/Platte/01 a.flac";
  auftragtest::flac(q, {{"ALBUMARTIST", "Anna"}, {"ALBUM", "Reise"}, {"TITLE", "Morgen"}, {"TRACKNUMBER", "1"}});
  // Albums moved into the done folder earlier, and a link out of it.
  fs::create_directories(t / "Erledigt/Platte/CD 2");
  fs::create_directory_symlink(t / "Musik", t / "Erledigt/Verweis");
  Einstellungen e;
  e.einpflegenNach = t / "Musik/Bib";
  const std::vector<std::string> ordner =
      schreibordner({posten(q)}, e, {.ersetzenIn = t / "Musik/Sammlung", .sicherung = t / "Sicherung", .erledigt = t / "Erledigt"});
  const std::vector<std::string> erwartet = {
      t / "Erledigt",
      t / "Erledigt/Platte",
      t / "Erledigt/Platte/CD 2",
      t / "Musik/Bib/.quenlar-neu",
      t / "Musik/Bib/.quenlar-weg",
      t / "Musik/Bib/Anna/Reise (432 Hz)",
      t / "Originale vor 432/Anna/Reise (432 Hz)",  // an original displaced in the library
      t / "Sicherung",
      t / "Sicherung/Anna/Platte",  // the original replaced in place
  };
  EXPECT_EQ(ordner, erwartet);
  EXPECT_TRUE(schreibordner({posten(q)}, Einstellungen{}, {}).empty());
}

TEST(Reste, WeitereOrdnerUndTeilordner) {
  // The folders a run writes into besides the sources' (a library album, a
  // done folder): their leftovers go too, a partial folder of a move with
  // what is in it, a young one as well; a folder of another shape stays.
  TempOrdner t;
  const auto jetzt = std::chrono::system_clock::now();
  fs::create_directories(t / "Q");
  fs::create_directories(t / "L/Anna/Reise");
  fs::create_directories(t / "D/.Platte.1a2b3c4d.teil/CD 1");
  fs::create_directories(t / "D/.Jung.0a0b0c0d.teil");
  fs::create_directories(t / "D/.Fremd.teil");
  leer(t / "Q/a.flac");
  leer(t / "D/.Platte.1a2b3c4d.teil/CD 1/01.flac", "x");
  const struct {
    const char* name;
    double alterS;
    bool bleibt;
  } eintraege[] = {
      {"L/Anna/Reise/.01 Morgen.flac.teil", 9999, false},
      {"L/Anna/Reise/.quenlar-E621E1F8-C36C-495A-93FC-0C247A3E6E5F.m4a", 9999, false},
      {"L/Anna/Reise/01 Morgen.flac", 9999, true},
      {"D/.Platte.1a2b3c4d.teil", 9999, false},
      {"D/.Jung.0a0b0c0d.teil", 10, false},
      {"D/.Fremd.teil", 9999, true},
  };
  for (const auto& e : eintraege) {
    if (!fs::is_directory(t / e.name)) leer(t / e.name, "x");
    alter(t / e.name, jetzt, e.alterS);
  }
  EXPECT_EQ(raeumeReste({posten(t / "Q/a.flac")}, jetzt, {t / "L/Anna/Reise", t / "D", t / "fehlt"}), 4);
  for (const auto& e : eintraege) EXPECT_EQ(da(t / e.name), e.bleibt) << e.name;
  // A partial folder whose mover holds its lock stays, however old.
  fs::create_directories(t / "D/.Offen.1a2b3c4d.teil");
  alter(t / "D/.Offen.1a2b3c4d.teil", jetzt, 9999);
  {
    const int fd = ::open((t / "D/.Offen.1a2b3c4d.teil").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_EQ(raeumeReste({}, jetzt, {t / "D"}), 0);
    ::close(fd);
  }
  EXPECT_EQ(raeumeReste({}, jetzt, {t / "D"}), 1);
}

TEST(Reste, GesperrteDateiBleibt) {
  // A conversion that is still writing holds the lock of its intermediate
  // from its creation on; its file stays however old its time stamp looks.
  TempOrdner t;
  const auto jetzt = std::chrono::system_clock::now();
  const std::string zwischen = t / ".Lied (432 Hz).teil.flac";
  {
    Deskriptor sperre(Zwischendatei::legeAn(zwischen, O_WRONLY, 0644));
    ASSERT_TRUE(sperre.offen());
    EXPECT_TRUE(da(zwischen));
    alter(zwischen, jetzt, 5000);
    EXPECT_EQ(raeumeReste({posten(t / "Lied.flac")}, jetzt), 0);
    EXPECT_TRUE(da(zwischen));
    // Another thread with the lock of a moved holder: still held.
    Deskriptor weiter = std::move(sperre);
    std::thread([&] { EXPECT_EQ(raeumeReste({posten(t / "Lied.flac")}, jetzt), 0); }).join();
  }
  EXPECT_EQ(raeumeReste({posten(t / "Lied.flac")}, jetzt), 1);
  EXPECT_FALSE(da(zwischen));
}

}  // namespace
