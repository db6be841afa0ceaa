// The whole road of a job: the order of its steps as the observer hears
// them, what a stop while measuring reports, and a stop between albums.
#include "ConverterKern/lauf/Durchlauf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <mutex>
#include <utility>

#include "ConverterKern/allgemein/Sprache.h"
#include "ConverterKern/lauf/AuftragLauf.h"
#include "ConverterKern/testhilfe/AblageTestHilfe.h"
#include "ConverterKern/testhilfe/LaufTestHilfe.h"
#include "TovraneCore/Texte.h"

namespace {

using namespace Auftrag;
using lauftest::TempOrdner;
using lauftest::ton;

// Every file measured at 440 Hz, confidently.
Messung::Ergebnis bei440(const std::string&, double) { return Messung::Ergebnis(440.0, 0.0, 0.9, 1.0, 2.0); }

// Notes what it hears, in order; stops when `stopp` says so.
class Protokoll : public Laufbeobachter {
 public:
  std::function<bool(const Protokoll&)> stopp = [](const Protokoll&) { return false; };
  bool halt() override { return stopp(*this); }
  bool aufgeben() override { return true; }
  void gemessen(int k, int) override { notiere("gemessen " + std::to_string(k)); }
  void umrechnenBeginnt(int n) override { notiere("umrechnen " + std::to_string(n)); }
  void beginnt(const Posten& p) override { notiere("beginnt " + p.name); }
  void beendet(int, int, const Posten& p) override { notiere("beendet " + p.name); }
  void cue(const Cue::Ergebnis& c) override { notiere("cue " + c.ziel); }
  std::vector<std::string> zeilen() const {
    std::lock_guard<std::mutex> h(schloss_);
    return zeilen_;
  }
  size_t anzahl(const std::string& anfang) const {
    size_t n = 0;
    for (const std::string& z : zeilen()) n += z.rfind(anfang, 0) == 0;
    return n;
  }

 private:
  void notiere(std::string z) {
    std::lock_guard<std::mutex> h(schloss_);
    zeilen_.push_back(std::move(z));
  }
  mutable std::mutex schloss_;
  std::vector<std::string> zeilen_;
};

class Durchlaeufe : public ::testing::Test {
 protected:
  void SetUp() override { Texte::setzeSprache("de"); }
  Durchlaufplan plan() {
    return {.einstellungen = lauftest::einstellungen(), .ordner = ordner_.pfad(), .messer = bei440, .gleichzeitig = 1};
  }
  TempOrdner ordner_;
};

TEST_F(Durchlaeufe, SchritteInIhrerReihenfolge) {
  for (const char* n : {"a.flac", "b.flac"}) ton(ordner_ / n, 0.3, 0.5, {{"ALBUM", "Eins"}});
  testhilfe::schreibeText(ordner_ / "Eins.cue", "FILE \"a.flac\" WAVE\n");
  Protokoll p;
  const Durchlaufergebnis e = durchlaufe(plan(), p);
  EXPECT_EQ(p.zeilen(), (std::vector<std::string>{"gemessen 1", "gemessen 2", "umrechnen 2", "beginnt a.flac",
                                                  "beginnt b.flac", "beendet a.flac", "beendet b.flac",
                                                  "cue Eins (432 Hz).cue"}));
  ASSERT_EQ(e.posten.size(), 2u);
  for (const Posten& q : e.posten) EXPECT_TRUE(istUmgerechnet(q)) << q.name;
  EXPECT_FALSE(e.angehalten);
  EXPECT_EQ(e.gescheitert, 0);
  EXPECT_NE(e.bericht.find("a (432 Hz).flac"), std::string::npos);
}

TEST_F(Durchlaeufe, HaltBeimMessenZeigtDieUngeprueften) {
  for (const char* n : {"a.flac", "b.flac", "c.flac"}) ton(ordner_ / n, 0.3);
  Protokoll p;
  p.stopp = [](const Protokoll& q) { return q.anzahl("gemessen") >= 1; };
  const Durchlaufergebnis e = durchlaufe(plan(), p);
  EXPECT_TRUE(e.angehalten);
  ASSERT_EQ(e.posten.size(), 3u);  // every file found is listed
  EXPECT_EQ(e.posten[0].absicht, Absicht::umrechnen);
  EXPECT_FALSE(e.posten[0].ergebnisPfad);
  for (size_t i : {1, 2}) {
    EXPECT_EQ(e.posten[i].absicht, Absicht::fehler);
    EXPECT_EQ(e.posten[i].bemerkung, lok("grund.nichtGeprueft"));
  }
  EXPECT_EQ(p.anzahl("beginnt"), 0u);
  EXPECT_NE(e.bericht.find("nicht geprüft"), std::string::npos);
  EXPECT_TRUE(lauftest::zwischendateien(ordner_.pfad()).empty());
}

TEST_F(Durchlaeufe, HaltZwischenAlbenBehaeltDasFertige) {
  ton(ordner_ / "a1.flac", 0.3, 0.5, {{"ALBUM", "A"}});
  ton(ordner_ / "a2.flac", 0.3, 0.5, {{"ALBUM", "A"}});
  ton(ordner_ / "b1.flac", 0.3, 0.5, {{"ALBUM", "B"}});
  testhilfe::schreibeText(ordner_ / "A.cue", "FILE \"a1.flac\" WAVE\n");
  testhilfe::schreibeText(ordner_ / "B.cue", "FILE \"b1.flac\" WAVE\n");
  Protokoll p;
  p.stopp = [](const Protokoll& q) { return q.anzahl("beendet") >= 2; };
  const Durchlaufergebnis e = durchlaufe(plan(), p);
  EXPECT_TRUE(e.angehalten);
  ASSERT_EQ(e.posten.size(), 3u);
  EXPECT_TRUE(istUmgerechnet(e.posten[0]));
  EXPECT_TRUE(istUmgerechnet(e.posten[1]));
  EXPECT_EQ(e.posten[2].absicht, Absicht::umrechnen);
  EXPECT_FALSE(e.posten[2].ergebnisPfad);
  EXPECT_FALSE(lauftest::da(ordner_ / "b1 (432 Hz).flac"));
  // The cue sheet of the written album follows it; the other's does not.
  EXPECT_EQ(p.zeilen().back(), "cue A (432 Hz).cue");
  EXPECT_EQ(p.anzahl("cue"), 1u);
  EXPECT_EQ(e.aufbewahrt, 0);  // the second album was never begun
  EXPECT_TRUE(lauftest::zwischendateien(ordner_.pfad()).empty());
}

// A stop that comes once the last file is stored stops nothing: the run
// reads as finished, its cue sheet followed.
TEST_F(Durchlaeufe, HaltNachDemLetztenStueckIstKeinHalt) {
  for (const char* n : {"a.flac", "b.flac"}) ton(ordner_ / n, 0.3, 0.5, {{"ALBUM", "Eins"}});
  testhilfe::schreibeText(ordner_ / "Eins.cue", "FILE \"a.flac\" WAVE\n");
  Protokoll p;
  p.stopp = [](const Protokoll& q) { return q.anzahl("beendet") >= 2; };
  const Durchlaufergebnis e = durchlaufe(plan(), p);
  for (const Posten& q : e.posten) EXPECT_TRUE(istUmgerechnet(q)) << q.name;
  EXPECT_FALSE(e.angehalten);
  EXPECT_EQ(p.anzahl("cue"), 1u);
}

// Stopped while an album is stretched (its second file, too short to be
// given up, is stretched to its end): what was stretched waits for the next
// run, and the outcome says how much. A signal is kept only where its file
// system has room for it, its result and 1 GiB besides, so the album lies
// on a file system of its own, whatever the machine's disk holds.
TEST_F(Durchlaeufe, HaltImAlbumSagtWasWartet) {
  ablagetest::Tmpfs eigen(ordner_.pfad(), "2g");
  ABLAGE_BRAUCHT(eigen.bereit());
  for (const char* n : {"a.flac", "b.flac", "c.flac"}) ton(eigen / n, 0.3, 0.5, {{"ALBUM", "Eins"}});
  Protokoll p;
  p.stopp = [](const Protokoll& q) { return q.anzahl("beginnt") >= 2; };
  Durchlaufplan dort = plan();
  dort.ordner = eigen.pfad();
  const Durchlaufergebnis e = durchlaufe(dort, p);
  EXPECT_TRUE(e.angehalten);
  for (const Posten& q : e.posten) EXPECT_FALSE(istUmgerechnet(q)) << q.name;
  EXPECT_EQ(e.aufbewahrt, 2);
  EXPECT_EQ(lauftest::zwischendateien(eigen.pfad()).size(), 2u);
}

// Whenever a stop comes, the outcome says whether it left the inbox
// undone: the entry went to the done folder, or the run reads as stopped.
// Tried at every question of the run (its n-th and all later ones true).
TEST_F(Durchlaeufe, HaltVorDemEingangHeisstAngehalten) {
  class AbDerFrage : public Laufbeobachter {
   public:
    explicit AbDerFrage(int ab) : ab_(ab) {}
    bool halt() override { return ++gefragt >= ab_; }
    int gefragt = 0;

   private:
    const int ab_;
  };
  // The run of a finished inbox entry (nothing to convert), stopped from
  // the `ab`-th question on: moved, and how many questions it asked.
  const auto fahre = [](int ab, bool& angehalten) {
    TempOrdner o;
    const std::string eingang = o / "Eingang", erledigt = o / "Erledigt";
    std::filesystem::create_directories(eingang + "/Album");
    ton(eingang + "/Album/a.flac", 0.3);
    Posten fertig = lauftest::posten(eingang + "/Album/a.flac");
    fertig.absicht = Absicht::zielVorhanden;
    AbDerFrage b(ab);
    const Durchlaufergebnis e =
        durchlaufe({.einstellungen = lauftest::einstellungen(), .ordner = eingang, .posten = std::vector{fertig},
                    .eingang = eingang, .erledigt = erledigt, .gleichzeitig = 1},
                   b);
    const bool verschoben = lauftest::da(erledigt + "/Album/a.flac");
    EXPECT_NE(verschoben, lauftest::da(eingang + "/Album/a.flac"));
    angehalten = e.angehalten;
    return std::pair(verschoben, b.gefragt);
  };
  bool angehalten = true;
  const auto [ohneHalt, fragen] = fahre(std::numeric_limits<int>::max(), angehalten);
  EXPECT_TRUE(ohneHalt);
  EXPECT_FALSE(angehalten);
  ASSERT_GE(fragen, 2);
  for (int ab = 1; ab <= fragen; ++ab) {
    SCOPED_TRACE(ab);
    const bool verschoben = fahre(ab, angehalten).first;
    EXPECT_EQ(angehalten, !verschoben);
  }
}
}  // namespace
