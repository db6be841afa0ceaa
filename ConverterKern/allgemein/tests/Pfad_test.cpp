/*
 * Checks how paths are cleaned, compared, ordered, joined and resolved, largely with tables of
 * inputs and expected results. The pure string cases use paths such as "/M" that need not exist;
 * the tests for links and for name folding work in a temporary folder, because their results
 * depend on the disk.
 */
#include "ConverterKern/allgemein/Pfad.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ConverterKern/allgemein/plattform/Namensfaltung.h"
#include "ConverterKern/testhilfe/TonTestHilfe.h"

namespace {

struct Fall {
  const char* ein;
  const char* aus;
};

// HOME is set so that the expected texts do not depend on who runs the test. In "a/../../b" the
// first ".." cancels "a" and the second has nothing left to fold into, which gives "../b"; at the
// root, "/../a" simply loses it.
TEST(Pfad, Standardisiert) {
  ::setenv("HOME", "/home/hanna", 1);
  const Fall faelle[] = {
      {"", ""},
      {"/", "/"},
      {"//", "/"},
      {"/M//a.flac", "/M/a.flac"},
      {"/M/a/", "/M/a"},
      {"/M/./a.flac", "/M/a.flac"},
      {"/M/x/../a.flac", "/M/a.flac"},
      {"/M/x/y/../../a", "/M/a"},
      {"/../a", "/a"},
      {"a/../../b", "../b"},
      {"./a", "a"},
      {"~", "/home/hanna"},
      {"~/Musik/", "/home/hanna/Musik"},
      {"~anna/x", "~anna/x"},
      {"/M/~/x", "/M/~/x"},
  };
  for (const Fall& f : faelle) EXPECT_EQ(Pfad::standardisiert(f.ein), f.aus) << f.ein;
}

TEST(Pfad, VergleichsformFasstSchreibweisenZusammen) {
  // Composed and decomposed "é", upper and lower case, redundant parts.
  EXPECT_TRUE(Pfad::gleicherOrt("/M/Caf\xC3\xA9/Lied.flac", "/M/cafe\xCC\x81//LIED.FLAC"));
  // "A/.." folds away first, then lower-casing makes both sides "/m/b/ä.flac".
  EXPECT_TRUE(Pfad::gleicherOrt("/M/A/../B/ä.flac", "/M/b/\xC3\x84.flac"));
  EXPECT_FALSE(Pfad::gleicherOrt("/M/a.flac", "/M/a.fla"));
  EXPECT_EQ(Pfad::vergleichsform("/M/\xC3\x96L/"), "/m/\xC3\xB6l");
  // Greek capital sigma lower-cases by the Unicode rules, not byte-wise.
  EXPECT_EQ(Pfad::klein("\xCE\xA3"), "\xCF\x83");
}

TEST(Pfad, UngueltigesUtf8BleibtUnveraendert) {
  // 0xFF and 0xFE never occur in UTF-8, and 0xC3 opens a two-byte sequence that "." does not
  // continue.
  const std::string kaputt = "/M/\xFF\xFEname\xC3.flac";
  EXPECT_EQ(Pfad::nfc(kaputt), kaputt);
  // One bad byte keeps the whole text from being lower-cased, so "ABC" stays. The literal is split
  // because A, B and C would otherwise be read as further hex digits of the escape.
  EXPECT_EQ(Pfad::klein("\xFF" "ABC"), "\xFF" "ABC");
  EXPECT_EQ(Pfad::standardisiert(kaputt), kaputt);
  EXPECT_NE(Pfad::vergleicheSchlicht(kaputt, "/M/name.flac"), 0);
}

TEST(Pfad, LiegtUnter) {
  struct F {
    const char* pfad;
    const char* ordner;
    bool unter;
  } faelle[] = {
      {"/M/a.flac", "/M", true},
      {"/M/x/a.flac", "/M/", true},
      {"/M", "/M", false},            // a folder is not below itself
      {"/Musik/a.flac", "/M", false},  // a common prefix is not enough
      {"/M/../N/a.flac", "/M", false},
      {"/M/x/../a.flac", "/M", true},
      {"/a", "/", true},
      {"/", "/", false},
      {"/m/a.flac", "/M", false},  // case counts here
  };
  for (const F& f : faelle) EXPECT_EQ(Pfad::liegtUnter(f.pfad, f.ordner), f.unter) << f.pfad << " in " << f.ordner;
  EXPECT_TRUE(Pfad::liegtUnterOhneFall("/m/a.flac", "/M"));
  // Ignoring case does not put a folder below itself: both forms are "/m", and nothing follows the
  // prefix.
  EXPECT_FALSE(Pfad::liegtUnterOhneFall("/M", "/m"));
}

TEST(Pfad, SchlichteOrdnung) {
  // Upper case before lower case, scalar order, NFC-equal texts equal.
  EXPECT_LT(Pfad::vergleicheSchlicht("B", "a"), 0);
  EXPECT_LT(Pfad::vergleicheSchlicht("/M/CD2/c.wav", "/M/Lied.ogg"), 0);
  EXPECT_LT(Pfad::vergleicheSchlicht("/M/Lied.ogg", "/M/a.flac"), 0);
  // Digits are compared as characters, not as numbers: "1" comes before "2", so track 10 sorts
  // ahead of track 2.
  EXPECT_LT(Pfad::vergleicheSchlicht("Track 10", "Track 2"), 0);
  EXPECT_LT(Pfad::vergleicheSchlicht("z", "\xC3\xA4"), 0);  // ä after z
  EXPECT_EQ(Pfad::vergleicheSchlicht("Caf\xC3\xA9", "Cafe\xCC\x81"), 0);
  EXPECT_LT(Pfad::vergleicheSchlicht("ab", "abc"), 0);
  // Pins scalar order against UTF-16 order, where the surrogates of U+1F3B5 would come before
  // U+FFFD. In UTF-8 the first bytes decide, 0xF0 against 0xEF.
  EXPECT_GT(Pfad::vergleicheSchlicht("\xF0\x9F\x8E\xB5", "\xEF\xBF\xBD"), 0);  // U+1F3B5 after U+FFFD
}

// "/a" has the folder "/", while a bare "a" has none; namensform relies on this difference when it
// climbs to an existing folder.
TEST(Pfad, Komponenten) {
  const struct F {
    const char* pfad;
    const char* letzte;
    const char* ohne;
  } faelle[] = {
      {"/M/a.flac", "a.flac", "/M"}, {"/M/a/", "a", "/M"}, {"/a", "a", "/"},
      {"a", "a", ""},                 {"/", "/", "/"},     {"", "", ""},
      {"/M//a", "a", "/M"},
  };
  for (const F& f : faelle) {
    EXPECT_EQ(Pfadteile::name(f.pfad), f.letzte) << f.pfad;
    EXPECT_EQ(Pfadteile::ohneName(f.pfad), f.ohne) << f.pfad;
  }
  EXPECT_EQ(Pfad::verbinde("/M/", "a.flac"), "/M/a.flac");
  EXPECT_EQ(Pfad::verbinde("/", "a"), "/a");
  EXPECT_EQ(Pfad::verbinde("", "a"), "a");
  EXPECT_EQ(Pfad::verbinde("/M", ""), "/M");
  EXPECT_EQ(Pfad::verbinde("/M", "x/y/"), "/M/x/y");

  // The last dot divides the name, so "a.b.c" gives "a.b" and "c". A leading dot alone starts no
  // extension, and a trailing dot belongs to neither part.
  const struct N {
    const char* name;
    const char* stamm;
    const char* endung;
  } namen[] = {{"Lied.flac", "Lied", "flac"}, {"a.b.c", "a.b", "c"}, {"README", "README", ""},
               {".flac", ".flac", ""},        {"Lied.", "Lied", ""}, {"Lied.FLAC", "Lied", "FLAC"}};
  for (const N& n : namen) {
    EXPECT_EQ(Pfadteile::stamm(n.name), n.stamm) << n.name;
    EXPECT_EQ(Pfadteile::endung(n.name), n.endung) << n.name;
  }
}

TEST(Pfad, AufgeloestFolgtVerknuepfungen) {
  tontest::TempOrdner t;
  std::filesystem::create_directories(t / "echt/tief");
  std::filesystem::create_directory_symlink(t / "echt", t / "link");
  // The expected path is resolved as well, since the temporary folder may itself be reached
  // through a link.
  const std::string echt = Pfad::aufgeloest(t / "echt/tief");
  EXPECT_EQ(Pfad::aufgeloest(t / "link/tief"), echt);
  EXPECT_EQ(Pfad::aufgeloest(t / "link/tief/gibtsnicht.flac"), echt + "/gibtsnicht.flac");
  // The link is followed before ".." is applied: it leads to "echt", whose parent is the temporary
  // folder, and from there "echt/tief" is reached again.
  EXPECT_EQ(Pfad::aufgeloest(t / "link/../echt/tief/"), echt);
}

}  // namespace

TEST(Pfad, Namensform) {
  // A folder of this (case-sensitive) file system: names byte by byte;
  // a target whose folders do not exist yet asks the nearest one that does.
  tontest::TempOrdner t;
  // The expectations below hold only where case tells names apart, so the test stops here on a
  // folding file system.
  ASSERT_FALSE(Namensfaltung::faltetGrossKlein(t.pfad()));
  EXPECT_NE(Pfad::namensform(t / "Track 10.flac"), Pfad::namensform(t / "track 10.flac"));
  // Neither "A" nor "B" exists: the ".." is folded as text, and the temporary folder is the one
  // asked about case.
  EXPECT_EQ(Pfad::namensform(t / "A/./B/../Track.flac"), t / "A/Track.flac");
  EXPECT_EQ(Pfad::namensform(t / "neu/tief/x.flac"), t / "neu/tief/x.flac");
  // A missing folder cannot be queried and counts as not folding, which is why namensform looks
  // for an existing one first.
  EXPECT_FALSE(Namensfaltung::faltetGrossKlein(t / "fehlt"));
}
