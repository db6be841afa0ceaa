// Carrying tags, cue sheets and pictures from a FLAC source to a FLAC result.
#include <gtest/gtest.h>

#include <thread>

#include "Etiketten/tests/FlacTestHilfe.h"
#include "Etiketten/tests/FremdTestHilfe.h"
#include "Etiketten/Hersteller.h"
#include "Etiketten/Metadaten.h"
#include "TovraneCore/Texte.h"
#include "Etiketten/flac/FlacKopf.h"
#include "Etiketten/flac/FlacTexte.h"

using flactest::Bytes;
using flactest::q;

namespace {

class Uebertragung : public ::testing::Test {
 protected:
  flactest::Ordner o;
  std::string png;
  void SetUp() override {
    Texte::setzeSprache("de");
    png = o / "a.png";
    flactest::machPng(png, 2, 2);
    std::ofstream(o / "a.cue") << "FILE \"a.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
  }

  std::string bild(int art) { return " --picture=" + q(std::to_string(art) + "||||" + png); }

  // A result as the conversion leaves it: its own comment, seek table and a
  // big padding.
  std::string ergebnis(const std::string& name = "Ergebnis.flac") {
    const std::string p = o / name;
    flactest::machFlac(p, "-T ENCODER=irgendwer --padding=65536", "1176s");
    return p;
  }

  static std::vector<std::string> filtere(const std::vector<std::string>& kommentare, const std::string& vorne) {
    std::vector<std::string> aus;
    for (const std::string& k : kommentare)
      if (k.rfind(vorne, 0) == 0) aus.push_back(k);
    return aus;
  }

  static Bytes streaminfo(const std::string& p) { return flactest::rohBloecke(flactest::lies(p)).at(0).inhalt; }

  // Removes every block of type `typ` from a file.
  static void entferne(const std::string& p, int typ) {
    const Bytes datei = flactest::lies(p);
    size_t tonAb = 0;
    std::vector<flactest::RohBlock> bl = flactest::rohBloecke(datei, &tonAb);
    std::erase_if(bl, [typ](const auto& b) { return b.typ == typ; });
    flactest::schreibe(p, flactest::baueDatei(bl, Bytes(datei.begin() + static_cast<long>(tonAb), datei.end())));
  }
};

}  // namespace

TEST_F(Uebertragung, KopfAusQuelleUndErgebnis) {
  const std::string quelle = o / "Quelle.FLAC";
  flactest::machFlac(quelle,
                     "-T TITLE=Lied -T ARTIST=Wer -T REPLAYGAIN_TRACK_GAIN=-3 -T replaygain_album_peak=0.9 "
                     "-T R128_TRACK_GAIN=1 -T QUENLAR_UMGESTIMMT=alt -T QUENLAR_UMGESTIMMT_DATEN=alt -T GENRE=Jazz "
                     "--cuesheet=" + q(o / "a.cue") + bild(0) + bild(4),
                     "4704s");
  // What the tools cannot make: an APPLICATION block, a second comment
  // block and a block of an unknown type.
  flactest::fuegeBlockEin(quelle, 1, 2, flactest::text("TEST1234"));
  flactest::fuegeBlockEin(quelle, 99, 4, flactest::kommentarRoh("zweiter", {"TITLE=Zweiter"}));
  flactest::fuegeBlockEin(quelle, 99, 9, Bytes{9, 9});
  const Bytes quelleVorher = flactest::lies(quelle);
  const std::string vendor = flactest::metaflacVendor(quelle);

  const std::string ziel = ergebnis();
  const std::string md5 = flactest::tonMd5(ziel);
  const Bytes eigenesStreaminfo = streaminfo(ziel);
  const auto eigene = flactest::rohBloecke(flactest::lies(ziel));
  ASSERT_EQ(eigene.at(1).typ, 3);  // the encoder's SEEKTABLE

  const Metadaten::Uebernahme u = Metadaten::uebertrage(quelle, ziel, "432 aus 440", std::string("von=440.0"));
  EXPECT_TRUE(u.tagsUebernommen);
  EXPECT_EQ(u.bilder, 2);
  EXPECT_FALSE(u.hinweis) << *u.hinweis;

  // The result keeps the seek table of its own audio, right behind STREAMINFO.
  EXPECT_EQ(flactest::metaflacTypen(ziel), (std::vector<std::string>{"STREAMINFO", "SEEKTABLE", "VORBIS_COMMENT",
                                                                      "CUESHEET", "PICTURE", "PICTURE", "PADDING"}));
  EXPECT_EQ(flactest::metaflacKommentare(ziel),
            (std::vector<std::string>{"TITLE=Lied", "ARTIST=Wer", "GENRE=Jazz", "QUENLAR_UMGESTIMMT=432 aus 440",
                                      "QUENLAR_UMGESTIMMT_DATEN=von=440.0"}));
  EXPECT_EQ(flactest::metaflacVendor(ziel), vendor);
  EXPECT_EQ(flactest::bildTypen(ziel), (std::vector<int>{3, 4}));  // the type-0 picture became the cover
  const auto bloecke = flactest::rohBloecke(flactest::lies(ziel));
  EXPECT_EQ(bloecke.front().inhalt, eigenesStreaminfo);
  EXPECT_EQ(bloecke.back().inhalt, Bytes(8192, 0));
  EXPECT_TRUE(bloecke.back().letzter);
  const auto quellBloecke = flactest::rohBloecke(quelleVorher);
  EXPECT_EQ(bloecke[1].inhalt, eigene[1].inhalt);
  EXPECT_EQ(bloecke[3].inhalt, quellBloecke[3].inhalt);  // the cue sheet, byte for byte

  EXPECT_TRUE(flactest::flacTestBestanden(ziel));
  EXPECT_EQ(flactest::tonMd5(ziel), md5);
  EXPECT_EQ(flactest::lies(quelle), quelleVorher);  // the source is only read
  EXPECT_EQ(Metadaten::herkunft(ziel), "432 aus 440");
  EXPECT_EQ(Metadaten::bilderAnzahl(ziel), 2);
  EXPECT_EQ(Metadaten::angekuendigteLaenge(ziel),
            std::stoll(flactest::sh("metaflac --show-total-samples " + q(ziel))));
  EXPECT_EQ(o.namen(), (std::vector<std::string>{"Ergebnis.flac", "Quelle.FLAC", "a.cue", "a.png"}));
}

TEST_F(Uebertragung, TitelbildMarkeOhneDatenUndFrischerKommentar) {
  struct Fall {
    const char* name;
    std::string optionen;
    bool ohneKommentar;
    std::optional<std::string> daten;
    std::vector<int> bilder;
    std::vector<std::string> kommentare;
    std::string vendor;  // empty: the source's
  } faelle[] = {
      {"Titelbild vorhanden: alle Typen bleiben", "-T A=1" + bild(4) + bild(3) + bild(0), false, std::nullopt,
       {4, 3, 0}, {"A=1", "QUENLAR_UMGESTIMMT=M"}, ""},
      {"leere Daten schreiben kein Datenfeld", "-T A=1", false, std::string(""), {}, {"A=1", "QUENLAR_UMGESTIMMT=M"},
       ""},
      {"Quelle ohne Kommentar", bild(0) + bild(0), true, std::string("D"), {3, 0},
       {"QUENLAR_UMGESTIMMT=M", "QUENLAR_UMGESTIMMT_DATEN=D"}, "QUENLAR Testlauf"},
  };
  const std::string alt = Hersteller::kennung;
  Hersteller::kennung = "QUENLAR Testlauf";
  for (const Fall& f : faelle) {
    const std::string quelle = o / "q.flac";
    flactest::machFlac(quelle, f.optionen);
    if (f.ohneKommentar) entferne(quelle, 4);
    const std::string ziel = ergebnis();
    const Metadaten::Uebernahme u = Metadaten::uebertrage(quelle, ziel, "M", f.daten);
    EXPECT_TRUE(u.tagsUebernommen) << f.name;
    EXPECT_EQ(u.bilder, static_cast<int>(f.bilder.size())) << f.name;
    EXPECT_EQ(flactest::bildTypen(ziel), f.bilder) << f.name;
    EXPECT_EQ(flactest::metaflacKommentare(ziel), f.kommentare) << f.name;
    EXPECT_EQ(flactest::metaflacVendor(ziel), f.vendor.empty() ? flactest::metaflacVendor(quelle) : f.vendor)
        << f.name;
    EXPECT_TRUE(flactest::flacTestBestanden(ziel)) << f.name;
  }
  Hersteller::kennung = alt;
}

TEST_F(Uebertragung, ErgebnisOhneLesbarenKopfBleibtUnberuehrt) {
  const std::string quelle = o / "q.flac";
  flactest::machFlac(quelle, "-T TITLE=x");
  struct Fall {
    const char* name;
    std::string ziel;
    Bytes inhalt;
    const char* schluessel;
  } faelle[] = {
      {"kein FLAC-Kopf", o / "kaputt.flac", Bytes(3000, 0x41), "fehler.keinFlac"},
      {"ohne STREAMINFO", o / "ohne.flac",
       flactest::baueDatei({{4, false, 0, flactest::kommentarRoh("v", {})}, {1, true, 0, Bytes(8, 0)}}, Bytes(50, 1)),
       "fehler.ohneStreaminfo"},
      {"mp4 ist kein m4a", o / "e.mp4", flactest::lies(quelle), "hinweis.nurFlac"},
      {"ogg", o / "e.ogg", Bytes(10, 2), "hinweis.nurFlac"},
      {"ohne Endung", o / "e", Bytes(10, 2), "hinweis.nurFlac"},
  };
  for (const Fall& f : faelle) {
    flactest::schreibe(f.ziel, f.inhalt);
    const Metadaten::Uebernahme u = Metadaten::uebertrage(quelle, f.ziel, "M", std::string("D"));
    EXPECT_FALSE(u.tagsUebernommen) << f.name;
    EXPECT_EQ(u.bilder, 0) << f.name;
    ASSERT_TRUE(u.hinweis) << f.name;
    EXPECT_EQ(*u.hinweis, Metadaten::text(f.schluessel)) << f.name;
    EXPECT_NE(*u.hinweis, f.schluessel) << f.name << ": text missing from the table";
    EXPECT_EQ(flactest::lies(f.ziel), f.inhalt) << f.name;
  }
}

TEST_F(Uebertragung, ZuGrosserKommentarBehaeltDieMarke) {
  // The source's comment block is nearly full: with the marker appended it
  // would exceed the 24-bit length of a block header.
  const std::string quelle = o / "voll.flac";
  flactest::machFlac(quelle, bild(0));
  entferne(quelle, 4);
  const std::string riesig = "COMMENT=" + std::string(static_cast<size_t>(Metadaten::hoechsteBlocklaenge) - 40, 'x');
  flactest::fuegeBlockEin(quelle, 1, 4, flactest::kommentarRoh("v", {"TITLE=t", riesig}));
  ASSERT_EQ(flactest::rohBloecke(flactest::lies(quelle)).size(), 5u);

  const std::string ziel = ergebnis();
  const std::string md5 = flactest::tonMd5(ziel);
  const Metadaten::Uebernahme u = Metadaten::uebertrage(quelle, ziel, "Marke", std::string("Daten"));
  EXPECT_TRUE(u.tagsUebernommen);
  EXPECT_EQ(u.bilder, 1);
  // The one oversized field goes, named in the note; the others stay.
  ASSERT_TRUE(u.hinweis);
  EXPECT_EQ(*u.hinweis, Metadaten::text("hinweis.feldZuGross", std::string("COMMENT")));
  EXPECT_EQ(flactest::metaflacKommentare(ziel),
            (std::vector<std::string>{"TITLE=t", "QUENLAR_UMGESTIMMT=Marke", "QUENLAR_UMGESTIMMT_DATEN=Daten"}));
  EXPECT_EQ(Metadaten::herkunft(ziel), "Marke");
  EXPECT_EQ(flactest::metaflacTypen(ziel),
            (std::vector<std::string>{"STREAMINFO", "SEEKTABLE", "VORBIS_COMMENT", "PICTURE", "PADDING"}));
  EXPECT_TRUE(flactest::flacTestBestanden(ziel));
  EXPECT_EQ(flactest::tonMd5(ziel), md5);
}

TEST_F(Uebertragung, RiesigerKopfBehaeltWasPasst) {
  // Five pictures of 15 MiB each: a head of 75 MiB. The first four fit the
  // 64 MiB that are read; the fifth is left out and the note says so.
  const std::string quelle = o / "gross.flac";
  flactest::machFlac(quelle, "-T TITLE=Gross");
  Bytes bildInhalt = {0, 0, 0, 0, 0, 0, 0, 9, 'i', 'm', 'a', 'g', 'e', '/', 'p', 'n', 'g', 0, 0, 0, 0};
  bildInhalt.resize(bildInhalt.size() + 16, 0);
  const Bytes png = fremdtest::pngKopf(2, 2, 15 * 1024 * 1024 - 33, 0x5A);
  for (int s = 24; s >= 0; s -= 8) bildInhalt.push_back(static_cast<uint8_t>(png.size() >> s));
  bildInhalt.insert(bildInhalt.end(), png.begin(), png.end());
  for (int i = 0; i < 5; ++i) {
    bildInhalt[3] = i == 0 ? 3 : 0;
    flactest::fuegeBlockEin(quelle, 2 + i, 6, bildInhalt);
  }
  const std::string ziel = ergebnis();
  const Metadaten::Uebernahme u = Metadaten::uebertrage(quelle, ziel, "M", std::nullopt);
  EXPECT_EQ(u.bilder, 4);
  EXPECT_EQ(u.hinweis, Metadaten::text("hinweis.kopfZuGross", 1, 0));
  EXPECT_EQ(flactest::bildTypen(ziel), (std::vector<int>{3, 0, 0, 0}));
  EXPECT_EQ(flactest::metaflacKommentare(ziel), (std::vector<std::string>{"TITLE=Gross", "QUENLAR_UMGESTIMMT=M"}));
  EXPECT_TRUE(flactest::flacTestBestanden(ziel));
  // Such a file is never rewritten in place: what was not read would be lost.
  EXPECT_THROW(Metadaten::setzeEtiketten(std::map<std::string, std::string>{{"A", "b"}}, quelle), Metadaten::Fehler);
}

TEST_F(Uebertragung, FlacMitId3Vorspann) {
  // A tagger put an ID3v2 tag in front of the stream marker: the FLAC head
  // behind it is found and carried.
  const std::string roh = o / "roh.flac";
  flactest::machFlac(roh, "-T TITLE=HinterId3" + bild(3));
  Bytes datei = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 20};
  datei.resize(30, 0);
  const Bytes flac = flactest::lies(roh);
  datei.insert(datei.end(), flac.begin(), flac.end());
  const std::string quelle = o / "vorspann.flac";
  flactest::schreibe(quelle, datei);
  const std::string ziel = ergebnis();
  const Metadaten::Uebernahme u = Metadaten::uebertrage(quelle, ziel, "M", std::nullopt);
  EXPECT_EQ(u.bilder, 1);
  EXPECT_EQ(flactest::metaflacKommentare(ziel), (std::vector<std::string>{"TITLE=HinterId3", "QUENLAR_UMGESTIMMT=M"}));
  EXPECT_EQ(Metadaten::etiketten(quelle).at("TITLE"), "HinterId3");
}

TEST_F(Uebertragung, UnlesbaresBildBleibtDraussen) {
  // A picture block whose bytes are no JPEG although it says so is left out
  // with a note; the readable picture stays.
  const std::string quelle = o / "bilder.flac";
  flactest::machFlac(quelle, "-T TITLE=x" + bild(3));
  Bytes kaputt = {0, 0, 0, 4, 0, 0, 0, 10, 'i', 'm', 'a', 'g', 'e', '/', 'j', 'p', 'e', 'g', 0, 0, 0, 0};
  kaputt.resize(kaputt.size() + 16, 0);
  kaputt.insert(kaputt.end(), {0, 0, 0, 6, 0xFF, 0xD8, 0xFF, 0, 0, 0});
  flactest::fuegeBlockEin(quelle, 2, 6, kaputt);
  const std::string ziel = ergebnis();
  const Metadaten::Uebernahme u = Metadaten::uebertrage(quelle, ziel, "M", std::nullopt);
  EXPECT_EQ(u.bilder, 1);
  EXPECT_EQ(u.hinweis, Metadaten::text("hinweis.bildUnlesbar", 1));
  EXPECT_EQ(flactest::bildTypen(ziel), (std::vector<int>{3}));
}

TEST_F(Uebertragung, BilderGehenWieSieSindWasImmerSieSagen) {
  // Pictures whose label is not their format (a PNG labelled JPEG), of a
  // format the program does not read (TIFF), or that label nothing: each
  // block comes over as it was, type, label and bytes, beside the cover.
  const std::string tiff = o / "a.tiff";
  flactest::machPng(tiff, 3, 2);  // ffmpeg writes what the extension says
  const Bytes tiffBytes = flactest::lies(tiff);
  ASSERT_EQ(Bytes(tiffBytes.begin(), tiffBytes.begin() + 4), (Bytes{'I', 'I', '*', 0}));
  const auto bildBlock = [](uint32_t art, const std::string& mime, const Bytes& daten) {
    Bytes b;
    const auto be32 = [&b](uint32_t v) {
      for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    be32(art);
    be32(static_cast<uint32_t>(mime.size()));
    b.insert(b.end(), mime.begin(), mime.end());
    be32(0);
    for (uint32_t v : {2u, 2u, 24u, 0u}) be32(v);
    be32(static_cast<uint32_t>(daten.size()));
    b.insert(b.end(), daten.begin(), daten.end());
    return b;
  };
  const std::vector<Bytes> fremde = {
      bildBlock(4, "image/jpeg", flactest::lies(png)),
      bildBlock(0, "image/tiff", tiffBytes),
      bildBlock(8, "", tiffBytes),
  };
  const std::string quelle = o / "bilder.flac";
  flactest::machFlac(quelle, "-T TITLE=x" + bild(3));
  for (size_t i = 0; i < fremde.size(); ++i) flactest::fuegeBlockEin(quelle, 3 + i, 6, fremde[i]);
  std::vector<Bytes> vorher;
  for (const auto& b : flactest::rohBloecke(flactest::lies(quelle)))
    if (b.typ == 6) vorher.push_back(b.inhalt);
  ASSERT_EQ(vorher.size(), 4u);

  const std::string ziel = ergebnis();
  const Metadaten::Uebernahme u = Metadaten::uebertrage(quelle, ziel, "M", std::nullopt);
  EXPECT_EQ(u.bilder, 4);
  EXPECT_EQ(u.hinweis, std::nullopt);
  std::vector<Bytes> nachher;
  for (const auto& b : flactest::rohBloecke(flactest::lies(ziel)))
    if (b.typ == 6) nachher.push_back(b.inhalt);
  EXPECT_EQ(nachher, vorher);
  const std::string liste = flactest::sh("metaflac --list --block-type=PICTURE " + q(ziel));
  EXPECT_NE(liste.find("MIME type: image/tiff"), std::string::npos) << liste;
  EXPECT_TRUE(flactest::flacTestBestanden(ziel));
}

TEST_F(Uebertragung, MehrereDateienZugleich) {
  // Workers of the run call the transfer for different files at once.
  std::vector<std::string> quellen, ziele;
  for (int i = 0; i < 4; ++i) {
    quellen.push_back(o / ("q" + std::to_string(i) + ".flac"));
    flactest::machFlac(quellen.back(), "-T TITLE=T" + std::to_string(i));
    ziele.push_back(ergebnis("z" + std::to_string(i) + ".flac"));
  }
  std::vector<std::thread> faeden;
  for (int i = 0; i < 4; ++i)
    faeden.emplace_back([&, i] { Metadaten::uebertrage(quellen[i], ziele[i], "M" + std::to_string(i), {}); });
  for (auto& t : faeden) t.join();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Metadaten::etiketten(ziele[i]).at("TITLE"), "T" + std::to_string(i));
    EXPECT_EQ(Metadaten::herkunft(ziele[i]), "M" + std::to_string(i));
  }
}

// The channel mask the result's encoder stated (its layout is not the one
// FLAC implies for its channel count) survives the new comment block, from a
// FLAC source and from a foreign one alike, and replaces a mask the source
// carried; a result that states none keeps the source's comments as they are.
TEST_F(Uebertragung, KanalmaskeDesErgebnissesBleibt) {
  const std::string flacQuelle = o / "q.flac";
  flactest::machFlac(flacQuelle, "-T TITLE=Lied -T WAVEFORMATEXTENSIBLE_CHANNEL_MASK=0x0007");
  const std::string wavQuelle = o / "q.wav";
  int rc = 0;
  flactest::sh("sox -n -r 44100 -c 2 -b 16 " + q(wavQuelle) + " synth 0.1 sine 440 2>&1", &rc);
  ASSERT_EQ(rc, 0);
  const std::string maske = "WAVEFORMATEXTENSIBLE_CHANNEL_MASK=0x0103";
  const std::vector<std::string> marke = {"QUENLAR_UMGESTIMMT=M", "QUENLAR_UMGESTIMMT_DATEN=D"};
  struct Fall {
    std::string quelle;
    bool ergebnisMitMaske;
    std::vector<std::string> kommentare;
  } faelle[] = {
      {flacQuelle, true, {"TITLE=Lied", maske, marke[0], marke[1]}},
      {wavQuelle, true, {maske, marke[0], marke[1]}},
      {flacQuelle, false, {"TITLE=Lied", "WAVEFORMATEXTENSIBLE_CHANNEL_MASK=0x0007", marke[0], marke[1]}},
      {wavQuelle, false, {marke[0], marke[1]}},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.quelle + (f.ergebnisMitMaske ? " mit Maske" : " ohne Maske"));
    const std::string ziel = o / "Ergebnis.flac";
    flactest::machFlac(ziel, "-T ENCODER=irgendwer" + std::string(f.ergebnisMitMaske ? " -T " + maske : ""));
    const Metadaten::Uebernahme u = Metadaten::uebertrage(f.quelle, ziel, "M", std::string("D"));
    EXPECT_FALSE(u.hinweis) << *u.hinweis;
    EXPECT_EQ(flactest::metaflacKommentare(ziel), f.kommentare);
    EXPECT_EQ(Metadaten::herkunft(ziel), "M");
    EXPECT_TRUE(flactest::flacTestBestanden(ziel));
  }
}
