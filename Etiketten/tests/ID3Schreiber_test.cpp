// The ID3v2.4 tag writer: layout, frame order, the marker and the picture.
#include "Etiketten/ID3Schreiber.h"

#include <gtest/gtest.h>

#include "Etiketten/tests/FremdTestHilfe.h"

using namespace fremdtest;

namespace {

struct Rahmen {
  std::string id;
  Bytes inhalt;
};

// Splits a tag into its frames, checking the header on the way; written out
// independently of the writer.
std::vector<Rahmen> rahmen(const Bytes& tag) {
  std::vector<Rahmen> aus;
  EXPECT_GE(tag.size(), 10u);
  EXPECT_EQ(Bytes(tag.begin(), tag.begin() + 6), (Bytes{'I', 'D', '3', 4, 0, 0}));
  auto sicher = [&](size_t p) {
    return (size_t{tag[p]} << 21) | (size_t{tag[p + 1]} << 14) | (size_t{tag[p + 2]} << 7) | tag[p + 3];
  };
  EXPECT_EQ(sicher(6), tag.size() - 10);
  for (size_t p = 10; p + 10 <= tag.size();) {
    const size_t n = sicher(p + 4);
    EXPECT_EQ(tag[p + 8], 0);
    EXPECT_EQ(tag[p + 9], 0);
    aus.push_back({std::string(tag.begin() + p, tag.begin() + p + 4), Bytes(tag.begin() + p + 10, tag.begin() + p + 10 + n)});
    p += 10 + n;
  }
  return aus;
}
Bytes mit(std::initializer_list<uint8_t> vorn, const std::string& s) {
  Bytes r(vorn);
  dazu(r, s);
  return r;
}

}  // namespace

TEST(ID3Schreiber, SiebenBit) {
  const std::vector<std::pair<int64_t, std::array<uint8_t, 4>>> faelle = {
      {0, {0, 0, 0, 0}},          {127, {0, 0, 0, 0x7F}},        {128, {0, 0, 1, 0}},
      {200, {0, 0, 1, 0x48}},     {(1 << 28) - 1, {0x7F, 0x7F, 0x7F, 0x7F}}, {1 << 28, {0, 0, 0, 0}},
  };
  for (const auto& [wert, bytes] : faelle) EXPECT_EQ(ID3Schreiber::siebenBit(wert), bytes) << wert;
}

TEST(ID3Schreiber, NurDieMarke) {
  const auto r = rahmen(ID3Schreiber::block({}, std::nullopt, "Umgestimmt", std::nullopt));
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].id, "TSSE");
  EXPECT_EQ(r[0].inhalt, mit({3}, "Umgestimmt"));
  EXPECT_EQ(r[1].id, "TXXX");
  EXPECT_EQ(r[1].inhalt, mit({3}, std::string("QUENLAR_UMGESTIMMT") + '\0' + "Umgestimmt"));
  // Empty data gives no second TXXX; an empty marker is still written.
  EXPECT_EQ(rahmen(ID3Schreiber::block({}, std::nullopt, "", std::string())).size(), 2u);
}

TEST(ID3Schreiber, ReihenfolgeUndInhalte) {
  const std::map<std::string, std::string> tags = {
      {"TRACKNUMBER", "3/12"}, {"TITLE", "Ä Titel"}, {"ALBUM", "Album"}, {"COMMENT", "Notiz"},
      {"BPM", "120"},          {"DATE", "2021"},     {"title", "klein"}, {"LYRICS", "la la"},
      {"ARTIST", ""},          {"ORGANIZATION", "Haus"}, {"DISCNUMBER", "1"}, {"COPYRIGHT", "c"},
      {"ALBUMARTIST", "AA"},   {"COMPOSER", "K"},    {"GENRE", "Jazz"},
  };
  FremdeEtiketten::Bild bild{Bytes{0x89, 'P', 'N', 'G', 1, 2}, "image/png", 1, 1, 24, 0};
  const auto r = rahmen(ID3Schreiber::block(tags, bild, "M", std::string("von=440.0")));
  std::vector<std::string> ids;
  for (const Rahmen& x : r) ids.push_back(x.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"TALB", "TPE2", "TBPM", "COMM", "TCOM", "TCOP", "TDRC", "TPOS", "TCON",
                                           "TPUB", "TIT2", "TRCK", "TSSE", "TXXX", "TXXX", "APIC"}));
  EXPECT_EQ(r[3].inhalt, mit({3, 'X', 'X', 'X', 0}, "Notiz"));
  EXPECT_EQ(r[10].inhalt, mit({3}, "Ä Titel"));
  EXPECT_EQ(r[14].inhalt, mit({3}, std::string("QUENLAR_UMGESTIMMT_DATEN") + '\0' + "von=440.0"));
  // The picture is always the front cover, whatever its type in the source.
  Bytes apic = mit({3}, "image/png");
  apic.insert(apic.end(), {0, 3, 0});
  apic.insert(apic.end(), bild.daten.begin(), bild.daten.end());
  EXPECT_EQ(r[15].inhalt, apic);
}

TEST(ID3Schreiber, MutagenLiestDenTag) {
  Ordner o;
  FremdeEtiketten::Bild bild{Bytes(300, 0xAB), "image/jpeg", 0, 0, 0, 3};
  schreibe(o / "t.id3", ID3Schreiber::block({{"TITLE", "Grüße"}, {"COMMENT", "Notiz"}, {"TRACKNUMBER", "5/9"}}, bild,
                                            "Marke", std::string("Daten")));
  const std::string json = muss(werkzeug() + " zeige " + q(o / "t.id3"));
  for (const char* teil : {"\"TIT2\": [\"Grüße\"]", "\"COMM\": [\"Notiz\"]", "\"COMM:lang\": [\"XXX\"]",
                           "\"TRCK\": [\"5/9\"]", "\"TSSE\": [\"Marke\"]", "\"TXXX:QUENLAR_UMGESTIMMT\": [\"Marke\"]",
                           "\"TXXX:QUENLAR_UMGESTIMMT_DATEN\": [\"Daten\"]",
                           "\"APIC\": [{\"laenge\": 300, \"mime\": \"image/jpeg\", \"typ\": 3}]"})
    EXPECT_NE(json.find(teil), std::string::npos) << teil << "\n" << json;
}

TEST(ID3Schreiber, ZuGrossesBildBleibtDraussen) {
  // A picture frame that would reach 2^28 bytes cannot be stated; the rest of
  // the tag is still written, with sizes that hold.
  FremdeEtiketten::Bild bild{Bytes(ID3Schreiber::hoechsteLaenge, 1), "image/png", 0, 0, 0, 3};
  const ID3Schreiber::Gebaut g = ID3Schreiber::baue({{"TITLE", "T"}}, bild, "M", std::nullopt);
  EXPECT_FALSE(g.mitBild);
  const auto r = rahmen(g.bytes);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r.back().id, "TXXX");
  EXPECT_TRUE(ID3Schreiber::baue({}, FremdeEtiketten::Bild{Bytes(10, 1), "image/png", 0, 0, 0, 3}, "M", {}).mitBild);
}

TEST(ID3Schreiber, MehrereWerteEinesRahmens) {
  // Several values of a text frame are separated by a zero byte, none after
  // the last; a comment has one text and keeps the dictionary's value.
  const std::map<std::string, std::string> tags = {{"ARTIST", "A; Bö"}, {"COMMENT", "x; y"}, {"TITLE", "T"}};
  const FremdeEtiketten::Mehrfach mehrfach = {{"ARTIST", {"A", "Bö"}}, {"COMMENT", {"x", "y"}}};
  const auto r = rahmen(ID3Schreiber::block(tags, std::nullopt, "M", std::nullopt, mehrfach));
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0].id, "TPE1");
  EXPECT_EQ(r[0].inhalt, mit({3}, std::string("A") + '\0' + "Bö"));
  EXPECT_EQ(r[1].id, "COMM");
  EXPECT_EQ(r[1].inhalt, mit({3, 'X', 'X', 'X', 0}, "x; y"));
  EXPECT_EQ(r[2].inhalt, mit({3}, "T"));
}
