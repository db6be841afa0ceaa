/*
 * Tests the decision made for a source file before its conversion: which outcome it gets, with
 * which note, and whether the measurement is asked at all. Small files are made in a temporary
 * folder, wrapped as an entry and passed to entscheide, with a measurement the test dictates or
 * with the real one. The fixture holds the settings and the dictated measurement as members, so a
 * test changes them between calls and the next decision sees the change. Further tests bound how
 * often files are opened, compare album identities with and without tags already read, and check
 * result names, including sources that lead to the same one.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "ConverterKern/allgemein/plattform/Namensfaltung.h"
#include "ConverterKern/auftrag/Auftrag.h"
#include "ConverterKern/lauf/AuftragEntscheidung.h"
#include "ConverterKern/testhilfe/AuftragTestHilfe.h"
#include "ConverterKern/testhilfe/Oeffnungen.h"
#include "ConverterKern/testhilfe/Quellproben.h"
#include "ConverterKern/lauf/AuftragAlbum.h"
#include "ConverterKern/ablage/Einpflegen.h"
#include "ConverterKern/allgemein/Sprache.h"
#include "Testhilfe/Testhilfe.h"

namespace {

using namespace Auftrag;
using auftragtest::flac;
using auftragtest::leer;
using auftragtest::TempOrdner;
namespace fs = std::filesystem;

// Builds the entry from the path alone, taking the name from its last component, so a test need
// not scan a folder first.
Eintrag eintrag(const std::string& pfad) {
  return Eintrag(fs::path(pfad).filename().string(), pfad, false, std::nullopt, std::nullopt);
}

// A measurement given by the test; counts its calls.
struct Vorgabe {
  Messung::Ergebnis e;
  int aufrufe = 0;
  // The returned function keeps a pointer to this object and reads e only when called. Changing e
  // afterwards therefore still takes effect, but the object must outlive the function. It also
  // checks that 90 seconds are asked for.
  Messer messer() {
    return [this](const std::string&, double sekunden) {
      ++aufrufe;
      EXPECT_EQ(sekunden, 90);
      return e;
    };
  }
};

// Puts the values in the order the tables below use: pitch, confidence, share of tone, spread. The
// second constructor argument is fixed at 0.
Messung::Ergebnis messung(double a4, double sicherheit, double mitTon, double streuung = 0) {
  return Messung::Ergebnis(a4, 0, sicherheit, mitTon, streuung);
}

// Googletest builds a new fixture for each test, so the folder starts empty and the call count at
// 0. Within one test both carry over from decision to decision.
class Entscheidung : public ::testing::Test {
 protected:
  TempOrdner t;
  LokalerOrdner quelle;
  // Target 432 Hz with a tolerance of 1 Hz, no exceptions and no pitch given by hand.
  Einstellungen einst{432.0, 1.0, {}, std::nullopt, std::nullopt};
  // 440.6 Hz lies 8.6 Hz from the target and 0.9 is a sure measurement, so a file that passes the
  // earlier checks comes out as umrechnen unless a test changes something.
  Vorgabe mess{messung(440.6, 0.9, 0.9)};

  Posten entscheideDatei(const std::string& pfad) { return entscheide(eintrag(pfad), einst, mess.messer()); }
};

TEST_F(Entscheidung, MehrAlsAchtKanaeleVorDerMessung) {
  TESTHILFE_BRAUCHT_WERKZEUGE("sox");
  ASSERT_EQ(tontest::fuehreAus("sox -q -n -r 8000 -b 16 -c 10 " + tontest::zitiere(t / "zehn.wav") + " synth 0.1 sine 440"), 0);
  const Posten p = entscheideDatei(t / "zehn.wav");
  EXPECT_EQ(p.absicht, Absicht::formatUnbekannt);
  EXPECT_EQ(p.bemerkung, "10 Kanäle — mehr als 8 rechnet der Kern nicht.");
  // The format is reported even though the file is refused for its channel count.
  EXPECT_EQ(p.format, "PCM");
}

TEST_F(Entscheidung, BilligePruefungenVorDerMessung) {
  // Each case settles before the measurement: it is never asked.
  leer(t / "notes.txt", "kein Ton");
  Posten p = entscheideDatei(t / "notes.txt");
  EXPECT_EQ(p.absicht, Absicht::formatUnbekannt);
  EXPECT_EQ(p.format, "TXT");
  EXPECT_EQ(p.bemerkung, lok("grund.korb1"));
  // With nothing added later, the note and the base note are the same text.
  EXPECT_EQ(p.grundbemerkung, p.bemerkung);

  // The provenance marker wins even over a result lying beside the source.
  flac(t / "Alt.flac", {{"QUENLAR_UMGESTIMMT", "von=440.0;auf=432.0"}, {"ALBUM", " Reise "}, {"TITLE", ""}});
  flac(t / "Alt (432 Hz).flac");
  p = entscheideDatei(t / "Alt.flac");
  EXPECT_EQ(p.absicht, Absicht::bereitsUmgestimmt);
  EXPECT_EQ(p.bemerkung, "von=440.0;auf=432.0");
  EXPECT_EQ(p.album, "Reise");  // tags are read before, trimmed
  EXPECT_FALSE(p.titel);        // empty means absent
  EXPECT_EQ(p.format, "FLAC");

  // A result already beside the source (also just a folder of that name).
  flac(t / "Lied.flac");
  flac(t / "Lied (432 Hz).flac");
  p = entscheideDatei(t / "Lied.flac");
  EXPECT_EQ(p.absicht, Absicht::zielVorhanden);
  EXPECT_EQ(p.bemerkung, lok("grund.zielVorhanden", std::string("Lied (432 Hz).flac")));
  flac(t / "Ordner.flac");
  fs::create_directory(t / "Ordner (432 Hz).flac");
  EXPECT_EQ(entscheideDatei(t / "Ordner.flac").absicht, Absicht::zielVorhanden);

  // A FIFO and a link to a device named like audio files: left alone with
  // their reason, never opened as audio.
  ASSERT_EQ(::mkfifo((t / "Rohr.flac").c_str(), 0644), 0);
  // Opening a FIFO for reading normally blocks until a writer appears, and /dev/zero never ends. A
  // decision that read either one as audio could hang here instead of failing an expectation.
  fs::create_symlink("/dev/zero", t / "Null.wav");
  for (const char* n : {"Rohr.flac", "Null.wav"}) {
    p = entscheideDatei(t / n);
    EXPECT_EQ(p.absicht, Absicht::formatUnbekannt) << n;
    EXPECT_EQ(p.bemerkung, lok("grund.keineDatei")) << n;
  }

  // The counter is shared by all decisions in this test, so one check at the end covers every case
  // above.
  EXPECT_EQ(mess.aufrufe, 0);
}

// The limit applies to the result's name, not the source's. With 242 letters the source name has
// 247 bytes and fits, but the result needs 242 + 14 = 256 and is refused. With 241 letters the
// result has exactly 255 and is converted.
TEST_F(Entscheidung, NamenslaengeAnDerGrenze) {
  // " (432 Hz).flac" adds 14 bytes to the stem.
  const std::string stamm256(256 - 14, 'x'), stamm255(255 - 14, 'y');
  flac(t / (stamm256 + ".flac"));
  flac(t / (stamm255 + ".flac"));
  const Posten zuLang = entscheideDatei(t / (stamm256 + ".flac"));
  EXPECT_EQ(zuLang.absicht, Absicht::fehler);
  EXPECT_EQ(zuLang.bemerkung, lok("grund.nameZuLang", 256, 255));
  // The name is refused before the measurement; the file that just fits then brings the count to
  // 1.
  EXPECT_EQ(mess.aufrufe, 0);
  EXPECT_EQ(entscheideDatei(t / (stamm255 + ".flac")).absicht, Absicht::umrechnen);
  EXPECT_EQ(mess.aufrufe, 1);
}

TEST_F(Entscheidung, KopieInDerSammlung) {
  const std::string sammlung = t / "Sammlung";
  fs::create_directories(sammlung + "/Anna");
  fs::create_directory(t / "Q");
  einst.einpflegenNach = sammlung;
  // With the tags below, the pattern leads to Anna/Morgen.flac in the library, which is where the
  // next file is put.
  einst.einpflegenMuster = "{kuenstler}/{titel}.{endung}";
  flac(t / "Q/a.flac", {{"ARTIST", "Anna"}, {"TITLE", "Morgen"}});
  // A library file without a marker does not stop the decision.
  flac(sammlung + "/Anna/Morgen.flac");
  EXPECT_EQ(entscheideDatei(t / "Q/a.flac").absicht, Absicht::umrechnen);
  // With a marker it does.
  Metadaten::setzeEtiketten(std::map<std::string, std::string>{{"QUENLAR_UMGESTIMMT", "ja"}}, sammlung + "/Anna/Morgen.flac");
  const Posten p = entscheideDatei(t / "Q/a.flac");
  EXPECT_EQ(p.absicht, Absicht::zielVorhanden);
  EXPECT_EQ(p.bemerkung, lok("grund.inSammlung", std::string("Morgen.flac")));
  // Still the one call from the first decision: the marked copy settled the second without
  // measuring.
  EXPECT_EQ(mess.aufrufe, 1);
  // Without a pattern the default pattern is asked.
  einst.einpflegenMuster.reset();
  // The marked copy is still there, but the default pattern does not lead to it, so the file is
  // converted again.
  EXPECT_EQ(entscheideDatei(t / "Q/a.flac").absicht, Absicht::umrechnen);
}

// Runs one unchanged file through a table of measurements and settings. The order of the checks
// shows in the cases that meet two conditions: a missing tone comes before everything else, an
// exception before the target, and speech before a pitch given by hand.
TEST_F(Entscheidung, NachDerMessung) {
  flac(t / "Lied.flac");
  // The note shows confidence in percent: 0.2 in the table appears as 20.0. Cases that use the
  // hand value put this text in front of the outcome's own note.
  const std::string gesagt444 = lok("grund.gesagt", 440.3, 20.0, 444.0);
  const struct Fall {
    const char* was;
    Messung::Ergebnis m;
    std::vector<double> ausnehmen;
    std::optional<double> hand;
    double toleranz;
    Absicht absicht;
    // Without a value the case expects no note at all, as for keinTon, rather than an empty one.
    std::optional<std::string> note;
  } faelle[] = {
      {"am Ziel", messung(432.8, 0.9, 0.9), {}, {}, 1.0, Absicht::schonAmZiel, lok("grund.amZiel", 432.8, 432.0)},
      {"Toleranz inklusive", messung(433.0, 0.9, 0.9), {}, {}, 1.0, Absicht::schonAmZiel, lok("grund.amZiel", 433.0, 432.0)},
      {"knapp daneben", messung(433.1, 0.9, 0.9), {}, {}, 1.0, Absicht::umrechnen, "433.1 → 432.0 Hz"},
      {"engere Toleranz", messung(432.8, 0.9, 0.9), {}, {}, 0.5, Absicht::umrechnen, "432.8 → 432.0 Hz"},
      {"erste Ausnahme", messung(440.0, 0.9, 0.9), {439.5, 440.0}, {}, 1.0, Absicht::ausgenommen, lok("grund.ausgenommen", 439.5)},
      {"Ausnahme vor Ziel", messung(432.0, 0.9, 0.9), {432.5}, {}, 1.0, Absicht::ausgenommen, lok("grund.ausgenommen", 432.5)},
      {"kein Ton zuerst", messung(440, 0.35, 0.04), {}, {}, 1.0, Absicht::keinTon, std::nullopt},
      {"Tonanteil genau 5 %", messung(440, 0.35, 0.05), {}, {}, 1.0, Absicht::umrechnen, "440.0 → 432.0 Hz"},
      {"Messung schlägt Handangabe", messung(440.6, 0.5, 0.9), {}, 444.0, 1.0, Absicht::umrechnen, "440.6 → 432.0 Hz"},
      {"Sprache", messung(440, 0.05, 0.6, 55), {}, 444.0, 1.0, Absicht::sprache, lok("grund.sprache")},
      {"Streuung zu klein für Sprache", messung(440.3, 0.05, 0.6, 49.9), {}, {}, 1.0, Absicht::unsicher,
       lok("grund.unsicher", 440.3, 5.0)},
      {"Tonanteil zu klein für Sprache", messung(440.3, 0.05, 0.5, 80), {}, {}, 1.0, Absicht::unsicher,
       lok("grund.unsicher", 440.3, 5.0)},
      {"Sicherheit 0.08 ist keine Sprache", messung(440.3, 0.08, 0.9, 80), {}, {}, 1.0, Absicht::unsicher,
       lok("grund.unsicher", 440.3, 8.0)},
      {"Handangabe", messung(440.3, 0.2, 0.9), {}, 444.0, 1.0, Absicht::umrechnen, gesagt444 + " · 444.0 → 432.0 Hz"},
      {"Handangabe am Ziel", messung(440.3, 0.2, 0.9), {}, 432.5, 1.0, Absicht::schonAmZiel,
       lok("grund.gesagt", 440.3, 20.0, 432.5) + " · " + lok("grund.amZiel", 432.5, 432.0)},
      {"Handangabe ausgenommen", messung(440.3, 0.2, 0.9), {444.0}, 444.0, 1.0, Absicht::ausgenommen,
       gesagt444 + " · " + lok("grund.ausgenommen", 444.0)},
      {"unsicher", messung(440.3, 0.2, 0.9), {}, {}, 1.0, Absicht::unsicher, lok("grund.unsicher", 440.3, 20.0)},
  };
  for (const Fall& f : faelle) {
    // Every varied value is set again in each round, so no case inherits a hand value or exception
    // from the one before.
    mess.e = f.m;
    einst.ausnehmen = f.ausnehmen;
    einst.quelleVonHandHz = f.hand;
    einst.toleranzHz = f.toleranz;
    const Posten p = entscheideDatei(t / "Lied.flac");
    EXPECT_EQ(p.absicht, f.absicht) << f.was;
    EXPECT_EQ(p.bemerkung, f.note) << f.was;
    EXPECT_EQ(p.grundbemerkung, f.note) << f.was;
    // The measured pitch is kept as it was, even where the hand value is the one used for the
    // conversion.
    EXPECT_EQ(p.gemessenHz, f.m.a4Hz) << f.was;
    EXPECT_EQ(p.sicherheit, f.m.sicherheit) << f.was;
    // The hand value counts only when the measurement is unsure and the file is not taken for
    // speech. With 444 given by hand, confidence 0.5 keeps the measured 440.6, confidence 0.2 uses
    // 444, and the speech case at 0.05 ignores it.
    const bool handGenutzt = f.hand && f.m.sicherheit < 0.35 && f.absicht != Absicht::sprache;
    EXPECT_EQ(p.quelleGesagt, handGenutzt) << f.was;
    EXPECT_EQ(p.gerechnetAbHz, handGenutzt ? f.hand : std::nullopt) << f.was;
    // The pitch to convert from falls back to the measurement when no hand value was used, while
    // gerechnetAbHz stays empty in that case.
    EXPECT_EQ(p.quelleZumRechnen(), handGenutzt ? *f.hand : f.m.a4Hz) << f.was;
  }
}

TEST_F(Entscheidung, MessfehlerUndQuellfakten) {
  auftragtest::tonDatei(t / "Mono.wav", 1);
  // The return type must be spelled out: a lambda that only throws would be deduced as returning
  // void and would not fit Messer.
  Messer wirft = [](const std::string&, double) -> Messung::Ergebnis { throw std::runtime_error("Messung kaputt"); };
  const Posten p = entscheide(eintrag(t / "Mono.wav"), einst, wirft);
  EXPECT_EQ(p.absicht, Absicht::fehler);
  EXPECT_EQ(p.bemerkung, "Messung kaputt");
  // The facts about the source survive the failed measurement; only the measured pitch is absent.
  EXPECT_EQ(p.kanalzahl, 1);
  EXPECT_EQ(p.format, "PCM");
  EXPECT_FALSE(p.quelleVerlustbehaftet);
  EXPECT_FALSE(p.gemessenHz);
}

TEST_F(Entscheidung, UnlesbaresEnde) {
  // A FLAC file cut short: its announced end cannot be read.
  auftragtest::tonDatei(t / "Kurz.flac", 2, 3.0);
  const auto groesse = fs::file_size(t / "Kurz.flac");
  // Cutting off the back half leaves the header at the front intact, so the file still announces
  // its full length.
  fs::resize_file(t / "Kurz.flac", groesse / 2);
  ASSERT_FALSE(Tondatei::endeLesbar(t / "Kurz.flac")) << "the second half of the file is missing";
  const Posten p = entscheideDatei(t / "Kurz.flac");
  EXPECT_TRUE(p.quelleUnvollstaendig);
  EXPECT_EQ(p.absicht, Absicht::umrechnen);
  // An incomplete source is still converted, with the warning appended. The texts are joined here
  // without a separator, so the localised phrase has to bring its own.
  EXPECT_EQ(p.bemerkung, "440.6 → 432.0 Hz" + lok("grund.abgeschnitten"));
}

TEST_F(Entscheidung, EchteMessung) {
  // The real measurement over a generated tone: a clear 440 Hz tone is
  // converted, silence has no tone.
  TESTHILFE_BRAUCHT_WERKZEUGE("sox");
  ASSERT_EQ(tontest::fuehreAus("sox -q -n -r 44100 -b 16 -c 1 " + tontest::zitiere(t / "ton.flac") + " synth 4 sine 440"), 0);
  ASSERT_EQ(tontest::fuehreAus("sox -q -n -r 44100 -b 16 -c 1 " + tontest::zitiere(t / "still.flac") + " trim 0 4"), 0);
  // Without a third argument entscheide uses the real measurement.
  const Posten ton = entscheide(eintrag(t / "ton.flac"), einst);
  EXPECT_EQ(ton.absicht, Absicht::umrechnen) << ton.bemerkung.value_or("");
  ASSERT_TRUE(ton.gemessenHz);
  EXPECT_NEAR(*ton.gemessenHz, 440.0, 1.0);
  EXPECT_EQ(entscheide(eintrag(t / "still.flac"), einst).absicht, Absicht::keinTon);
}

TEST_F(Entscheidung, ProbelaufUeberEinenOrdner) {
  // Scan and decide a folder of generated files as a dry run does, with the
  // real measurement.
  TESTHILFE_BRAUCHT_WERKZEUGE("sox");
  const std::string m = t / "M";
  fs::create_directory(m);
  // ASSERT_EQ returns only from this lambda. A failed sox call is recorded as a fatal failure, but
  // the lines after the call still run.
  auto sox = [&](const std::string& name, const std::string& was) {
    ASSERT_EQ(tontest::fuehreAus("sox -q -n -r 44100 -b 16 -c 1 " + tontest::zitiere(m + "/" + name) + " " + was), 0);
  };
  sox("a440.wav", "synth 4 sine 440");
  sox("b432.flac", "synth 4 sine 432");
  sox("c.flac", "trim 0 3");
  sox("d.flac", "synth 3 sine 440");
  sox("d (432 Hz).flac", "synth 3 sine 440");
  flac(m + "/e.flac", {{"QUENLAR_UMGESTIMMT", "von=440.0;auf=432.0"}});
  // Only the four opening letters of an Ogg file: the scan takes it up by name, and the decision
  // then finds no usable format. The picture and the text file below do not reach the list at all.
  leer(m + "/f.ogg", "OggS");
  leer(m + "/cover.jpg");
  leer(m + "/liesmich.txt");
  const Sammlung s = sammleGenau({m}, quelle);
  std::vector<std::pair<std::string, Absicht>> ergebnis;
  for (const Eintrag& e : s.eintraege) ergebnis.emplace_back(e.name, entscheide(e, einst).absicht);
  const std::vector<std::pair<std::string, Absicht>> erwartet = {
      {"a440.wav", Absicht::umrechnen},
      {"b432.flac", Absicht::schonAmZiel},
      {"c.flac", Absicht::keinTon},
      {"d (432 Hz).flac", Absicht::umrechnen},  // a result without the marker reads as a source
      {"d.flac", Absicht::zielVorhanden},
      {"e.flac", Absicht::bereitsUmgestimmt},
      {"f.ogg", Absicht::formatUnbekannt},
  };
  // Compares the order too. "d (432 Hz).flac" comes before "d.flac" because a space sorts before a
  // dot.
  EXPECT_EQ(ergebnis, erwartet);
}

// Sources of every kind, decided with the real measurement.
class QuellenDerEntscheidung : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so the tests share one set of samples and must
  // not alter them. When a tool is missing it stops early and leaves proben_ empty; SetUp names
  // the same tools before each test.
  static void SetUpTestSuite() {
    ordner_ = new TempOrdner;
    if (!tontest::werkzeugDa("sox") || !tontest::werkzeugDa("ffmpeg")) return;
    proben_ = quellproben::alle(ordner_->pfad());
    // A source whose result lies beside it already.
    fs::copy_file(*ordner_ / "Einzeln.flac", *ordner_ / "Einzeln (432 Hz).flac");
  }
  static void TearDownTestSuite() {
    delete ordner_;
    proben_.clear();
  }
  void SetUp() override { TESTHILFE_BRAUCHT_WERKZEUGE("sox", "ffmpeg"); }

  // Static because the suite's setup runs before any fixture object exists. A pointer lets the
  // folder be created and removed at fixed moments instead of at program start and end.
  static TempOrdner* ordner_;
  static std::vector<quellproben::Quellprobe> proben_;
  Einstellungen einst{432.0, 1.0, {}, std::nullopt, std::nullopt};
};
TempOrdner* QuellenDerEntscheidung::ordner_ = nullptr;
std::vector<quellproben::Quellprobe> QuellenDerEntscheidung::proben_;

TEST_F(QuellenDerEntscheidung, OeffnetJedeDateiHoechstensDreimal) {
  // The file is read once for its tags, header, checks and measurement;
  // with a library, the filing's place for a copy there reads its tags (and
  // those of its neighbours when it has none) once more.
  const std::string sammlung = *ordner_ / "Sammlung";
  fs::create_directories(sammlung);
  for (const bool mitSammlung : {false, true}) {
    einst.einpflegenNach = mitSammlung ? std::optional(sammlung) : std::nullopt;
    for (const quellproben::Quellprobe& q : proben_) {
      // A new counter for each decision, created before it, so the limit of three applies to one
      // decision and does not add up over the samples.
      oeffnungen::Oeffnungen zaehler;
      const Posten p = entscheide(eintrag(q.pfad), einst);
      // Nor is any other file opened more often (the neighbours whose tags
      // the filing asks).
      for (const quellproben::Quellprobe& andere : proben_)
        EXPECT_LE(zaehler.von(andere.pfad), 3) << q.was << " (" << rawValue(p.absicht) << "), " << andere.was;
    }
  }
}

TEST_F(QuellenDerEntscheidung, AlbumWieAusDerDateiOhneSieZuLesen) {
  // Album identity goes by the tags the decision read, of every format, and
  // reads the file no more; an item made without them reads the file, with
  // the same outcome.
  std::map<std::string, std::string> kennungen;
  for (const quellproben::Quellprobe& q : proben_) {
    const Posten p = entscheide(eintrag(q.pfad), einst);
    ASSERT_TRUE(p.albumetiketten) << q.was;
    // A copy without the tags takes the other path, on which the file itself must be read.
    Posten ungelesen = p;
    ungelesen.albumetiketten.reset();
    // Counting starts after the decision, and the result is checked before the copy without tags
    // is asked, since that one opens the file.
    oeffnungen::Oeffnungen zaehler;
    const std::string kennung = albumkennung(p);
    const std::optional<std::string> name = albumname(p);
    EXPECT_EQ(zaehler.alle(), 0) << q.was;
    EXPECT_EQ(kennung, albumkennung(ungelesen)) << q.was;
    EXPECT_EQ(name, albumname(ungelesen)) << q.was;
    kennungen[q.was] = kennung;
  }
  // A missing sample would yield an empty string here and fail the comparison. Tagged files are
  // identified by "album:" and two lower-case parts, so tracks can share an identity; a file
  // without tags gets its own path.
  EXPECT_EQ(kennungen["FLAC mit Albumetiketten"], "album:anna|reise");
  EXPECT_EQ(kennungen["WAV mit INFO-Etiketten"], "album:w|platte");
  EXPECT_EQ(kennungen["ALAC mit Etiketten"], "album:y|platte");
  EXPECT_EQ(kennungen["MP3 mit ID3-Etiketten"], "album:x|platte");
  // The slash binds tighter than the plus, so the path is built first and "datei:" is put in front
  // of it.
  EXPECT_EQ(kennungen["FLAC ohne Etiketten"], "datei:" + *ordner_ / "Einzeln.flac");
}

// FLAC, AIFC and lossless M4A keep their ending, including its case, while WAV and AIFF become
// FLAC. The ending alone does not decide: Lied.m4a stays .m4a when lossless and becomes .flac when
// lossy.
TEST(Ergebnisname, NamenUndEndungen) {
  const Einstellungen e;
  const struct {
    const char* quelle;
    bool verlust;
    const char* ziel;
  } faelle[] = {
      {"/M/Lied.flac", false, "/M/Lied (432 Hz).flac"},   {"/M/Lied.wav", false, "/M/Lied (432 Hz).flac"},
      {"/M/Lied.WAVE", false, "/M/Lied (432 Hz).flac"},   {"/M/Lied.Aif", false, "/M/Lied (432 Hz).flac"},
      {"/M/Lied.aiff", false, "/M/Lied (432 Hz).flac"},   {"/M/Lied.aifc", false, "/M/Lied (432 Hz).aifc"},
      {"/M/Lied.FLAC", false, "/M/Lied (432 Hz).FLAC"},   {"/M/Lied.m4a", false, "/M/Lied (432 Hz).m4a"},
      {"/M/Lied.m4a", true, "/M/Lied (432 Hz).flac"},     {"/M/Lied.mp3", true, "/M/Lied (432 Hz).flac"},
      {"/M/a.b.flac", false, "/M/a.b (432 Hz).flac"},
  };
  for (const auto& f : faelle) {
    Posten p{.pfad = f.quelle, .name = fs::path(f.quelle).filename().string(), .absicht = Absicht::umrechnen};
    p.quelleVerlustbehaftet = f.verlust;
    EXPECT_EQ(zielFuer(p, e), f.ziel) << f.quelle;
  }
  Posten p{.pfad = "/M/Lied.flac", .name = "Lied.flac", .absicht = Absicht::umrechnen};
  Einstellungen mitName = e;
  // The name replaces only the number; " Hz" and the brackets stay.
  mitName.zielName = "Solfeggio";
  EXPECT_EQ(zielFuer(p, mitName), "/M/Lied (Solfeggio Hz).flac");
  // A target name never moves the result out of the source's folder.
  mitName.zielName = "../../../tmp/x";
  // Each slash becomes a hyphen, so the text stays a single file name.
  EXPECT_EQ(zielFuer(p, mitName), "/M/Lied (..-..-..-tmp-x Hz).flac");
}

TEST(Ergebnisname, DoppelteZiele) {
  const Einstellungen e;
  // Every item starts with the note "n", so a note that was left alone can be told from one that
  // was replaced.
  auto p = [](const char* pfad, Absicht a = Absicht::umrechnen) {
    return Posten{.pfad = pfad, .name = fs::path(pfad).filename().string(), .absicht = a, .bemerkung = "n",
                  .grundbemerkung = "n"};
  };
  // A.wav, A.aiff and /M/./A.aif all lead to "/M/A (432 Hz).flac": the first keeps its decision
  // and the others become zielVorhanden. /N/A.wav has the same name in another folder and is free.
  // X.wav is not converted, so it claims no name and X.aif goes ahead.
  const std::vector<Posten> r = markiereDoppelteZiele(
      {p("/M/A.wav"), p("/M/A.aiff"), p("/M/Lied.flac"), p("/M/X.wav", Absicht::schonAmZiel), p("/M/X.aif"),
       p("/M/lied.FLAC"), p("/M/./A.aif"), p("/N/A.wav")},
      e);
  // Names are compared as the file system compares them: on this one (as
  // on ext4) "lied (432 Hz).FLAC" is another file than "Lied (432 Hz).flac".
  ASSERT_FALSE(Namensfaltung::faltetGrossKlein("/"));
  const Absicht erwartet[] = {Absicht::umrechnen, Absicht::zielVorhanden, Absicht::umrechnen, Absicht::schonAmZiel,
                              Absicht::umrechnen, Absicht::umrechnen,     Absicht::zielVorhanden, Absicht::umrechnen};
  // Must hold before the loop, which uses the same index for the eight expected outcomes.
  ASSERT_EQ(r.size(), 8u);
  for (size_t i = 0; i < r.size(); ++i) EXPECT_EQ(r[i].absicht, erwartet[i]) << r[i].pfad;
  // The note names the shared result and the earlier source that claimed it.
  EXPECT_EQ(r[1].bemerkung, lok("grund.zielDoppelt", std::string("A (432 Hz).flac"), std::string("A.wav")));
  EXPECT_EQ(r[1].grundbemerkung, r[1].bemerkung);
  EXPECT_EQ(r[5].bemerkung, "n");
  EXPECT_EQ(r[3].bemerkung, "n");  // other decisions take no part
  EXPECT_EQ(r[0].bemerkung, "n");
}

}  // namespace
