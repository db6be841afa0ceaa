// The run in the window over generated audio files: progress, stop,
// replacement, filing, the inbox, the report and the completion record,
// access questions, and a window that closes during a run.
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QPointer>
#include <QTimer>

#include <cmath>
#include <iterator>
#include <set>
#include <sstream>

#include "ConverterKern/ablage/Meldung.h"
#include "ConverterKern/ablage/Ordnernamen.h"
#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/lauf/AuftragLauf.h"
#include "ConverterKern/testhilfe/AblageTestHilfe.h"
#include "ConverterKern/umrechnung/Messung.h"
#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "QuenlarConverter/modell/testhilfe/ModellTestHilfe.h"

namespace {

using namespace modelltest;
using Auftrag::Absicht;
using Auftrag::Posten;
namespace fs = std::filesystem;

std::map<std::string, std::string> tags(const std::string& titel, const std::string& nr) {
  return {{"ARTIST", "Anna"}, {"ALBUM", "Reise"}, {"TITLE", titel}, {"TRACKNUMBER", nr}};
}

class Lauf : public ModellTest {
 protected:
  // 01, 02 at 440 Hz (to convert), 03, 04 at 432 Hz (already at the target).
  std::string album(const std::string& wo) {
    const std::string o = clitest::ordner(wo);
    clitest::musik(o + "/01 a.flac", 440.0, 2.0, tags("Erstes", "1"));
    clitest::musik(o + "/02 b.flac", 440.0, 2.0, tags("Zweites", "2"));
    clitest::musik(o + "/03 c.flac", 432.0, 2.0, tags("Drittes", "3"));
    clitest::musik(o + "/04 d.flac", 432.0, 2.0, tags("Viertes", "4"));
    return o;
  }
  // `anzahl` files of four seconds at 440 Hz, numbered 01, 02, ...
  std::string lange(int anzahl) {
    const std::string o = clitest::ordner(ordner_ / "Album");
    for (int i = 1; i <= anzahl; ++i) clitest::musik(o + "/0" + std::to_string(i) + ".flac", 440.0, 4.0);
    return o;
  }
  // One album of `anzahl` files of four seconds at 440 Hz, numbered 01, 02, ...
  // (in `wo`, or in the test's folder).
  std::string einAlbum(int anzahl, const std::string& wo = {}) {
    const std::string o = clitest::ordner((wo.empty() ? ordner_.pfad() : wo) + "/Eins");
    for (int i = 1; i <= anzahl; ++i)
      clitest::musik(o + "/0" + std::to_string(i) + ".flac", 440.0, 4.0, tags("T", std::to_string(i)));
    return o;
  }
  // The stop button, pressed once `fertig` files are stored.
  static void halteNach(Modell& m, size_t fertig) {
    QObject::connect(&m, &Modell::fertigGeaendert, [&m, fertig] {
      if (m.fertig().size() == fertig && !m.haeltAn()) m.halteAn();
    });
  }
  // One worker, the list from the dry run of `ordner` with `anzahl` to convert.
  void einzeln(Modell& m, const std::string& ordner, int anzahl) {
    m.setzeGleichzeitig(1);
    vorbereitet(m, {q(ordner)});
    ASSERT_EQ(zaehle(m, Absicht::umrechnen), anzahl);
  }
  // Filing into <test>/Musik, with the inbox emptied after the run.
  void mitEingang(Modell& m, const std::string& eingang) {
    m.setzeEinpflegen(true);
    m.setzeEinpflegenOrdner(q(clitest::ordner(ordner_ / "Musik")));
    m.setzeEingangsordner(q(eingang));
    m.setzeEingangLeeren(true);
  }
  // Replacing the filed originals in `sammlung` in place.
  static void ersetzeIn(Modell& m, const std::string& sammlung) {
    m.setzeEinpflegen(true);
    m.setzeErsetzen(true);
    m.setzeEinpflegenOrdner(q(sammlung));
  }
  // A model whose list holds the dry run of `quellen`.
  void vorbereitet(Modell& m, const QStringList& quellen) {
    m.setzeAnzeiger([this](const QString& d) { gezeigt_.push_back(d); });
    m.uebernimm(quellen);
    ASSERT_TRUE(probelaufBisZumEnde(m));
  }
  // "Bericht sichern": the path the model tells once the report is written
  // (absent when it could not be, or when none was on its way).
  static std::optional<QString> gesichert(Modell& m, bool still) {
    std::optional<std::optional<QString>> ergebnis;
    const QMetaObject::Connection c = QObject::connect(
        &m, &Modell::berichtGesichert, [&ergebnis](const std::optional<QString>& pfad) { ergebnis = pfad; });
    if (m.sichereBericht(still)) warte([&] { return ergebnis.has_value(); });
    QObject::disconnect(c);
    return ergebnis.value_or(std::nullopt);
  }
  std::vector<QString> gezeigt_;
};

TEST_F(Lauf, FortschrittZweiVonVier) {
  const std::string a = album(ordner_ / "Album");
  testhilfe::schreibeText(a + "/Reise.cue", "FILE \"01 a.flac\" WAVE\nFILE \"02 b.flac\" WAVE\n");
  Modell m;
  m.setzeGleichzeitig(1);
  vorbereitet(m, {q(a)});
  ASSERT_EQ(zaehle(m, Absicht::umrechnen), 2);

  struct Blick {
    double fortschritt;
    bool vorbereiten;
    size_t fertig, inArbeit;
    double teilsumme;
    QString stand;
  };
  std::vector<Blick> blicke;
  size_t teilMeldungen = 0;
  QObject::connect(&m, &Modell::fortschrittGeaendert, [&] {
    double summe = 0;
    for (const auto& [id, w] : m.teilfortschritt()) summe += w;
    blicke.push_back({m.fortschritt(), m.vorbereiten(), m.fertig().size(), m.inArbeit().size(), summe, m.stand()});
  });
  QObject::connect(&m, &Modell::teilfortschrittGeaendert, [&] { ++teilMeldungen; });
  ASSERT_TRUE(laufBisZumEnde(m));
  EXPECT_EQ(m.laufGesamt(), 2);

  ASSERT_GE(blicke.size(), 4u);
  EXPECT_EQ(blicke.front().fortschritt, 0.0);
  // The preparation ends before the first stretch: the conversion starts at
  // 0.5, then follows the finished items and the progress of the ones in
  // work, which covers their stretch: (fertig + Σ teil) / 2 · 0.5 + 0.5.
  EXPECT_DOUBLE_EQ(blicke[1].fortschritt, 0.5);
  EXPECT_FALSE(blicke[1].vorbereiten);
  bool teilweise = false, einerFertig = false;
  for (size_t i = 1; i + 1 < blicke.size(); ++i) {
    const Blick& b = blicke[i];
    EXPECT_FALSE(b.vorbereiten);
    EXPECT_NEAR(b.fortschritt, std::min((double(b.fertig) + b.teilsumme) / 2.0, 1.0) * 0.5 + 0.5, 1e-12) << i;
    EXPECT_GE(b.fortschritt, blicke[i - 1].fortschritt) << i;
    EXPECT_LE(b.inArbeit, 2u);  // the album's two files, stretched and kept until both are written
    if (b.fertig == 0 && b.teilsumme > 0 && b.teilsumme < 1) {
      EXPECT_DOUBLE_EQ(b.fortschritt, 0.5 + 0.25 * b.teilsumme);
      teilweise = true;
    }
    if (b.fertig == 1) {
      EXPECT_GE(b.fortschritt, 0.75);
      einerFertig = true;
    }
  }
  EXPECT_TRUE(teilweise);    // 0.5 + 0.25 · p while the first item is stretched, at p
  EXPECT_TRUE(einerFertig);  // at least 0.75 once one has finished
  EXPECT_DOUBLE_EQ(blicke.back().fortschritt, 1.0);
  // Throttled: at most 101 rises below 1.0 and the end per item, plus the
  // removal at each finish.
  EXPECT_LE(teilMeldungen, 2u * 103u);

  EXPECT_EQ(m.fertig().size(), 2u);
  EXPECT_TRUE(m.inArbeit().empty());
  EXPECT_TRUE(m.teilfortschritt().empty());
  EXPECT_FALSE(m.laeuft());
  ASSERT_TRUE(m.feier());
  EXPECT_EQ(m.feier()->stuecke, 2);
  EXPECT_EQ(m.feier()->alben, 1);
  EXPECT_EQ(m.feier()->passtSchon, 2);
  EXPECT_EQ(m.feier()->zielName, "432");
  EXPECT_FALSE(m.feier()->angehalten);
  EXPECT_GT(m.feier()->dauer, 0.0);
  ASSERT_TRUE(m.feier()->bericht);
  EXPECT_TRUE(fs::exists(s(*m.feier()->bericht)));
  EXPECT_EQ(m.stand(), "Bericht: " + q(Pfadteile::name(s(*m.feier()->bericht))));
  EXPECT_TRUE(gezeigt_.empty());  // the run's report is written quietly
  for (const char* n : {"01 a (432 Hz).flac", "02 b (432 Hz).flac"}) EXPECT_TRUE(fs::exists(a + "/" + n)) << n;
  EXPECT_TRUE(m.posten()[0].ergebnisPfad);
  EXPECT_EQ(m.posten()[0].name, "01 a.flac");  // the list keeps its order
  // The cue sheet followed the results.
  ASSERT_EQ(m.cuesNachgezogen().size(), 1u);
  EXPECT_EQ(m.cuesNachgezogen()[0].quelle, "Reise.cue");
  EXPECT_EQ(m.cuesNachgezogen()[0].ersetzt, 2);
  EXPECT_TRUE(fs::exists(a + "/" + m.cuesNachgezogen()[0].ziel));
  EXPECT_FALSE(m.schlafsperre().aktiv());
}

TEST_F(Lauf, OhneOrdnerOderWaehrendEinesLaufsNichts) {
  Ordnermerker::setzeSandbox(true);
  auto waehler = std::make_shared<TestWaehler>();
  Modell m;
  m.setzeWaehler(waehler);
  m.wandle();
  EXPECT_FALSE(m.laeuft());
  m.setzeLaeuft(true);  // a run in progress, as a picture shows it
  m.uebernimm(QStringList{q(ordner_.pfad())});
  m.wandle();
  EXPECT_TRUE(waehler->ordnerFragen.empty());
  EXPECT_FALSE(m.feier());
}

// Two albums of two and three files, on one worker: the first album is
// stretched and written before the second is begun.
std::string zweiAlben(const fs::path& wo) {
  const std::string o = clitest::ordner(wo);
  for (int i = 1; i <= 5; ++i) {
    const bool erstes = i <= 2;
    clitest::musik(o + "/0" + std::to_string(i) + ".flac", 440.0, erstes ? 2.0 : 6.0,
                   {{"ARTIST", "Anna"}, {"ALBUM", erstes ? "Eins" : "Zwei"}, {"TITLE", "T" + std::to_string(i)}});
  }
  return o;
}

// Nothing hidden is left in the folder.
void keineZwischendateien(const std::string& ordner) {
  for (const auto& n : testhilfe::TempOrdner::namenIn(ordner)) EXPECT_EQ(n.find(".teil"), std::string::npos) << n;
}

TEST_F(Lauf, AnhaltenBehaeltFertigeAlben) {
  // Stopped once the first album is written, while the second is stretched:
  // the first album stays, the second's work is given up.
  const std::string a = zweiAlben(ordner_ / "Alben");
  Modell m;
  ASSERT_NO_FATAL_FAILURE(einzeln(m, a, 5));
  halteNach(m, 2);
  ASSERT_TRUE(laufBisZumEnde(m));
  ASSERT_TRUE(m.feier());
  EXPECT_TRUE(m.feier()->angehalten);
  EXPECT_EQ(m.feier()->stuecke, 2);
  int umgerechnet = 0;
  for (const Posten& p : m.posten()) {
    EXPECT_EQ(p.absicht, Absicht::umrechnen);
    umgerechnet += Auftrag::istUmgerechnet(p);
  }
  EXPECT_EQ(umgerechnet, 2);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(fs::exists(a + "/0" + std::to_string(i) + " (432 Hz).flac"), i <= 2) << i;
  keineZwischendateien(a);
  EXPECT_TRUE(m.feier()->bericht);  // the report is written all the same
  EXPECT_EQ(int(m.fertig().size()), umgerechnet);
  EXPECT_TRUE(m.inArbeit().empty());
}

// The nice values of the process's threads in the batch class other than
// the calling one, from /proc (the fields after the command's closing
// parenthesis: the state is the third field, the nice value the 19th, the
// policy the 41st).
std::set<int> niceImStapelbetrieb() {
  std::set<int> stufen;
  const long selbst = ::gettid();
  for (const auto& e : fs::directory_iterator("/proc/self/task")) {
    if (std::stol(e.path().filename().string()) == selbst) continue;
    const std::string stat = testhilfe::liesText(e.path() / "stat");
    std::istringstream felder(stat.substr(stat.rfind(')') + 2));
    std::vector<std::string> f{std::istream_iterator<std::string>(felder), std::istream_iterator<std::string>()};
    if (f.size() > 38 && std::stoi(f[38]) == SCHED_BATCH) stufen.insert(std::stoi(f[16]));
  }
  return stufen;
}

// The conversion works below the window's thread: while files are in work,
// the workers have a nice value 10 steps down in the batch class; the
// window's thread stays where it was.
TEST_F(Lauf, ArbeitetUnterDemFenster) {
  const std::string o = lange(2);
  Modell m;
  vorbereitet(m, {q(o)});
  const int hier = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
  std::set<int> gesehen;
  QObject::connect(&m, &Modell::inArbeitGeaendert, [&] {
    if (m.inArbeit().empty()) return;
    for (int stufe : niceImStapelbetrieb()) gesehen.insert(stufe);
  });
  m.wandle();
  ASSERT_TRUE(laufBisZumEnde(m));
  ASSERT_EQ(zaehle(m, Absicht::umrechnen), 2);
  EXPECT_EQ(gesehen, std::set<int>{std::min(hier + 10, 19)});
  EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())), hier);
  EXPECT_NE(::sched_getscheduler(0), SCHED_BATCH);
}

TEST_F(Lauf, AnhaltenWaehrendDesDehnens) {
  // Stopped while the only album is stretched: its pass is not complete, so
  // nothing of it is written and its kept signals go.
  const std::string album = einAlbum(3);
  Modell m;
  ASSERT_NO_FATAL_FAILURE(einzeln(m, album, 3));
  QObject::connect(&m, &Modell::teilfortschrittGeaendert, [&] {
    if (!m.haeltAn()) m.halteAn();
  });
  ASSERT_TRUE(laufBisZumEnde(m));
  ASSERT_TRUE(m.feier());
  EXPECT_TRUE(m.feier()->angehalten);
  EXPECT_EQ(m.feier()->stuecke, 0);
  EXPECT_TRUE(m.inArbeit().empty());
  for (int i = 1; i <= 3; ++i) EXPECT_FALSE(fs::exists(album + "/0" + std::to_string(i) + " (432 Hz).flac"));
  keineZwischendateien(album);
}

TEST_F(Lauf, AnhaltenImAlbumBewahrtDasGestreckte) {
  // Stopped as the third of three tracks begins to be stretched: the album
  // is not written, the two finished stretches wait hidden, and the record
  // says so; the next run writes the album and leaves nothing. A stretch is
  // kept only where its file system has room for it, its result and 1 GiB
  // besides: the album lies on a file system of its own.
  ablagetest::Tmpfs eigen(ordner_.pfad(), "2g");
  ABLAGE_BRAUCHT(eigen.bereit());
  const std::string album = einAlbum(3, eigen.pfad());
  Modell m;
  ASSERT_NO_FATAL_FAILURE(einzeln(m, album, 3));
  bool einmal = false;
  QObject::connect(&m, &Modell::inArbeitGeaendert, [&] {
    if (m.inArbeit().size() == 3 && !einmal) {
      einmal = true;
      m.halteAn();
    }
  });
  ASSERT_TRUE(laufBisZumEnde(m));
  ASSERT_TRUE(m.feier());
  EXPECT_TRUE(m.feier()->angehalten);
  EXPECT_EQ(m.feier()->stuecke, 0);
  EXPECT_EQ(m.feier()->aufbewahrt, 2);
  std::vector<std::string> versteckt;
  for (const auto& n : testhilfe::TempOrdner::namenIn(album))
    if (n[0] == '.') versteckt.push_back(n);
  EXPECT_EQ(versteckt, (std::vector<std::string>{".01 (432 Hz).teil.f32", ".02 (432 Hz).teil.f32"}));
  EXPECT_EQ(m.zuTun(), 3);

  ASSERT_TRUE(laufBisZumEnde(m));
  EXPECT_FALSE(m.feier()->angehalten);
  EXPECT_EQ(m.feier()->stuecke, 3);
  EXPECT_EQ(m.feier()->aufbewahrt, 0);
  keineZwischendateien(album);
}

TEST_F(Lauf, AnhaltenNachDemLetztenStueckIstFertig) {
  // The stop button pressed as the last file is stored: nothing was left to
  // stop, so the record is that of a finished run.
  const std::string a = lange(2);
  Modell m;
  ASSERT_NO_FATAL_FAILURE(einzeln(m, a, 2));
  halteNach(m, 2);
  ASSERT_TRUE(laufBisZumEnde(m));
  ASSERT_TRUE(m.feier());
  EXPECT_TRUE(m.haeltAn());  // the stop was asked for
  EXPECT_FALSE(m.feier()->angehalten);
  EXPECT_EQ(m.feier()->stuecke, 2);
}

TEST_F(Lauf, AnderemLaufAusweichenStehtInDerStatuszeile) {
  // Another run holds a track of the album: the status line says that the
  // run gives way, then (nothing else being left) that it waits for the
  // other run; once the track is free the album is converted.
  const std::string album = einAlbum(2);
  Modell m;
  ASSERT_NO_FATAL_FAILURE(einzeln(m, album, 2));
  int fremd = ::open((album + "/02.flac").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fremd, 0);
  ASSERT_EQ(::flock(fremd, LOCK_EX), 0);
  const QString weicht = q(QuenlarConverter::lok("stand.weichtAus", std::string("Reise")));
  const QString wartet = q(QuenlarConverter::lok("stand.wartet"));
  bool gewichen = false, gesehen = false;
  QObject::connect(&m, &Modell::standGeaendert, [&] {
    gewichen = gewichen || m.stand() == weicht;
    if (m.stand() != wartet || gesehen) return;
    gesehen = true;
    ::close(fremd);
    fremd = -1;
  });
  // Bounded: a run that never says it waits is stopped.
  QTimer::singleShot(60000, &m, [&m] { m.halteAn(); });
  ASSERT_TRUE(laufBisZumEnde(m, 120));
  if (fremd >= 0) ::close(fremd);
  EXPECT_TRUE(gewichen);
  EXPECT_TRUE(gesehen);
  ASSERT_TRUE(m.feier());
  EXPECT_EQ(m.feier()->stuecke, 2);
  EXPECT_FALSE(m.feier()->angehalten);
}

TEST_F(Lauf, Einpflegen) {
  const std::string a = album(ordner_ / "Eingang/Album");
  testhilfe::schreibeText(a + "/cover.jpg", "\xFF\xD8\xFF\xE0 Bild");
  const std::string sammlung = clitest::ordner(ordner_ / "Musik");
  Modell m;
  m.setzeEinpflegen(true);
  m.setzeEinpflegenOrdner(q(sammlung));
  vorbereitet(m, {q(a)});
  ASSERT_TRUE(laufBisZumEnde(m));
  const std::string ziel = sammlung + "/Anna/Reise (432 Hz)";
  // Converted results and the files already at the target are filed.
  for (const char* n : {"01 Erstes.flac", "02 Zweites.flac", "03 Drittes.flac", "04 Viertes.flac"})
    EXPECT_TRUE(fs::exists(ziel + "/" + n)) << n;
  for (const Posten& p : m.posten()) {
    ASSERT_TRUE(p.ergebnisPfad) << p.name;
    EXPECT_TRUE(Pfad::liegtUnter(*p.ergebnisPfad, sammlung)) << *p.ergebnisPfad;
  }
  // The cover came along.
  EXPECT_TRUE(fs::exists(ziel + "/cover.jpg"));
  // The notice of the new files lists them.
  const auto meldungen = clitest::inhalt(Meldung::ordner(sammlung));
  ASSERT_EQ(meldungen.size(), 1u);
  const std::string meldung = testhilfe::liesText(Meldung::ordner(sammlung) + "/" + meldungen[0]);
  EXPECT_NE(meldung.find(ziel + "/01 Erstes.flac"), std::string::npos) << meldung;
  // The report goes beside the collection.
  ASSERT_TRUE(m.feier() && m.feier()->bericht);
  EXPECT_EQ(s(*m.feier()->bericht).rfind(ordner_.pfad() + "/QUENLAR-Berichte/", 0), 0u) << s(*m.feier()->bericht);
  EXPECT_EQ(m.feier()->alben, 1);
  EXPECT_FALSE(m.abschluss());  // no inbox run
}

TEST_F(Lauf, WeggeraeumteResteStehenInDerStatuszeile) {
  // Leftovers of an aborted run beside the sources and in the library's
  // notice folder, just left: the run clears them away and says how many.
  const std::string a = album(ordner_ / "Quelle/Album");
  const std::string sammlung = clitest::ordner(ordner_ / "Musik");
  testhilfe::schreibeText(a + "/.01 a (432 Hz).teil.flac", "halb");
  testhilfe::schreibeText(clitest::ordner(Meldung::ordner(sammlung)) + "/.2026-03-01-091542.txt.0a1b2c3d.teil", "halb");
  Modell m;
  m.setzeEinpflegen(true);
  m.setzeEinpflegenOrdner(q(sammlung));
  vorbereitet(m, {q(a)});
  QStringList staende;
  QObject::connect(&m, &Modell::standGeaendert, [&] { staende << m.stand(); });
  ASSERT_TRUE(laufBisZumEnde(m));
  EXPECT_TRUE(staende.contains(q(QuenlarConverter::lok("stand.reste", 2)))) << s(staende.join(QStringLiteral(" | ")));
  for (const std::string& n : clitest::inhalt(ordner_.pfad())) {
    const std::string name = fs::path(n).filename().string();
    EXPECT_TRUE(name[0] != '.' || name == ".quenlar-neu" || name == ".quenlar-durchreise") << n;
  }
}

TEST_F(Lauf, ErsetzenStattEinpflegen) {
  // The filed originals lie in the collection; the run replaces them in
  // place. The backup goes two levels up, into the test's folder.
  const std::string sammlung = clitest::ordner(ordner_ / "Heim/Musik");
  const std::string a = album(sammlung + "/Anna/Reise");
  Modell m;
  ersetzeIn(m, sammlung);
  vorbereitet(m, {q(a)});
  ASSERT_TRUE(laufBisZumEnde(m));
  // Each result took its original's place, the original went into the backup.
  const std::string sicherung = ordner_ / "Originale vor 432";
  for (const char* n : {"01 a.flac", "02 b.flac"}) {
    EXPECT_TRUE(fs::exists(a + "/" + n)) << n;
    EXPECT_TRUE(Metadaten::herkunft(a + "/" + n)) << n;
    EXPECT_TRUE(fs::exists(sicherung + "/Anna/Reise/" + n)) << n;
  }
  EXPECT_FALSE(fs::exists(a + "/01 a (432 Hz).flac"));
  EXPECT_EQ(m.posten()[0].ergebnisPfad, a + "/01 a.flac");
  // Nothing was filed by the pattern.
  EXPECT_FALSE(fs::exists(sammlung + "/Anna/Reise (432 Hz)"));
  EXPECT_FALSE(fs::exists(Meldung::ordner(sammlung)));
  // The report is still written, with the collection as its place.
  ASSERT_TRUE(m.feier() && m.feier()->bericht);
  EXPECT_EQ(s(*m.feier()->bericht).rfind(ordner_.pfad() + "/Heim/QUENLAR-Berichte/", 0), 0u) << s(*m.feier()->bericht);
  EXPECT_EQ(m.feier()->stuecke, 2);
}

TEST_F(Lauf, SammlungUeberEinenVerweis) {
  // The library chosen through a link to it, the album dropped by its real
  // path: both name one place, and the original is replaced.
  const std::string sammlung = clitest::ordner(ordner_ / "Heim/Musik");
  const std::string a = album(sammlung + "/Anna/Reise");
  fs::create_directory_symlink(sammlung, ordner_ / "Verweis");
  Modell m;
  ersetzeIn(m, ordner_ / "Verweis/");
  vorbereitet(m, {q(a)});
  ASSERT_TRUE(laufBisZumEnde(m));
  EXPECT_TRUE(Metadaten::herkunft(a + "/01 a.flac"));
  EXPECT_TRUE(fs::exists(ordner_ / "Originale vor 432/Anna/Reise/01 a.flac")) << s(m.stand());
  EXPECT_EQ(fs::directory_iterator(sammlung)->path().filename(), "Anna");
}

TEST_F(Lauf, GesicherterBerichtNenntDieOrdnerWieDerLauf) {
  // Source and library chosen through links: the report saved after the run
  // goes where the run's own went and names the folders by their real paths.
  const std::string sammlung = clitest::ordner(ordner_ / "Heim/Musik/Sammlung");
  const std::string a = album(ordner_ / "Eingang/Album");
  fs::create_directory_symlink(ordner_ / "Eingang", ordner_ / "E");
  fs::create_directory_symlink(sammlung, ordner_ / "Heim/S");
  Modell m;
  m.setzeEinpflegen(true);
  m.setzeEinpflegenOrdner(q(ordner_ / "Heim/S/"));
  vorbereitet(m, {q(ordner_ / "E/Album/")});
  ASSERT_TRUE(laufBisZumEnde(m));
  ASSERT_TRUE(m.feier() && m.feier()->bericht);
  const std::optional<QString> bericht = gesichert(m, true);
  ASSERT_TRUE(bericht);
  EXPECT_EQ(Pfadteile::ohneName(s(*bericht)), Pfadteile::ohneName(s(*m.feier()->bericht)));
  const std::string text = testhilfe::liesText(s(*bericht));
  EXPECT_NE(text.find(fs::canonical(a).string() + "\n"), std::string::npos) << text;
  EXPECT_EQ(text.find(ordner_ / "E/"), std::string::npos) << text;
}

TEST_F(Lauf, ErledigtImEingangOderInDerSammlungWirdAbgelehnt) {
  // A done folder inside the inbox would be taken up again by every later
  // run; one inside the collection would put the originals among its
  // results, whether the run files into it or replaces its filed copies:
  // the run does not start, the status line says why, nothing changes.
  const struct {
    const char* eingang;
    bool ersetzen;
    bool inDerSammlung;  // the done folder "Erledigt" in the collection, else "fertig" in the inbox
  } faelle[] = {{"Eingang", false, false}, {"E1", false, true}, {"E2", true, true}};
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.eingang);
    const std::string eingang = clitest::ordner(ordner_ / f.eingang);
    album(eingang + "/Album");
    Modell m;
    mitEingang(m, eingang);
    m.setzeErsetzen(f.ersetzen);
    const std::string musik = fs::canonical(ordner_ / "Musik").string();
    const std::string erledigt = f.inDerSammlung ? musik + "/Erledigt" : eingang + "/fertig";
    m.setzeErledigtOrdner(q(erledigt));
    vorbereitet(m, {q(eingang)});
    const std::vector<std::string> vorher = clitest::inhalt(ordner_.pfad());
    m.wandle();
    EXPECT_FALSE(m.laeuft());
    const std::string anderer = f.inDerSammlung ? "die Sammlung (" + musik + ")" : "der Eingang";
    EXPECT_EQ(s(m.stand()).rfind("✘ Der Erledigt-Ordner (" + erledigt + ") darf nicht " + anderer, 0), 0u)
        << s(m.stand());
    EXPECT_EQ(clitest::inhalt(ordner_.pfad()), vorher);
  }
}

TEST_F(Lauf, ErsetzenHoltEinenHalbenTauschNach) {
  // A run without replacement left the results beside their filed
  // originals, as a run interrupted before its swaps does; the next run with
  // replacement swaps them before it converts anything.
  const std::string sammlung = clitest::ordner(ordner_ / "Heim/Musik");
  const std::string a = album(sammlung + "/Anna/Reise");
  {
    Modell m;
    vorbereitet(m, {q(a)});
    ASSERT_TRUE(laufBisZumEnde(m));
    ASSERT_TRUE(fs::exists(a + "/01 a (432 Hz).flac"));
  }
  Modell m;
  ersetzeIn(m, sammlung);
  vorbereitet(m, {q(a)});
  EXPECT_EQ(zaehle(m, Absicht::umrechnen), 0);
  ASSERT_TRUE(laufBisZumEnde(m));
  const std::string sicherung = ordner_ / "Originale vor 432";
  for (const char* n : {"01 a", "02 b"}) {
    const std::string name = std::string(n) + ".flac";
    EXPECT_TRUE(Metadaten::herkunft(a + "/" + name)) << n;
    EXPECT_TRUE(fs::exists(sicherung + "/Anna/Reise/" + name)) << n;
    EXPECT_FALSE(Metadaten::herkunft(sicherung + "/Anna/Reise/" + name)) << n;
    EXPECT_FALSE(fs::exists(a + "/" + n + " (432 Hz).flac")) << n;
  }
}

TEST_F(Lauf, NeuerProbelaufNachDemLaufZeigtNurSeineListe) {
  // Filed without emptying the inbox; then emptying switched on. The dry run
  // the window asks for first lists each file once (not after the old
  // outcome), finds the filed results in the library, and the run it allows
  // converts nothing again and moves the album out of the inbox.
  const std::string eingang = clitest::ordner(ordner_ / "Eingang");
  album(eingang + "/Album");
  Modell m;
  mitEingang(m, eingang);
  m.setzeEingangLeeren(false);
  m.nimmEingang();
  ASSERT_TRUE(probelaufBisZumEnde(m));
  ASSERT_TRUE(laufBisZumEnde(m));
  ASSERT_TRUE(m.nachLauf());
  const std::vector<std::string> sammlung = clitest::inhalt(ordner_ / "Musik");
  ASSERT_EQ(m.zuTun(), 0);

  m.setzeEingangLeeren(true);
  ASSERT_TRUE(probelaufBisZumEnde(m));
  ASSERT_EQ(m.posten().size(), 2u) << s(m.uebersicht());  // the two left in the inbox, once each
  EXPECT_FALSE(m.nachLauf());
  EXPECT_EQ(zaehle(m, Absicht::umrechnen), 0);
  ASSERT_TRUE(probelaufBisZumEnde(m));
  EXPECT_EQ(m.posten().size(), 2u);

  ASSERT_TRUE(laufBisZumEnde(m));
  EXPECT_EQ(clitest::inhalt(ordner_ / "Musik"), sammlung);
  EXPECT_FALSE(fs::exists(eingang + "/Album"));
  EXPECT_TRUE(fs::exists(ordner_ / "Eingang erledigt/Album"));
  ASSERT_EQ(m.geraeumt().size(), 1u);
  EXPECT_TRUE(m.geraeumt()[0].gelungen());
}

TEST_F(Lauf, GescheiterterTauschIstEinFehlerDesLaufs) {
  // The backup holds another file where an original would go: that original
  // stays, its result lies beside it, and the completion record counts the
  // failure (the command line ends with exit code 1 for it).
  const std::string sammlung = clitest::ordner(ordner_ / "Heim/Musik");
  const std::string a = album(sammlung + "/Anna/Reise");
  const std::string besetzt = clitest::ordner(ordner_ / "Originale vor 432/Anna/Reise") + "/01 a.flac";
  testhilfe::schreibeText(besetzt, "etwas anderes");
  Modell m;
  ersetzeIn(m, sammlung);
  vorbereitet(m, {q(a)});
  ASSERT_TRUE(laufBisZumEnde(m));
  EXPECT_FALSE(Metadaten::herkunft(a + "/01 a.flac"));
  EXPECT_TRUE(fs::exists(a + "/01 a (432 Hz).flac"));
  EXPECT_EQ(testhilfe::liesText(besetzt), "etwas anderes");
  EXPECT_TRUE(Metadaten::herkunft(a + "/02 b.flac"));
  ASSERT_TRUE(m.feier());
  EXPECT_EQ(m.feier()->fehler, 1);
}

TEST_F(Lauf, EingangslaufRaeumtDasFenster) {
  const std::string eingang = clitest::ordner(ordner_ / "Eingang");
  album(eingang + "/Album");
  Modell m;
  mitEingang(m, eingang);
  m.nimmEingang();
  ASSERT_TRUE(probelaufBisZumEnde(m));
  ASSERT_EQ(m.posten().size(), 4u);
  ASSERT_TRUE(laufBisZumEnde(m));

  // The album moved to the done folder beside the inbox.
  EXPECT_TRUE(fs::exists(ordner_ / "Eingang erledigt/Album"));
  EXPECT_FALSE(fs::exists(eingang + "/Album"));
  ASSERT_EQ(m.geraeumt().size(), 1u);
  EXPECT_TRUE(m.geraeumt()[0].gelungen());
  // The window is cleared to the closing line: four results in one folder.
  ASSERT_TRUE(m.abschluss());
  EXPECT_EQ(m.abschluss()->zeile, q(QuenlarConverter::lok("abschluss.album")) + " · " +
                                      q(QuenlarConverter::lok("abschluss.stuecke", 4)));
  EXPECT_EQ(m.abschluss()->zeile, "1 Album · 4 Stücke");
  ASSERT_TRUE(m.feier() && m.feier()->bericht);
  EXPECT_EQ(m.abschluss()->bericht, m.feier()->bericht);
  EXPECT_TRUE(fs::exists(s(*m.feier()->bericht)));
  EXPECT_TRUE(m.posten().empty());
  EXPECT_TRUE(m.quellen().isEmpty());
  EXPECT_FALSE(m.ordner());
  EXPECT_TRUE(m.titel().isEmpty());
  EXPECT_EQ(m.feier()->stuecke, 2);
  EXPECT_EQ(m.feier()->passtSchon, 2);
}

TEST_F(Lauf, EingangslaufMitFehlerBehaeltDieListe) {
  const std::string eingang = clitest::ordner(ordner_ / "Eingang");
  const std::string a = album(eingang + "/Album");
  Modell m;
  mitEingang(m, eingang);
  // One file cannot be measured: an item that failed.
  m.setzeMesser([](const std::string& datei, double sekunden) {
    if (datei.find("04 d") != std::string::npos) throw std::runtime_error("kaputt");
    return Messung::miss(datei, sekunden);
  });
  m.nimmEingang();
  ASSERT_TRUE(probelaufBisZumEnde(m));
  ASSERT_EQ(zaehle(m, Absicht::fehler), 1);
  ASSERT_TRUE(laufBisZumEnde(m));
  EXPECT_FALSE(m.abschluss());
  EXPECT_EQ(m.posten().size(), 4u);
  EXPECT_EQ(m.quellen(), QStringList{q(eingang)});
  EXPECT_EQ(m.ordner(), q(eingang));
  EXPECT_EQ(m.titel(), "Eingang");
  ASSERT_TRUE(m.feier());
  EXPECT_TRUE(m.feier()->bericht);
  // The album holds an unfinished file: it stays in the inbox.
  EXPECT_TRUE(fs::exists(a + "/04 d.flac"));
}

TEST_F(Lauf, NachDemLaufIstNichtsMehrUmzustimmen) {
  const std::string a = album(ordner_ / "Album");
  Modell m;
  vorbereitet(m, {q(a)});
  EXPECT_EQ(m.zuTun(), 2);
  ASSERT_TRUE(laufBisZumEnde(m));
  EXPECT_TRUE(m.nachLauf());
  EXPECT_EQ(m.zuTun(), 0);
  EXPECT_EQ(m.uebersicht(), "2 " + q(QuenlarConverter::lok("kurz.umgestimmt")) + " · 2 " +
                                q(QuenlarConverter::lok("kurz.amZiel")));
  // A second run of the same list converts nothing again.
  const auto vorher = fs::last_write_time(a + "/01 a (432 Hz).flac");
  m.setzeFeier(std::nullopt);
  m.wandle();
  EXPECT_FALSE(m.laeuft());
  EXPECT_FALSE(m.feier());
  EXPECT_EQ(fs::last_write_time(a + "/01 a (432 Hz).flac"), vorher);
  // What the window offers then, a new dry run, lists the folder anew: each
  // of its six files once (the two results among them), none of the old rows.
  ASSERT_TRUE(probelaufBisZumEnde(m));
  EXPECT_FALSE(m.nachLauf());
  std::vector<std::string> pfade;
  for (const Posten& p : m.posten()) pfade.push_back(p.pfad);
  std::sort(pfade.begin(), pfade.end());
  EXPECT_EQ(pfade, (std::vector<std::string>{a + "/01 a (432 Hz).flac", a + "/01 a.flac", a + "/02 b (432 Hz).flac",
                                             a + "/02 b.flac", a + "/03 c.flac", a + "/04 d.flac"}));
}

TEST_F(Lauf, StoppUndWeiterRechnetNurDenRest) {
  const std::string a = lange(3);
  Modell m;
  einzeln(m, a, 3);
  m.wandle();
  ASSERT_TRUE(warte([&] { return !m.fertig().empty(); }, 120));
  m.halteAn();
  ASSERT_TRUE(warte([&] { return !m.laeuft(); }, 300));
  const int erste = static_cast<int>(m.feier()->stuecke);
  ASSERT_LT(erste, 3);
  EXPECT_EQ(m.zuTun(), 3 - erste);
  std::map<std::string, fs::file_time_type> zeiten;
  for (const Posten& p : m.posten())
    if (p.ergebnisPfad) zeiten[*p.ergebnisPfad] = fs::last_write_time(*p.ergebnisPfad);
  // The second run converts the rest, and leaves the done ones alone.
  ASSERT_TRUE(laufBisZumEnde(m));
  EXPECT_EQ(m.feier()->stuecke, 3 - erste);
  EXPECT_EQ(m.zuTun(), 0);
  EXPECT_EQ(m.posten().size(), 3u);
  for (const auto& [datei, zeit] : zeiten) EXPECT_EQ(fs::last_write_time(datei), zeit) << datei;
}

TEST_F(Lauf, LaufOhneErfolgZaehltDieFehlerUndIstEinBericht) {
  const std::string a = album(ordner_ / "Album");
  Modell m;
  vorbereitet(m, {q(a)});
  // The two files to convert vanish before the run: both fail.
  fs::remove(a + "/01 a.flac");
  fs::remove(a + "/02 b.flac");
  ASSERT_TRUE(laufBisZumEnde(m));
  ASSERT_TRUE(m.feier());
  EXPECT_EQ(m.feier()->stuecke, 0);
  EXPECT_EQ(m.feier()->fehler, 2);
  EXPECT_EQ(m.feier()->passtSchon, 2);
  ASSERT_TRUE(m.feier()->bericht);
  EXPECT_NE(m.feier()->bericht->indexOf("QUENLAR-Bericht-"), -1) << s(*m.feier()->bericht);
  const std::string inhalt = testhilfe::liesText(s(*m.feier()->bericht));
  EXPECT_EQ(inhalt.find("PROBELAUF"), std::string::npos);
  // Saved again from the footer, it stays the report of a run.
  const std::optional<QString> wieder = gesichert(m, true);
  ASSERT_TRUE(wieder);
  EXPECT_EQ(wieder->indexOf("QUENLAR-Probelauf-"), -1) << s(*wieder);
}

// Every result is there already when the run comes to it (another run made
// them since the dry run): nothing needed converting, nothing failed, and
// the record counts them among the files that needed nothing.
TEST_F(Lauf, ErgebnisseSchonDaSindKeinFehlschlag) {
  const std::string a = einAlbum(2);
  Modell m;
  einzeln(m, a, 2);
  for (const char* n : {"01", "02"}) fs::copy_file(a + "/" + n + ".flac", a + "/" + n + " (432 Hz).flac");
  ASSERT_TRUE(laufBisZumEnde(m));
  ASSERT_TRUE(m.feier());
  EXPECT_EQ(zaehle(m, Absicht::zielVorhanden), 2);
  EXPECT_EQ(m.feier()->stuecke, 0);
  EXPECT_EQ(m.feier()->fehler, 0);
  EXPECT_EQ(m.feier()->passtSchon, 2);
  EXPECT_FALSE(m.feier()->angehalten);
}

TEST_F(Lauf, BerichtAufKnopfdruck) {
  Modell m;
  EXPECT_FALSE(m.sichereBericht(false));  // no source folder: nothing
  EXPECT_TRUE(m.stand().isEmpty());
  const std::string a = album(ordner_ / "Album");
  vorbereitet(m, {q(a)});
  // Written off the main thread: the call returns before the report is
  // there; the status line, the file manager and the path follow from the
  // worker, through the event loop.
  const QString vorher = m.stand();
  std::vector<std::optional<QString>> gemeldet;
  QObject::connect(&m, &Modell::berichtGesichert, [&](const std::optional<QString>& p) { gemeldet.push_back(p); });
  ASSERT_TRUE(m.sichereBericht(false));
  EXPECT_EQ(m.stand(), vorher);
  EXPECT_TRUE(gezeigt_.empty());
  ASSERT_TRUE(warte([&] { return !gemeldet.empty(); }));
  ASSERT_EQ(gemeldet.size(), 1u);
  const std::optional<QString> bericht = gemeldet.front();
  ASSERT_TRUE(bericht);
  EXPECT_NE(bericht->indexOf("QUENLAR-Probelauf-"), -1) << s(*bericht);
  EXPECT_TRUE(fs::exists(s(*bericht)));
  EXPECT_EQ(gezeigt_, std::vector<QString>{*bericht});
  EXPECT_EQ(m.stand(), "Bericht: " + q(Pfadteile::name(s(*bericht))));
  const std::string inhalt = testhilfe::liesText(s(*bericht));
  EXPECT_NE(inhalt.find("01 a.flac"), std::string::npos);
}

TEST_F(Lauf, ZugriffWirdErfragt) {
  // A sandbox that grants folders one by one (none on this system): a run
  // asks for each folder it writes to that it cannot write to yet.
  Ordnermerker::setzeSandbox(true);
  const std::string a = album(ordner_ / "Album");
  const std::string sammlung = ordner_ / "fehlt/Musik";  // its place cannot be written
  auto waehler = std::make_shared<TestWaehler>();
  Modell m;
  m.setzeWaehler(waehler);
  m.setzeEinpflegen(true);
  m.setzeEinpflegenOrdner(q(sammlung));
  vorbereitet(m, {q(a)});
  const std::string gefragt = Ablage::noetigeFreigaben(sammlung, std::nullopt, std::nullopt, true, false, false).at(0);

  // Cancelled: the run does not start, the status names the folder.
  m.wandle();
  EXPECT_FALSE(m.laeuft());
  ASSERT_EQ(waehler->ordnerFragen.size(), 1u);
  EXPECT_EQ(s(waehler->ordnerFragen[0].ordner), gefragt);
  EXPECT_EQ(s(waehler->ordnerFragen[0].knopf), QuenlarConverter::lok("freigabe.erlauben"));
  EXPECT_EQ(s(waehler->ordnerFragen[0].frage), QuenlarConverter::lok("freigabe.frage", Pfadteile::name(gefragt)));
  EXPECT_EQ(s(m.stand()), QuenlarConverter::lok("freigabe.abgelehnt", Pfadteile::name(gefragt)));

  // Another folder than the one asked for counts as refused.
  waehler->ordner = {q(ordner_ / "Album")};
  m.wandle();
  EXPECT_FALSE(m.laeuft());
  EXPECT_FALSE(datei()->contains("freigaben"));

  // The root covers every folder below it; the grant is remembered and the
  // writable source folder is not asked for. A library that is not there is
  // still refused (nothing is filed into a mistyped folder); once it is
  // there, the run starts.
  waehler->ordner = {QStringLiteral("/")};
  m.wandle();
  EXPECT_FALSE(m.laeuft());
  EXPECT_EQ(waehler->ordnerFragen.size(), 3u);
  EXPECT_EQ(datei()->value("freigaben").toMap().keys(), QStringList{"/"});
  EXPECT_TRUE(s(m.stand()).find("gibt es nicht") != std::string::npos) << s(m.stand());
  std::filesystem::create_directories(sammlung);
  m.wandle();
  EXPECT_TRUE(m.laeuft());
  ASSERT_TRUE(warte([&] { return !m.laeuft(); }));
}

TEST(Zugriffspruefung, OrdnerUndVorfahren) {
  EXPECT_TRUE(Modell::umfasst("/", "/home/nutzer/Musik"));
  EXPECT_TRUE(Modell::umfasst("/", "/"));
  EXPECT_TRUE(Modell::umfasst("/home/nutzer", "/home/nutzer/Musik/"));
  EXPECT_TRUE(Modell::umfasst("/home/nutzer/Musik/", "/home/nutzer/Musik"));
  EXPECT_FALSE(Modell::umfasst("/home/nutzer/Mus", "/home/nutzer/Musik"));
  EXPECT_FALSE(Modell::umfasst("/home/nutzer/Musik/Alt", "/home/nutzer/Musik"));
  EXPECT_FALSE(Modell::umfasst("", "/home"));
}

TEST(Zugriffspruefung, Zielordner) {
  testhilfe::TempOrdner t;
  const std::string a = clitest::ordner(t / "A"), b = clitest::ordner(t / "B");
  testhilfe::schreibeText(b + "/x.flac", "");
  const QStringList z =
      Modell::zielordner({q(a + "/"), q(b + "/x.flac"), q(b), "/", "/top.flac", ""}, q(a));
  EXPECT_EQ(z, (QStringList{q(a), q(b)}));
  EXPECT_TRUE(Modell::zielordner({}, std::nullopt).isEmpty());
}

TEST_F(Lauf, FensterZuWaehrendDesLaufs) {
  const std::string a = lange(4);
  auto* fenster = new QObject;
  QPointer<Modell> m = new Modell({}, std::nullopt, fenster);
  m->setzeGleichzeitig(1);
  vorbereitet(*m, {q(a)});
  bool geschlossen = false;
  QObject::connect(m, &Modell::fertigGeaendert, [&] {
    if (!geschlossen && !m->fertig().empty()) {
      geschlossen = true;
      m->fensterGeschlossen();
      delete fenster;  // the window goes; the model stays while its task runs
    }
  });
  m->wandle();
  ASSERT_TRUE(warte([&] { return m.isNull(); }));
  EXPECT_TRUE(geschlossen);
  // The run stopped after the first result (each file is an album of its
  // own) and still tidied up: no intermediate files, the finished result in
  // place, a report written.
  int ergebnisse = 0;
  for (const auto& n : testhilfe::TempOrdner::namenIn(a)) {
    EXPECT_EQ(n.find(".teil"), std::string::npos) << n;
    ergebnisse += n.find("(432 Hz)") != std::string::npos;
  }
  EXPECT_GE(ergebnisse, 1);
  EXPECT_LT(ergebnisse, 4);
  EXPECT_EQ(clitest::inhalt(ordner_ / "QUENLAR-Berichte").size(), 1u);
}

TEST_F(Lauf, ModellGehtWaehrendDesLaufs) {
  // Deleted outright during a run: it waits for the run to stop.
  const std::string a = lange(3);
  auto m = std::make_unique<Modell>();
  m->setzeGleichzeitig(1);
  vorbereitet(*m, {q(a)});
  m->wandle();
  ASSERT_TRUE(warte([&] { return !m->inArbeit().empty(); }));
  m.reset();
  // Whatever the workers still queued is dropped with the model.
  warte([] { return false; }, 0.2);
  for (const auto& n : testhilfe::TempOrdner::namenIn(a)) EXPECT_EQ(n.find(".teil"), std::string::npos) << n;
}

}  // namespace
