// A source opened once answers every question as the path-based operations
// answer it, opening the file one time.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ConverterKern/audio/Quelldatei.h"
#include "ConverterKern/audio/Tondatei.h"
#include "ConverterKern/testhilfe/Oeffnungen.h"
#include "ConverterKern/testhilfe/Quellproben.h"
#include "Etiketten/FremdeEtiketten.h"
#include "Etiketten/Metadaten.h"
#include "Testhilfe/Testhilfe.h"
#include "TovraneCore/Pfadteile.h"

namespace {

using Tondatei::Quelldatei;

// A header, or the text of the error reading it throws.
struct KopfOderFehler {
  // On success `fehler` stays empty, and after a throw `kopf` is empty, so the defaulted
  // comparison sets header against header or wording against wording.
  std::optional<Tondatei::Kopf> kopf;
  std::string fehler;
  bool operator==(const KopfOderFehler&) const = default;
};

// Turns a throwing header read into a value, so an unreadable sample can be compared like the
// others instead of ending the loop over them. Only exceptions derived from std::exception are
// caught.
template <class F>
KopfOderFehler kopfAus(F&& lies) {
  try {
    return {lies(), {}};
  } catch (const std::exception& e) {
    return {std::nullopt, e.what()};
  }
}

// Everything the decision asks of a source.
struct Antworten {
  std::map<std::string, std::string> etiketten;
  std::optional<std::string> herkunft;
  std::map<std::string, std::string> alle;
  std::optional<Tondatei::Ablehnung> ablehnung;
  std::optional<std::string> kern;
  bool verlustbehaftet = false;
  KopfOderFehler kopf;
  bool endeLesbar = false;
  std::string warumNicht;
  bool operator==(const Antworten&) const = default;
};

// The expected side: each answer comes from a call that gets nothing but the path, so no object
// carries state from one question to the next.
Antworten ausDemPfad(const std::string& p) {
  Antworten a;
  a.etiketten = Metadaten::etiketten(p);
  a.herkunft = Metadaten::herkunft(p);
  // For a name ending in .flac the full tag set is the plain one. Any other name, "Punkt.flac."
  // included, goes through the reader for foreign tags.
  a.alle = Pfadteile::endetAuf(p, ".flac") ? Metadaten::etiketten(p) : FremdeEtiketten::lies(p).etiketten;
  a.ablehnung = Tondatei::pruefe(p);
  a.kern = Tondatei::echterKern(p);
  a.verlustbehaftet = Tondatei::istVerlustbehaftet(p);
  a.kopf = kopfAus([&] { return Tondatei::kopf(p); });
  a.endeLesbar = Tondatei::endeLesbar(p);
  a.warumNicht = Tondatei::warumNicht(p);
  return a;
}

// In the decision's order.
Antworten ausDerQuelldatei(Quelldatei& q) {
  Antworten a;
  a.etiketten = q.etiketten().etiketten();
  a.alle = q.etiketten().alle();
  a.ablehnung = q.pruefe();
  a.verlustbehaftet = q.istVerlustbehaftet();
  a.kern = q.echterKern();
  a.kopf = kopfAus([&] { return q.kopf(); });
  // Asked only after the header has been read, unlike in ausDemPfad: an answer must not depend on
  // what was read from the same object before.
  a.herkunft = q.etiketten().herkunft();
  a.endeLesbar = q.endeLesbar();
  a.warumNicht = q.warumNicht();
  return a;
}

// The samples are made once and shared by the tests, which only read them.
class QuelldateiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ordner_ = new tontest::TempOrdner;
    // Leaves the list empty when a tool is absent; the loops would then check nothing, so SetUp
    // asks for the tools again before each test.
    if (!tontest::werkzeugDa("sox") || !tontest::werkzeugDa("ffmpeg")) return;
    // The long ones answer alike; the measurement's tests read them.
    proben_ = quellproben::alle(ordner_->pfad(), false);
    // Not a regular file, not there, and an extension only the entry has.
    const std::string rohr = *ordner_ / "Rohr.flac";
    ::mkfifo(rohr.c_str(), 0644);
    // Nobody writes to this FIFO, so a blocking open for reading would hang the test here.
    proben_.push_back({"FIFO", rohr});
    proben_.push_back({"fehlt", *ordner_ / "Fehlt.flac"});
    // Relies on quellproben::alle having put Album.flac in the folder; copy_file throws if it is
    // not there.
    std::filesystem::copy_file(*ordner_ / "Album.flac", *ordner_ / "Punkt.flac.");
    proben_.push_back({"Endung nach dem Punkt leer", *ordner_ / "Punkt.flac."});
  }
  static void TearDownTestSuite() {
    delete ordner_;
    proben_.clear();
  }
  void SetUp() override { TESTHILFE_BRAUCHT_WERKZEUGE("sox", "ffmpeg"); }

  static tontest::TempOrdner* ordner_;
  static std::vector<quellproben::Quellprobe> proben_;
};
tontest::TempOrdner* QuelldateiTest::ordner_ = nullptr;
std::vector<quellproben::Quellprobe> QuelldateiTest::proben_;

TEST_F(QuelldateiTest, AntwortetWieDiePfadeUndOeffnetEinmal) {
  for (const quellproben::Quellprobe& p : proben_) {
    const Antworten erwartet = ausDemPfad(p.pfad);
    // Made after the path-based answers and before the Quelldatei, so that their openings fall
    // outside the count and its own falls inside.
    oeffnungen::Oeffnungen zaehler;
    Quelldatei q(p.pfad);
    const Antworten a = ausDerQuelldatei(q);
    EXPECT_EQ(a.etiketten, erwartet.etiketten) << p.was;
    EXPECT_EQ(a.herkunft, erwartet.herkunft) << p.was;
    EXPECT_EQ(a.alle, erwartet.alle) << p.was;
    EXPECT_EQ(a.ablehnung, erwartet.ablehnung) << p.was;
    EXPECT_EQ(a.kern, erwartet.kern) << p.was;
    EXPECT_EQ(a.verlustbehaftet, erwartet.verlustbehaftet) << p.was;
    EXPECT_EQ(a.kopf, erwartet.kopf) << p.was << ": " << a.kopf.fehler << " / " << erwartet.kopf.fehler;
    EXPECT_EQ(a.endeLesbar, erwartet.endeLesbar) << p.was;
    EXPECT_EQ(a.warumNicht, erwartet.warumNicht) << p.was;
    // A missing file is not reported here: among the samples only the FIFO counts as "no file".
    EXPECT_EQ(q.keineDatei(), p.was == "FIFO") << p.was;
    // Holds for the missing file too, so the failed attempt counts as one opening.
    EXPECT_EQ(zaehler.von(p.pfad), 1) << p.was;
  }
  // The facts the checks rest on: tags of every kind, the marker, a cut-off
  // end, a refusal and a file that is no audio.
  const auto antwort = [&](const std::string& was) {
    // An unknown name fails the test and yields empty answers, on which a following at() throws.
    for (const auto& p : proben_)
      if (p.was == was) return ausDemPfad(p.pfad);
    ADD_FAILURE() << was;
    return Antworten{};
  };
  // The comparison above would also pass if both sides were equally wrong, so these values are
  // fixed. The spaces around "Reise" belong to the tag and must survive.
  EXPECT_EQ(antwort("FLAC mit Albumetiketten").etiketten.at("ALBUM"), " Reise ");
  EXPECT_EQ(antwort("ALAC mit Etiketten").alle.at("ALBUM"), "Platte");
  EXPECT_EQ(antwort("WAV mit INFO-Etiketten").alle.at("TITLE"), "Wavtitel");
  EXPECT_EQ(antwort("MP3 mit Herkunftsmarke").herkunft, "von=440.0;auf=432.0");
  EXPECT_FALSE(antwort("FLAC abgeschnitten").endeLesbar);
  EXPECT_TRUE(antwort("WAV mit zehn Kanälen").ablehnung);
  // An empty header here means that reading it threw.
  EXPECT_FALSE(antwort("M4A ohne Ton").kopf.kopf);
  EXPECT_TRUE(antwort("AAC").verlustbehaftet);
}

TEST_F(QuelldateiTest, LeserLiestDieselbenRahmenWieAusDemPfad) {
  // After the end check, as the measurement reads it: the same frames from
  // the middle on as a reader of its own.
  for (const quellproben::Quellprobe& p : proben_) {
    Tondatei::Kopf kopf;
    try {
      kopf = Tondatei::kopf(p.pfad);
    } catch (const std::exception&) {
      continue;
    }
    // Leaves out what has no middle to read, and channel counts that the buffers below are not
    // meant for.
    if (kopf.laenge < 1 || kopf.kanalzahl < 1 || kopf.kanalzahl > Tondatei::hoechsteKanalzahl) continue;
    const auto liesAb = [&](Tondatei::Leser& l) {
      std::vector<std::vector<float>> k(size_t(kopf.kanalzahl), std::vector<float>(4096));
      l.springeZu(kopf.laenge / 2);
      const int n = l.lies(k, 4096);
      // Cuts off the unwritten rest, so the comparison covers the number of frames as well. With a
      // length of 1000 the read starts at 500 and at most 500 frames remain of the 4096 asked for.
      for (auto& kanal : k) kanal.resize(size_t(n));
      return k;
    };
    Tondatei::Leser eigener(p.pfad, 4096);
    Quelldatei q(p.pfad);
    // Called for its effect on the shared source, not its answer: the reader built next must not
    // be disturbed by where the check stopped reading.
    q.endeLesbar();
    // `q` is declared first and therefore outlives the reader built on it.
    Tondatei::Leser geteilt(q, 4096);
    EXPECT_EQ(geteilt.kopf(), eigener.kopf()) << p.was;
    // Samples are compared exactly, without a tolerance, since both readers should decode the same
    // bytes in the same way.
    EXPECT_EQ(liesAb(geteilt), liesAb(eigener)) << p.was;
  }
}

}  // namespace
