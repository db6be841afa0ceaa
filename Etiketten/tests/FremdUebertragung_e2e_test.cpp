// Round trips: tagged MP3, M4A, WAV and AIFF sources (written by mutagen,
// ffmpeg and eyeD3) carried onto FLAC, WAV, AIFF and M4A results, checked
// with our readers and with metaflac, ffprobe, exiftool and mutagen.
#include <gtest/gtest.h>

#include "Etiketten/tests/FremdTestHilfe.h"
#include "Etiketten/FremdeEtiketten.h"
#include "Etiketten/Metadaten.h"
#include "TovraneCore/Texte.h"

using namespace fremdtest;

namespace {

const std::string marke = "Umgestimmt von 440.0 Hz auf 432.0 Hz";
const std::string daten = "von=440.0;auf=432.0;am=2026-03-01T09:15:42Z;werkzeug=QUENLAR Test";

const std::map<std::string, std::string> quelltags = {
    {"TITLE", "Fremder Titel – Ä"},   {"ARTIST", "Künstlerin"},     {"ALBUM", "Das Album"},
    {"ALBUMARTIST", "Albumleute"},    {"GENRE", "Jazz"},            {"DATE", "2021"},
    {"COMPOSER", "Komponist"},        {"COMMENT", "Ein Kommentar"}, {"COPYRIGHT", "(c) 2021 Niemand"},
    {"TRACKNUMBER", "3/12"},          {"DISCNUMBER", "1/2"},        {"BPM", "120"},
    {"MOOD", "heiter"},
};

// What each result kind can hold of the source's tags.
std::map<std::string, std::string> erwartetIn(const std::string& ziel) {
  std::map<std::string, std::string> e = quelltags;
  if (ziel != "flac") e.erase("MOOD");  // only FLAC takes any name
  if (ziel == "m4a") e.erase("BPM");
  return e;
}

class Rundreise : public ::testing::Test {
 protected:
  static Ordner* o;
  static void SetUpTestSuite() {
    Texte::setzeSprache("de");
    o = new Ordner;
    ton(*o / "a.wav");
    bild(*o / "vorn.png", "14x8", "rgba");
    const std::string a = q(*o / "a.wav");
    muss("ffmpeg -v error -i " + a + " -c:a libmp3lame " + q(*o / "q.mp3"));
    muss("ffmpeg -v error -i " + a + " -c:a alac " + q(*o / "q.m4a"));
    muss("ffmpeg -v error -i " + a + " " + q(*o / "q.wav"));
    muss("ffmpeg -v error -i " + a + " " + q(*o / "q.aiff"));
    for (const char* n : {"q.mp3", "q.m4a", "q.wav", "q.aiff"})
      muss(werkzeug() + " tagge " + q(*o / n) + " " + q(*o / "vorn.png"));
    // Pristine results as the conversion would leave them.
    muss("flac -s -f -o " + q(*o / "leer.flac") + " " + a);
    muss("sox " + a + " " + q(*o / "leer.wav"));
    muss("sox " + a + " " + q(*o / "leer.aiff"));
    muss("ffmpeg -v error -i " + a + " -c:a alac " + q(*o / "leer.m4a"));
  }
  static void TearDownTestSuite() { delete o; }

  static std::string frisch(const std::string& quelle, const std::string& ziel) {
    const std::string pfad = *o / ("r-" + quelle + "." + ziel);
    muss("cp " + q(*o / ("leer." + ziel)) + " " + q(pfad));
    return pfad;
  }
};
Ordner* Rundreise::o = nullptr;

}  // namespace

TEST_F(Rundreise, JedeQuelleInJedesZiel) {
  for (const std::string quelle : {"mp3", "m4a", "wav", "aiff"}) {
    for (const std::string ziel : {"flac", "wav", "aiff", "m4a"}) {
      SCOPED_TRACE(quelle + " -> " + ziel);
      const std::string r = frisch(quelle, ziel);
      const std::string ton = ziel == "m4a" ? tonMd5(r) : "";
      const Metadaten::Uebernahme u = Metadaten::uebertrage(*o / ("q." + quelle), r, marke, daten);
      EXPECT_EQ(u.bilder, 1);
      EXPECT_EQ(Metadaten::herkunft(r), marke);

      std::map<std::string, std::string> gelesen;
      std::optional<FremdeEtiketten::Bild> bild;
      if (ziel == "flac") {
        EXPECT_TRUE(u.tagsUebernommen);
        EXPECT_EQ(u.hinweis, std::nullopt);
        gelesen = Metadaten::etiketten(r);
        const std::string liste = muss("metaflac --list --block-type=PICTURE " + q(r));
        for (const char* teil : {"type: 3 (Cover (front))", "MIME type: image/png", "width: 14", "height: 8",
                                 "depth: 32"})
          EXPECT_NE(liste.find(teil), std::string::npos) << teil << "\n" << liste;
        const std::string kommentare = muss("metaflac --export-tags-to=- " + q(r));
        EXPECT_NE(kommentare.find("QUENLAR_UMGESTIMMT=" + marke), std::string::npos) << kommentare;
        EXPECT_NE(kommentare.find("QUENLAR_UMGESTIMMT_DATEN=" + daten), std::string::npos) << kommentare;
        EXPECT_NE(kommentare.find("MOOD=heiter"), std::string::npos) << kommentare;
      } else {
        const FremdeEtiketten::Gelesen g = FremdeEtiketten::lies(r);
        gelesen = g.etiketten;
        bild = g.bild;
        if (ziel == "m4a") {
          EXPECT_FALSE(u.tagsUebernommen);
          EXPECT_EQ(u.hinweis, "In M4A nicht abbildbar und weggelassen: BPM, MOOD");
          EXPECT_EQ(tonMd5(r), ton);
        } else {
          EXPECT_TRUE(u.tagsUebernommen);
          EXPECT_EQ(u.hinweis, std::nullopt);
        }
        const std::string probe = muss("ffprobe -v error -show_entries format_tags -of default=nw=1 " + q(r));
        EXPECT_NE(probe.find("=Fremder Titel – Ä"), std::string::npos) << probe;
        EXPECT_NE(probe.find("=Künstlerin"), std::string::npos) << probe;
        EXPECT_NE(probe.find(marke), std::string::npos) << probe;
      }
      gelesen.erase("QUENLAR_UMGESTIMMT");
      gelesen.erase("QUENLAR_UMGESTIMMT_DATEN");
      EXPECT_EQ(gelesen, erwartetIn(ziel));
      if (ziel != "flac") {
        ASSERT_TRUE(bild);
        EXPECT_EQ(bild->daten, lies(*o / "vorn.png"));
        EXPECT_EQ(bild->mime, "image/png");
        EXPECT_EQ(bild->breite, 14);
        EXPECT_EQ(bild->hoehe, 8);
        EXPECT_EQ(bild->tiefe, 32);
        EXPECT_EQ(bild->art, 3);
      }
    }
  }
}

TEST_F(Rundreise, ExiftoolSiehtWavUndAiffTags) {
  for (const std::string ziel : {"wav", "aiff"}) {
    const std::string r = frisch("mp3x", ziel);
    Metadaten::uebertrage(*o / "q.mp3", r, marke, std::nullopt);
    const std::string exif = muss("exiftool -s -Title -Artist -Album -PictureType -PictureMIMEType -UserDefinedText " + q(r));
    for (const char* teil : {"Fremder Titel", "Künstlerin", "Das Album", "Front Cover", "image/png", "QUENLAR_UMGESTIMMT"})
      EXPECT_NE(exif.find(teil), std::string::npos) << ziel << ": " << teil << "\n" << exif;
    // Without data, one marker frame only.
    const std::string json = muss(werkzeug() + " zeige " + q(r));
    EXPECT_EQ(json.find("QUENLAR_UMGESTIMMT_DATEN"), std::string::npos) << json;
    EXPECT_NE(json.find("\"APIC\": [{\"laenge\": " + std::to_string(lies(*o / "vorn.png").size()) +
                        ", \"mime\": \"image/png\", \"typ\": 3}]"),
              std::string::npos)
        << json;
  }
}

TEST_F(Rundreise, InfoChunkGewinntImWavErgebnis) {
  // A WAV source with a RIFF INFO title and an ID3 title: the WAV or AIFF
  // result carries the INFO value; a FLAC result, which does not consult the
  // chunks, the tag reader's first value.
  muss("ffmpeg -v error -y -i " + q(*o / "a.wav") + " -metadata title='Aus INFO' -metadata artist='Info Kunst' " +
       q(*o / "info.wav"));
  muss(werkzeug() + " tagge " + q(*o / "info.wav") + " " + q(*o / "vorn.png"));
  const std::string wav = frisch("info", "wav");
  Metadaten::uebertrage(*o / "info.wav", wav, marke, daten);
  EXPECT_EQ(FremdeEtiketten::lies(wav).etiketten.at("TITLE"), "Aus INFO");
  EXPECT_EQ(FremdeEtiketten::lies(wav).etiketten.at("ARTIST"), "Info Kunst");
  const std::string flac = frisch("info", "flac");
  Metadaten::uebertrage(*o / "info.wav", flac, marke, daten);
  EXPECT_EQ(Metadaten::etiketten(flac).at("TITLE"), "Fremder Titel – Ä");

  // Over an ID3 artist of two values the INFO artist wins as well, alone; a
  // field the chunks do not state keeps its several values.
  muss("ffmpeg -v error -y -i " + q(*o / "a.wav") + " -metadata artist='Info Kunst' " + q(*o / "info-mehrfach.wav"));
  muss(werkzeug() + " mehrfach " + q(*o / "info-mehrfach.wav"));
  const std::string mehrfach = frisch("info-mehrfach", "wav");
  Metadaten::uebertrage(*o / "info-mehrfach.wav", mehrfach, marke, daten);
  const std::string gelesen = muss(werkzeug() + " zeige " + q(mehrfach));
  EXPECT_NE(gelesen.find(R"("TPE1": ["Info Kunst"])"), std::string::npos) << gelesen;
  EXPECT_NE(gelesen.find(R"("TCON": ["Jazz", "Pop"])"), std::string::npos) << gelesen;
}

TEST_F(Rundreise, ErgebnisOhneBehaelter) {
  // A WAV-named result that is no RIFF file, and an .mp4 result: left alone.
  schreibe(*o / "kein.wav", Bytes(40, 'x'));
  const Metadaten::Uebernahme u = Metadaten::uebertrage(*o / "q.mp3", *o / "kein.wav", marke, daten);
  EXPECT_FALSE(u.tagsUebernommen);
  EXPECT_EQ(u.bilder, 0);
  EXPECT_EQ(u.hinweis, "Tags nicht übernommen: Das Zielformat kann keine Tags aufnehmen.");
  EXPECT_EQ(lies(*o / "kein.wav"), Bytes(40, 'x'));
  EXPECT_EQ(Metadaten::herkunft(*o / "kein.wav"), std::nullopt);
  EXPECT_EQ(Metadaten::herkunft(*o / "fehlt.wav"), std::nullopt);
  EXPECT_EQ(Metadaten::herkunft(*o / "q.mp3"), std::nullopt);

  // A FLAC-named result that is not FLAC: nothing written.
  muss("cp " + q(*o / "leer.wav") + " " + q(*o / "falsch.flac"));
  const Bytes vorher = lies(*o / "falsch.flac");
  const Metadaten::Uebernahme f = Metadaten::uebertrage(*o / "q.mp3", *o / "falsch.flac", marke, daten);
  EXPECT_FALSE(f.tagsUebernommen);
  EXPECT_EQ(lies(*o / "falsch.flac"), vorher);
}

TEST_F(Rundreise, MehrereWerteBleibenGetrennt) {
  // Two artists, two genres and two MusicBrainz artist ids, as taggers write
  // them in every source kind: each result holds every value on its own, as
  // its format has it (repeated Vorbis comments; ID3v2.4 text frames of
  // several values; M4A items of several data atoms), never one text joined.
  for (const std::string quelle : {"mp3", "m4a", "wav", "aiff", "flac"}) {
    const std::string q0 = *o / ("mehrfach." + quelle);
    if (quelle == "mp3") muss("ffmpeg -v error -y -i " + q(*o / "a.wav") + " -c:a libmp3lame " + q(q0));
    else muss("cp " + q(*o / ("leer." + quelle)) + " " + q(q0));
    muss(werkzeug() + " mehrfach " + q(q0));
    for (const std::string ziel : {"flac", "wav", "aiff", "m4a"}) {
      SCOPED_TRACE(quelle + " -> " + ziel);
      const std::string r = frisch("mehrfach-" + quelle, ziel);
      Metadaten::uebertrage(q0, r, marke, daten);
      std::vector<std::string> erwartet;
      std::string gelesen;
      if (ziel == "flac") {
        gelesen = muss("metaflac --export-tags-to=- " + q(r));
        erwartet = {"ARTIST=Anna Ö\nARTIST=Bernd\n", "GENRE=Jazz\nGENRE=Pop\n",
                    "MUSICBRAINZ_ARTISTID=mb-anna\nMUSICBRAINZ_ARTISTID=mb-bernd\n", "TITLE=Zu zweit\n"};
      } else {
        gelesen = muss(werkzeug() + " zeige " + q(r));
        if (ziel == "m4a")
          erwartet = {R"("©ART": ["Anna Ö", "Bernd"])", R"("©gen": ["Jazz", "Pop"])", R"("©nam": ["Zu zweit"])"};
        else
          erwartet = {R"("TPE1": ["Anna Ö", "Bernd"])", R"("TCON": ["Jazz", "Pop"])", R"("TIT2": ["Zu zweit"])"};
      }
      for (const std::string& e : erwartet) EXPECT_NE(gelesen.find(e), std::string::npos) << e << "\n" << gelesen;
      EXPECT_EQ(gelesen.find("Anna Ö; Bernd"), std::string::npos) << gelesen;
      EXPECT_EQ(gelesen.find("Jazz; Pop"), std::string::npos) << gelesen;
      EXPECT_EQ(Metadaten::herkunft(r), marke);
    }
  }
}
