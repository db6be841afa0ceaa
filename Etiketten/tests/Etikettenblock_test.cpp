// Text chunks of WAV and AIFF files and the appended tag chunk.
#include "Etiketten/Etikettenblock.h"

#include <gtest/gtest.h>

#include <random>

#include "Etiketten/tests/FremdTestHilfe.h"
#include "TovraneCore/Utf8.h"

using namespace fremdtest;
using Etikettenblock::Behaelter;

namespace {

// A chunk of the kind: id, size, data, pad byte when odd.
Bytes chunk(Behaelter art, const std::string& id, const Bytes& daten, std::optional<uint32_t> groesse = {}) {
  Bytes b;
  dazu(b, id);
  const uint32_t g = groesse.value_or(static_cast<uint32_t>(daten.size()));
  art == Behaelter::riff ? le32(b, g) : be32(b, g);
  b.insert(b.end(), daten.begin(), daten.end());
  if (daten.size() & 1) b.push_back(0);
  return b;
}
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A container with the given chunks and a correct size field.
Bytes behaelter(Behaelter art, const std::vector<Bytes>& chunks) {
  Bytes b;
  dazu(b, art == Behaelter::riff ? "RIFF" : "FORM");
  Bytes rest;
  dazu(rest, art == Behaelter::riff ? "WAVE" : "AIFF");
  for (const Bytes& c : chunks) rest.insert(rest.end(), c.begin(), c.end());
  art == Behaelter::riff ? le32(b, static_cast<uint32_t>(rest.size())) : be32(b, static_cast<uint32_t>(rest.size()));
  b.insert(b.end(), rest.begin(), rest.end());
  return b;
}

Bytes infoListe(const std::vector<Bytes>& unter, Behaelter art = Behaelter::riff) {
  Bytes d = text("INFO");
  for (const Bytes& u : unter) d.insert(d.end(), u.begin(), u.end());
  return chunk(art, "LIST", d);
}

}  // namespace

TEST(Etikettenblock, BehaelterNachEndung) {
  const std::vector<std::pair<std::string, std::optional<Behaelter>>> faelle = {
      {"/a/b.wav", Behaelter::riff},  {"/a/b.WAVE", Behaelter::riff}, {"b.Aif", Behaelter::form},
      {"/a/b.aiff", Behaelter::form}, {"/a/b.aifc", Behaelter::form}, {"/a/b.w64", std::nullopt},
      {"/a.wav/b", std::nullopt},     {"wav", std::nullopt},          {"/a/b.flac", std::nullopt},
  };
  for (const auto& [pfad, art] : faelle) EXPECT_EQ(Etikettenblock::behaelterFuer(pfad), art) << pfad;
}

TEST(Etikettenblock, InfoAusWav) {
  Ordner o;
  const auto r = Behaelter::riff;
  Bytes latin = text("Caf");
  latin.push_back(0xE9);
  schreibe(o / "a.wav",
           behaelter(r, {chunk(r, "fmt ", Bytes(16, 0)),
                         infoListe({chunk(r, "ITRK", text("7")), chunk(r, "IPRT", text("8")),
                                    chunk(r, "INAM", text("Titel")), chunk(r, "IART", latin),
                                    chunk(r, "IPRD", {}), chunk(r, "ICMT", Bytes{0, 'x'}),
                                    chunk(r, "IGNR", text(" Folk ")), chunk(r, "ISFT", text("Werkzeug"))}),
                         infoListe({chunk(r, "INAM", text("Zweiter")), chunk(r, "IPRD", text("Album"))}),
                         chunk(r, "data", Bytes(6, 0))}));
  // ITRK before IPRT gives the track; the first LIST wins over the second;
  // an empty sub-chunk or one starting with a zero byte enters nothing.
  EXPECT_EQ(Etikettenblock::infoAus(o / "a.wav"),
            (std::map<std::string, std::string>{{"TRACKNUMBER", "7"},
                                                {"TITLE", "Titel"},
                                                {"ARTIST", "Café"},
                                                {"GENRE", " Folk "},
                                                {"ALBUM", "Album"}}));
  // The same bytes under an AIFF name, or with another magic: nothing.
  muss("cp " + q(o / "a.wav") + " " + q(o / "a.aiff"));
  EXPECT_TRUE(Etikettenblock::infoAus(o / "a.aiff").empty());
  EXPECT_TRUE(Etikettenblock::infoAus(o / "fehlt.wav").empty());
  Bytes rifx = lies(o / "a.wav");
  rifx[3] = 'X';
  schreibe(o / "rifx.wav", rifx);
  EXPECT_TRUE(Etikettenblock::infoAus(o / "rifx.wav").empty());
}

TEST(Etikettenblock, TextMitNullbyteUndKaputteUnterchunks) {
  Ordner o;
  const auto r = Behaelter::riff;
  Bytes titel = text("Titel");
  titel.push_back(0);
  dazu(titel, "Rest");
  // The last sub-chunk claims more than the list holds: the ones before count.
  Bytes liste = text("INFO");
  const Bytes a = chunk(r, "INAM", titel), b = chunk(r, "IART", text("Wer"));
  liste.insert(liste.end(), a.begin(), a.end());
  liste.insert(liste.end(), b.begin(), b.end());
  const Bytes kaputt = chunk(r, "IPRD", text("Album"), 500);
  liste.insert(liste.end(), kaputt.begin(), kaputt.end());
  schreibe(o / "a.wav", behaelter(r, {chunk(r, "LIST", liste)}));
  EXPECT_EQ(Etikettenblock::infoAus(o / "a.wav"),
            (std::map<std::string, std::string>{{"TITLE", "Titel"}, {"ARTIST", "Wer"}}));

  // A chunk size pointing far past the end, and a container size beyond the file.
  Bytes weit = behaelter(r, {infoListe({chunk(r, "INAM", text("Da"))}), chunk(r, "JUNK", {}, 0xFFFFFFF0u)});
  weit[4] = weit[5] = weit[6] = weit[7] = 0xFF;
  schreibe(o / "weit.wav", weit);
  EXPECT_EQ(Etikettenblock::infoAus(o / "weit.wav"), (std::map<std::string, std::string>{{"TITLE", "Da"}}));
}

TEST(Etikettenblock, InfoAusAiffGrenzen) {
  Ordner o;
  const auto f = Behaelter::form;
  const Bytes genau(Etikettenblock::hoechsteTextlaenge, 'n');
  const Bytes zuviel(Etikettenblock::hoechsteTextlaenge + 1, 'n');
  schreibe(o / "zuviel.aif", behaelter(f, {chunk(f, "NAME", zuviel), chunk(f, "AUTH", text("Wer"))}));
  EXPECT_EQ(Etikettenblock::infoAus(o / "zuviel.aif"), (std::map<std::string, std::string>{{"ARTIST", "Wer"}}));
  schreibe(o / "genau.aif", behaelter(f, {chunk(f, "NAME", genau), chunk(f, "(c) ", text("Recht")),
                                          chunk(f, "ANNO", text("Notiz")), chunk(f, "NAME", text("Zweiter")),
                                          infoListe({chunk(f, "IPRD", text("Album"))}, f)}));
  const auto g = Etikettenblock::infoAus(o / "genau.aif");
  EXPECT_EQ(g.at("TITLE").size(), genau.size());
  EXPECT_EQ(g.at("COPYRIGHT"), "Recht");
  EXPECT_EQ(g.at("COMMENT"), "Notiz");
  EXPECT_EQ(g.at("ALBUM"), "Album");  // LIST INFO counts in AIFF too, sizes big-endian

  // Empty text chunks read as empty texts (and are no field); the walk goes
  // on behind them.
  schreibe(o / "leer.aif", behaelter(f, {chunk(f, "NAME", {}), chunk(f, "ANNO", {}), chunk(f, "AUTH", text("Wer"))}));
  const auto stuecke = Etikettenblock::textstuecke(o / "leer.aif", f);
  ASSERT_EQ(stuecke.size(), 3u);
  EXPECT_EQ(stuecke[0].id, "NAME");
  EXPECT_EQ(stuecke[0].text, "");
  EXPECT_EQ(Etikettenblock::infoAus(o / "leer.aif"), (std::map<std::string, std::string>{{"ARTIST", "Wer"}}));
}

TEST(Etikettenblock, ZufallsbytesStuerzenNicht) {
  Ordner o;
  std::mt19937 zufall(11);
  const auto r = Behaelter::riff;
  const Bytes heil = behaelter(r, {infoListe({chunk(r, "INAM", text("Titel")), chunk(r, "IART", text("Wer"))}),
                                   chunk(r, "data", Bytes(10, 1))});
  for (int runde = 0; runde < 300; ++runde) {
    Bytes b = heil;
    for (int i = 0; i < 4; ++i) b[zufall() % b.size()] = static_cast<uint8_t>(zufall());
    if (runde % 3 == 0) b.resize(zufall() % b.size());
    schreibe(o / "z.wav", b);
    schreibe(o / "z.aiff", b);
    for (const char* n : {"z.wav", "z.aiff"}) {
      // Whatever is found: known field names, text of valid UTF-8 (Latin-1
      // bytes become two-byte sequences) that the file could hold.
      for (const auto& [name, wert] : Etikettenblock::infoAus(o / n)) {
        EXPECT_FALSE(name.empty()) << n << " runde " << runde;
        EXPECT_TRUE(Utf8::gueltig(wert)) << n << " runde " << runde << ": " << name;
        EXPECT_LE(wert.size(), 2 * b.size()) << n << " runde " << runde;
      }
    }
  }
  // Damage inside the audio data only: both fields still read as written.
  for (int runde = 0; runde < 50; ++runde) {
    Bytes b = heil;
    for (int i = 0; i < 4; ++i) b[b.size() - 1 - zufall() % 10] = static_cast<uint8_t>(zufall());
    schreibe(o / "d.wav", b);
    const auto info = Etikettenblock::infoAus(o / "d.wav");
    ASSERT_TRUE(info.count("TITLE") && info.count("ARTIST")) << runde;
    EXPECT_EQ(info.at("TITLE"), "Titel");
    EXPECT_EQ(info.at("ARTIST"), "Wer");
  }
}

TEST(Etikettenblock, PasstNoch) {
  EXPECT_TRUE(Etikettenblock::passtNoch(1000, 7));
  EXPECT_TRUE(Etikettenblock::passtNoch(4294967294ull, 0));
  EXPECT_TRUE(Etikettenblock::passtNoch(4294967000ull, 294));
  EXPECT_FALSE(Etikettenblock::passtNoch(4294967000ull, 295));  // 295 rounds up to 296
  EXPECT_FALSE(Etikettenblock::passtNoch(4294967000ull, 400));
  EXPECT_FALSE(Etikettenblock::passtNoch(4294967295ull, 0));  // odd: rounds up past the limit
  EXPECT_FALSE(Etikettenblock::passtNoch(1000, -1));
  EXPECT_FALSE(Etikettenblock::passtNoch(UINT64_MAX, 2));
}

TEST(Etikettenblock, HaengeAnByteGenau) {
  Ordner o;
  const Bytes block{1, 2, 3, 4, 5, 6, 7};
  for (const Behaelter art : {Behaelter::riff, Behaelter::form}) {
    const bool riff = art == Behaelter::riff;
    const std::string pfad = o / (riff ? "a.wav" : "a.aiff");
    Bytes datei = behaelter(art, {chunk(art, "data", Bytes(977, 9))});  // 12 + 8 + 977 + pad = 998
    datei.resize(1001, 9);  // odd length: a last chunk without its pad byte, say
    schreibe(pfad, datei);
    ASSERT_TRUE(Etikettenblock::haengeAn(block, pfad));
    const Bytes neu = lies(pfad);
    ASSERT_EQ(neu.size(), 1018u);
    EXPECT_TRUE(std::equal(datei.begin() + 8, datei.end(), neu.begin() + 8));
    Bytes erwartet{0};
    dazu(erwartet, riff ? "id3 " : "ID3 ");
    riff ? le32(erwartet, 7) : be32(erwartet, 7);
    erwartet.insert(erwartet.end(), block.begin(), block.end());
    erwartet.push_back(0);
    EXPECT_EQ(Bytes(neu.begin() + 1001, neu.end()), erwartet);
    Bytes groesse;
    riff ? le32(groesse, 1010) : be32(groesse, 1010);
    EXPECT_EQ(Bytes(neu.begin() + 4, neu.begin() + 8), groesse);

    // A second append adds a second chunk; an even block gets no pad byte.
    ASSERT_TRUE(Etikettenblock::haengeAn(Bytes{1, 2}, pfad));
    EXPECT_EQ(lies(pfad).size(), 1018u + 10u);
  }
}

TEST(Etikettenblock, HaengeAnLaesstFremdesUnveraendert) {
  Ordner o;
  const auto r = Behaelter::riff;
  const Bytes wav = behaelter(r, {chunk(r, "data", Bytes(4, 0))});
  struct Fall {
    std::string name;
    Bytes inhalt;
  };
  Bytes rf64 = wav;
  std::copy_n("RF64", 4, rf64.begin());
  const std::vector<Fall> faelle = {
      {"kurz.wav", Bytes(wav.begin(), wav.begin() + 11)},
      {"rf64.wav", rf64},
      {"riff.aiff", wav},
      {"riff.w64", wav},
  };
  for (const Fall& f : faelle) {
    schreibe(o / f.name, f.inhalt);
    EXPECT_FALSE(Etikettenblock::haengeAn(Bytes{1}, o / f.name)) << f.name;
    EXPECT_EQ(lies(o / f.name), f.inhalt) << f.name;
  }
  EXPECT_THROW(Etikettenblock::haengeAn(Bytes{1}, o / "fehlt.wav"), std::system_error);
}

TEST(Etikettenblock, BehaelterVoll) {
  Ordner o;
  // A sparse file of 4,294,967,000 bytes: a 400-byte block no longer fits.
  Bytes kopf = behaelter(Behaelter::riff, {});
  schreibe(o / "gross.wav", kopf);
  fs::resize_file(o / "gross.wav", 4294967000ull);
  try {
    Etikettenblock::haengeAn(Bytes(400, 1), o / "gross.wav");
    FAIL() << "kein Fehler";
  } catch (const Etikettenblock::Fehler& f) {
    EXPECT_EQ(f.fall(), Etikettenblock::Fehler::Fall::behaelterVoll);
  }
  EXPECT_EQ(fs::file_size(o / "gross.wav"), 4294967000ull);
  std::ifstream ein(o / "gross.wav", std::ios::binary);
  Bytes anfang(12);
  ein.read(reinterpret_cast<char*>(anfang.data()), 12);
  EXPECT_EQ(anfang, kopf);
}

TEST(Etikettenblock, AbgebrochenesSchreibenWirdZurueckgenommen) {
  // The file system fills up while the chunk is written (here: a file size
  // limit a few bytes past the current end). The file must keep its old
  // length and size field, and the caller hears of it.
  Ordner o;
  const auto r = Behaelter::riff;
  const Bytes wav = behaelter(r, {chunk(r, "data", Bytes(100, 3))});
  schreibe(o / "a.wav", wav);
  // 0: the append threw std::system_error; 2: it reported success.
  EXPECT_EQ(mitDateigrenze(wav.size() + 20, [&] { Etikettenblock::haengeAn(Bytes(5000, 7), o / "a.wav"); }), 0);
  EXPECT_EQ(lies(o / "a.wav"), wav);
}
