// Reading the tags and cover of real MP3, M4A, WAV and AIFF files as ffmpeg
// and mutagen write them, and surviving damaged ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "Etiketten/Etikettenblock.h"
#include "Etiketten/tests/FremdTestHilfe.h"
#include "Etiketten/FremdeEtiketten.h"
#include "Etiketten/Metadaten.h"
#include "Etiketten/flac/FlacTexte.h"
#include "TovraneCore/Utf8.h"

using namespace fremdtest;

namespace {

const std::map<std::string, std::string> erwartet = {
    {"TITLE", "Fremder Titel – Ä"},   {"ARTIST", "Künstlerin"},     {"ALBUM", "Das Album"},
    {"ALBUMARTIST", "Albumleute"},    {"GENRE", "Jazz"},            {"DATE", "2021"},
    {"COMPOSER", "Komponist"},        {"COMMENT", "Ein Kommentar"}, {"COPYRIGHT", "(c) 2021 Niemand"},
    {"TRACKNUMBER", "3/12"},          {"DISCNUMBER", "1/2"},        {"BPM", "120"},
    {"MOOD", "heiter"},
};

// Tagged sources of every kind, made once for the whole file.
class FremdeLeser : public ::testing::Test {
 protected:
  static Ordner* o;
  static void SetUpTestSuite() {
    o = new Ordner;
    ton(*o / "a.wav");
    bild(*o / "vorn.png", "14x8", "rgba");
    bild(*o / "andere.jpg", "6x4");
    muss("ffmpeg -v error -i " + q(*o / "a.wav") + " -c:a libmp3lame " + q(*o / "s.mp3"));
    muss("ffmpeg -v error -i " + q(*o / "a.wav") + " -c:a alac " + q(*o / "s.m4a"));
    muss("cp " + q(*o / "a.wav") + " " + q(*o / "s.wav"));
    muss("ffmpeg -v error -i " + q(*o / "a.wav") + " " + q(*o / "s.aiff"));
    for (const char* n : {"s.mp3", "s.m4a", "s.wav", "s.aiff"})
      muss(werkzeug() + " tagge " + q(*o / n) + " " + q(*o / "vorn.png") + " " + q(*o / "andere.jpg"));
  }
  static void TearDownTestSuite() { delete o; }
};
Ordner* FremdeLeser::o = nullptr;

}  // namespace

TEST_F(FremdeLeser, AlleFelderUndTitelbild) {
  for (const char* n : {"s.mp3", "s.m4a", "s.wav", "s.aiff"}) {
    const FremdeEtiketten::Gelesen g = FremdeEtiketten::lies(*o / n);
    EXPECT_EQ(g.etiketten, erwartet) << n;
    ASSERT_TRUE(g.bild) << n;
    EXPECT_EQ(g.bild->art, 3) << n;
    // M4A covers have no picture type: the first one is taken.
    const bool m4a = std::string(n) == "s.m4a";
    EXPECT_EQ(g.bild->daten, lies(*o / (m4a ? "andere.jpg" : "vorn.png"))) << n;
    EXPECT_EQ(g.bild->mime, m4a ? "image/jpeg" : "image/png") << n;
    EXPECT_EQ(g.bild->breite, m4a ? 6 : 14) << n;
    EXPECT_EQ(g.bild->hoehe, m4a ? 4 : 8) << n;
    EXPECT_EQ(g.bild->tiefe, m4a ? 24 : 32) << n;
  }
}

TEST_F(FremdeLeser, FremdeNamenWieAndereTaggerSieSchreiben) {
  // The names other taggers use, legal Vorbis names, and no loudness field
  // of the old audio; in a FLAC result as metaflac reads it.
  const std::map<std::string, std::string> dazu = {
      {"MUSICBRAINZ_ALBUMID", "mb-album"}, {"ISRC", "DEA000000001"}, {"STIMMUNG U", "froh"},
      {"ARTISTSORT", "Sortierte Künstlerin"}, {"LYRICS", "La la la"}};
  for (const char* n : {"s.mp3", "s.m4a", "s.wav", "s.aiff"}) {
    const std::string reich = *o / (std::string("reich.") + n);
    muss("cp " + q(*o / n) + " " + q(reich));
    muss(werkzeug() + " reich " + q(reich));
    std::map<std::string, std::string> soll = erwartet;
    soll.insert(dazu.begin(), dazu.end());
    EXPECT_EQ(FremdeEtiketten::lies(reich).etiketten, soll) << n;

    muss("flac -s -f -o " + q(*o / "r.flac") + " " + q(*o / "a.wav"));
    Metadaten::uebertrage(reich, *o / "r.flac", "M", std::nullopt);
    const std::string tags = muss("metaflac --export-tags-to=- " + q(*o / "r.flac"));
    for (const auto& [name, wert] : dazu)
      EXPECT_NE(tags.find(name + "=" + wert + "\n"), std::string::npos) << n << "\n" << tags;
    for (const char* laut : {"R128", "REPLAYGAIN", "replaygain"})
      EXPECT_EQ(tags.find(laut), std::string::npos) << n << "\n" << tags;
  }
}

TEST_F(FremdeLeser, TextChunksVonWavUndAiff) {
  // ffmpeg writes RIFF INFO into WAV and NAME/AUTH/ANNO/(c) chunks into AIFF.
  const std::string meta =
      "-metadata title='Info Titel' -metadata artist='Info Künstler' -metadata album='Info Album' "
      "-metadata comment='Info Notiz' -metadata copyright='Info Recht' -metadata track=4 -metadata date=1999 "
      "-metadata genre=Folk -metadata author='Info Künstler'";  // AIFF takes the artist as author
  muss("ffmpeg -v error -i " + q(*o / "a.wav") + " " + meta + " " + q(*o / "i.wav"));
  muss("ffmpeg -v error -i " + q(*o / "a.wav") + " " + meta + " " + q(*o / "i.aiff"));
  const auto wav = FremdeEtiketten::lies(*o / "i.wav").etiketten;
  EXPECT_EQ(wav.at("TITLE"), "Info Titel");
  EXPECT_EQ(wav.at("ARTIST"), "Info Künstler");
  EXPECT_EQ(wav.at("ALBUM"), "Info Album");
  EXPECT_EQ(wav.at("COMMENT"), "Info Notiz");
  EXPECT_EQ(wav.at("COPYRIGHT"), "Info Recht");
  EXPECT_EQ(wav.at("TRACKNUMBER"), "4");
  EXPECT_EQ(wav.at("DATE"), "1999");
  EXPECT_EQ(wav.at("GENRE"), "Folk");
  const auto info = Etikettenblock::infoAus(*o / "i.wav");
  EXPECT_EQ(info.at("TITLE"), "Info Titel");
  EXPECT_EQ(info.at("TRACKNUMBER"), "4");

  const auto aiff = FremdeEtiketten::lies(*o / "i.aiff").etiketten;
  EXPECT_EQ(aiff.at("TITLE"), "Info Titel");
  EXPECT_EQ(aiff.at("ARTIST"), "Info Künstler");
  EXPECT_EQ(aiff.at("COMMENT"), "Info Notiz");
  EXPECT_EQ(aiff.at("COPYRIGHT"), "Info Recht");
  EXPECT_EQ(Etikettenblock::infoAus(*o / "i.aiff"),
            (std::map<std::string, std::string>{{"TITLE", "Info Titel"},
                                                {"ARTIST", "Info Künstler"},
                                                {"COMMENT", "Info Notiz"},
                                                {"COPYRIGHT", "Info Recht"}}));
}

TEST_F(FremdeLeser, Id3v1UndGenreNummern) {
  // An MP3 with only an ID3v1 tag, and an ID3v2.3 genre given as a number.
  muss("cp " + q(*o / "s.mp3") + " " + q(*o / "v1.mp3"));
  muss("eyeD3 -Q --remove-all " + q(*o / "v1.mp3"));
  muss("eyeD3 -Q --to-v1.1 -t 'Alt Titel' -a 'Alt Kunst' -A 'Alt Album' -Y 1987 -n 9 -G Rock " + q(*o / "v1.mp3"));
  const auto v1 = FremdeEtiketten::lies(*o / "v1.mp3").etiketten;
  EXPECT_EQ(v1, (std::map<std::string, std::string>{{"TITLE", "Alt Titel"},
                                                   {"ARTIST", "Alt Kunst"},
                                                   {"ALBUM", "Alt Album"},
                                                   {"DATE", "1987"},
                                                   {"TRACKNUMBER", "9"},
                                                   {"GENRE", "Rock"}}));
  muss("cp " + q(*o / "s.mp3") + " " + q(*o / "v23.mp3"));
  muss("eyeD3 -Q --remove-all " + q(*o / "v23.mp3"));
  muss("eyeD3 -Q --to-v2.3 -t T -G 17 " + q(*o / "v23.mp3"));
  EXPECT_EQ(FremdeEtiketten::lies(*o / "v23.mp3").etiketten.at("GENRE"), "Rock");
}

TEST_F(FremdeLeser, Apev2EinesMp3) {
  // An APEv2 tag in an MP3 (foobar2000, mp3gain) is read as an ID3 tag is,
  // cover and all. Beside an ID3v2 tag, ID3v2's value of a field wins; beside
  // an ID3v1 tag (30 Latin-1 bytes a field), APEv2's: the tags' order in
  // the file.
  struct Fall {
    const char* name;
    std::string vorher;  // tags the file has before its APEv2 tag, by ffmpeg
    std::string danach;  // tags written after it
    std::map<std::string, std::string> anders;
  };
  const std::vector<Fall> faelle = {
      {"nur-ape.mp3", "", "", {}},
      {"id3v2-ape.mp3", "-metadata title='ID3 Titel' -id3v2_version 4", "", {{"TITLE", "ID3 Titel"}}},
      {"ape-id3v1.mp3", "", "eyeD3 -Q --to-v1.1 -t 'Alt Titel' -a 'Alt Kunst' -Y 1987", {}},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    const std::string p = *o / f.name;
    muss("ffmpeg -v error -y -i " + q(*o / "a.wav") + " -c:a libmp3lame " +
         (f.vorher.empty() ? "-id3v2_version 0" : f.vorher) + " " + q(p));
    muss(werkzeug() + " ape " + q(p) + " " + q(*o / "vorn.png"));
    if (!f.danach.empty()) muss(f.danach + " " + q(p));
    std::map<std::string, std::string> soll = erwartet;
    for (const auto& [name, wert] : f.anders) soll[name] = wert;
    const FremdeEtiketten::Gelesen g = FremdeEtiketten::lies(p);
    EXPECT_EQ(g.etiketten, soll);
    EXPECT_FALSE(g.unlesbar);
    EXPECT_TRUE(g.bild);
    if (g.bild) {
      EXPECT_EQ(g.bild->daten, lies(*o / "vorn.png"));
      EXPECT_EQ(g.bild->mime, "image/png");
    }

    muss("flac -s -f -o " + q(*o / "r.flac") + " " + q(*o / "a.wav"));
    const Metadaten::Uebernahme u = Metadaten::uebertrage(p, *o / "r.flac", "M", std::nullopt);
    EXPECT_TRUE(u.tagsUebernommen);
    EXPECT_EQ(u.bilder, 1);
    const std::string tags = muss("metaflac --export-tags-to=- " + q(*o / "r.flac"));
    for (const char* name : {"TITLE", "ARTIST", "ALBUM"})
      EXPECT_NE(tags.find(std::string(name) + "=" + soll.at(name) + "\n"), std::string::npos) << tags;
  }
}

// What any read of any bytes must give: names and values of valid UTF-8,
// names that are not empty, nothing larger than the file could hold (a genre
// number may grow into its name), a cover only with bytes and a MIME type.
void pruefeGelesen(const FremdeEtiketten::Gelesen& g, size_t dateigroesse, const std::string& wo) {
  for (const auto& [name, wert] : g.etiketten) {
    EXPECT_FALSE(name.empty()) << wo;
    EXPECT_TRUE(Utf8::gueltig(name)) << wo << ": " << name;
    EXPECT_TRUE(Utf8::gueltig(wert)) << wo << ": " << name;
    EXPECT_LE(wert.size(), dateigroesse + 64) << wo << ": " << name;
  }
  if (g.bild) {
    EXPECT_FALSE(g.bild->daten.empty()) << wo;
    EXPECT_LE(g.bild->daten.size(), dateigroesse) << wo;
    EXPECT_FALSE(g.bild->mime.empty()) << wo;
    EXPECT_EQ(g.bild->art, 3) << wo;
  }
}

void pruefeInfo(const std::map<std::string, std::string>& info, size_t dateigroesse, const std::string& wo) {
  for (const auto& [name, wert] : info) {
    EXPECT_TRUE(Utf8::gueltig(wert)) << wo << ": " << name;
    EXPECT_LE(wert.size(), 2 * dateigroesse) << wo << ": " << name;  // Latin-1 may double in UTF-8
  }
}

TEST_F(FremdeLeser, BeschaedigteDateienStuerzenNicht) {
  // Random bytes changed in the tag area, and files cut at every few bytes:
  // each read must come back with sane values, whatever it finds.
  std::mt19937 zufall(7);
  for (const char* n : {"s.mp3", "s.m4a", "s.wav", "s.aiff"}) {
    const Bytes heil = lies(*o / n);
    const std::string kaputt = *o / (std::string("kaputt.") + (std::strchr(n, '.') + 1));
    for (int runde = 0; runde < 60; ++runde) {
      Bytes b = heil;
      const int aenderungen = 1 + static_cast<int>(zufall() % 8);
      for (int i = 0; i < aenderungen; ++i) {
        // Mostly near the start (ID3 header, chunk heads, atoms), sometimes anywhere.
        const size_t bereich = (zufall() % 4 == 0) ? b.size() : std::min<size_t>(b.size(), 512);
        b[zufall() % bereich] = static_cast<uint8_t>(zufall() % 4 == 0 ? 0xFF : zufall());
      }
      schreibe(kaputt, b);
      const std::string wo = std::string(n) + ", Runde " + std::to_string(runde);
      pruefeGelesen(FremdeEtiketten::lies(kaputt), b.size(), wo);
      pruefeInfo(Etikettenblock::infoAus(kaputt), b.size(), wo);
      if (const auto h = Metadaten::herkunft(kaputt)) {
        EXPECT_TRUE(Utf8::gueltig(*h)) << wo;
      }
    }
    for (size_t laenge = 0; laenge < heil.size(); laenge += 1 + laenge / 3) {
      schreibe(kaputt, Bytes(heil.begin(), heil.begin() + static_cast<std::ptrdiff_t>(laenge)));
      const std::string wo = std::string(n) + ", " + std::to_string(laenge) + " Bytes";
      pruefeGelesen(FremdeEtiketten::lies(kaputt), laenge, wo);
      pruefeInfo(Etikettenblock::infoAus(kaputt), laenge, wo);
    }
  }
}

TEST_F(FremdeLeser, BeschaedigteM4aPostenlisteWirdGemeldet) {
  // Damaged M4A item lists, whose items the reader loses without a word:
  // the read says so, and so does the note of a transfer from such a source,
  // into a FLAC and into an M4A result alike.
  const Bytes heil = lies(*o / "s.m4a");
  EXPECT_FALSE(FremdeEtiketten::lies(*o / "s.m4a").unlesbar);
  EXPECT_TRUE(FremdeEtiketten::hinweise(FremdeEtiketten::lies(*o / "s.m4a")).empty());
  const std::string ilst = "ilst";
  const auto stelle = std::search(heil.begin(), heil.end(), ilst.begin(), ilst.end());
  ASSERT_NE(stelle, heil.end());
  // The offsets of the items (and of each item's first value), walked here
  // independently of the program.
  const auto be = [&](size_t p) {
    return (size_t{heil[p]} << 24) | (size_t{heil[p + 1]} << 16) | (size_t{heil[p + 2]} << 8) | heil[p + 3];
  };
  const size_t listenAnfang = static_cast<size_t>(stelle - heil.begin()) - 4;
  std::vector<size_t> posten;
  for (size_t p = listenAnfang + 8; p < listenAnfang + be(listenAnfang); p += be(p)) posten.push_back(p);
  ASSERT_GE(posten.size(), 3u);

  struct Fall {
    const char* was;
    size_t groessenfeld;  // offset of the size field to change
    Bytes groesse;        // its new bytes
  };
  const std::vector<Fall> faelle = {
      {"erster Posten länger als die Liste", posten.front(), {0x7F}},
      {"erster Posten der Größe 0", posten.front(), {0, 0, 0, 0}},
      {"letzter Posten der Größe 0", posten.back(), {0, 0, 0, 0}},
      {"Wert im zweiten Posten der Größe 0", posten[1] + 8, {0, 0, 0, 0}},
  };
  muss("flac -s -f -o " + q(*o / "r.flac") + " " + q(*o / "a.wav"));
  muss("ffmpeg -v error -y -i " + q(*o / "a.wav") + " -c:a alac " + q(*o / "r.m4a"));
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.was);
    Bytes b = heil;
    std::copy(f.groesse.begin(), f.groesse.end(), b.begin() + static_cast<std::ptrdiff_t>(f.groessenfeld));
    const std::string kaputt = *o / "liste.m4a";
    schreibe(kaputt, b);
    const FremdeEtiketten::Gelesen g = FremdeEtiketten::lies(kaputt);
    EXPECT_TRUE(g.unlesbar);
    const std::vector<std::string> h = FremdeEtiketten::hinweise(g);
    EXPECT_EQ(h.size(), 1u);
    const std::string note = h.empty() ? "Tags der Quelle" : h[0];
    EXPECT_NE(note.find("Tags der Quelle"), std::string::npos) << note;
    for (const char* ziel : {"r.flac", "r.m4a"}) {
      const Metadaten::Uebernahme u = Metadaten::uebertrage(kaputt, *o / ziel, "M", std::nullopt);
      EXPECT_NE(u.hinweis.value_or("").find(note), std::string::npos) << ziel << ": " << u.hinweis.value_or("");
      EXPECT_EQ(Metadaten::herkunft(*o / ziel), "M") << ziel;
    }
  }
}

TEST_F(FremdeLeser, M4aPostenVorUndHinterSchaden) {
  // Damage in an item list that ends the file (as ffmpeg writes M4A files)
  // which a reader can step over, as ffprobe and mediainfo do: stray bytes
  // at the list's end, too few for a box; a last item whose size runs past
  // the list; an item whose value is damaged. Every other item and the
  // cover are read, with the note, and reach a FLAC result.
  TESTHILFE_BRAUCHT_WERKZEUGE("mediainfo");
  const auto be = [](const Bytes& b, size_t p) {
    return (uint32_t{b[p]} << 24) | (uint32_t{b[p + 1]} << 16) | (uint32_t{b[p + 2]} << 8) | b[p + 3];
  };
  const auto setzeBe = [](Bytes& b, size_t p, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[p + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
  };
  // The boxes moov, udta, meta and ilst, walked here longhand.
  Bytes heil = lies(*o / "s.m4a");
  const auto kind = [&](size_t ab, size_t bis, const char* typ) {
    for (size_t p = ab; p + 8 <= bis && be(heil, p) >= 8; p += be(heil, p))
      if (std::memcmp(heil.data() + p + 4, typ, 4) == 0) return p;
    return bis;
  };
  const size_t moov = kind(0, heil.size(), "moov");
  const size_t udta = kind(moov + 8, moov + be(heil, moov), "udta");
  const size_t meta = kind(udta + 8, udta + be(heil, udta), "meta");
  const size_t ilst = kind(meta + 12, meta + be(heil, meta), "ilst");
  ASSERT_LT(ilst, heil.size());
  const size_t listenEnde = ilst + be(heil, ilst);
  // mutagen leaves free space behind the list, at the end of the file: it goes.
  ASSERT_EQ(meta + be(heil, meta), heil.size());
  ASSERT_EQ(udta + be(heil, udta), heil.size());
  ASSERT_EQ(moov + be(heil, moov), heil.size());
  const auto frei = static_cast<uint32_t>(heil.size() - listenEnde);
  heil.resize(listenEnde);
  for (size_t k : {moov, udta, meta}) setzeBe(heil, k, be(heil, k) - frei);

  std::vector<size_t> posten;
  for (size_t p = ilst + 8; p < listenEnde; p += be(heil, p)) posten.push_back(p);
  size_t kuenstler = 0;
  for (size_t p : posten)
    if (std::memcmp(heil.data() + p + 4, "\xA9" "ART", 4) == 0) kuenstler = p;
  ASSERT_NE(kuenstler, 0u);

  Bytes streu3 = heil, streu7 = heil, zuLang = heil, wertKaputt = heil;
  for (auto [b, dazu] : {std::pair{&streu3, Bytes{0, 0, 0}}, std::pair{&streu7, Bytes{0xFF, 0x13, 0, 0, 7, 'x', 0}}}) {
    b->insert(b->end(), dazu.begin(), dazu.end());
    for (size_t k : {moov, udta, meta, ilst}) setzeBe(*b, k, be(*b, k) + static_cast<uint32_t>(dazu.size()));
  }
  setzeBe(zuLang, posten.back(), be(zuLang, posten.back()) + 100);
  setzeBe(wertKaputt, kuenstler + 8, 3);  // the value's box: size 3

  std::map<std::string, std::string> ohneKuenstler = erwartet;
  ohneKuenstler.erase("ARTIST");
  struct Fall {
    const char* was;
    const Bytes& datei;
    const std::map<std::string, std::string>& soll;
  };
  const Fall faelle[] = {
      {"drei Streubytes", streu3, erwartet},
      {"sieben Streubytes", streu7, erwartet},
      {"letzter Posten zu lang", zuLang, erwartet},
      {"Wert des Künstlers kaputt", wertKaputt, ohneKuenstler},
  };
  muss("flac -s -f -o " + q(*o / "r.flac") + " " + q(*o / "a.wav"));
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.was);
    const std::string p = *o / "schaden.m4a";
    schreibe(p, f.datei);
    // What the common readers make of it.
    EXPECT_EQ(muss("ffprobe -v error -show_entries format_tags=title,album -of csv=p=0 " + q(p)),
              erwartet.at("TITLE") + "," + erwartet.at("ALBUM") + "\n");
    EXPECT_EQ(muss("mediainfo --Inform='General;%Album%|%Cover%' " + q(p)), erwartet.at("ALBUM") + "|Yes / Yes\n");

    const FremdeEtiketten::Gelesen g = FremdeEtiketten::lies(p);
    EXPECT_EQ(g.etiketten, f.soll);
    EXPECT_TRUE(g.bild);
    if (g.bild) {
      EXPECT_EQ(g.bild->daten, lies(*o / "andere.jpg"));
    }
    EXPECT_TRUE(g.unlesbar);

    const Metadaten::Uebernahme u = Metadaten::uebertrage(p, *o / "r.flac", "M", std::nullopt);
    EXPECT_EQ(u.bilder, 1);
    EXPECT_NE(u.hinweis.value_or("").find(Metadaten::text("hinweis.quelleUnlesbar")), std::string::npos)
        << u.hinweis.value_or("");
    const std::string tags = muss("metaflac --export-tags-to=- " + q(*o / "r.flac"));
    for (const auto& [name, wert] : f.soll)
      EXPECT_NE(tags.find(name + "=" + wert + "\n"), std::string::npos) << name << "\n" << tags;
  }
}

TEST_F(FremdeLeser, BeschaedigterWertLaesstDieAnderen) {
  // One letter of the title changed inside the tag: every other field still
  // reads as written.
  for (const char* n : {"s.mp3", "s.m4a", "s.wav", "s.aiff"}) {
    Bytes b = lies(*o / n);
    const std::string titel = "Fremder Titel";
    const auto stelle = std::search(b.begin(), b.end(), titel.begin(), titel.end());
    ASSERT_NE(stelle, b.end()) << n;
    *(stelle + 3) = 'X';
    const std::string kaputt = *o / (std::string("wert.") + (std::strchr(n, '.') + 1));
    schreibe(kaputt, b);
    const auto g = FremdeEtiketten::lies(kaputt).etiketten;
    for (const char* feld : {"ARTIST", "ALBUM", "GENRE"}) {
      ASSERT_TRUE(g.count(feld)) << n << ": " << feld;
      EXPECT_EQ(g.at(feld), erwartet.at(feld)) << n;
    }
  }
}

TEST_F(FremdeLeser, UebergrosseId3Groessen) {
  // An ID3 header announcing 256 MiB, and frames claiming more than the tag holds.
  Bytes b{'I', 'D', '3', 4, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F};
  dazu(b, "TIT2");
  b.insert(b.end(), {0x7F, 0x7F, 0x7F, 0x7F, 0, 0, 3, 'x'});
  const Bytes mp3 = lies(*o / "s.mp3");
  Bytes datei = b;
  datei.insert(datei.end(), mp3.begin(), mp3.end());
  schreibe(*o / "gross.mp3", datei);
  const auto gross = FremdeEtiketten::lies(*o / "gross.mp3");
  pruefeGelesen(gross, datei.size(), "gross.mp3");
  EXPECT_EQ(gross.etiketten.count("TITLE"), 0u);

  Bytes rahmen{'I', 'D', '3', 4, 0, 0, 0, 0, 0, 30};
  dazu(rahmen, "TIT2");
  rahmen.insert(rahmen.end(), {0, 0, 0x7F, 0x7F, 0, 0, 3, 'x'});
  rahmen.resize(40, 0);
  rahmen.insert(rahmen.end(), mp3.begin(), mp3.end());
  schreibe(*o / "rahmen.mp3", rahmen);
  EXPECT_EQ(FremdeEtiketten::lies(*o / "rahmen.mp3").etiketten.count("TITLE"), 0u);
}

TEST_F(FremdeLeser, FlacKommentareUndBilder) {
  // Read like any other file when a FLAC source goes to a WAV, AIFF or M4A
  // result; loudness fields describe the old audio and stay out.
  muss("flac -s -f -o " + q(*o / "s.flac") + " " + q(*o / "a.wav"));
  muss("metaflac --set-tag='TITLE=Flac Titel' --set-tag=mood=ruhig --set-tag=REPLAYGAIN_TRACK_GAIN=-3 "
       "--set-tag=TRACKNUMBER=2 --import-picture-from='4||||" + *o / "andere.jpg" + "' --import-picture-from='3||||" +
       *o / "vorn.png" + "' " + q(*o / "s.flac"));
  const FremdeEtiketten::Gelesen g = FremdeEtiketten::lies(*o / "s.flac");
  EXPECT_EQ(g.etiketten, (std::map<std::string, std::string>{
                             {"TITLE", "Flac Titel"}, {"MOOD", "ruhig"}, {"TRACKNUMBER", "2"}}));
  ASSERT_TRUE(g.bild);
  EXPECT_EQ(g.bild->daten, lies(*o / "vorn.png"));
}
