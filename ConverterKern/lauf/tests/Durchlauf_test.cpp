// The whole road of a job: the order of its steps as the observer hears
// them, what a stop while measuring reports, and a stop between albums.
#include "ConverterKern/lauf/Durchlauf.h"

#include <sys/file.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "ConverterKern/ablage/AblageProbe.h"
#include "ConverterKern/allgemein/Sprache.h"
#include "ConverterKern/lauf/AuftragLauf.h"
#include "ConverterKern/testhilfe/AblageTestHilfe.h"
#include "ConverterKern/testhilfe/LaufTestHilfe.h"
#include "TovraneCore/plattform/Deskriptor.h"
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

// A listener that throws does not stop the run (every file is converted),
// but the run fails and says what went wrong: on the calling thread
// (entschieden) or on a worker's (beendet).
TEST_F(Durchlaeufe, WerfenderBeobachterIstEinFehlschlag) {
  class Wirft : public Protokoll {
   public:
    explicit Wirft(bool aufArbeiter) : aufArbeiter_(aufArbeiter) {}
    void entschieden(const std::vector<Posten>&) override {
      if (!aufArbeiter_) throw std::runtime_error("Anzeige kaputt");
    }
    void beendet(int, int, const Posten&) override {
      if (aufArbeiter_) throw std::runtime_error("Anzeige kaputt");
    }

   private:
    const bool aufArbeiter_;
  };
  for (const bool aufArbeiter : {false, true}) {
    SCOPED_TRACE(aufArbeiter);
    TempOrdner o;
    for (const char* n : {"a.flac", "b.flac"}) ton(o / n, 0.3);
    Durchlaufplan p = plan();
    p.ordner = o.pfad();
    Wirft w(aufArbeiter);
    const Durchlaufergebnis e = durchlaufe(p, w);
    ASSERT_EQ(e.posten.size(), 2u);
    for (const Posten& q : e.posten) EXPECT_TRUE(istUmgerechnet(q)) << q.name;
    EXPECT_EQ(e.versagt, lok("lauf.beobachterVersagt", std::string("Anzeige kaputt")));
    EXPECT_TRUE(e.fehlgeschlagen());
    EXPECT_FALSE(e.bericht.empty());
  }
}

// A failure inside the run that no step turns into an item's error (here
// thrown from the seam of the filing, after the original at the target went
// into the backup) ends the run as a failure that names it, never as a stop
// with nothing to report.
TEST_F(Durchlaeufe, InnererFehlerIstEinFehlschlag) {
  struct Probe {
    Probe() { AblageProbe::nachSicherung = [](const std::string&) { throw std::runtime_error("Probe versagt"); }; }
    ~Probe() { AblageProbe::nachSicherung = nullptr; }
  } probe;
  // The backup goes beside the library's parent: inside the test's folder.
  const std::string quelle = ordner_ / "Eingang", sammlung = ordner_ / "Musik/Sammlung";
  std::filesystem::create_directories(quelle);
  std::filesystem::create_directories(sammlung);
  ton(quelle + "/a.flac", 0.3);
  ton(sammlung + "/a.flac", 0.3);  // an unconverted original where the result goes
  Durchlaufplan p = plan();
  p.ordner = quelle;
  p.einstellungen.einpflegenNach = sammlung;
  p.einstellungen.einpflegenMuster = "{titel}.{endung}";
  Protokoll b;
  const Durchlaufergebnis e = durchlaufe(p, b);
  EXPECT_EQ(e.versagt, lok("lauf.versagt", std::string("Probe versagt")));
  EXPECT_FALSE(e.angehalten);
  EXPECT_TRUE(e.fehlgeschlagen());
  EXPECT_TRUE(e.bericht.empty());
  EXPECT_TRUE(lauftest::da(ordner_ / "Originale vor 432/a.flac"));  // the seam threw after the backup
}

// A pitch given by hand whose factor to the target the stretcher would
// clamp is refused before anything is read: an unsure file is never
// converted at a factor it was not, and reported as converted. A hand-given
// pitch within reach is used.
TEST_F(Durchlaeufe, UnerreichbareQuelleVonHandAbgelehnt) {
  ton(ordner_ / "a.flac", 0.3);
  const auto unsicher = [](const std::string&, double) { return Messung::Ergebnis(440.0, 0.0, 0.1, 0.6, 10.0); };
  const struct {
    double quelle;
    bool abgelehnt;
  } faelle[] = {{2000.0, true}, {100.0, true}, {1728.0, false}, {440.0, false}};
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.quelle);
    Durchlaufplan p = plan();
    p.messer = unsicher;
    p.einstellungen.quelleVonHandHz = f.quelle;
    p.probelauf = true;
    EXPECT_EQ(pruefeWurzeln(p).nein.has_value(), f.abgelehnt);
    Protokoll b;
    const Durchlaufergebnis e = durchlaufe(p, b);
    EXPECT_EQ(e.abgelehnt.has_value(), f.abgelehnt);
    if (f.abgelehnt) {
      EXPECT_EQ(e.abgelehnt, lok("fehler.quelleZuWeit", f.quelle, 432.0, 432.0 / f.quelle, 0.25, 4.0));
      EXPECT_TRUE(e.posten.empty());
      EXPECT_EQ(b.anzahl("gemessen"), 0u);
    } else {
      ASSERT_EQ(e.posten.size(), 1u);
      EXPECT_EQ(e.posten[0].absicht, Absicht::umrechnen);
    }
  }
  // The run itself: refused, nothing written.
  Durchlaufplan p = plan();
  p.messer = unsicher;
  p.einstellungen.quelleVonHandHz = 2000.0;
  Protokoll b;
  EXPECT_TRUE(durchlaufe(p, b).abgelehnt);
  EXPECT_FALSE(lauftest::da(ordner_ / "a (432 Hz).flac"));
}

// The album of an inbox that another run converted while this filing run
// waited for it (its items decided before the results were there), and did
// not file (it died, or it files nothing): this run takes those results up,
// files them and moves the sources alone into the done folder. A result
// another run still holds (locked: its own, about to be filed) is left to
// it, and so is the album's entry.
TEST_F(Durchlaeufe, LiegengelasseneErgebnisseWerdenEingepflegt) {
  for (const bool gehalten : {false, true}) {
    SCOPED_TRACE(gehalten);
    TempOrdner o;
    const std::string eingang = o / "Eingang", album = eingang + "/Platte", erledigt = o / "Erledigt",
                      sammlung = o / "Musik/Sammlung";
    std::filesystem::create_directories(album);
    std::filesystem::create_directories(sammlung);
    std::vector<Posten> entschieden;
    for (const char* n : {"01 a", "02 b"}) {
      ton(album + "/" + n + ".flac", 0.3, 0.5, {{"ALBUM", "Platte"}, {"TITLE", n}});
      entschieden.push_back(lauftest::posten(album + "/" + n + ".flac"));
      ablagetest::flac(album + "/" + n + " (432 Hz).flac", true, {{"ALBUM", "Platte"}, {"TITLE", n}});
    }
    Deskriptor halter;
    if (gehalten) {
      halter = Deskriptor(::open((album + "/02 b (432 Hz).flac").c_str(), O_RDONLY | O_CLOEXEC));
      ASSERT_EQ(::flock(halter.get(), LOCK_EX), 0);
    }
    Durchlaufplan p = plan();
    p.ordner = eingang;
    p.posten = entschieden;
    p.einstellungen.einpflegenNach = sammlung;
    p.einstellungen.einpflegenMuster = "{album}/{titel}.{endung}";
    p.eingang = eingang;
    p.erledigt = erledigt;
    Protokoll b;
    const Durchlaufergebnis e = durchlaufe(p, b);
    EXPECT_EQ(e.gescheitert, 0);
    EXPECT_FALSE(e.fehlgeschlagen());
    ASSERT_EQ(e.posten.size(), 2u);
    EXPECT_EQ(e.posten[0].absicht, Absicht::zielVorhanden);
    EXPECT_EQ(e.posten[0].ergebnisPfad, sammlung + "/Platte/01 a.flac");
    EXPECT_TRUE(Metadaten::herkunft(sammlung + "/Platte/01 a.flac"));
    if (!gehalten) {
      EXPECT_EQ(e.posten[1].ergebnisPfad, sammlung + "/Platte/02 b.flac");
      EXPECT_EQ(ablagetest::namen(erledigt + "/Platte"), (std::vector<std::string>{"01 a.flac", "02 b.flac"}));
      EXPECT_FALSE(lauftest::da(album));
    } else {
      EXPECT_FALSE(e.posten[1].ergebnisPfad);
      EXPECT_TRUE(lauftest::da(album + "/02 b (432 Hz).flac"));
      EXPECT_FALSE(lauftest::da(erledigt + "/Platte"));
      ASSERT_EQ(e.geraeumt.size(), 1u);
      EXPECT_EQ(e.geraeumt[0].grund, lok("eingang.andererLauf"));
    }
  }
}

// A folder of the job reached through a link that is pointed elsewhere while
// a result is being written: the item fails with the true reason (no other
// run is at work), and the run's hidden files -- the intermediate and the
// album pass's kept stretch -- go from the folder they were made in; the
// folder the link leads to now is left as it was.
TEST_F(Durchlaeufe, UmgebogenerLinkBeimSchreiben) {
  const std::string lauf = ordner_ / "Lauf", alt = ordner_ / "alt", neu = ordner_ / "neu";
  for (const std::string& o : {lauf, alt, neu}) std::filesystem::create_directories(o);
  ton(alt + "/a.flac", 4.0);
  ton(neu + "/a.flac", 4.0, 0.3);
  std::filesystem::create_directory_symlink(alt, lauf + "/Bib");
  // Points the link at the other folder at the first progress of the
  // writing pass (beyond the stretch's share).
  class Umbieger : public Protokoll {
   public:
    Umbieger(std::string link, std::string ziel) : link_(std::move(link)), ziel_(std::move(ziel)) {}
    void fortschritt(const Kennung&, double anteil) override {
      if (getan_ || anteil <= 0.9) return;
      getan_ = true;
      std::filesystem::create_directory_symlink(ziel_, link_ + ".neu");
      std::filesystem::rename(link_ + ".neu", link_);
    }
    bool getan() const { return getan_; }

   private:
    const std::string link_, ziel_;
    std::atomic<bool> getan_{false};
  } b(lauf + "/Bib", neu);
  Durchlaufplan p = plan();
  p.ordner = lauf;
  const std::string vorher = *ablagetest::lies(neu + "/a.flac");
  const Durchlaufergebnis e = durchlaufe(p, b);
  ASSERT_TRUE(b.getan());
  ASSERT_EQ(e.posten.size(), 1u);
  EXPECT_EQ(e.posten[0].absicht, Absicht::fehler);
  EXPECT_EQ(e.posten[0].bemerkung, lok("fehler.ordnerGewechselt", std::string("a (432 Hz).flac"), std::string("Bib")));
  EXPECT_EQ(ablagetest::namen(alt), std::vector<std::string>{"a.flac"});
  EXPECT_EQ(ablagetest::namen(neu), std::vector<std::string>{"a.flac"});
  EXPECT_EQ(ablagetest::lies(neu + "/a.flac"), vorher);
}
}  // namespace
