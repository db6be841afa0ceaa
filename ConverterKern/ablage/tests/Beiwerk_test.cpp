// Companion pictures follow the results into their new folders.
#include "ConverterKern/ablage/Beiwerk.h"

#include <gtest/gtest.h>

#include "ConverterKern/testhilfe/AblageTestHilfe.h"
#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/allgemein/Sprache.h"

using namespace ablagetest;
using Auftrag::Absicht;

TEST(Beiwerk, NamenUndListen) {
  // The exact size pins the whole set, so a name added or dropped there has to be matched here.
  EXPECT_EQ(Einpflegen::beiwerk().size(), 100u);
  EXPECT_TRUE(Einpflegen::beiwerk().count("front cover.webp"));
  EXPECT_TRUE(Einpflegen::beiwerk().count("rückseite.jpeg"));
  EXPECT_EQ(Einpflegen::bildVorgabe(), "folder");
  // Case is ignored and the extension plays no part, so "Disc 1.flac" and a bare "Booklet" count.
  // A number is accepted after a blank, underscore or hyphen, but not after each known name:
  // "Booklet 2.jpg" passes, "front cover 1.jpg" does not.
  const std::vector<std::pair<std::string, bool>> faelle = {
      {"Booklet 2.jpg", true}, {"cd_1.png", true},          {"Disc-03.jpeg", true},     {"BACK.webp", true},
      {"Rückseite.png", true}, {"Disc 1.flac", true},       {"back_cover.jpg", false},  {"front cover 1.jpg", false},
      {"cover.jpg", false},    {"Booklet", true},           {"Scan 001.jpg", false},    {" inlay 7 .jpg", false},
      {"12.jpg", false},       {"booklet-2-3.jpg", false},
  };
  for (const auto& [name, erwartet] : faelle) EXPECT_EQ(Einpflegen::istBeiwerk(name), erwartet) << name;
}

TEST(Beiwerk, FremdesBild) {
  using V = std::vector<std::string>;
  // The extension is matched without regard to case, and the name comes back as spelled on disk.
  EXPECT_EQ(Einpflegen::fremdesBild(V{"01.flac", "Scan 001.JPG"}), "Scan 001.JPG");
  EXPECT_EQ(Einpflegen::fremdesBild(V{"01.flac", "a.jpg", "b.png"}), std::nullopt);
  EXPECT_EQ(Einpflegen::fremdesBild(V{"cover.jpg", "Scan.jpg"}), std::nullopt);
  // "Disc 1.flac" counts as a companion by its stem alone, so the scan no longer stands as the
  // only candidate.
  EXPECT_EQ(Einpflegen::fremdesBild(V{"Disc 1.flac", "Scan.jpg"}), std::nullopt);
  EXPECT_EQ(Einpflegen::fremdesBild(V{"01.flac", "notes.txt"}), std::nullopt);
}

namespace {

// Source folder <t>/E/Album with pictures and two items whose results went
// to `ziele` (one folder per item).
struct Quelle {
  // Must stay declared before `ordner`, whose initialiser reads it.
  TempOrdner t;
  std::string ordner = t / "E/Album";
  std::vector<Auftrag::Posten> posten;
  // Each picture's content carries its own name, so a copy can be traced back to its source.
  void mitBildern(const std::vector<std::string>& bilder) {
    for (const std::string& b : bilder) schreibe(ordner + "/" + b, "bild " + b);
  }
  // Items are numbered from 01 in the order of `ziele`; naming a folder twice puts two results
  // into it.
  void nach(const std::vector<std::string>& ziele) {
    int i = 0;
    for (const std::string& z : ziele) {
      const std::string name = "0" + std::to_string(++i) + ".flac";
      schreibe(ordner + "/" + name, "ton");
      legeOrdnerAn(t / z);
      schreibe(t / z + "/" + name, "ergebnis");
      // The qualification is needed because the member `posten` hides the helper function of that
      // name.
      posten.push_back(ablagetest::posten(ordner + "/" + name, Absicht::umrechnen, t / z + "/" + name));
    }
  }
};

// Keeps the order of the report and shortens each target to its last folder and file name, so
// "<t>/L/A/cover.jpg" becomes "A/cover.jpg".
std::vector<std::string> zielnamen(const std::vector<Einpflegen::Mitgenommen>& m) {
  std::vector<std::string> n;
  for (const auto& x : m) n.push_back(Pfadteile::name(Pfadteile::ohneName(x.nach)) + "/" + Pfadteile::name(x.nach));
  return n;
}

}  // namespace

TEST(Beiwerk, KopiertBekannteBilderInJedenZielordner) {
  Quelle q;
  q.mitBildern({"cover.jpg", "Back.png", "Booklet 1.jpg", "Booklet 2.jpg", "notes.txt", ".versteckt.jpg"});
  // Two results share one folder, yet each picture is expected once, not once per item.
  q.nach({"L/A", "L/A"});
  auto m = Einpflegen::beiwerkNachziehen(q.posten);
  // Byte order puts capitals first, hence "Back.png" before "cover.jpg".
  EXPECT_EQ(zielnamen(m), (std::vector<std::string>{"A/Back.png", "A/Booklet 1.jpg", "A/Booklet 2.jpg", "A/cover.jpg"}));
  for (const auto& x : m) {
    EXPECT_TRUE(x.gelungen()) << *x.grund;
    EXPECT_EQ(lies(x.nach), lies(x.von));
    EXPECT_TRUE(da(x.von));  // copied, never moved
  }
  EXPECT_FALSE(da(q.t / "L/A/notes.txt"));
  // A second pass overwrites nothing and says so.
  m = Einpflegen::beiwerkNachziehen(q.posten);
  // Without this check an empty second report would let the loop below pass unnoticed.
  ASSERT_EQ(m.size(), 4u);
  for (const auto& x : m) EXPECT_EQ(x.grund, lok("beiwerk.dortSchon"));
}

TEST(Beiwerk, ZweiZielordnerInPfadreihenfolge) {
  Quelle q;
  q.mitBildern({"cover.jpg"});
  // Given in reverse, so that item order and path order differ.
  q.nach({"L/Zwei", "L/Eins"});
  EXPECT_EQ(zielnamen(Einpflegen::beiwerkNachziehen(q.posten)),
            (std::vector<std::string>{"Eins/cover.jpg", "Zwei/cover.jpg"}));
}

TEST(Beiwerk, EinzelnesFremdesBildWirdZumOrdnerbild) {
  Quelle q;
  q.mitBildern({"Scan 001.JPG"});
  q.nach({"L/A"});
  const auto m = Einpflegen::beiwerkNachziehen(q.posten);
  ASSERT_EQ(m.size(), 1u);
  // The stem is replaced by the default picture name and the extension lowered: "Scan 001.JPG"
  // becomes "folder.jpg".
  EXPECT_EQ(m[0].nach, q.t / "L/A/folder.jpg");
  EXPECT_EQ(lies(m[0].nach), "bild Scan 001.JPG");
}

TEST(Beiwerk, NichtsZuKopieren) {
  struct Fall {
    const char* was;
    std::vector<std::string> bilder;
  };
  for (const Fall& f : std::vector<Fall>{{"two unknown pictures", {"a.jpg", "b.jpg"}},
                                         {"a disc-named audio file beside one picture", {"Disc 1.flac", "Scan.jpg"}}}) {
    SCOPED_TRACE(f.was);
    Quelle q;
    q.mitBildern(f.bilder);
    q.nach({"L/A"});
    EXPECT_TRUE(Einpflegen::beiwerkNachziehen(q.posten).empty());
  }
  // Results beside their sources (no filing, or an in-place swap).
  Quelle q;
  q.mitBildern({"cover.jpg"});
  schreibe(q.ordner + "/01 (432 Hz).flac", "x");
  // The known cover is already in the result's folder, so not even an "already there" entry is
  // reported.
  EXPECT_TRUE(Einpflegen::beiwerkNachziehen({posten(q.ordner + "/01.flac", Absicht::umrechnen, q.ordner + "/01 (432 Hz).flac")}).empty());
}

TEST(Beiwerk, BelegtesZielBleibtUnveraendertUndFehlerWerdenBerichtet) {
  Quelle q;
  q.mitBildern({"cover.jpg", "back.jpg"});
  q.nach({"L/A"});
  // Written after `nach`, which creates the target folder, and before the copying pass that must
  // leave it alone.
  schreibe(q.t / "L/A/cover.jpg", "eigenes");
  // A folder named like a picture cannot be copied.
  legeOrdnerAn(q.ordner + "/booklet.jpg");
  const auto m = Einpflegen::beiwerkNachziehen(q.posten);
  // Entries come in name order: back, booklet, cover. The failure in the middle does not keep the
  // cover from being reported.
  ASSERT_EQ(m.size(), 3u);
  EXPECT_TRUE(m[0].gelungen());  // back.jpg
  EXPECT_FALSE(m[1].gelungen());  // booklet.jpg, a folder
  EXPECT_EQ(m[2].grund, lok("beiwerk.dortSchon"));
  EXPECT_EQ(lies(q.t / "L/A/cover.jpg"), "eigenes");
  EXPECT_FALSE(da(q.t / "L/A/booklet.jpg"));
}
