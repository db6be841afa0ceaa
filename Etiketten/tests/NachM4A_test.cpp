// M4A items: number data, the item list, and writing a real ALAC result.
#include "Etiketten/NachM4A.h"

#include <gtest/gtest.h>

#include "Etiketten/tests/FremdTestHilfe.h"
#include "Etiketten/Metadaten.h"
#include "TovraneCore/Texte.h"

using namespace fremdtest;

// A valid text becomes eight bytes: the number big-endian in bytes 2 and 3, the total in bytes 4
// and 5, the rest zero. The two parts fail differently. An unusable number (0, negative, above
// 65535, not a number) gives no bytes at all, while an unusable total only becomes 0 and the
// number is kept.
TEST(NachM4A, ZaehlwerkBytes) {
  using A = std::array<uint8_t, 8>;
  // In "1/2/3" everything after the first slash is taken as the total, and "2/3" is no number, so
  // 1 stays with total 0. 65535 still fits into two bytes as FF FF; 70000 does not. Blanks around
  // a part are accepted, but "3 4" with a blank inside is not.
  const std::vector<std::pair<std::string, std::optional<A>>> faelle = {
      {"5/12", A{0, 0, 0, 5, 0, 12, 0, 0}}, {" 7\t", A{0, 0, 0, 7, 0, 0, 0, 0}},
      {"+3/ 4 ", A{0, 0, 0, 3, 0, 4, 0, 0}}, {"2/x", A{0, 0, 0, 2, 0, 0, 0, 0}},
      {"2/", A{0, 0, 0, 2, 0, 0, 0, 0}},     {"2/70000", A{0, 0, 0, 2, 0, 0, 0, 0}},
      {"2/-1", A{0, 0, 0, 2, 0, 0, 0, 0}},   {"65535/65535", A{0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}},
      {"1/2/3", A{0, 0, 0, 1, 0, 0, 0, 0}},  {"0", std::nullopt},
      {"abc", std::nullopt},                 {"70000", std::nullopt},
      {"/3", std::nullopt},                  {"", std::nullopt},
      {"-4", std::nullopt},                  {"99999999999999999999", std::nullopt},
      {"3 4", std::nullopt},
  };
  for (const auto& [text, bytes] : faelle) EXPECT_EQ(NachM4A::zaehlwerkBytes(text), bytes) << text;
}

// The list holds the fields that have no M4A item. TRACKNUMBER stays out of it even with the
// unusable value "abc", because the key itself has an item. The two marker fields are not reported
// either, since the writer sets its own.
TEST(NachM4A, NichtAbbildbar) {
  EXPECT_EQ(NachM4A::nichtAbbildbar({{"TITLE", "t"},
                                     {"BPM", "1"},
                                     {"MOOD", "m"},
                                     {"TRACKNUMBER", "abc"},
                                     {"DISCNUMBER", "1"},
                                     {"QUENLAR_UMGESTIMMT", "alt"},
                                     {"QUENLAR_UMGESTIMMT_DATEN", "alt"},
                                     {"Zeta", "z"}}),
            (std::vector<std::string>{"BPM", "MOOD", "Zeta"}));
}

// Text items follow the key order of the map: COMMENT, TITLE, TRACKNUMBER. DISCNUMBER "abc" yields
// no bytes and so no item, and BPM has none. The cover, the tool item, the marker and its data
// come after them in this order, and the index checks below rely on it.
TEST(NachM4A, PostenListe) {
  const std::map<std::string, std::string> tags = {
      {"TITLE", "T"}, {"COMMENT", ""}, {"TRACKNUMBER", "5/12"}, {"DISCNUMBER", "abc"}, {"BPM", "9"},
      {"QUENLAR_UMGESTIMMT", "alt"}};
  const FremdeEtiketten::Bild png{Bytes{0x89, 'P', 'N', 'G'}, "image/png", 0, 0, 0, 3};
  const NachM4A::Liste l = NachM4A::postenFuer(tags, png, "Neu", std::string("d"));
  std::vector<std::string> kennungen;
  for (const auto& p : l.posten) kennungen.push_back(p.kennung);
  // The first literal is split because c is a hex digit: written in one piece, the escape would
  // run on as \xA9c. The n and t in the other names cannot extend it.
  EXPECT_EQ(kennungen, (std::vector<std::string>{"\xC2\xA9" "cmt", "\xC2\xA9nam", "trkn", "covr", "\xC2\xA9too",
                                                 "itlk/com.apple.iTunes.QUENLAR_UMGESTIMMT",
                                                 "itlk/com.apple.iTunes.QUENLAR_UMGESTIMMT_DATEN"}));
  EXPECT_EQ(std::get<std::string>(l.posten[0].wert), "");  // an empty comment still gives an item
  EXPECT_EQ(std::get<Bytes>(l.posten[2].wert), (Bytes{0, 0, 0, 5, 0, 12, 0, 0}));
  EXPECT_EQ(l.posten[3].datentyp, NachM4A::datentypPNG);
  // The old marker "alt" from the source must not survive; the item carries the new text.
  EXPECT_EQ(std::get<std::string>(l.posten[5].wert), "Neu");
  EXPECT_TRUE(l.mitBild);

  // Cover data types follow the bytes; WebP has none in M4A.
  struct Fall {
    const char* mime;
    // Empty means the format cannot be stored as a cover.
    std::optional<int> typ;
  };
  // Each picture holds the same single byte, so in these cases only the mime text can decide the
  // type.
  for (const Fall& f : {Fall{"image/png", 14}, Fall{"image/jpeg", 13}, Fall{"image/bmp", 27},
                        Fall{"image/gif", 12}, Fall{"image/webp", std::nullopt}}) {
    // Without tags the cover is the first item, which is why front() is checked below. With no
    // data text passed, a dropped cover leaves two items.
    const NachM4A::Liste b = NachM4A::postenFuer({}, FremdeEtiketten::Bild{Bytes{1}, f.mime, 0, 0, 0, 3}, "M", {});
    EXPECT_EQ(b.mitBild, f.typ.has_value()) << f.mime;
    if (f.typ) {
      EXPECT_EQ(b.posten.front().datentyp, f.typ) << f.mime;
      EXPECT_FALSE(b.bildVerworfen);
    } else {
      // The dropped format is handed back by its mime text, so that the caller can name it.
      EXPECT_EQ(b.bildVerworfen, std::string(f.mime));
      EXPECT_EQ(b.posten.size(), 2u) << f.mime;  // tool and marker only
    }
  }
}

namespace {

// The data type of the first cover in the file, read from the atoms by hand
// (mutagen reports every type it does not know as JPEG): "covr", then its
// "data" atom whose flags word holds the type.
std::optional<uint32_t> coverTyp(const Bytes& datei) {
  // The x characters hold the place of the four size bytes of the inner atom. They differ from
  // file to file and are left out of the comparison.
  const std::string covr = "covrxxxxdata";
  // The bound keeps the last byte read, i + 15, inside the file. Written as a sum it also holds
  // for files shorter than 16 bytes, where size() - 16 would wrap around. With "covr" at i, the
  // type is the big-endian word at i + 12, so 00 00 00 0E gives 14.
  for (size_t i = 0; i + 16 <= datei.size(); ++i) {
    if (std::equal(covr.begin(), covr.begin() + 4, datei.begin() + i) &&
        std::equal(covr.begin() + 8, covr.end(), datei.begin() + i + 8))
      return (uint32_t{datei[i + 12]} << 24) | (uint32_t{datei[i + 13]} << 16) | (uint32_t{datei[i + 14]} << 8) |
             datei[i + 15];
  }
  return std::nullopt;
}

}  // namespace

// Each test gets a folder of its own with the source sound a.wav and an ALAC result r.m4a made
// from it. The language is fixed because the notes are compared with their German wording.
class NachM4ADatei : public ::testing::Test {
 protected:
  Ordner o;
  void SetUp() override {
    Texte::setzeSprache("de");
    ton(o / "a.wav");
    muss("ffmpeg -v error -i " + q(o / "a.wav") + " -c:a alac " + q(o / "r.m4a"));
  }
  std::string zeige(const std::string& pfad) { return muss(werkzeug() + " zeige " + q(pfad)); }
  // Everything in the folder but the files the test made itself.
  std::vector<std::string> uebrig(std::initializer_list<std::string> eigene) {
    // The tests expect this to be empty, which shows that no working copy was left beside the
    // result.
    std::vector<std::string> aus;
    for (const std::string& n : o.namen())
      if (std::find(eigene.begin(), eigene.end(), n) == eigene.end()) aus.push_back(n);
    return aus;
  }
};

// The full path: a tagged MP3 with two pictures is the source, and the result is read back through
// the helper tool, the program's own reader, the raw atoms, ffprobe and exiftool.
TEST_F(NachM4ADatei, SchreibtPostenUndLaesstDenTonUnberuehrt) {
  bild(o / "vorn.png", "14x8", "rgba");
  bild(o / "andere.jpg", "6x4");
  muss("ffmpeg -v error -i " + q(o / "a.wav") + " -c:a libmp3lame " + q(o / "q.mp3"));
  muss(werkzeug() + " tagge " + q(o / "q.mp3") + " " + q(o / "vorn.png") + " " + q(o / "andere.jpg"));
  // Must be taken before hefteAn rewrites the file, or the comparison below would prove nothing.
  const std::string md5 = tonMd5(o / "r.m4a");

  const Metadaten::Uebernahme u =
      NachM4A::hefteAn(o / "q.mp3", o / "r.m4a", "Umgestimmt 440 → 432", std::string("von=440.0;auf=432.0"));
  // Fields left out are enough to make this false, although the others are written, as the output
  // below shows.
  EXPECT_FALSE(u.tagsUebernommen);  // BPM and MOOD have no M4A item here
  // Two pictures were given to the source, but one is carried over.
  EXPECT_EQ(u.bilder, 1);
  EXPECT_EQ(u.hinweis, "In M4A nicht abbildbar und weggelassen: BPM, MOOD");
  EXPECT_EQ(tonMd5(o / "r.m4a"), md5);
  EXPECT_EQ(uebrig({"a.wav", "r.m4a", "q.mp3", "vorn.png", "andere.jpg"}), std::vector<std::string>{});

  const std::string json = zeige(o / "r.m4a");
  // Parts are searched for instead of comparing the whole output, because the length of the cover
  // depends on how the PNG was encoded.
  for (const char* teil :
       {"\"©nam\": [\"Fremder Titel – Ä\"]", "\"©ART\": [\"Künstlerin\"]", "\"aART\": [\"Albumleute\"]",
        "\"©day\": [\"2021\"]", "\"©cmt\": [\"Ein Kommentar\"]", "\"cprt\": [\"(c) 2021 Niemand\"]",
        "\"©wrt\": [\"Komponist\"]", "\"©gen\": [\"Jazz\"]", "\"trkn\": [[3, 12]]", "\"disk\": [[1, 2]]",
        "\"covr\": [{\"format\": 14, \"laenge\"", "\"©too\": [\"Umgestimmt 440 → 432\"]",
        "\"----:com.apple.iTunes:QUENLAR_UMGESTIMMT\": [\"Umgestimmt 440 → 432\"]",
        "\"----:com.apple.iTunes:QUENLAR_UMGESTIMMT_DATEN\": [\"von=440.0;auf=432.0\"]"})
    EXPECT_NE(json.find(teil), std::string::npos) << teil << "\n" << json;
  // ffmpeg puts its own name into the ©too item when it makes r.m4a. The new text has to replace
  // that item, not stand beside it.
  EXPECT_EQ(json.find("Lavf"), std::string::npos) << "old encoder item left: " << json;
  EXPECT_EQ(Metadaten::herkunft(o / "r.m4a"), "Umgestimmt 440 → 432");
  EXPECT_EQ(coverTyp(lies(o / "r.m4a")), 14u);

  // Other tools see the items too.
  const std::string probe = muss("ffprobe -v error -show_entries format_tags -of default=nw=1 " + q(o / "r.m4a"));
  EXPECT_NE(probe.find("TAG:title=Fremder Titel – Ä"), std::string::npos) << probe;
  EXPECT_NE(probe.find("TAG:QUENLAR_UMGESTIMMT=Umgestimmt 440 → 432"), std::string::npos) << probe;
  const std::string exif = muss("exiftool -s -CoverArt -Title -Encoder " + q(o / "r.m4a"));
  EXPECT_NE(exif.find("Title"), std::string::npos) << exif;
  EXPECT_NE(exif.find("CoverArt"), std::string::npos) << exif;
}

// The options keep ffmpeg from copying tags or adding its encoder name, so the source really has
// none. Having nothing to carry is no loss: the flag is false, but there is no note.
TEST_F(NachM4ADatei, QuelleOhneEtiketten) {
  muss("ffmpeg -v error -i " + q(o / "a.wav") + " -map_metadata -1 -fflags +bitexact " + q(o / "leer.wav"));
  const Metadaten::Uebernahme u = NachM4A::hefteAn(o / "leer.wav", o / "r.m4a", "M", std::nullopt);
  EXPECT_FALSE(u.tagsUebernommen);
  EXPECT_EQ(u.bilder, 0);
  EXPECT_EQ(u.hinweis, std::nullopt);
  // The whole output is compared here, so a leftover encoder item or an empty data item would
  // show.
  EXPECT_EQ(zeige(o / "r.m4a"), "{\"----:com.apple.iTunes:QUENLAR_UMGESTIMMT\": [\"M\"], \"©too\": [\"M\"]}\n");
}

TEST_F(NachM4ADatei, GifUndBmpTitelbildBehaltenIhrenTyp) {
  bild(o / "vorn.gif", "8x8");
  bild(o / "vorn.bmp", "8x8", "bgr24");
  struct Fall {
    const char* bild;
    uint32_t typ;
  };
  // Both files are made afresh for each picture, so the second case cannot pass on the cover of
  // the first.
  for (const Fall& f : {Fall{"vorn.gif", 12}, Fall{"vorn.bmp", 27}}) {
    muss("ffmpeg -v error -y -i " + q(o / "a.wav") + " -c:a libmp3lame " + q(o / "q.mp3"));
    muss(werkzeug() + " tagge " + q(o / "q.mp3") + " " + q(o / f.bild));
    muss("ffmpeg -v error -y -i " + q(o / "a.wav") + " -c:a alac " + q(o / "r.m4a"));
    const Metadaten::Uebernahme u = NachM4A::hefteAn(o / "q.mp3", o / "r.m4a", "M", std::nullopt);
    EXPECT_EQ(u.bilder, 1) << f.bild;
    // A note about other fields may exist, but it must not name a picture format as dropped.
    EXPECT_EQ(u.hinweis.value_or("").find("image/"), std::string::npos) << *u.hinweis;
    EXPECT_EQ(coverTyp(lies(o / "r.m4a")), f.typ) << f.bild;
    EXPECT_EQ(lies(o / "r.m4a").size() > lies(o / f.bild).size(), true);
  }
}

// Two kinds of error are told apart: a file that is there but is no MPEG-4 gives
// Metadaten::Fehler, a missing one std::system_error.
TEST_F(NachM4ADatei, ScheiterndesSchreibenWirdGeworfen) {
  // A result that is no MPEG-4 file, or none at all, stays as it was, and the
  // caller hears of it: a result without its marker must not pass for done.
  muss("cp " + q(o / "a.wav") + " " + q(o / "falsch.m4a"));
  const Bytes vorher = lies(o / "falsch.m4a");
  EXPECT_THROW(NachM4A::hefteAn(o / "a.wav", o / "falsch.m4a", "M", std::nullopt), Metadaten::Fehler);
  EXPECT_EQ(lies(o / "falsch.m4a"), vorher);
  EXPECT_THROW(NachM4A::hefteAn(o / "a.wav", o / "fehlt.m4a", "M", std::nullopt), std::system_error);

  // The disk fills up while the items are written: the copy grows past the
  // limit, the result keeps its bytes and no copy is left.
  const Bytes ergebnis = lies(o / "r.m4a");
  // The limit leaves 8 bytes of room, while the marker text of 5000 bytes goes in twice, as the
  // tool item and as the marker, so the write has to hit it.
  EXPECT_EQ(mitDateigrenze(ergebnis.size() + 8,
                           [&] { NachM4A::hefteAn(o / "a.wav", o / "r.m4a", std::string(5000, 'm'), std::nullopt); }),
            0);
  EXPECT_EQ(lies(o / "r.m4a"), ergebnis);
  EXPECT_EQ(uebrig({"a.wav", "r.m4a", "falsch.m4a"}), std::vector<std::string>{});
}

TEST_F(NachM4ADatei, MoovVorDenDaten) {
  // With the index in front of the audio, growing items move the audio: its
  // offsets must follow, so every packet and every decoded sample stays.
  muss("ffmpeg -v error -y -i " + q(o / "a.wav") + " -c:a alac -movflags +faststart " + q(o / "v.m4a"));
  bild(o / "vorn.png", "64x64", "rgb24");
  muss("ffmpeg -v error -i " + q(o / "a.wav") + " -c:a libmp3lame " + q(o / "q.mp3"));
  muss(werkzeug() + " tagge " + q(o / "q.mp3") + " " + q(o / "vorn.png"));
  // Taken before the items are written, as the reference for the packets.
  const std::string pakete = tonMd5(o / "v.m4a");
  NachM4A::hefteAn(o / "q.mp3", o / "v.m4a", "M", std::nullopt);
  EXPECT_EQ(tonMd5(o / "v.m4a"), pakete);
  // ALAC is lossless, so the decoded result must equal the decoded source. Stale offsets would
  // make the decoder read the wrong bytes. The -map 0:a option leaves out the cover, which ffmpeg
  // presents as a video stream.
  EXPECT_EQ(muss("ffmpeg -v error -i " + q(o / "v.m4a") + " -map 0:a -f s16le - | md5sum"),
            muss("ffmpeg -v error -i " + q(o / "a.wav") + " -f s16le - | md5sum"));
  EXPECT_EQ(Metadaten::herkunft(o / "v.m4a"), "M");
}
