// Filing from an inbox end to end, as users leave their folders: a playlist
// with a repeated number is filed once and found again by the next run, a
// single file filed with its source counts as done.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <thread>

#include "QuenlarConverter/testhilfe/CliTestHilfe.h"

using namespace clitest;

namespace {

// Whether this file system keeps creation times (the playlist order by
// creation needs them).
bool kenntErstellung(const std::string& pfad) {
  struct statx sx {};
  return ::statx(AT_FDCWD, pfad.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME);
}

TEST(Einpflegen, WiedergabelisteMitDoppelterNummer) {
  TempOrdner t;
  const std::string liste = ordner(t / "Eingang/Playlist Sommer");
  const std::string sammlung = ordner(t / "Musik/Sammlung");
  for (const char* n : {"1 A", "2 B", "3 C", "4 D", "4 E"}) {
    musik(liste + "/" + n + ".flac", 440.0, 2.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // creation times advance in steps
  }
  TESTHILFE_BRAUCHT(kenntErstellung(liste + "/1 A.flac"), "a file system with creation times");
  const std::string ziel = t / "Musik/Wiedergabelisten/Playlist Sommer";

  const Lauf l = starte({"--umwandeln", t / "Eingang", "--einpflegen", sammlung});
  ASSERT_EQ(l.code, 0) << l.fehler;
  // "4 E" is fifth in the order the tracks were made.
  EXPECT_EQ(inhalt(ziel), (std::vector<std::string>{"05 E.flac", "1 A.flac", "2 B.flac", "3 C.flac", "4 D.flac"}));

  // The next run finds every track in its place: nothing is converted
  // again, and the folder leaves the inbox.
  const Lauf l2 = starte({"--umwandeln", t / "Eingang", "--einpflegen", sammlung, "--eingang-leeren", t / "Erledigt"});
  EXPECT_EQ(l2.code, 0) << l2.fehler;
  EXPECT_FALSE(enthaelt(l2.fehler, " …\n")) << l2.fehler;
  EXPECT_TRUE(enthaelt(l2.fehler, "  weggeraeumt: Playlist Sommer\n")) << l2.fehler;
  EXPECT_EQ(inhalt(t / "Erledigt/Playlist Sommer"),
            (std::vector<std::string>{"1 A.flac", "2 B.flac", "3 C.flac", "4 D.flac", "4 E.flac"}));
  EXPECT_EQ(inhalt(ziel).size(), 5u) << ::testing::PrintToString(inhalt(ziel));
}

TEST(Einpflegen, WiedergabelisteVerlaesstDenEingangImSelbenLauf) {
  // Every track of the playlist folder filed: the folder goes to the done
  // folder in the run that filed it.
  TempOrdner t;
  const std::string liste = ordner(t / "Eingang/Playlist Sommer");
  const std::string sammlung = ordner(t / "Musik/Sammlung");
  for (const char* n : {"1 A", "2 B"}) musik(liste + "/" + n + ".flac", 440.0, 2.0);
  const Lauf l = starte({"--umwandeln", t / "Eingang", "--einpflegen", sammlung, "--eingang-leeren", t / "Erledigt"});
  EXPECT_EQ(l.code, 0) << l.fehler;
  EXPECT_TRUE(enthaelt(l.fehler, "  weggeraeumt: Playlist Sommer\n")) << l.fehler;
  EXPECT_FALSE(gibtEs(liste));
  EXPECT_EQ(inhalt(t / "Erledigt/Playlist Sommer"), (std::vector<std::string>{"1 A.flac", "2 B.flac"}));
  EXPECT_EQ(inhalt(t / "Musik/Wiedergabelisten/Playlist Sommer"), (std::vector<std::string>{"1 A.flac", "2 B.flac"}));
}

TEST(Einpflegen, EinzelneDateiOhneUmrechnungIstErledigt) {
  // A file at the target already is filed with its source: it has left the
  // inbox, and that is no failure of the run.
  TempOrdner t;
  const std::string eingang = ordner(t / "Eingang");
  const std::string sammlung = ordner(t / "Musik/Sammlung");
  musik(eingang + "/Lied.flac", 432.0, 2.0, albumEtiketten("Lied", "1"));
  const Lauf l = starte({"--umwandeln", eingang, "--einpflegen", sammlung, "--eingang-leeren", t / "Erledigt"});
  EXPECT_EQ(l.code, 0) << l.fehler;
  EXPECT_TRUE(enthaelt(l.fehler, "  eingepflegt: 1, uebersprungen: 0\n")) << l.fehler;
  EXPECT_FALSE(enthaelt(l.fehler, "bleibt liegen")) << l.fehler;
  EXPECT_TRUE(gibtEs(sammlung + "/Kuenstlerin/Platte (432 Hz)/01 Lied.flac")) << ::testing::PrintToString(inhalt(t.pfad()));
  EXPECT_FALSE(gibtEs(eingang + "/Lied.flac"));
}

}  // namespace
