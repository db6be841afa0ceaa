#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "ConverterKern/auftrag/Auftrag.h"
#include "ConverterKern/lauf/AuftragAlbum.h"
#include "ConverterKern/testhilfe/AuftragTestHilfe.h"

namespace {

using namespace Auftrag;
using auftragtest::flac;
using auftragtest::TempOrdner;
namespace fs = std::filesystem;

Posten posten(const std::string& pfad, std::optional<std::string> cd = {}, std::optional<std::string> nr = {}) {
  Posten p{.pfad = pfad, .name = fs::path(pfad).filename().string(), .format = "FLAC", .absicht = Absicht::umrechnen};
  p.cdNr = std::move(cd);
  p.stueckNr = std::move(nr);
  return p;
}

TEST(Album, Kennung) {
  TempOrdner t;
  fs::create_directory(t / "Playlist Sommer");
  const struct {
    const char* datei;
    std::map<std::string, std::string> tags;
    std::string kennung;  // "" = stands alone
    std::optional<std::string> name;
  } faelle[] = {
      {"a.flac", {{"ALBUM", " Stille Tage \n"}, {"ALBUMARTIST", "Kapelle Nord"}}, "album:kapelle nord|stille tage", "Stille Tage"},
      {"b.flac", {{"ALBUM", "Stille Tage"}, {"ALBUMARTIST", ""}, {"ARTIST", "Solo"}}, "album:|stille tage", "Stille Tage"},
      {"c.flac", {{"ALBUM", "Stille Tage"}, {"ARTIST", "Solo"}}, "album:solo|stille tage", "Stille Tage"},
      {"d.flac", {{"ALBUM", "\xC3\x84RA"}, {"ARTIST", "\xC3\x96L"}}, "album:\xC3\xB6l|\xC3\xA4ra", "\xC3\x84RA"},
      {"e.flac", {{"ARTIST", "Solo"}}, "", std::nullopt},
      {"f.flac", {{"ALBUM", "  "}}, "", std::nullopt},
      {"Playlist Sommer/g.flac", {{"ALBUM", "Stille Tage"}}, "", "Stille Tage"},
  };
  for (const auto& f : faelle) {
    flac(t / f.datei, f.tags);
    const Posten p = posten(t / f.datei);
    const std::string erwartet = f.kennung.empty() ? "datei:" + p.pfad : f.kennung;
    EXPECT_EQ(albumkennung(p), erwartet) << f.datei;
    EXPECT_EQ(stehtFuerSich(p), f.kennung.empty()) << f.datei;
    EXPECT_EQ(albumname(p), f.name) << f.datei;
  }
  // An untagged WAV file stands alone (the tags of every format count: see
  // the ALAC albums of the command-line tests).
  auftragtest::tonDatei(t / "h.wav");
  EXPECT_EQ(albumkennung(posten(t / "h.wav")), "datei:" + (t / "h.wav"));
  EXPECT_TRUE(stehtFuerSich(posten(t / "fehlt.flac")));
}

TEST(Album, Zahl) {
  const struct {
    std::optional<std::string> wert;
    std::optional<int64_t> zahl;
  } faelle[] = {
      {"3/12", 3}, {" 7 ", 7}, {"/5", 5}, {"+2", 2}, {"-4", -4}, {"A1", std::nullopt}, {"", std::nullopt},
      {std::nullopt, std::nullopt}, {"//", std::nullopt}, {"\t9\xC2\xA0", 9}, {"7\n", std::nullopt},
      {"9223372036854775807", INT64_MAX}, {"9223372036854775808", std::nullopt}, {"-9223372036854775808", INT64_MIN},
      {"+", std::nullopt}, {"1 2", std::nullopt},
  };
  for (const auto& f : faelle) EXPECT_EQ(zahl(f.wert), f.zahl) << f.wert.value_or("<fehlt>");
}

std::vector<std::string> pfade(const std::vector<Posten>& p) {
  std::vector<std::string> r;
  for (const Posten& x : p) r.push_back(x.pfad);
  return r;
}

TEST(Album, AlbumReihenfolge) {
  using V = std::vector<std::string>;
  // Discs: absent counts as 0.
  EXPECT_EQ(pfade(inAlbumReihenfolge({posten("/a", {}, "1"), posten("/b", "2", "1"), posten("/c", "1", "1")})),
            (V{"/a", "/c", "/b"}));
  // Tracks within a disc; absent last.
  EXPECT_EQ(pfade(inAlbumReihenfolge({posten("/w", "1", "2"), posten("/x", "1", "10"), posten("/y", "1"),
                                      posten("/z", "1", "1/12")})),
            (V{"/z", "/w", "/x", "/y"}));
  // Equal disc and track: plain string order of the path.
  EXPECT_EQ(pfade(inAlbumReihenfolge({posten("/M/a.flac", "1", "1"), posten("/M/B.flac", "1", "1")})),
            (V{"/M/B.flac", "/M/a.flac"}));
  EXPECT_TRUE(inAlbumReihenfolge({}).empty());
}

TEST(Album, ListenReihenfolge) {
  TempOrdner t;
  const std::string l = t / "Playlist";
  fs::create_directory(l);
  // Three names lack a number and the creation order disagrees with the
  // numbers there are, so the folder's table holds just those numbers.
  for (const char* n : {"2 Zwei.flac", "1 Eins.flac", "Ohne.flac", "Mitte.flac", "Auch.flac"}) auftragtest::leer(l + "/" + n);
  std::vector<Posten> p = {
      posten(l + "/2 Zwei.flac"),                  // table: 2
      posten(l + "/Ohne.flac"),                    // nothing: last
      posten(l + "/Mitte.flac", {}, "1/9"),        // the track number: 1
      posten(l + "/1 Eins.flac"),                  // table: 1
      posten(l + "/Auch.flac", {}, " 1"),          // a leading blank gives no number: last
  };
  const std::vector<Posten> r = inListenReihenfolge(p);
  std::vector<std::string> namen;
  for (const Posten& x : r) namen.push_back(x.name);
  // Position 1 twice: by name. Then 2. Then the two without position, by name.
  EXPECT_EQ(namen, (std::vector<std::string>{"1 Eins.flac", "Mitte.flac", "2 Zwei.flac", "Auch.flac", "Ohne.flac"}));
}

}  // namespace
