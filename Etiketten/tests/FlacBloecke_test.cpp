// FLAC head parsing, the head reader, comment and picture bodies.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>

#include "Etiketten/tests/FlacTestHilfe.h"
#include "Etiketten/FremdeEtiketten.h"
#include "Etiketten/Hersteller.h"
#include "Etiketten/flac/FlacBild.h"
#include "Etiketten/flac/FlacKommentar.h"
#include "Etiketten/flac/FlacKopf.h"
#include "Etiketten/Metadaten.h"
#include "TovraneCore/Utf8.h"

using namespace Metadaten;
using flactest::Bytes;
using flactest::text;

namespace {

// Builds the four bytes before a block body: the last-block flag in the top bit of the type byte,
// then the length as 24 bits, big-endian. The casts drop higher bits, so a length above 0xFFFFFF
// would wrap silently.
Bytes kopfBytes(int typ, size_t laenge, bool letzter) {
  return {static_cast<uint8_t>(typ | (letzter ? 0x80 : 0)), static_cast<uint8_t>(laenge >> 16),
          static_cast<uint8_t>(laenge >> 8), static_cast<uint8_t>(laenge)};
}

Bytes verbinde(std::initializer_list<Bytes> teile) {
  Bytes aus;
  for (const Bytes& t : teile) aus.insert(aus.end(), t.begin(), t.end());
  return aus;
}

// Copies the bytes unchanged, without checking for UTF-8, so the tests can compare damaged values
// exactly.
std::vector<std::string> alsTexte(const std::vector<Bytes>& liste) {
  std::vector<std::string> aus;
  for (const Bytes& b : liste) aus.emplace_back(b.begin(), b.end());
  return aus;
}

// Saves the global vendor string on construction and restores it on destruction, also when a
// failed ASSERT leaves the test early. It has to be declared before the test assigns
// Hersteller::kennung, or it would save the changed value.
struct HerstellerZurueck {
  std::string alt = Hersteller::kennung;
  ~HerstellerZurueck() { Hersteller::kennung = alt; }
};

}  // namespace

TEST(FlacKopf, KopfBytesUndTypen) {
  // 8192 is 0x2000, so the length bytes are 00 20 00, and padding (1) with the last flag gives
  // 0x81.
  EXPECT_EQ(kopf(Blocktyp::padding, 8192, true), (std::array<uint8_t, 4>{0x81, 0x00, 0x20, 0x00}));
  EXPECT_EQ(kopf(Blocktyp::picture, 0xABCDEF, false), (std::array<uint8_t, 4>{0x06, 0xAB, 0xCD, 0xEF}));
  EXPECT_EQ(kopf(Blocktyp::streaminfo, 34, false), (std::array<uint8_t, 4>{0x00, 0x00, 0x00, 0x22}));
  // Types 0 to 6 map to the enum value of the same number. 7 and 127 give no value, so callers
  // must handle an empty result.
  for (int i = 0; i <= 6; ++i) ASSERT_EQ(blocktypVon(static_cast<uint8_t>(i)), static_cast<Blocktyp>(i));
  EXPECT_FALSE(blocktypVon(7));
  EXPECT_FALSE(blocktypVon(127));
}

TEST(FlacKopf, BloeckeNurBeiVollstaendigemKopf) {
  // Eight bytes: the signature and one empty last block. Well formed, yet expected to be refused;
  // one more byte behind it makes the same head parse as one block.
  const Bytes acht = verbinde({text("fLaC"), kopfBytes(1, 0, true)});
  const Bytes streaminfo(34, 0x11);
  // Signature 4, STREAMINFO 4 + 34, unknown block 4 + 3, padding 4 + 5: 58 bytes, with the blocks
  // ending at 42, 49 and 58. The table below reuses it whole, shortened by one byte, and with junk
  // appended.
  const Bytes gut = verbinde({text("fLaC"), kopfBytes(0, 34, false), streaminfo, kopfBytes(9, 3, false),
                              Bytes{1, 2, 3}, kopfBytes(1, 5, true), Bytes(5, 0)});
  struct Fall {
    const char* name;
    Bytes bytes;
    std::optional<size_t> anzahl;
  } faelle[] = {
      {"leer", {}, std::nullopt},
      {"nur fLaC und leerer letzter Kopf (8 Bytes)", acht, std::nullopt},
      {"dazu ein Byte", verbinde({acht, Bytes{0x42}}), 1},
      {"ohne fLaC", verbinde({text("fLaX"), kopfBytes(1, 0, true), Bytes{0}}), std::nullopt},
      {"letzter Block endet genau am Ende", gut, 3},
      {"ein Byte zu wenig", Bytes(gut.begin(), gut.end() - 1), std::nullopt},
      {"kein Block als letzter markiert", verbinde({text("fLaC"), kopfBytes(0, 34, false), streaminfo}),
       std::nullopt},
      {"Laenge hinter dem Ende", verbinde({text("fLaC"), kopfBytes(4, 0xFFFFFF, true), Bytes(100, 0)}),
       std::nullopt},
      {"Kopf bricht mitten im Blockkopf ab", verbinde({text("fLaC"), kopfBytes(0, 0, false), Bytes{0x81, 0}}),
       std::nullopt},
      {"Danach folgender Unsinn wird nicht angesehen", verbinde({gut, Bytes(10, 0xFF)}), 3},
  };
  for (const Fall& f : faelle) {
    const auto ergebnis = bloecke(f.bytes);
    // Fatal on purpose of the dereference below: a mismatch ends the test before an empty optional
    // is read. It also covers the unchecked *bloecke(gut) after the loop, since gut is one of the
    // cases.
    ASSERT_EQ(ergebnis.has_value(), f.anzahl.has_value()) << f.name;
    if (f.anzahl) {
      EXPECT_EQ(ergebnis->size(), *f.anzahl) << f.name;
    }
  }

  const auto liste = *bloecke(gut);
  EXPECT_EQ(liste[0].typ, 0);
  EXPECT_EQ(liste[0].inhalt, streaminfo);
  EXPECT_EQ(liste[0].ende, 4 + 4 + 34);
  EXPECT_EQ(liste[1].typ, 9);  // unknown types are listed like any other
  EXPECT_EQ(liste[1].inhalt, (Bytes{1, 2, 3}));
  // ende is an offset from the start of the file, just past the block's body: 42 + 4 header bytes
  // + 3 content bytes = 49, where the next header begins.
  EXPECT_EQ(liste[1].ende, 42 + 4 + 3);
  EXPECT_EQ(liste[2].typ, 1);  // flag removed from the type
  EXPECT_EQ(liste[2].ende, static_cast<int64_t>(gut.size()));
}

// kopfbereich returns the front part of a file, large enough to hold the head if there is one;
// bloecke then does the parsing. The head here takes 4 + 38 + 4 + 307200 = 307246 bytes, and the
// file is over 2 MiB, so a result of exactly 1 MiB shows that the reader stops once the head is
// covered instead of loading the audio.
TEST(FlacKopf, KopfbereichLiestInWachsendenSchritten) {
  flactest::Ordner ordner;
  // A head of about 300 KiB (one big picture-sized block) before some audio.
  const Bytes gross = verbinde({text("fLaC"), kopfBytes(0, 34, false), Bytes(34, 0), kopfBytes(6, 300 * 1024, true),
                                Bytes(300 * 1024, 0x5A), Bytes(2 * 1024 * 1024, 0xAA)});
  flactest::schreibe(ordner / "gross.flac", gross);
  const auto b = kopfbereich(ordner / "gross.flac");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->size(), 1024u * 1024u);  // found in the third pass
  ASSERT_TRUE(bloecke(*b));
  EXPECT_EQ(bloecke(*b)->back().inhalt.size(), 300u * 1024u);

  // 100 KiB without "fLaC": comes back whole, does not parse.
  flactest::schreibe(ordner / "fremd.flac", Bytes(100 * 1024, 0x33));
  const auto f = kopfbereich(ordner / "fremd.flac");
  ASSERT_TRUE(f);
  // Without a signature the file still comes back, so a result from kopfbereich does not mean that
  // the file is FLAC. The parse decides that.
  EXPECT_EQ(f->size(), 100u * 1024u);
  EXPECT_FALSE(bloecke(*f));

  // A head that claims a 16 MiB block in a small file: bytes, no head.
  flactest::schreibe(ordner / "luege.flac",
                     verbinde({text("fLaC"), kopfBytes(0, 34, false), Bytes(34, 0), kopfBytes(6, 0xFFFFFF, true),
                               Bytes(1000, 0)}));
  // The last block claims 0xFFFFFF bytes, but the file ends 1000 bytes after its header. liesKopf
  // must give nothing rather than a block cut short.
  EXPECT_FALSE(liesKopf(ordner / "luege.flac"));

  flactest::schreibe(ordner / "leer.flac", {});
  EXPECT_FALSE(kopfbereich(ordner / "leer.flac"));
  EXPECT_FALSE(kopfbereich(ordner / "fehlt.flac"));
  EXPECT_FALSE(kopfbereich(ordner.pfad()));  // a folder reads as nothing
  // Opening a FIFO for reading normally waits for a writer, and none exists here, so a reader that
  // opened it in the plain way would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo((ordner / "rohr.flac").c_str(), 0600), 0);
  EXPECT_FALSE(kopfbereich(ordner / "rohr.flac"));  // a FIFO neither blocks nor reads
}

TEST(FlacKommentar, WalkVertrautZaehlerNurSoweitDaten) {
  // Count 5, but only 3 comments inside.
  Bytes koerper = flactest::kommentarRoh("v", {"A=1", "B=2", "C=3"});
  // The body starts with a 4-byte vendor length and the one-byte vendor "v", so the count begins
  // at offset 5. It is little-endian, and writing its lowest byte turns 3 into 5.
  koerper[4 + 1] = 5;
  EXPECT_EQ(alsTexte(kommentare(koerper)), (std::vector<std::string>{"A=1", "B=2", "C=3"}));
  // The third comment claims more bytes than there are: the first two count.
  Bytes kaputt = flactest::kommentarRoh("v", {"A=1", "B=2", "C=3"});
  // The length field before "C=3" still says 3, but two bytes remain. The walk stops there and
  // keeps what it has already read.
  kaputt.resize(kaputt.size() - 1);
  EXPECT_EQ(alsTexte(kommentare(kaputt)), (std::vector<std::string>{"A=1", "B=2"}));
  // Vendor longer than the body, or too short for a count: nothing.
  EXPECT_TRUE(kommentare(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 'x'}).empty());
  EXPECT_TRUE(kommentare(Bytes{0, 0, 0}).empty());
  // The vendor reads fine, but two bytes are left where the count needs four.
  EXPECT_TRUE(kommentare(Bytes{1, 0, 0, 0, 'v', 1, 0}).empty());
}

// kommentareMitHerkunft copies an existing body and appends the marker. Loudness fields and
// earlier markers are dropped whatever their case, so exactly one marker remains after repeated
// runs. Everything else keeps its order and spelling, including repeated names and an entry
// without an equals sign. "R128=2" stays because the loudness prefix there includes the
// underscore.
TEST(FlacKommentar, MitHerkunftUebernimmtUndFiltert) {
  HerstellerZurueck zurueck;
  // A value of its own makes it visible below whether the vendor came from the source body or from
  // this fallback.
  Hersteller::kennung = "QUENLAR Test 9";

  const Bytes alt = flactest::kommentarRoh(
      "alter Vendor", {"TITLE=A", "REPLAYGAIN_TRACK_GAIN=-3 dB", "quenlar_umgestimmt=old", "ohne Gleich", "TITLE=B",
                       "replaygain_album_peak=0.9", "R128_TRACK_GAIN=1", "R128=2", "Quenlar_Umgestimmt_Daten=x"});
  const Bytes neu = kommentareMitHerkunft(BytesSicht(alt), "Neu 432", std::string("von=1"));
  EXPECT_EQ(vendorVon(neu), "alter Vendor");
  EXPECT_EQ(alsTexte(kommentare(neu)),
            (std::vector<std::string>{"TITLE=A", "ohne Gleich", "TITLE=B", "R128=2", "QUENLAR_UMGESTIMMT=Neu 432",
                                      "QUENLAR_UMGESTIMMT_DATEN=von=1"}));

  // Empty or missing data: no data comment.
  for (const std::optional<std::string>& daten : {std::optional<std::string>{}, std::optional<std::string>{""}})
    EXPECT_EQ(alsTexte(kommentare(kommentareMitHerkunft(BytesSicht(alt), "M", daten))).back(),
              "QUENLAR_UMGESTIMMT=M");

  // A body of 3 bytes, or none: vendor from Hersteller, only the marker.
  const Bytes drei{1, 2, 3};
  // A body too short to hold a vendor length and no body at all must lead to the same result.
  for (const std::optional<BytesSicht>& quelle : {std::optional<BytesSicht>(BytesSicht(drei)),
                                                  std::optional<BytesSicht>()}) {
    const Bytes b = kommentareMitHerkunft(quelle, "M", std::nullopt);
    EXPECT_EQ(vendorVon(b), "QUENLAR Test 9");
    EXPECT_EQ(alsTexte(kommentare(b)), (std::vector<std::string>{"QUENLAR_UMGESTIMMT=M"}));
  }

  // A vendor that is not UTF-8 gives way to Hersteller; comments are still
  // carried, byte for byte (also a value that is not UTF-8).
  const Bytes ungueltig = flactest::kommentarRoh("\xC3\x28", {"TITLE=\xFF\xFE", "ARTIST=X"});
  // 0xC3 opens a two-byte sequence, but 0x28 is no continuation byte, so this vendor is invalid.
  // The bad vendor does not stop the walk, because its length is still sound and the comments
  // behind it can be found.
  const Bytes b = kommentareMitHerkunft(BytesSicht(ungueltig), "M", std::nullopt);
  EXPECT_EQ(vendorVon(b), "QUENLAR Test 9");
  EXPECT_EQ(alsTexte(kommentare(b)), (std::vector<std::string>{"TITLE=\xFF\xFE", "ARTIST=X", "QUENLAR_UMGESTIMMT=M"}));

  // A vendor length past the body: nothing carried.
  const Bytes zuLang{0x40, 0, 0, 0, 'a', 'b'};
  // The length field says 0x40 = 64 bytes, but two follow, so there is no place from which
  // comments could be read.
  EXPECT_EQ(alsTexte(kommentare(kommentareMitHerkunft(BytesSicht(zuLang), "M", std::nullopt))),
            (std::vector<std::string>{"QUENLAR_UMGESTIMMT=M"}));
}

// Comments built from a plain name-to-value map follow the map's byte order, with the new marker
// last. Old markers are removed in either case, and an empty value stays as "LEER=". Unlike
// kommentareMitHerkunft, this path keeps the REPLAYGAIN field.
TEST(FlacKommentar, AusFremdenEtiketten) {
  HerstellerZurueck zurueck;
  Hersteller::kennung = "QUENLAR X";
  const std::map<std::string, std::string> etiketten{{"TITLE", "t"},
                                                     {"ARTIST", "a"},
                                                     {"ALBUM", "b"},
                                                     {"REPLAYGAIN_TRACK_GAIN", "-1 dB"},
                                                     {"quenlar_umgestimmt", "alt"},
                                                     {"QUENLAR_UMGESTIMMT_DATEN", "alt"},
                                                     {"LEER", ""}};
  const Bytes b = kommentareAus(etiketten, "M", std::string("D"));
  EXPECT_EQ(vendorVon(b), "QUENLAR X");
  EXPECT_EQ(alsTexte(kommentare(b)),
            (std::vector<std::string>{"ALBUM=b", "ARTIST=a", "LEER=", "REPLAYGAIN_TRACK_GAIN=-1 dB", "TITLE=t",
                                      "QUENLAR_UMGESTIMMT=M", "QUENLAR_UMGESTIMMT_DATEN=D"}));
}

TEST(FlacKommentar, NamenNachKanonischerForm) {
  // "E" + combining acute composes to U+00C9, which sorts after "Z"; in plain
  // bytes the decomposed form would sort before it.
  EXPECT_EQ(namenGeordnet({"Z", "E\xCC\x81X", "EA", "B"}),
            (std::vector<std::string>{"B", "EA", "Z", "E\xCC\x81X"}));
  // Case is not folded, so capitals come before small letters.
  EXPECT_EQ(namenGeordnet({"b", "B", "a", "A"}), (std::vector<std::string>{"A", "B", "a", "b"}));
}

TEST(FlacKommentar, ZuLangerKoerperBehaeltDieMarke) {
  // The value alone is as long as the largest block, so the name, the length fields and the vendor
  // push the body over the limit.
  const Bytes gross = flactest::kommentarRoh("vendor", {"COMMENT=" + std::string(hoechsteBlocklaenge, 'x')});
  PassenderKommentar p = kommentarDerPasst(gross, "Marke", std::string("Daten"));
  // When the body is too large, the carried comments go and the vendor, marker and data stay.
  // gekuerzt tells the caller about the loss.
  EXPECT_TRUE(p.gekuerzt);
  ASSERT_TRUE(p.inhalt);
  EXPECT_EQ(vendorVon(*p.inhalt), "vendor");
  EXPECT_EQ(alsTexte(kommentare(*p.inhalt)),
            (std::vector<std::string>{"QUENLAR_UMGESTIMMT=Marke", "QUENLAR_UMGESTIMMT_DATEN=Daten"}));

  const Bytes klein = flactest::kommentarRoh("v", {"A=1"});
  p = kommentarDerPasst(klein, "Marke", std::nullopt);
  EXPECT_FALSE(p.gekuerzt);
  // A body that fits is returned byte for byte. The marker argument is not added to it, so a
  // caller must pass a body that already carries its marker.
  EXPECT_EQ(p.inhalt, klein);
}

TEST(FlacBild, BlockAufbau) {
  FremdeEtiketten::Bild bild;
  bild.art = 3;
  bild.mime = "image/jpeg";
  bild.breite = 600;
  bild.hoehe = 600;
  bild.tiefe = 24;
  bild.daten = Bytes(1000, 0xD8);
  const Bytes b = bildBlock(bild);
  // Eight 32-bit fields make 32 bytes; with 10 for "image/jpeg" and 1000 of data that is 1042.
  ASSERT_EQ(b.size(), 1042u);
  const auto be32 = [&b](size_t p) {
    // The bytes are widened to uint32_t before shifting; as plain int, a byte of 0x80 or more
    // shifted by 24 would run into the sign bit.
    return (uint32_t{b[p]} << 24) | (uint32_t{b[p + 1]} << 16) | (uint32_t{b[p + 2]} << 8) | b[p + 3];
  };
  EXPECT_EQ(be32(0), 3u);
  EXPECT_EQ(be32(4), 10u);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 18), "image/jpeg");
  EXPECT_EQ(be32(18), 0u);    // description
  EXPECT_EQ(be32(22), 600u);  // width
  EXPECT_EQ(be32(26), 600u);  // height
  EXPECT_EQ(be32(30), 24u);   // depth
  EXPECT_EQ(be32(34), 0u);    // colours
  EXPECT_EQ(be32(38), 1000u);
  EXPECT_EQ(Bytes(b.begin() + 42, b.end()), bild.daten);

  // Fitting: at most hoechsteBlocklaenge bytes in all.
  bild.mime = "";
  // With an empty MIME type the block is 32 bytes plus the data, so this size lands exactly on the
  // limit and one byte more must be refused.
  bild.daten.assign(static_cast<size_t>(hoechsteBlocklaenge) - 32, 0);
  EXPECT_TRUE(bildBlockWennPasst(bild));
  bild.daten.push_back(0);
  EXPECT_FALSE(bildBlockWennPasst(bild));
  bild.mime = "image/png";
  bild.daten.assign(static_cast<size_t>(hoechsteBlocklaenge), 0);
  EXPECT_FALSE(bildBlockWennPasst(bild));
}

// alsTitelbild turns the first picture of type 0 into type 3 and leaves later ones alone: 0, 0, 4
// becomes 3, 0, 4. Bodies under four bytes hold no type, so they are passed over but keep their
// place in the list.
TEST(FlacBild, Titelbild) {
  const auto bild = [](uint8_t art, size_t laenge = 8) {
    Bytes b(laenge, 0x77);
    // The type is a big-endian 32-bit number, so a small value sits in the fourth byte. Shorter
    // bodies keep the filler.
    if (laenge >= 4) b[0] = b[1] = b[2] = 0, b[3] = art;
    return b;
  };
  struct Fall {
    const char* name;
    std::vector<Bytes> ein;
    std::vector<Bytes> aus;
  } faelle[] = {
      {"leer", {}, {}},
      {"0, 0, 4", {bild(0), bild(0), bild(4)}, {bild(3), bild(0), bild(4)}},
      {"4 und 3: keine Aenderung", {bild(4), bild(3)}, {bild(4), bild(3)}},
      {"nur 2 Bytes", {Bytes{0, 0}}, {Bytes{0, 0}}},
      {"kurz, dann 0", {Bytes{0, 0}, bild(0)}, {Bytes{0, 0}, bild(3)}},
      {"ohne Typ 0", {bild(4), bild(20)}, {bild(4), bild(20)}},
  };
  for (const Fall& f : faelle) EXPECT_EQ(alsTitelbild(f.ein), f.aus) << f.name;
  // 0x00000102 is 258; the fifth byte is not part of the type.
  EXPECT_EQ(bildArt(Bytes{0, 0, 1, 2, 9}), 258u);
  EXPECT_FALSE(bildArt(Bytes{0, 0, 1}));
}

TEST(FlacKopf, VerdorbeneKoepfeFuehrenNieZuAbsturz) {
  // A valid head with a comment and a picture, then random damage: every
  // parse either fails or yields blocks that lie inside the bytes, and the
  // comment and picture code copes with whatever content comes out.
  const Bytes kommentar = flactest::kommentarRoh("vendor", {"TITLE=x", "REPLAYGAIN_TRACK_GAIN=1", "A=b"});
  const Bytes heil = verbinde({text("fLaC"), kopfBytes(0, 34, false), Bytes(34, 1),
                               kopfBytes(4, kommentar.size(), false), kommentar, kopfBytes(6, 12, false),
                               Bytes{0, 0, 0, 0, 0, 0, 0, 1, 'x', 0, 0, 0}, kopfBytes(1, 16, true), Bytes(16, 0)});
  // The fixed seed makes every run damage the same bytes, so a failure can be repeated.
  std::mt19937 zufall(20240611);
  for (int runde = 0; runde < 3000; ++runde) {
    Bytes b = heil;
    const int schaeden = 1 + static_cast<int>(zufall() % 4);
    for (int s = 0; s < schaeden; ++s) b[zufall() % b.size()] = static_cast<uint8_t>(zufall());
    // About a quarter of the rounds also cut the file, to a length between 0 and one byte less
    // than before.
    if (zufall() % 4 == 0) b.resize(zufall() % b.size());
    const auto liste = bloecke(b);
    if (!liste) continue;
    std::vector<Bytes> bilder;
    // Bodies go to the comment and picture code whatever their type, so that code meets content
    // that was never meant for it.
    for (const Block& blk : *liste) {
      ASSERT_LE(blk.ende, static_cast<int64_t>(b.size()));
      // Before a block's end lie at least the signature, its own header and its body: 4 + 4 + the
      // content size.
      ASSERT_GE(blk.ende, static_cast<int64_t>(8 + blk.inhalt.size()));
      // The comments lie inside the body; the vendor, when there, is UTF-8.
      size_t summe = 0;
      // A comment costs its 4-byte length field plus its text, so comments that overlapped or ran
      // past the end would make this sum exceed the body.
      for (const Bytes& k : kommentare(blk.inhalt)) summe += 4 + k.size();
      EXPECT_LE(summe, blk.inhalt.size());
      if (const auto v = vendorVon(blk.inhalt)) {
        EXPECT_TRUE(Utf8::gueltig(*v));
        EXPECT_LE(v->size(), blk.inhalt.size());
      }
      // A carried-over body always ends with the marker and its data, and
      // reads back as comments.
      const Bytes neu = kommentareMitHerkunft(BytesSicht(blk.inhalt), "M", std::string("D"));
      const std::vector<Bytes> gelesen = kommentare(neu);
      // Fatal because the next check indexes size() - 2, which would wrap around on a shorter
      // list.
      ASSERT_GE(gelesen.size(), 2u);
      EXPECT_EQ(std::string(gelesen[gelesen.size() - 2].begin(), gelesen[gelesen.size() - 2].end()),
                std::string(Metadaten::herkunftsFeld) + "=M");
      EXPECT_EQ(std::string(gelesen.back().begin(), gelesen.back().end()), std::string(Metadaten::herkunftsDatenFeld) + "=D");
      bilder.push_back(blk.inhalt);
    }
    // Pictures keep their number and bytes; at most one becomes the cover.
    const std::vector<Bytes> titel = alsTitelbild(bilder);
    ASSERT_EQ(titel.size(), bilder.size());
    for (size_t i = 0; i < titel.size(); ++i) {
      EXPECT_EQ(titel[i].size(), bilder[i].size());
      if (titel[i].size() >= 4) {
        // The first four bytes hold the type and may change; the rest must match the input.
        EXPECT_TRUE(std::equal(titel[i].begin() + 4, titel[i].end(), bilder[i].begin() + 4));
      }
    }
  }
}
