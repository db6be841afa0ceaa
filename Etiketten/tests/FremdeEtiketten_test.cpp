// Mapping of metadata items onto field names, cover choice, MIME types and
// picture measurement.
#include "Etiketten/FremdeEtiketten.h"

#include <gtest/gtest.h>

#include "Etiketten/tests/FremdTestHilfe.h"
#include "Etiketten/plattform/Metadatenposten.h"

using FremdeEtiketten::ausPosten;
using FremdPlattform::Metadatenposten;
using namespace fremdtest;

namespace {

// Stands for one text item as the platform reader would hand it over. Passing std::nullopt as
// `kennung` gives an item without identifier, which ausPosten can then only name through `common`
// or `key`. extraAttributes stays unset, so a test must assign a whole map before it can add an
// attribute.
Metadatenposten text(std::optional<std::string> kennung, std::string wert, std::optional<std::string> common = {},
                     std::optional<std::string> key = {}) {
  Metadatenposten p;
  p.identifier = std::move(kennung);
  p.stringValue = std::move(wert);
  p.commonKey = std::move(common);
  p.key = std::move(key);
  return p;
}
// The description goes into extraAttributes under "info", because that is where ausPosten looks
// for the field name; the string value holds only the content. The map exists afterwards, so
// further attributes can be emplaced.
Metadatenposten txxx(const std::string& beschreibung, const std::string& wert) {
  Metadatenposten p = text("id3/TXXX", wert, std::nullopt, "TXXX");
  p.extraAttributes = std::map<std::string, std::string>{{"info", beschreibung}};
  return p;
}
// Without `art` the attribute map stays unset. A test that adds "MIME" through `extraAttributes->`
// therefore has to pass a picture type.
Metadatenposten bildPosten(const std::string& kennung, Bytes daten, std::optional<std::string> art) {
  Metadatenposten p;
  p.identifier = kennung;
  p.dataValue = std::move(daten);
  if (art) p.extraAttributes = std::map<std::string, std::string>{{"pictureType", *art}};
  return p;
}

}  // namespace

TEST(FremdeEtiketten, ErsterNichtLeererWertGewinnt) {
  // TYER before TDRC: DATE from TYER. An empty TITLE does not block a later one.
  const auto g = ausPosten({
      text("id3/TYER", "1999"),
      text("id3/TDRC", "2001-05-01"),
      text("id3/TIT2", "", "title"),
      text("id3/TIT2", "Zweiter", "title"),
      text("id3/TIT2", "Dritter", "title"),
  });
  // The order of the items decides, not the rank of the frame: TYER comes first and wins over the
  // fuller TDRC date.
  EXPECT_EQ(g.etiketten.at("DATE"), "1999");
  EXPECT_EQ(g.etiketten.at("TITLE"), "Zweiter");
  // TDRC alone does fill DATE, so the result above comes from the order and not from an unmapped
  // TDRC.
  EXPECT_EQ(ausPosten({text("id3/TDRC", "2001")}).etiketten.at("DATE"), "2001");
}

TEST(FremdeEtiketten, NamensucheUndWege) {
  const auto g = ausPosten({
      text("id3/XYZW", "Titel", "title"),           // common key alone names it
      text("itsk/%A9day", "2020"),                  // percent-encoded atom name
      text(std::nullopt, "Ohne Kennung", "artist"),  // named, no identifier: text
      text(std::nullopt, "verloren"),                // unnamed, no identifier: skipped
      text("quelle/", "leer", std::nullopt, "TPE2"), // no non-empty segment, key names it
      text("id3/TPOS//", "2/3"),                     // empty pieces are dropped
      text("riff/info-recorded date", "1980"),
      text("riff/info-track number", "7"),
      text("id3/PRIV", "nichts"),                    // unnamed: skipped
  });
  // The whole map is compared, so an item that should be skipped ("verloren", "nichts") would show
  // up as an extra entry.
  EXPECT_EQ(g.etiketten, (std::map<std::string, std::string>{{"TITLE", "Titel"},
                                                            {"DATE", "2020"},
                                                            {"ARTIST", "Ohne Kennung"},
                                                            {"ALBUMARTIST", "leer"},
                                                            {"DISCNUMBER", "2/3"},
                                                            {"TRACKNUMBER", "7"}}));
}

// Naming has two stages. feldnameAusTxxx trims and upper-cases the description or refuses it;
// ausPosten then turns the name into a legal Vorbis name and drops loudness fields. "Stimmung Ü"
// becomes "STIMMUNG Ü" in the first stage and "STIMMUNG U" in the second. "a=b" is refused in the
// first, although vorbisName alone would make "A_B" of it.
TEST(FremdeEtiketten, NutzertextUndFreiform) {
  struct Fall {
    std::string beschreibung;
    std::optional<std::string> name;  // from the description
    std::optional<std::string> feld;  // in the dictionary
  };
  const std::vector<Fall> faelle = {
      {"MOOD", "MOOD", "MOOD"},
      {"  mood\t", "MOOD", "MOOD"},
      {"straße", "STRASSE", "STRASSE"},
      {"Stimmung Ü", "STIMMUNG Ü", "STIMMUNG U"},  // a legal Vorbis name
      {"a=b", std::nullopt, std::nullopt},
      {"   ", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"replaygain_track_gain", std::nullopt, std::nullopt},
      {"ReplayGain Album", std::nullopt, std::nullopt},
      {"R128_TRACK_GAIN", "R128_TRACK_GAIN", std::nullopt},  // loudness of the old audio
  };
  for (const Fall& f : faelle) {
    EXPECT_EQ(FremdeEtiketten::feldnameAusTxxx(f.beschreibung), f.name) << f.beschreibung;
    // Each description gets a dictionary of its own, so no earlier case can occupy the field name.
    const auto g = ausPosten({txxx(f.beschreibung, "wert")});
    if (f.feld) {
      EXPECT_EQ(g.etiketten, (std::map<std::string, std::string>{{*f.feld, "wert"}})) << f.beschreibung;
    } else {
      EXPECT_TRUE(g.etiketten.empty()) << f.beschreibung;
    }
  }

  // The property map's name of a description wins over the description:
  // user text frames and freeform items alike.
  Metadatenposten mb = txxx("MusicBrainz Album Id", "a1");
  // From the description alone the name would keep its spaces; the property supplies
  // MUSICBRAINZ_ALBUMID instead.
  mb.extraAttributes->emplace("property", "MUSICBRAINZ_ALBUMID");
  Metadatenposten frei = text("itlk/com.apple.iTunes.MusicBrainz%20Artist%20Id", "b2");
  frei.extraAttributes = std::map<std::string, std::string>{{"property", "MUSICBRAINZ_ARTISTID"}};
  Metadatenposten r128 = text("itlk/com.apple.iTunes.R128_ALBUM_GAIN", "3");
  // Six items leave three fields. Both R128 items are dropped, whether they come as a freeform
  // item or under a plain key, and the later MUSICBRAINZ_ALBUMID "spaeter" loses to "a1", since
  // the first value also wins across different kinds of item.
  EXPECT_EQ(ausPosten({mb, frei, r128, text("eigenschaft/ARTISTSORT", "Sortiert", std::nullopt, "ARTISTSORT"),
                       text("eigenschaft/R128_TRACK_GAIN", "1", std::nullopt, "R128_TRACK_GAIN"),
                       text("eigenschaft/MUSICBRAINZ_ALBUMID", "spaeter", std::nullopt, "MUSICBRAINZ_ALBUMID")})
                .etiketten,
            (std::map<std::string, std::string>{
                {"MUSICBRAINZ_ALBUMID", "a1"}, {"MUSICBRAINZ_ARTISTID", "b2"}, {"ARTISTSORT", "Sortiert"}}));
  // The com.apple.iTunes. prefix is cut off, the rest percent-decoded as UTF-8 and upper-cased:
  // %C3%A4 is ä and ends as Ä. Another prefix, or iTunNORM, gives no name.
  EXPECT_EQ(FremdeEtiketten::feldnameAusFreiform("com.apple.iTunes.Stimmung%20Gut"), "STIMMUNG GUT");
  EXPECT_EQ(FremdeEtiketten::feldnameAusFreiform("com.apple.iTunes.%C3%A4rger"), "ÄRGER");
  EXPECT_EQ(FremdeEtiketten::feldnameAusFreiform("com.apple.iTunes.100%"), "100%");  // not decodable: kept
  EXPECT_EQ(FremdeEtiketten::feldnameAusFreiform("com.apple.iTunes.iTunNORM"), std::nullopt);
  EXPECT_EQ(FremdeEtiketten::feldnameAusFreiform("org.example.MOOD"), std::nullopt);

  // A TXXX item without its description, or with attributes missing, is skipped.
  Metadatenposten ohne = text("id3/TXXX", "x");
  Metadatenposten leer = ohne;
  // An empty map is a different state from the unset one in `ohne`; both lack "info" and both must
  // be skipped without an access to a missing entry.
  leer.extraAttributes = std::map<std::string, std::string>{};
  const auto g = ausPosten({ohne, leer, text("itlk/com.apple.iTunes.QUENLAR_UMGESTIMMT", "Marke"),
                            text("itlk/org.example.X", "fremd")});
  EXPECT_EQ(g.etiketten, (std::map<std::string, std::string>{{"QUENLAR_UMGESTIMMT", "Marke"}}));
}

// A legal name has characters from 0x20 to 0x7D without '='. Accented letters fold to their base
// letter, ß becomes SS, and other illegal characters turn into '_': "}~" gives "}_" because 0x7E
// lies just past the range. Blank names and bytes that are not UTF-8 give no name.
TEST(FremdeEtiketten, VorbisNamen) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> faelle = {
      {"Stimmung Ü", "STIMMUNG U"}, {"ÄÖÜ ß", "AOU SS"}, {"a=b", "A_B"},   {"tab\there", "TAB_HERE"},
      {"  mood ", "MOOD"},          {"}~", "}_"},        {"Ωmega", "OMEGA"}, {"", std::nullopt},
      {"   ", std::nullopt},        {"\xFF", std::nullopt},
  };
  for (const auto& [name, legal] : faelle) {
    EXPECT_EQ(FremdeEtiketten::vorbisName(name), legal) << name;
    if (!legal) continue;
    // A leftover byte above 0x7F fails here whether char is signed (negative, below 0x20) or
    // unsigned (above 0x7D).
    for (const char z : *legal) EXPECT_TRUE(z >= 0x20 && z <= 0x7D && z != '=') << name;
  }
}

// The number sits in bytes 2 and 3 and the total in bytes 4 and 5, both big-endian; the first two
// bytes are ignored. {9, 9, 1, 0, 0xFF, 0xFF} thus reads 1 * 256 + 0 = 256 of 65535. A total of 0
// leaves the number alone, while a number of 0 or fewer than six bytes gives no value.
TEST(FremdeEtiketten, Zaehlwerk) {
  struct Fall {
    Bytes daten;
    std::optional<std::string> text;
  };
  const std::vector<Fall> faelle = {
      {{0, 0, 0, 5, 0, 12, 0, 0}, "5/12"}, {{0, 0, 0, 5, 0, 0}, "5"},  {{0, 0, 0, 0, 0, 12}, std::nullopt},
      {{0, 0, 0, 5, 0}, std::nullopt},     {{9, 9, 1, 0, 0xFF, 0xFF}, "256/65535"}, {{}, std::nullopt},
  };
  for (const Fall& f : faelle) EXPECT_EQ(FremdeEtiketten::zaehlwerk(f.daten), f.text);
  Metadatenposten trkn;
  trkn.identifier = "itsk/trkn";
  trkn.dataValue = Bytes{0, 0, 0, 5, 0, 12, 0, 0};
  trkn.stringValue = "nicht benutzt";
  // The copy keeps the string value "nicht benutzt", so the missing DISCNUMBER also shows that a
  // number of 0 does not fall back to the text.
  Metadatenposten disk = trkn;
  disk.identifier = "itsk/disk";
  disk.dataValue = Bytes{0, 0, 0, 0, 0, 2};  // number 0: no value
  EXPECT_EQ(ausPosten({trkn, disk}).etiketten, (std::map<std::string, std::string>{{"TRACKNUMBER", "5/12"}}));
}

TEST(FremdeEtiketten, TitelbildWahl) {
  // Different sizes make the three byte strings differ, so comparing the data tells which picture
  // was chosen.
  const Bytes a = pngKopf(1, 1), b = pngKopf(2, 2), c = pngKopf(3, 3);
  using K = FremdeEtiketten::Kandidat;
  EXPECT_EQ(FremdeEtiketten::waehleTitelbild({}), std::nullopt);
  // A type that names the front, in upper or lower case, wins from any position; without one the
  // first candidate is taken.
  EXPECT_EQ(FremdeEtiketten::waehleTitelbild({K{"Other", a}, K{"Front Cover", b}}), b);
  EXPECT_EQ(FremdeEtiketten::waehleTitelbild({K{"Other", a}, K{std::nullopt, b}}), a);
  EXPECT_EQ(FremdeEtiketten::waehleTitelbild({K{std::nullopt, c}, K{"FRONT", a}}), a);

  // Item paths: artwork common key, APIC and covr; empty data is no candidate.
  Metadatenposten kunst;
  kunst.commonKey = "artwork";
  kunst.dataValue = c;
  // The first front cover is empty and drops out, so the choice falls on `b`: its type need only
  // contain the front wording, and it beats the earlier "Other" picture.
  const auto g = ausPosten({bildPosten("id3/APIC", {}, "Front Cover"), bildPosten("id3/APIC", a, "Other"),
                            bildPosten("itsk/covr", b, "Front Cover (vorn)"), kunst});
  ASSERT_TRUE(g.bild);
  EXPECT_EQ(g.bild->daten, b);
  EXPECT_EQ(g.bild->art, 3);
  // The chosen picture is stored as type 3, front cover, even when its source called it a back
  // cover.
  EXPECT_EQ(ausPosten({bildPosten("id3/APIC", a, "Back Cover")}).bild->art, 3);
  EXPECT_FALSE(ausPosten({bildPosten("id3/APIC", {}, "Front Cover")}).bild);
}

TEST(FremdeEtiketten, UnlesbareBilderBleibenDraussen) {
  // Bytes that are no picture, or not the picture type the frame claims,
  // never become a cover; the choice falls on the next one, and the read
  // counts what it left out.
  const Bytes gut = pngKopf(4, 2);
  // This is a readable PNG marked as front cover, so only the contradiction between its bytes and
  // the claimed image/jpeg can rule it out.
  Metadatenposten falschBenannt = bildPosten("id3/APIC", pngKopf(8, 8), "Front Cover");
  falschBenannt.extraAttributes->emplace("MIME", "image/jpeg");
  Metadatenposten richtigBenannt = bildPosten("id3/APIC", gut, "Other");
  // The claimed type is compared without regard to case, otherwise this picture would be lost too.
  richtigBenannt.extraAttributes->emplace("MIME", "image/PNG");
  const auto g = ausPosten({bildPosten("id3/APIC", Bytes(40, 0x11), "Front Cover"), falschBenannt, richtigBenannt});
  ASSERT_TRUE(g.bild);
  EXPECT_EQ(g.bild->daten, gut);
  EXPECT_EQ(g.bild->breite, 4);
  EXPECT_EQ(g.bilderUnlesbar, 2);
  const auto keins = ausPosten({bildPosten("itsk/covr", Bytes{0xFF, 0xD8, 0xFF, 0}, std::nullopt)});
  EXPECT_FALSE(keins.bild);  // a JPEG marker, but no readable header
  EXPECT_EQ(keins.bilderUnlesbar, 1);
  EXPECT_EQ(FremdeEtiketten::hinweise(keins).size(), 1u);
  // Two pictures were left out here, yet they share a single hint.
  EXPECT_TRUE(FremdeEtiketten::hinweise(g).size() == 1u);
}

TEST(FremdeEtiketten, MimeTyp) {
  struct Fall {
    Bytes daten;
    const char* mime;
  };
  // Literals with embedded zero bytes need the `sv` suffix. As a plain C string, "RIFF\1\0..."
  // would end at the first zero, after five bytes, and the WEBP case would never be tested.
  auto b = [](std::string_view s) { return Bytes(s.begin(), s.end()); };
  using namespace std::string_view_literals;
  const std::vector<Fall> faelle = {
      {{0x89, 'P', 'N', 'G', 0x0D}, "image/png"},
      {{0xFF, 0xD8, 0xFF, 0xE0}, "image/jpeg"},
      {b("GIF89a"), "image/gif"},
      {b("RIFF\1\0\0\0WEBPVP8 "sv), "image/webp"},
      {b("RIFF\1\0\0\0WEB"sv), "image/jpeg"},  // shorter than 12 bytes
      {b("RIFF\1\0\0\0WAVE"sv), "image/jpeg"},
      {b("BM"), "image/bmp"},
      {{0x89, 'P', 'N'}, "image/jpeg"},
      {{}, "image/jpeg"},
      {b("Hallo Welt"), "image/jpeg"},
  };
  // The type follows from the leading bytes alone, and image/jpeg is the fallback for whatever is
  // not recognised, empty data included.
  for (const Fall& f : faelle) EXPECT_EQ(FremdeEtiketten::mimeTyp(f.daten), f.mime);
}

namespace {

// Overloads the fixture of the same name: calls with two arguments reach that one, calls with five
// this one. The IHDR length 13 is two four-byte sizes plus five single bytes. tRNS has to stand
// before IDAT, as PNG demands.
Bytes pngKopf(uint32_t b, uint32_t h, uint8_t bits, uint8_t farbart, bool trns) {
  Bytes d{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  be32(d, 13);
  dazu(d, "IHDR");
  be32(d, b);
  be32(d, h);
  d.insert(d.end(), {bits, farbart, 0, 0, 0});
  be32(d, 0);  // CRC, not checked
  if (trns) {
    be32(d, 1);
    dazu(d, "tRNS");
    d.push_back(0);
    be32(d, 0);
  }
  be32(d, 0);
  dazu(d, "IDAT");
  be32(d, 0);
  return d;
}

// JPEG stores the height before the width. The extra 0xFF ahead of 0xC2 is a legal fill byte that
// the marker search must skip. The frame length 0x0B counts itself (2), the bits (1), both sizes
// (4), the component count (1) and one component (3).
Bytes jpegKopf(uint16_t b, uint16_t h, uint8_t bits) {
  Bytes d{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 'J', 'F', 0xFF, 0xFF, 0xC2, 0x00, 0x0B, bits,
          static_cast<uint8_t>(h >> 8), static_cast<uint8_t>(h), static_cast<uint8_t>(b >> 8),
          static_cast<uint8_t>(b), 1, 1, 0x11, 0};
  return d;
}

}  // namespace

TEST(FremdeEtiketten, MasseAusKoepfen) {
  struct Fall {
    const char* name;
    Bytes daten;
    int breite, hoehe, tiefe;
  };
  // The sizes are 16-bit little-endian. Flag 0x80 announces a global colour table, whose two
  // entries of three bytes follow; the reader must step over them to reach the extension in
  // `gifAlpha`.
  Bytes gif{'G', 'I', 'F', '8', '9', 'a', 10, 0, 20, 0, 0x80, 0, 0};
  gif.insert(gif.end(), 6, 0);  // global colour table of two entries
  Bytes gifAlpha = gif;
  // A graphic control extension with its transparency bit set (0x01) raises the depth from 24 to
  // 32.
  gifAlpha.insert(gifAlpha.end(), {0x21, 0xF9, 4, 0x01, 0, 0, 0, 0, 0x2C});
  Bytes bmp{'B', 'M'};
  bmp.resize(14, 0);
  le32(bmp, 40);
  le32(bmp, 33);
  le32(bmp, static_cast<uint32_t>(-17));  // rows top-down
  bmp.insert(bmp.end(), {1, 0, 24, 0});
  le32(bmp, 0);
  Bytes webpL{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'L', 10, 0, 0, 0, 0x2F};
  // The lossless header packs width - 1 and height - 1 into 14 bits each, with the alpha flag at
  // bit 28.
  le32(webpL, (99u) | (49u << 14) | (1u << 28));  // 100 x 50 with alpha
  webpL.insert(webpL.end(), 6, 0);
  Bytes webpX{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'X', 10, 0, 0, 0,
              0x00, 0, 0, 0, 0x3F, 0x01, 0x00, 0x1F, 0, 0};  // 320 x 32, no alpha
  // Cut to 20 bytes below: signature 8, chunk head 8 and width 4, so the data ends just before the
  // height.
  const Bytes pngGanz = pngKopf(7, 5, 8, 6, false);
  const std::vector<Fall> faelle = {
      {"png rgba8", pngKopf(7, 5, 8, 6, false), 7, 5, 32},
      {"png rgb16", pngKopf(1, 2, 16, 2, false), 1, 2, 48},
      {"png palette trns", pngKopf(3, 3, 8, 3, true), 3, 3, 32},
      {"jpeg 8", jpegKopf(640, 480, 8), 640, 480, 24},
      {"jpeg 12", jpegKopf(2, 1, 12), 2, 1, 36},
      {"gif", gif, 10, 20, 24},
      {"gif transparent", gifAlpha, 10, 20, 32},
      {"bmp", bmp, 33, 17, 24},
      {"webp lossless", webpL, 100, 50, 32},
      {"webp extended", webpX, 320, 32, 24},
      {"no image", Bytes{'B', 'M', 1, 2}, 0, 0, 0},
      {"png cut short", Bytes(pngGanz.begin(), pngGanz.begin() + 20), 0, 0, 0},
      {"png zero width", pngKopf(0, 5, 8, 6, false), 0, 0, 0},
      {"jpeg without frame", Bytes{0xFF, 0xD8, 0xFF, 0xDA, 0, 2}, 0, 0, 0},
      {"text", Bytes{'a', 'b', 'c'}, 0, 0, 0},
  };
  for (const Fall& f : faelle) {
    // Type 20 is passed in to show that masse hands it through. Data, type and MIME type are
    // filled even when the header cannot be read; only the three measures are then 0.
    const FremdeEtiketten::Bild b = FremdeEtiketten::masse(f.daten, 20);
    EXPECT_EQ(b.breite, f.breite) << f.name;
    EXPECT_EQ(b.hoehe, f.hoehe) << f.name;
    EXPECT_EQ(b.tiefe, f.tiefe) << f.name;
    EXPECT_EQ(b.art, 20) << f.name;
    EXPECT_EQ(b.daten, f.daten) << f.name;
    EXPECT_EQ(b.mime, FremdeEtiketten::mimeTyp(f.daten)) << f.name;
  }
}

TEST(FremdeEtiketten, MasseEchterBilder) {
  // Pictures as ffmpeg encodes them, one per format the reader knows.
  Ordner o;
  struct Fall {
    std::string name, pixfmt;
    int tiefe;
    const char* mime;
  };
  const std::vector<Fall> faelle = {
      {"a.png", "rgba", 32, "image/png"},   {"b.png", "rgb24", 24, "image/png"},
      {"c.jpg", "", 24, "image/jpeg"},      {"d.gif", "", 24, "image/gif"},
      {"e.bmp", "bgr24", 24, "image/bmp"},  {"f.webp", "", 24, "image/webp"},
      {"g.webp", "yuva420p", 32, "image/webp"},
  };
  for (const Fall& f : faelle) {
    // An 'a' in the pixel format makes the helper draw a half-transparent colour, so the alpha
    // cases contain real transparency. Unequal sides would expose swapped width and height.
    bild(o / f.name, "14x8", f.pixfmt);
    const FremdeEtiketten::Bild b = FremdeEtiketten::masse(lies(o / f.name), 3);
    EXPECT_EQ(b.breite, 14) << f.name;
    EXPECT_EQ(b.hoehe, 8) << f.name;
    EXPECT_EQ(b.tiefe, f.tiefe) << f.name;
    EXPECT_EQ(b.mime, f.mime) << f.name;
  }
}

// A missing file, an empty one and plain text under a media name all give an empty result instead
// of an exception, and the asynchronous read does the same for a missing file.
TEST(FremdeEtiketten, FehlendeOderFremdeDatei) {
  Ordner o;
  EXPECT_TRUE(FremdeEtiketten::lies(o / "gibt-es-nicht.mp3").etiketten.empty());
  schreibe(o / "leer.m4a", {});
  schreibe(o / "text.mp3", Bytes{'n', 'i', 'c', 'h', 't', 's'});
  for (const char* n : {"leer.m4a", "text.mp3"}) {
    const auto g = FremdeEtiketten::lies(o / n);
    EXPECT_TRUE(g.etiketten.empty()) << n;
    EXPECT_FALSE(g.bild) << n;
  }
  EXPECT_TRUE(FremdeEtiketten::liesAsync(o / "gibt-es-nicht.wav").get().etiketten.empty());
}
