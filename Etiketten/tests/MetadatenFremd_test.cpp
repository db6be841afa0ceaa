// The foreign rows of the transfer: notes for every outcome of the WAV/AIFF
// append, the FLAC result from a foreign source, and the marker read back.
#include "Etiketten/MetadatenFremd.h"

#include <gtest/gtest.h>

#include <thread>

#include "Etiketten/tests/FremdTestHilfe.h"
#include "Etiketten/FremdeEtiketten.h"
#include "Etiketten/Metadaten.h"
#include "TovraneCore/Texte.h"

using namespace fremdtest;

namespace {

Bytes riff(size_t daten) {
  Bytes b{'R', 'I', 'F', 'F'};
  le32(b, static_cast<uint32_t>(4 + 8 + daten));
  dazu(b, "WAVEdata");
  le32(b, static_cast<uint32_t>(daten));
  b.resize(b.size() + daten, 0);
  return b;
}

class MetadatenFremd_ : public ::testing::Test {
 protected:
  Ordner o;
  void SetUp() override {
    Texte::setzeSprache("de");
    ton(o / "a.wav");
    muss("ffmpeg -v error -i " + q(o / "a.wav") + " -c:a libmp3lame -metadata title=Quelltitel " + q(o / "q.mp3"));
  }
};

}  // namespace

TEST_F(MetadatenFremd_, HinweiseDesAnhaengens) {
  EXPECT_TRUE(MetadatenFremd::istWavAiff("/x/Y.AIFC"));
  EXPECT_FALSE(MetadatenFremd::istWavAiff("/x/y.m4a"));

  schreibe(o / "gut.wav", riff(10));
  const Metadaten::Uebernahme gut = MetadatenFremd::nachWavAiff(o / "q.mp3", o / "gut.wav", "M", std::nullopt);
  EXPECT_TRUE(gut.tagsUebernommen);
  EXPECT_EQ(gut.bilder, 0);
  EXPECT_EQ(gut.hinweis, std::nullopt);
  EXPECT_EQ(FremdeEtiketten::lies(o / "gut.wav").etiketten.at("TITLE"), "Quelltitel");

  // Only the marker: the tag is written, but no tags count as carried.
  const Metadaten::Uebernahme nurMarke =
      MetadatenFremd::nachWavAiff(o / "fehlt.mp3", o / "gut.wav", "M2", std::nullopt);
  EXPECT_FALSE(nurMarke.tagsUebernommen);
  EXPECT_EQ(nurMarke.hinweis, std::nullopt);

  schreibe(o / "fremd.wav", Bytes(20, 'x'));
  schreibe(o / "gross.wav", riff(0));
  fs::resize_file(o / "gross.wav", 4294967290ull);
  struct Fall {
    std::string ziel, schluessel;
  };
  for (const Fall& f : {Fall{"fremd.wav", "hinweis.nurFlac"}, Fall{"gross.wav", "hinweis.behaelterVoll"}}) {
    const Metadaten::Uebernahme u = MetadatenFremd::nachWavAiff(o / "q.mp3", o / f.ziel, "M", std::nullopt);
    EXPECT_FALSE(u.tagsUebernommen) << f.ziel;
    EXPECT_EQ(u.bilder, 0) << f.ziel;
    ASSERT_TRUE(u.hinweis) << f.ziel;
    EXPECT_NE(*u.hinweis, f.schluessel) << "text missing from the tables";
    Texte::setzeSprache("en");
    const std::string en = MetadatenFremd::nachWavAiff(o / "q.mp3", o / f.ziel, "M", std::nullopt).hinweis.value_or("");
    Texte::setzeSprache("de");
    EXPECT_NE(en, *u.hinweis) << f.ziel;
  }
  EXPECT_EQ(fs::file_size(o / "gross.wav"), 4294967290ull);
  EXPECT_EQ(lies(o / "fremd.wav"), Bytes(20, 'x'));
}

TEST_F(MetadatenFremd_, ScheiterndesAnhaengenWirdGeworfen) {
  // A result left without tag and marker must fail its item, not pass with a
  // note: a missing file, and a disk that fills up while the chunk goes in.
  EXPECT_THROW(MetadatenFremd::nachWavAiff(o / "q.mp3", o / "fehlt.wav", "M", std::nullopt), std::system_error);
  muss("sox " + q(o / "a.wav") + " " + q(o / "r.aifc"));
  for (const char* name : {"a.wav", "r.aifc"}) {
    const Bytes vorher = lies(o / name);
    EXPECT_EQ(mitDateigrenze(vorher.size() + 16,
                             [&] { MetadatenFremd::nachWavAiff(o / "q.mp3", o / name, "M", std::nullopt); }),
              0)
        << name;
    EXPECT_EQ(lies(o / name), vorher) << name;
  }
}

TEST_F(MetadatenFremd_, FlacErgebnisAusFremderQuelle) {
  muss("flac -s -f -o " + q(o / "r.flac") + " " + q(o / "a.wav"));
  const std::string md5 = tonMd5(o / "r.flac");
  const Metadaten::Uebernahme u = MetadatenFremd::ausFremdformat(o / "q.mp3", o / "r.flac", "M", std::string("d"));
  EXPECT_TRUE(u.tagsUebernommen);
  EXPECT_EQ(u.bilder, 0);
  EXPECT_EQ(u.hinweis, std::nullopt);
  EXPECT_EQ(tonMd5(o / "r.flac"), md5);
  const auto e = Metadaten::etiketten(o / "r.flac");
  EXPECT_EQ(e.at("TITLE"), "Quelltitel");
  EXPECT_EQ(e.at("QUENLAR_UMGESTIMMT"), "M");
  EXPECT_EQ(e.at("QUENLAR_UMGESTIMMT_DATEN"), "d");
  muss("flac -s -t " + q(o / "r.flac"));

  // A result with no readable FLAC head is left alone.
  muss("cp " + q(o / "a.wav") + " " + q(o / "kein.flac"));
  const Metadaten::Uebernahme k = MetadatenFremd::ausFremdformat(o / "q.mp3", o / "kein.flac", "M", std::nullopt);
  EXPECT_FALSE(k.tagsUebernommen);
  EXPECT_EQ(k.hinweis, "Tags nicht übernommen: Dem Ergebnis fehlt der FLAC-Stromkopf (STREAMINFO).");
  EXPECT_EQ(lies(o / "kein.flac"), lies(o / "a.wav"));
}

TEST_F(MetadatenFremd_, TitelbildZuGrossFuerFlac) {
  // A cover above 16 MiB cannot become a FLAC PICTURE block: the tags are
  // written, the cover is left out with a note.
  const Bytes riesig = pngKopf(64, 64, 17 * 1024 * 1024);
  schreibe(o / "riesig.png", riesig);
  muss(werkzeug() + " tagge " + q(o / "q.mp3") + " " + q(o / "riesig.png"));
  muss("flac -s -f -o " + q(o / "r.flac") + " " + q(o / "a.wav"));
  const Metadaten::Uebernahme u = MetadatenFremd::ausFremdformat(o / "q.mp3", o / "r.flac", "M", std::nullopt);
  EXPECT_TRUE(u.tagsUebernommen);
  EXPECT_EQ(u.bilder, 0);
  EXPECT_EQ(u.hinweis, "Das Titelbild der Quelle war zu groß und wurde weggelassen.");
  EXPECT_EQ(Metadaten::bilderAnzahl(o / "r.flac"), 0);
  EXPECT_EQ(Metadaten::etiketten(o / "r.flac").at("TITLE"), "Fremder Titel – Ä");
}

TEST_F(MetadatenFremd_, HerkunftFremderDateien) {
  schreibe(o / "r.wav", riff(4));
  MetadatenFremd::nachWavAiff(o / "q.mp3", o / "r.wav", "Marke äöü", std::string("x"));
  EXPECT_EQ(MetadatenFremd::herkunft(o / "r.wav"), "Marke äöü");
  EXPECT_EQ(MetadatenFremd::herkunft(o / "q.mp3"), std::nullopt);
  EXPECT_EQ(MetadatenFremd::herkunft(o / "fehlt.wav"), std::nullopt);
  EXPECT_EQ(MetadatenFremd::herkunft(o.pfad()), std::nullopt);  // a folder
  // Only the data field: no marker.
  muss("eyeD3 -Q --user-text-frame=QUENLAR_UMGESTIMMT_DATEN:x " + q(o / "q.mp3"));
  EXPECT_EQ(MetadatenFremd::herkunft(o / "q.mp3"), std::nullopt);
  muss("eyeD3 -Q --user-text-frame=quenlar_umgestimmt:klein " + q(o / "q.mp3"));
  EXPECT_EQ(MetadatenFremd::herkunft(o / "q.mp3"), "klein");
}

TEST_F(MetadatenFremd_, GleichzeitigeLeser) {
  // Several workers read and write different files at once.
  std::vector<std::thread> arbeiter;
  std::vector<std::optional<std::string>> ergebnisse(6);
  for (int i = 0; i < 6; ++i) schreibe(o / ("r" + std::to_string(i) + ".wav"), riff(4));
  for (int i = 0; i < 6; ++i)
    arbeiter.emplace_back([&, i] {
      const std::string r = o / ("r" + std::to_string(i) + ".wav");
      MetadatenFremd::nachWavAiff(o / "q.mp3", r, "M" + std::to_string(i), std::nullopt);
      ergebnisse[i] = MetadatenFremd::herkunft(r);
    });
  for (auto& t : arbeiter) t.join();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ergebnisse[i], "M" + std::to_string(i));
}
