// The marker basics, the FLAC readers and the FLAC writers of single files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Etiketten/tests/FlacTestHilfe.h"
#include "Etiketten/FremdeEtiketten.h"
#include "Etiketten/Metadaten.h"
#include "TovraneCore/Texte.h"
#include "Etiketten/flac/FlacKopf.h"

using flactest::Bytes;
using flactest::q;
using flactest::sh;

namespace {

// googletest builds a new fixture object for each test, so o is not shared between tests. Within
// one test, writing to the same name again replaces the earlier file.
class FlacDateien : public ::testing::Test {
 protected:
  flactest::Ordner o;
  // A tiny FLAC file with the given comments (written longhand into its
  // single comment block).
  std::string mitKommentaren(const std::string& name, const std::vector<std::string>& kommentare) {
    const std::string p = o / name;
    // Encodes a real file first, so that STREAMINFO and the audio are genuine and the fixture just
    // swaps the metadata between them.
    flactest::machFlac(p, "--no-seektable --padding=0");
    std::vector<flactest::RohBlock> bloecke = flactest::rohBloecke(flactest::lies(p));
    size_t tonAb = 0;
    const Bytes datei = flactest::lies(p);
    // Also sets tonAb to the offset where the audio begins, which is needed below to carry the
    // audio over.
    bloecke = flactest::rohBloecke(datei, &tonAb);
    // Keeps STREAMINFO (type 0) alone, so the encoder's own comment block cannot mix with the one
    // added next.
    std::erase_if(bloecke, [](const auto& b) { return b.typ != 0; });
    // The comments are written raw, which allows entries without an equals sign or with invalid
    // UTF-8.
    bloecke.push_back({4, false, 0, flactest::kommentarRoh("v", kommentare)});
    flactest::schreibe(p, flactest::baueDatei(bloecke, Bytes(datei.begin() + static_cast<long>(tonAb), datei.end())));
    return p;
  }
};

// Width, height and depth are fixed and not read from the PNG, so they fit a 2 x 2 picture such as
// rot.png. A picture of another size would get a block whose numbers contradict its data.
FremdeEtiketten::Bild bildAus(const std::string& png, int art) {
  FremdeEtiketten::Bild b;
  b.daten = flactest::lies(png);
  b.mime = "image/png";
  b.breite = 2;
  b.hoehe = 2;
  b.tiefe = 24;
  b.art = art;
  return b;
}

}  // namespace

TEST(Herkunft, DatenWertUndLautheitsfelder) {
  // The message checks further down expect German wording.
  Texte::setzeSprache("de");
  EXPECT_EQ(Metadaten::herkunftsDaten(440.62, 432, "2026-03-01T09:15:42Z", "QUENLAR Converter 1.4"),
            "von=440.6;auf=432.0;am=2026-03-01T09:15:42Z;werkzeug=QUENLAR Converter 1.4");
  // Frequencies are rounded to one decimal, not cut off: 439.96 becomes 440.0 and 528.04 becomes
  // 528.0. Text values go in as they are, even with a semicolon inside, and an empty tool name
  // still leaves its key.
  EXPECT_EQ(Metadaten::herkunftsDaten(439.96, 528.04, "a;b", ""), "von=440.0;auf=528.0;am=a;b;werkzeug=");

  // The album's attenuation is an added key at the end; it reads back as the
  // same float, and data without it (older results) read as before.
  const float gain = 0.832519531f;
  const std::string mit = Metadaten::herkunftsDaten(440.62, 432, "2026-03-01T09:15:42Z", "QUENLAR Converter 1.4", gain);
  EXPECT_EQ(mit, "von=440.6;auf=432.0;am=2026-03-01T09:15:42Z;werkzeug=QUENLAR Converter 1.4;albumdaempfung=0.832519531");
  EXPECT_EQ(Metadaten::albumDaempfungAus(mit), gain);
  EXPECT_EQ(Metadaten::herkunftsWert(mit, "werkzeug"), "QUENLAR Converter 1.4");
  EXPECT_EQ(Metadaten::herkunftsWert(mit, "auf"), "432.0");
  const std::string alt = "von=440.6;auf=432.0;am=2026-03-01T09:15:42Z;werkzeug=QUENLAR Converter 1.4";
  EXPECT_EQ(Metadaten::herkunftsWert(alt, "werkzeug"), "QUENLAR Converter 1.4");
  EXPECT_FALSE(Metadaten::albumDaempfungAus(alt));
  // A value counts if the whole text is a number above 0 and at most 1. Refused here are an empty
  // value, trailing characters, 1.5, 0, nan and a key that merely ends in the right name. The
  // upper bound itself is accepted below.
  for (const char* kaputt : {"albumdaempfung=", "albumdaempfung=0.8x", "albumdaempfung=1.5", "albumdaempfung=0",
                             "albumdaempfung=nan", "xalbumdaempfung=0.9"})
    EXPECT_FALSE(Metadaten::albumDaempfungAus(kaputt)) << kaputt;
  EXPECT_EQ(Metadaten::albumDaempfungAus("albumdaempfung=1"), 1.0f);

  struct Fall {
    const char* name;
    bool laut;
  } faelle[] = {{"REPLAYGAIN_TRACK_GAIN", true}, {"replaygain_album_peak", true}, {"R128_TRACK_GAIN", true},
                {"r128_album_gain", true},       {"REPLAYGAIN", true},            {"R128", false},
                {"TITLE", false},                {"XREPLAYGAIN", false},          {"", false}};
  // The test compares the start of the name without regard to case. "REPLAYGAIN" alone is enough,
  // "R128" needs more behind it, and a match further inside the name, as in "XREPLAYGAIN", does
  // not count.
  for (const Fall& f : faelle) EXPECT_EQ(Metadaten::istLautheitsfeld(f.name), f.laut) << f.name;

  const auto e = Metadaten::Fehler::nichtZuSchreiben("/a/b.mp3");
  EXPECT_EQ(std::string(e.what()), "Nicht zu schreiben: /a/b.mp3");
  EXPECT_EQ(e.beschreibung(), "Nicht zu schreiben: /a/b.mp3");
  EXPECT_EQ(e.fall(), Metadaten::Fehler::Fall::nichtZuSchreiben);
  const auto g = Metadaten::Fehler::blockZuGross("/a/b.flac");
  EXPECT_EQ(g.fall(), Metadaten::Fehler::Fall::blockZuGross);
  EXPECT_NE(std::string(g.what()).find("/a/b.flac"), std::string::npos);
  EXPECT_EQ(std::string(g.what()).find("fehler."), std::string::npos) << "text missing from the table";
}

// Reading folds names to capitals, beyond ASCII too (C3 A4 becomes C3 84), and so merges "Artist"
// and "ARTIST" in file order. A comment is split at its first equals sign, which turns "title=x=y"
// into the value "x=y". Entries without an equals sign or with invalid UTF-8 are skipped.
TEST_F(FlacDateien, KommentareLesen) {
  const std::string p = mitKommentaren(
      "k.flac", {"Artist=A", "ARTIST=B", "artist", "TITLE=", "\xFF\xFE=kaputt", "Titel\xC3\xA4=\xC3\xBC", "title=x=y"});
  const auto mehr = Metadaten::etikettenMehrfach(p);
  EXPECT_EQ(mehr, (std::map<std::string, std::vector<std::string>>{
                      {"ARTIST", {"A", "B"}}, {"TITLE", {"", "x=y"}}, {"TITEL\xC3\x84", {"\xC3\xBC"}}}));
  // The single-value reader takes the first value of a name even if it is empty, so TITLE is ""
  // although "x=y" follows.
  EXPECT_EQ(Metadaten::etiketten(p),
            (std::map<std::string, std::string>{{"ARTIST", "A"}, {"TITLE", ""}, {"TITEL\xC3\x84", "\xC3\xBC"}}));
  // The same file under another extension is not read as FLAC.
  const std::string mp3 = o / "k.mp3";
  std::filesystem::copy_file(p, mp3);
  // The content is still valid FLAC; the extension alone makes the readers return nothing.
  EXPECT_TRUE(Metadaten::etiketten(mp3).empty());
  EXPECT_EQ(Metadaten::bilderAnzahl(mp3), 0);
  EXPECT_FALSE(Metadaten::angekuendigteLaenge(mp3));
  // Capitals in the extension are fine.
  const std::string gross = o / "K.FLAC";
  std::filesystem::copy_file(p, gross);
  EXPECT_EQ(Metadaten::etiketten(gross).at("ARTIST"), "A");
}

// herkunft returns the first readable value whose full name matches, in any case. The data field
// has a longer name and does not count as a marker, and neither does the marker's name inside
// another comment's value. An empty marker is a result of its own, distinct from none.
TEST_F(FlacDateien, HerkunftLesen) {
  struct Fall {
    const char* name;
    std::vector<std::string> kommentare;
    std::optional<std::string> marke;
  } faelle[] = {
      {"klein geschrieben", {"TITLE=x", "quenlar_umgestimmt=Abc"}, "Abc"},
      {"nur das Datenfeld", {"QUENLAR_UMGESTIMMT_DATEN=von=1"}, std::nullopt},
      {"erstes gewinnt, Gleichheitszeichen im Wert", {"QUENLAR_UMGESTIMMT=a=b", "QUENLAR_UMGESTIMMT=c"}, "a=b"},
      {"leerer Wert", {"QUENLAR_UMGESTIMMT="}, ""},
      {"ungueltiges UTF-8 wird uebergangen", {"QUENLAR_UMGESTIMMT=\xFF", "QUENLAR_UMGESTIMMT=gut"}, "gut"},
      {"ohne Marke", {"TITLE=QUENLAR_UMGESTIMMT=x"}, std::nullopt},
  };
  // The cases share one file name, so each writes over the file of the case before.
  for (const Fall& f : faelle)
    EXPECT_EQ(Metadaten::herkunft(mitKommentaren("h.flac", f.kommentare)), f.marke) << f.name;
  EXPECT_FALSE(Metadaten::herkunft(o / "gibtsnicht.flac"));
  EXPECT_FALSE(Metadaten::herkunft(o / "gibtsnicht.wav"));
}

TEST_F(FlacDateien, LaengeUndBilderAnzahl) {
  const std::string p = o / "l.flac";
  flactest::machPng(o / "a.png", 2, 2);
  flactest::machFlac(p, "--picture=" + q("3||||" + (o / "a.png")) + " --picture=" + q("4||||" + (o / "a.png")),
                     "0.05");
  // The length is counted in samples: 0.05 seconds at 44100 per second are 2205.
  EXPECT_EQ(Metadaten::angekuendigteLaenge(p), 2205);
  EXPECT_EQ(Metadaten::bilderAnzahl(p), 2);

  // Total 0 (not stated) and a STREAMINFO of 17 bytes give none.
  Bytes datei = flactest::lies(p);
  Bytes null = datei;
  // The STREAMINFO body starts at offset 8, after the signature and the block header. The sample
  // total is 36 bits long: the low half of body byte 13 and bytes 14 to 17. The high half of byte
  // 13 belongs to the sample depth and is kept.
  for (int i = 13; i <= 17; ++i) null[8 + i] = static_cast<uint8_t>(i == 13 ? null[8 + 13] & 0xF0 : 0);
  flactest::schreibe(o / "null.flac", null);
  EXPECT_FALSE(Metadaten::angekuendigteLaenge(o / "null.flac"));
  flactest::schreibe(o / "kurz.flac",
                     flactest::baueDatei({{0, false, 0, Bytes(17, 0xFF)}, {1, true, 0, Bytes(4, 0)}}, {}));
  // A body of 17 bytes ends before byte 17, the last one of the total. Its bytes are 0xFF, so
  // reading it anyway would give a large false number rather than zero.
  EXPECT_FALSE(Metadaten::angekuendigteLaenge(o / "kurz.flac"));
  // The upper 4 bits of the 36-bit field count.
  Bytes hoch = datei;
  // A 1 in the low half of byte 13 is bit 32 of the total, so the result is 4294967296 + 2205. A
  // reader that took just the four lower bytes would still report 2205.
  hoch[8 + 13] = static_cast<uint8_t>((hoch[8 + 13] & 0xF0) | 0x01);
  flactest::schreibe(o / "hoch.flac", hoch);
  EXPECT_EQ(Metadaten::angekuendigteLaenge(o / "hoch.flac"), (int64_t{1} << 32) + 2205);
}

TEST_F(FlacDateien, KaputteUndFremdeDateienLesenSichAlsNichts) {
  const std::string gut = mitKommentaren("gut.flac", {"TITLE=x", "QUENLAR_UMGESTIMMT=m"});
  const Bytes g = flactest::lies(gut);
  std::vector<flactest::RohBlock> bl = flactest::rohBloecke(g);
  // Built without audio, so the file ends with the comment block and no later bytes can be taken
  // for another header.
  Bytes keinLetzter = flactest::baueDatei(bl, {});
  // Offset 42 is the comment block's type byte: 4 for the signature, 4 for the STREAMINFO header,
  // 34 for its body. Clearing the top bit makes the parser look for a further block.
  keinLetzter[4 + 4 + 34] &= 0x7F;  // the comment block loses its flag, nothing follows
  Bytes riesig = flactest::baueDatei(bl, {});
  riesig[4 + 4 + 34 + 1] = 0xFF, riesig[4 + 4 + 34 + 2] = 0xFF, riesig[4 + 4 + 34 + 3] = 0xFF;  // 16 MiB block

  // The case cut at 50 bytes keeps the comment block's header at 42 to 45 and four bytes of its
  // body, so the cut falls inside a block rather than between two.
  struct Fall {
    const char* name;
    Bytes inhalt;
  } faelle[] = {
      {"leer", {}},
      {"zufaellige Bytes", Bytes(5000, 0xA7)},
      {"nur fLaC", flactest::text("fLaC")},
      {"abgeschnitten im Kopf", Bytes(g.begin(), g.begin() + 50)},
      {"ohne Letzt-Markierung", keinLetzter},
      {"Blocklaenge hinter dem Ende", riesig},
      {"ID3 davor", [&g] {
         // The signature must be at offset 0; a valid head further back is not searched for.
         Bytes b = flactest::text("ID3\x04");
         b.insert(b.end(), g.begin(), g.end());
         return b;
       }()},
  };
  for (const Fall& f : faelle) {
    const std::string p = o / "kaputt.flac";
    flactest::schreibe(p, f.inhalt);
    EXPECT_TRUE(Metadaten::etiketten(p).empty()) << f.name;
    EXPECT_TRUE(Metadaten::etikettenMehrfach(p).empty()) << f.name;
    EXPECT_EQ(Metadaten::bilderAnzahl(p), 0) << f.name;
    EXPECT_FALSE(Metadaten::angekuendigteLaenge(p)) << f.name;
    EXPECT_FALSE(Metadaten::herkunft(p)) << f.name;
    EXPECT_FALSE(Metadaten::alsTitelbildVorOrt(p)) << f.name;
    // Compared last, because alsTitelbildVorOrt works on the file in place: where it reports no
    // change, it must not have touched a byte.
    EXPECT_EQ(flactest::lies(p), f.inhalt) << f.name;
  }
  EXPECT_TRUE(Metadaten::etiketten(o.pfad() + "/gibtsnicht.flac").empty());
  EXPECT_TRUE(Metadaten::etiketten(o.pfad()).empty());  // a folder
}

// setzeEtiketten replaces the whole set of comments and rebuilds the head around it. The comment
// block moves directly behind STREAMINFO, the block of unknown type disappears, and the picture
// and seek table stay. The MD5 taken beforehand shows that the audio comes through unchanged.
TEST_F(FlacDateien, EtikettenErsetzen) {
  const std::string p = o / "e.flac";
  flactest::machPng(o / "a.png", 2, 2);
  flactest::machFlac(p, "-T TITLE=alt -T QUENLAR_UMGESTIMMT=m -S 10 --padding=65536 --picture=" +
                            q("3||||" + (o / "a.png")));
  flactest::fuegeBlockEin(p, 2, 9, Bytes{1, 2, 3});  // a block of an unknown type
  const std::string md5 = flactest::tonMd5(p);

  // A name with several values becomes one comment per value, and a name with an empty list writes
  // none.
  const std::map<std::string, std::vector<std::string>> neu{{"TITLE", {"x"}}, {"ARTIST", {"a", "b"}}, {"LEER", {}}};
  Metadaten::setzeEtiketten(neu, p);
  EXPECT_EQ(flactest::metaflacKommentare(p), (std::vector<std::string>{"ARTIST=a", "ARTIST=b", "TITLE=x"}));
  EXPECT_EQ(flactest::metaflacVendor(p), "QUENLAR Converter");
  EXPECT_EQ(flactest::metaflacTypen(p),
            (std::vector<std::string>{"STREAMINFO", "VORBIS_COMMENT", "SEEKTABLE", "PICTURE", "PADDING"}));
  EXPECT_FALSE(Metadaten::herkunft(p));  // the old marker is gone
  EXPECT_TRUE(flactest::flacTestBestanden(p));
  EXPECT_EQ(flactest::tonMd5(p), md5);
  // The file began with 65536 bytes of padding. The rewritten head ends with a padding block of
  // 8192, whatever was there before.
  EXPECT_EQ(flactest::rohBloecke(flactest::lies(p)).back().inhalt.size(), 8192u);

  // The one-value variant; names and values unchanged in case.
  Metadaten::setzeEtiketten(std::map<std::string, std::string>{{"b", "2"}, {"A", "Eins"}}, p);
  // The order is the byte order of the names, so "A" comes before "b" although the map was filled
  // the other way round.
  EXPECT_EQ(flactest::metaflacKommentare(p), (std::vector<std::string>{"A=Eins", "b=2"}));
  EXPECT_TRUE(flactest::flacTestBestanden(p));
}

TEST_F(FlacDateien, EtikettenErsetzenFehler) {
  const std::string p = o / "e.flac";
  flactest::machFlac(p, "-T TITLE=alt");
  const Bytes vorher = flactest::lies(p);
  // 16 MiB is 16777216, one more than the 24-bit length field of a block can hold, even before the
  // name is added.
  const std::map<std::string, std::vector<std::string>> zuGross{{"X", {std::string(16 * 1024 * 1024, 'y')}}};
  try {
    Metadaten::setzeEtiketten(zuGross, p);
    ADD_FAILURE() << "no error";
  } catch (const Metadaten::Fehler& e) {
    EXPECT_EQ(e.fall(), Metadaten::Fehler::Fall::blockZuGross);
  }
  // The size is checked before the file is touched, so a refused call leaves the old comments in
  // place.
  EXPECT_EQ(flactest::lies(p), vorher);

  const std::string mp3 = o / "e.mp3";
  std::filesystem::copy_file(p, mp3);
  // Three reasons to refuse, one message: a wrong extension on valid content, a missing file, and
  // the right extension on content that is not FLAC.
  for (const std::string& pfad : {mp3, o / "fehlt.flac", o / "kaputt.flac"}) {
    if (pfad == o / "kaputt.flac") flactest::schreibe(pfad, Bytes(100, 1));
    try {
      Metadaten::setzeEtiketten(std::map<std::string, std::string>{{"A", "1"}}, pfad);
      ADD_FAILURE() << pfad;
    } catch (const Metadaten::Fehler& e) {
      EXPECT_EQ(std::string(e.what()), "Nicht zu schreiben: " + pfad);
    }
  }
  // A head without STREAMINFO.
  flactest::schreibe(o / "ohne.flac", flactest::baueDatei({{4, false, 0, flactest::kommentarRoh("v", {})},
                                                           {1, true, 0, Bytes(4, 0)}},
                                                          Bytes(10, 0)));
  // The map is empty, so nothing about the comments can cause the error; the missing STREAMINFO
  // does.
  EXPECT_THROW(Metadaten::setzeEtiketten(std::map<std::string, std::string>{}, o / "ohne.flac"), Metadaten::Fehler);
}

// setzeBild replaces pictures of the same type and keeps the others. The new block goes behind the
// remaining pictures and before the padding, so types 3 and 20 stay 3 and 20, but the second one
// now holds the red picture and no description.
TEST_F(FlacDateien, BildSetzen) {
  const std::string p = o / "b.flac";
  flactest::machPng(o / "rot.png", 2, 2, "red");
  flactest::machPng(o / "blau.png", 3, 3, "blue");
  flactest::machFlac(p, "-T TITLE=t --picture=" + q("3||||" + (o / "rot.png")) + " --picture=" +
                            q("20||alt||" + (o / "blau.png")));
  const std::string md5 = flactest::tonMd5(p);

  Metadaten::setzeBild(bildAus(o / "rot.png", 20), p);
  EXPECT_EQ(flactest::metaflacTypen(p), (std::vector<std::string>{"STREAMINFO", "SEEKTABLE", "VORBIS_COMMENT",
                                                                   "PICTURE", "PICTURE", "PADDING"}));
  EXPECT_EQ(flactest::bildTypen(p), (std::vector<int>{3, 20}));
  EXPECT_EQ(Metadaten::bilderAnzahl(p), 2);
  const auto bloecke = flactest::rohBloecke(flactest::lies(p));
  // The last block is the padding, so the new picture is the one before it.
  const Bytes& letztes = bloecke[bloecke.size() - 2].inhalt;
  const Bytes rot = flactest::lies(o / "rot.png");
  ASSERT_GE(letztes.size(), rot.size());
  // The image data is the final field of a picture block, so comparing the tail avoids working out
  // the header's length.
  EXPECT_EQ(Bytes(letztes.end() - static_cast<long>(rot.size()), letztes.end()), rot);
  EXPECT_EQ(Metadaten::etiketten(p).at("TITLE"), "t");
  EXPECT_TRUE(flactest::flacTestBestanden(p));
  EXPECT_EQ(flactest::tonMd5(p), md5);
  const std::string liste = sh("metaflac --list --block-type=PICTURE " + q(p));
  EXPECT_NE(liste.find("type: 20"), std::string::npos);
  EXPECT_NE(liste.find("MIME type: image/png"), std::string::npos);
  EXPECT_EQ(liste.find("description: alt"), std::string::npos);  // the older logo is gone

  // A picture too short to hold a type is kept.
  const std::string kurz = o / "kurz.flac";
  flactest::machFlac(kurz, "--no-seektable");
  // Two bytes cannot hold the 32-bit type, so this block can never match the type being replaced
  // and has to survive.
  flactest::fuegeBlockEin(kurz, 1, 6, Bytes{0, 0});
  Metadaten::setzeBild(bildAus(o / "rot.png", 0), kurz);
  std::vector<size_t> bildLaengen;
  for (const auto& b : flactest::rohBloecke(flactest::lies(kurz)))
    if (b.typ == 6) bildLaengen.push_back(b.inhalt.size());
  // The new block has 32 bytes of fixed fields, 9 for "image/png" and the PNG itself. The short
  // block stays in front of it.
  EXPECT_EQ(bildLaengen, (std::vector<size_t>{2, 32 + 9 + rot.size()}));

  // Errors come before anything is written.
  const Bytes vorher = flactest::lies(p);
  FremdeEtiketten::Bild riesig = bildAus(o / "rot.png", 3);
  // The data alone reaches the limit, so the fields in front of it make the block too large.
  riesig.daten.assign(static_cast<size_t>(Metadaten::hoechsteBlocklaenge), 0);
  EXPECT_THROW(Metadaten::setzeBild(riesig, p), Metadaten::Fehler);
  EXPECT_EQ(flactest::lies(p), vorher);
  try {
    Metadaten::setzeBild(bildAus(o / "rot.png", 3), o / "x.mp3");
    ADD_FAILURE();
  } catch (const Metadaten::Fehler& e) {
    EXPECT_EQ(std::string(e.what()), "Nicht zu schreiben: " + (o / "x.mp3"));
  }
}

// alsTitelbildVorOrt patches the type inside the existing file instead of rewriting the head. Its
// return value says whether something changed. A file that already has a picture of type 3 is left
// alone even if a type 0 is present, as in 4, 3, 0.
TEST_F(FlacDateien, TitelbildVorOrt) {
  flactest::machPng(o / "a.png", 2, 2);
  const std::string bild = o / "a.png";
  struct Fall {
    const char* name;
    std::vector<int> typen;
    bool geaendert;
    std::vector<int> danach;
  } faelle[] = {
      {"0, 0, 4", {0, 0, 4}, true, {3, 0, 4}},
      {"mit Titelbild", {4, 3, 0}, false, {4, 3, 0}},
      {"ohne Bilder", {}, false, {}},
      {"ohne Typ 0", {4, 5}, false, {4, 5}},
  };
  for (const Fall& f : faelle) {
    const std::string p = o / "t.wav.flac";
    std::string optionen;
    for (int t : f.typen) optionen += " --picture=" + q(std::to_string(t) + "||||" + bild);
    flactest::machFlac(p, optionen);
    const Bytes vorher = flactest::lies(p);
    EXPECT_EQ(Metadaten::alsTitelbildVorOrt(p), f.geaendert) << f.name;
    const Bytes nachher = flactest::lies(p);
    EXPECT_EQ(flactest::bildTypen(p), f.danach) << f.name;
    // Fatal, because the loop below indexes both buffers by the old length.
    ASSERT_EQ(nachher.size(), vorher.size()) << f.name;
    size_t unterschiede = 0;
    for (size_t i = 0; i < vorher.size(); ++i) unterschiede += vorher[i] != nachher[i];
    // Going from type 0 to 3 alters just the lowest byte of a big-endian 32-bit field, 00 00 00 00
    // to 00 00 00 03, so exactly one byte may differ in the file.
    EXPECT_EQ(unterschiede, f.geaendert ? 1u : 0u) << f.name;
  }
  // No extension test: any file with a FLAC head.
  const std::string ohne = o / "ohne_endung";
  flactest::machFlac(ohne, " --picture=" + q("0||||" + bild));
  // The tag readers go by the extension, but this call goes by the content, so a file without an
  // extension is changed too.
  EXPECT_TRUE(Metadaten::alsTitelbildVorOrt(ohne));
  EXPECT_EQ(flactest::bildTypen(ohne), (std::vector<int>{3}));
}
