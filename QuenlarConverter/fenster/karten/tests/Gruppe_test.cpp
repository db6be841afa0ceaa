// The grouping of the result list into cards: keys, order of cards and of
// items in a card, titles, playlists, and a list that grows item by item
// ending up with the same cards as the whole list at once.
#include <algorithm>
#include <random>

#include "QuenlarConverter/fenster/karten/Gruppe.h"
#include "QuenlarConverter/fenster/testhilfe/FensterTestHilfe.h"

using namespace fenstertest;

namespace {

Posten album(const std::string& pfad, const std::optional<std::string>& kuenstler, const std::string& name,
             const std::string& nr, std::optional<std::string> cd = std::nullopt) {
  Posten p = posten(pfad, Absicht::umrechnen);
  p.albumkuenstler = kuenstler;
  p.album = name;
  p.stueckNr = nr;
  p.cdNr = std::move(cd);
  return p;
}

std::vector<std::string> namen(const Gruppe& g) {
  std::vector<std::string> n;
  for (const auto& p : g.posten) n.push_back(p.name);
  return n;
}

}  // namespace

TEST(Gruppe, AlbenInDerReihenfolgeIhresErstenStuecksUndInAlbumordnung) {
  const Postenliste l = {
      album("/M/A/02.flac", "X", "A", "2"), album("/M/B/01.flac", "Y", "B", "1"),
      album("/M/A/01.flac", "X", "A", "1"), album("/M/B2/03.flac", "Y", "B", "3"),  // B across two folders
      album("/M/B/02.flac", "Y", "B", "2"),
  };
  const auto g = Gruppe::aus(l);
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0].schluessel, "album:x|a");
  EXPECT_EQ(g[0].titel, "X — A");
  EXPECT_EQ(namen(g[0]), (std::vector<std::string>{"01.flac", "02.flac"}));
  EXPECT_EQ(g[1].titel, "Y — B");
  EXPECT_EQ(namen(g[1]), (std::vector<std::string>{"01.flac", "02.flac", "03.flac"}));
  EXPECT_FALSE(g[0].liste);
  EXPECT_TRUE(Gruppe::aus({}).empty());
}

TEST(Gruppe, SchluesselUndTitel) {
  struct Fall {
    Postenliste posten;
    size_t karten;
    std::string ersterTitel;
  };
  const std::vector<Fall> faelle = {
      // Album artists that differ in case only (also beyond ASCII) share a
      // card, titled from the first item after sorting.
      {{album("/M/a/2.flac", "Ärzte", "Live", "2"), album("/M/b/1.flac", "ärzte", "Live", "1")}, 1, "ärzte — Live"},
      // No album artist: the album alone; two album artists: two cards.
      {{album("/M/a/1.flac", std::nullopt, "Live", "1")}, 1, "Live"},
      {{album("/M/a/1.flac", "", "Live", "1")}, 1, "Live"},
      {{album("/M/a/1.flac", "X", "Live", "1"), album("/M/a/2.flac", "Z", "Live", "2")}, 2, "X — Live"},
      // Without album tags: one card per folder, named after it.
      {{posten("/M/Folder/a.flac", Absicht::umrechnen), posten("/N/Folder/b.flac", Absicht::umrechnen)}, 2, "Folder"},
      {{posten("/a.flac", Absicht::umrechnen)}, 1, "/"},
  };
  for (const auto& f : faelle) {
    const auto g = Gruppe::aus(f.posten);
    ASSERT_EQ(g.size(), f.karten) << f.ersterTitel;
    EXPECT_EQ(g[0].titel, f.ersterTitel);
  }
}

TEST(Gruppe, WiedergabelisteIstEineKarteInListenordnung) {
  const std::string o = "/M/Meine Playlist";
  const Postenliste l = {album(o + "/03 c.flac", "A", "X", "1"), album(o + "/01 a.flac", "B", "Y", "3"),
                         album(o + "/02 b.flac", "C", "Z", "2")};
  const auto g = Gruppe::aus(l);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(g[0].schluessel, "liste:" + o);
  EXPECT_EQ(g[0].titel, "Meine Playlist");
  EXPECT_EQ(g[0].liste, "Meine Playlist");
  EXPECT_EQ(namen(g[0]), (std::vector<std::string>{"01 a.flac", "02 b.flac", "03 c.flac"}));
}

TEST(Gruppe, StueckweiseAngehaengtGibtDieselbenKarten) {
  Postenliste l;
  for (int a = 0; a < 6; ++a)
    for (int t = 1; t <= 7; ++t)
      l.push_back(album("/M/" + std::to_string(a) + "/" + std::to_string(t) + ".flac", "K" + std::to_string(a % 2),
                        "Album " + std::to_string(a / 2), std::to_string(t), std::to_string(1 + t % 2)));
  for (int i = 0; i < 5; ++i) l.push_back(posten("/M/lose/" + std::to_string(i) + ".flac", Absicht::schonAmZiel));
  for (int i = 3; i > 0; --i) l.push_back(posten("/M/Playlist/0" + std::to_string(i) + ".flac", Absicht::umrechnen));
  std::mt19937 zufall(11);
  std::shuffle(l.begin(), l.end(), zufall);

  Gruppierung stueckweise;
  stueckweise.setze({l.front()});
  for (size_t i = 1; i < l.size(); i += 2) {
    const Postenliste neue(l.begin() + long(i), l.begin() + long(std::min(i + 2, l.size())));
    const auto geaendert = stueckweise.haengeAn(neue);
    EXPECT_FALSE(geaendert.empty());
    EXPECT_TRUE(std::is_sorted(geaendert.begin(), geaendert.end()));
  }
  const auto ganz = Gruppe::aus(l);
  ASSERT_EQ(stueckweise.gruppen().size(), ganz.size());
  EXPECT_EQ(stueckweise.anzahlPosten(), l.size());
  for (size_t i = 0; i < ganz.size(); ++i) {
    EXPECT_EQ(stueckweise.gruppen()[i].schluessel, ganz[i].schluessel);
    EXPECT_EQ(stueckweise.gruppen()[i].titel, ganz[i].titel);
    EXPECT_EQ(stueckweise.gruppen()[i].liste, ganz[i].liste);
    EXPECT_EQ(namen(stueckweise.gruppen()[i]), namen(ganz[i]));
  }
}
