// Stretching once: the album pass keeps what it stretched, the run writes
// it. The same files give the same samples whatever room there is (where a
// file system lacks room, the file is stretched twice and the first such
// item says so); the kept signals are hidden, locked intermediates that go
// on every way out (and a left-over one when its item is converted); a
// damaged signal is stretched again.
#include "ConverterKern/lauf/Signalvorrat.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>

#include "ConverterKern/allgemein/Sprache.h"
#include "ConverterKern/lauf/AuftragLauf.h"
#include "ConverterKern/lauf/Signalnachsatz.h"
#include "ConverterKern/testhilfe/AblageTestHilfe.h"
#include "ConverterKern/testhilfe/LaufTestHilfe.h"
#include "ConverterKern/testhilfe/UmrechnungHilfe.h"
#include "ConverterKern/lauf/AuftragReste.h"
#include "TovraneCore/Pfadteile.h"
#include "TovraneCore/Texte.h"

namespace {

using namespace Auftrag;
using lauftest::da;
using lauftest::einstellungen;
using lauftest::posten;
using lauftest::TempOrdner;
using lauftest::ton;
using lauftest::zwischendateien;
using Kanaele = std::vector<std::vector<float>>;

// The kept signals in a folder.
std::vector<std::string> signale(const std::string& ordner) {
  std::vector<std::string> r;
  for (const std::string& n : zwischendateien(ordner))
    if (n.size() > 9 && n.substr(n.size() - 9) == ".teil.f32") r.push_back(n);
  std::sort(r.begin(), r.end());
  return r;
}

std::string signalVon(const Posten& p) { return signalpfad(zielFuer(p, einstellungen())); }

// The bytes of the signal kept for a source: 32-bit floats of every channel.
uint64_t signalbytes(const std::string& quelle) {
  const Tondatei::Kopf k = Tondatei::kopf(quelle);
  return static_cast<uint64_t>(k.laenge) * static_cast<uint64_t>(k.kanalzahl) * 4;
}

// The trailer of a signal file (none when it has no whole one).
std::optional<Signalnachsatz> nachsatz(const std::string& signal) {
  const int fd = ::open(signal.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<Signalnachsatz> n = Signalnachsatz::lies(fd);
  ::close(fd);
  return n;
}

// What one way of converting gave: the items, and the decoded samples of
// every result by source path.
struct Ausgang {
  std::vector<Posten> posten;
  std::map<std::string, Kanaele> ton;
};

// Room the file system never has, so that nothing is kept and every file is
// stretched twice, as without kept signals at all.
Signalvorrat::Platzfrage platzUnbekannt() {
  return [](const std::string&) { return std::optional<Signalvorrat::Platz>(); };
}

class Signalvorraete : public ::testing::Test {
 protected:
  void SetUp() override { Texte::setzeSprache("de"); }

  // An album of three tracks, the second loud enough for the album
  // attenuation; a float WAV of its own beyond full scale (attenuation and
  // limiter); and a WAV that claims the first track's result (a duplicate
  // target, converted by nobody).
  std::vector<Posten> legeAn() {
    const std::map<std::string, std::string> album = {{"ALBUM", "Reise"}, {"ALBUMARTIST", "Anna"}};
    std::vector<Posten> liste;
    const float pegel[] = {0.5f, 1.3f, 0.8f};
    for (int i = 0; i < 3; ++i) {
      const std::string p = ordner_ / ("0" + std::to_string(i + 1) + ".flac");
      ton(p, 0.4 + 0.1 * i, pegel[i], album);
      liste.push_back(posten(p));
    }
    const size_t n = static_cast<size_t>(0.3 * 22050);
    umrechnungtest::schreibeWav(ordner_ / "Einzeln.wav",
                                {umrechnungtest::harmonisch(n, 22050, 220, 1.9), umrechnungtest::sinus(n, 22050, 330, 1.2)},
                                22050, true);
    liste.push_back(posten(ordner_ / "Einzeln.wav"));
    ton(ordner_ / "01.wav", 0.2, 0.4f);
    liste.push_back(posten(ordner_ / "01.wav"));
    return liste;
  }

  // The run with one worker, so that the order is fixed (an album is
  // stretched, then written, then the next one begins); `beendet` looks at
  // every finished item. The results are read and removed.
  static Ausgang wandle(const std::vector<Posten>& liste, Signalvorrat& vorrat, const Beendet& beendet = {}) {
    Ausgang a;
    a.posten = fuehreAlbenweiseAus(liste, einstellungen(), {.gleichzeitig = 1, .beendet = beendet, .vorrat = &vorrat});
    nimmErgebnisse(a);
    return a;
  }
  // The same without a kept signal: every file stretched twice.
  static Ausgang zweimalGestreckt(const std::vector<Posten>& liste) {
    Signalvorrat vorrat(platzUnbekannt());
    return wandle(liste, vorrat);
  }

  // The samples of every result of `a.posten` into `a.ton`; the results go.
  static void nimmErgebnisse(Ausgang& a) {
    for (const Posten& p : a.posten) {
      if (!istUmgerechnet(p)) continue;
      a.ton[p.pfad] = Tondatei::lies(*p.ergebnisPfad).kanaele;
      std::filesystem::remove(*p.ergebnisPfad);
    }
  }

  // The same items, the same samples and notes as `bezug`; the item at
  // `hinweisBei` (when given) says besides that it was stretched twice for
  // want of room.
  static void wieBezug(const Ausgang& a, const Ausgang& bezug, std::optional<size_t> hinweisBei = std::nullopt) {
    ASSERT_EQ(a.posten.size(), bezug.posten.size());
    for (size_t i = 0; i < a.posten.size(); ++i) {
      const Posten& p = a.posten[i];
      Posten b = bezug.posten[i];
      SCOPED_TRACE(p.name);
      if (hinweisBei == i) b.haengeBemerkungAn(lok("hinweis.zweimalGestreckt"));
      EXPECT_EQ(p.absicht, b.absicht);
      EXPECT_EQ(p.bemerkung, b.bemerkung);
      EXPECT_EQ(p.gedaempftUm, b.gedaempftUm);
      EXPECT_EQ(p.begrenzt, b.begrenzt);
      EXPECT_EQ(p.ergebnisPfad, b.ergebnisPfad);
    }
    ASSERT_EQ(a.ton.size(), bezug.ton.size());
    for (const auto& [pfad, k] : bezug.ton) {
      const auto it = a.ton.find(pfad);
      ASSERT_NE(it, a.ton.end()) << pfad;
      EXPECT_TRUE(it->second == k) << pfad << ": other samples";
    }
  }

  // Room enough, whatever the test machine's disk holds: these tests are
  // about what happens to the signals, not about the disk's room.
  static Signalvorrat::Platzfrage vielPlatz() {
    constexpr uint64_t tib = uint64_t(1) << 40;
    return [](const std::string&) { return std::optional(Signalvorrat::Platz{tib, 2 * tib}); };
  }

  TempOrdner ordner_;
};

// Room is asked for each signal as it is begun (one worker: the album's
// tracks in order, then the WAV of its own once the album is written): a
// signal is kept when the free room holds it and the result it becomes
// twice over beside the results of the signals kept, and 1 GiB; a disk of
// 98 GB with 2.5 GB free has that room.
TEST_F(Signalvorraete, EinmalGestrecktWieZweimalBeiJedemPlatz) {
  const std::vector<Posten> liste = legeAn();
  const Ausgang bezug = zweimalGestreckt(liste);
  ASSERT_EQ(bezug.ton.size(), 4u);
  EXPECT_GT(bezug.posten[0].gedaempftUm, 0.0f);  // the album's attenuation
  EXPECT_EQ(bezug.posten[0].gedaempftUm, bezug.posten[2].gedaempftUm);
  EXPECT_GT(bezug.posten[3].begrenzt, 0);  // the loud WAV went through the limiter
  EXPECT_EQ(bezug.posten[4].absicht, Absicht::zielVorhanden);

  // Bytes of one signal: 32-bit float samples of every channel.
  std::vector<uint64_t> b;
  for (size_t i = 0; i < 4; ++i) b.push_back(signalbytes(liste[i].pfad));
  ASSERT_TRUE(b[0] < b[1] && b[1] < b[2] && b[3] < b[0]);
  constexpr uint64_t gib = uint64_t(1) << 30, tib = uint64_t(1) << 40;
  const uint64_t fuerDasAlbum = gib + 2 * b[2] + b[0] + b[1];  // the third track, the first two kept
  const auto immer = [](std::optional<Signalvorrat::Platz> platz) {
    return [=] { return Signalvorrat::Platzfrage([=](const std::string&) { return platz; }); };
  };

  struct Fall {
    const char* name;
    std::function<Signalvorrat::Platzfrage()> platz;
    rlim_t deskriptoren;  // soft limit of open files while the Signalvorrat is made; 0: as it is
    int behalten;              // signals kept in the run
    std::set<size_t> beimErsten;  // of the album's second and third track: kept when the first is stored
    int zuWenigPlatz;          // not kept for want of room
    std::optional<size_t> hinweis;  // the item that says so
  };
  const Fall faelle[] = {
      {"viel Platz", immer(Signalvorrat::Platz{tib, 2 * tib}), 0, 4, {1, 2}, 0, {}},
      {"98 GB mit 2,5 GB frei", immer(Signalvorrat::Platz{2'500'000'000, 98'000'000'000}), 0, 4, {1, 2}, 0, {}},
      {"genau Platz fuer das Album", immer(Signalvorrat::Platz{fuerDasAlbum, tib}), 0, 4, {1, 2}, 0, {}},
      {"ein Byte zu wenig fuer das dritte Stueck", immer(Signalvorrat::Platz{fuerDasAlbum - 1, tib}), 0, 3, {1}, 1, 2},
      {"zu wenig fuer jedes", immer(Signalvorrat::Platz{gib + 2 * b[3] - 1, tib}), 0, 0, {}, 4, 0},
      {"Platz fuer eines",
       [&] {
         auto gefragt = std::make_shared<int>(0);
         return Signalvorrat::Platzfrage([=](const std::string&) {
           return std::optional(Signalvorrat::Platz{++*gefragt == 1 ? tib : 0, tib});
         });
       },
       0, 1, {}, 3, 1},
      {"Platz unbekannt", immer(std::nullopt), 0, 0, {}, 0, {}},
      // One signal open at a time: the album's first, then the WAV's.
      {"wenige Deskriptoren", immer(Signalvorrat::Platz{tib, 2 * tib}), 258, 2, {}, 0, {}},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    std::optional<Signalvorrat> vorrat;
    struct rlimit alt {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &alt), 0);
    if (f.deskriptoren) {
      struct rlimit wenig = alt;
      wenig.rlim_cur = f.deskriptoren;
      ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &wenig), 0);
    }
    vorrat.emplace(f.platz());
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &alt), 0);

    int gesehen = 0;
    const Ausgang a = wandle(liste, *vorrat, [&](int, const Posten& p) {
      // A finished item's signal is gone at once.
      EXPECT_FALSE(da(signalVon(p))) << p.name;
      if (++gesehen != 1) return;
      // The album's first result is stored: the other two tracks' signals
      // lie beside, hidden, each with the trailer that says what it is.
      std::set<size_t> liegen;
      uint64_t bytes = 0;
      for (size_t i : {1, 2}) {
        const Posten& q = liste[i];
        if (!da(signalVon(q))) continue;
        liegen.insert(i);
        const std::optional<Signalnachsatz> n = nachsatz(signalVon(q));
        ASSERT_TRUE(n) << q.name;
        EXPECT_EQ(n->signalBytes(), b[i]) << q.name;
        EXPECT_EQ(std::filesystem::file_size(signalVon(q)), b[i] + n->bytes().size()) << q.name;
        EXPECT_EQ(n->quelle, q.pfad);
        EXPECT_EQ(n->ergebnis, zielFuer(q, einstellungen()));
        EXPECT_EQ(n->stand, Dateistand::von(q.pfad));
        bytes += b[i];
      }
      EXPECT_EQ(liegen, f.beimErsten);
      EXPECT_EQ(vorrat->stand().bytes, bytes);
      // Locked: the sweep of another run, its clock a day ahead, leaves them
      // alone.
      const std::vector<std::string> vorher = signale(ordner_.pfad());
      EXPECT_EQ(raeumeReste(liste, std::chrono::system_clock::now() + std::chrono::hours(24)), 0);
      EXPECT_EQ(signale(ordner_.pfad()), vorher);
    });
    wieBezug(a, bezug, f.hinweis);
    EXPECT_EQ(gesehen, 4);
    const Signalvorrat::Stand s = vorrat->stand();
    EXPECT_EQ(s.gestreckt, f.behalten);
    EXPECT_EQ(s.benutzt, f.behalten);
    // Asked once for every item the run converts, not for the duplicate
    // target.
    EXPECT_EQ(s.ohnePlatz, 4 - f.behalten);
    EXPECT_EQ(s.zuWenigPlatz, f.zuWenigPlatz);
    EXPECT_EQ(s.behalten, 0);
    EXPECT_EQ(s.bytes, 0u);
    EXPECT_TRUE(zwischendateien(ordner_.pfad()).empty());
  }
}

TEST_F(Signalvorraete, SignaleGehenAufJedemWeg) {
  const std::vector<Posten> liste = legeAn();

  {
    // A stop while the album is written: the album is still written (its
    // pass is finished work), nothing else is begun, and no signal is left.
    Signalvorrat vorrat(vielPlatz());
    std::atomic<int> fertig{0};
    const auto r = fuehreAlbenweiseAus(liste, einstellungen(),
                                       {.gleichzeitig = 1,
                                        .beendet = [&](int, const Posten&) { ++fertig; },
                                        .abbrechen = [&] { return fertig.load() >= 1; },
                                        .vorrat = &vorrat});
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(istUmgerechnet(r[i])) << r[i].name;
    EXPECT_FALSE(istUmgerechnet(r[3]));
    EXPECT_EQ(vorrat.stand().benutzt, 3);
    EXPECT_TRUE(signale(ordner_.pfad()).empty());
    for (size_t i = 0; i < 3; ++i) std::filesystem::remove(*r[i].ergebnisPfad);
  }
  {
    // One item fails (another run writes its intermediate), one finds a
    // foreign file at its result location once it is written: their signals
    // go too.
    Signalvorrat vorrat(vielPlatz());
    const std::string fremd = ordner_ / "03 (432 Hz).flac";
    const std::string belegt = zwischenpfad(zielFuer(liste[1], einstellungen()));
    tontest::schreibeBytes(belegt, {'a', 'n', 'd', 'e', 'r', 's'});
    const int fd = ::open(belegt.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    std::vector<std::string> waehrend;
    const auto r = fuehreAlbenweiseAus(
        liste, einstellungen(),
        {.gleichzeitig = 1,
         .beendet =
             [&](int, const Posten& p) {
               if (p.absicht != Absicht::umrechnen) waehrend.push_back(p.name);
               EXPECT_FALSE(da(signalVon(p))) << p.name;
             },
         .vorrat = &vorrat,
         // The album is stretched: the foreign file comes.
         .albumpass = [&](int zahl, int) {
           if (zahl == 3) tontest::schreibeBytes(fremd, {'m', 'e', 'i', 'n', 's'});
         }});
    ::close(fd);
    EXPECT_EQ(r[1].absicht, Absicht::fehler);
    EXPECT_EQ(r[2].absicht, Absicht::zielVorhanden);
    EXPECT_EQ(waehrend, (std::vector<std::string>{"02.flac", "03.flac"}));
    EXPECT_TRUE(signale(ordner_.pfad()).empty());
    EXPECT_EQ(vorrat.stand().benutzt, 3);  // the third was written before its place was found taken
    EXPECT_EQ(tontest::liesBytes(fremd), (std::vector<uint8_t>{'m', 'e', 'i', 'n', 's'}));
    for (const Posten& p : r)
      if (istUmgerechnet(p)) std::filesystem::remove(*p.ergebnisPfad);
    std::filesystem::remove(fremd);
    std::filesystem::remove(belegt);
  }
  {
    // A signal an interrupted run left behind (nobody holds it) goes when its
    // item is converted, also without an album pass; one that another run
    // holds stays.
    const std::string verwaist = signalVon(liste[0]);
    const std::string gehalten = signalVon(liste[1]);
    tontest::schreibeBytes(verwaist, {1, 2, 3, 4});
    tontest::schreibeBytes(gehalten, {5, 6, 7, 8});
    const int fd = ::open(gehalten.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    const Posten r0 = fuehreAus(liste[0], einstellungen());
    const Posten r1 = fuehreAus(liste[1], einstellungen());
    ::close(fd);
    ASSERT_TRUE(istUmgerechnet(r0) && istUmgerechnet(r1));
    EXPECT_FALSE(da(verwaist));
    EXPECT_TRUE(da(gehalten));
    for (const Posten& p : {r0, r1}) std::filesystem::remove(*p.ergebnisPfad);
    std::filesystem::remove(gehalten);
  }
  {
    // No run at all: the signals go with the Signalvorrat.
    Signalvorrat vorrat(vielPlatz());
    for (size_t i = 0; i < 4; ++i)
      vorrat.missUndBehalte(liste[i].pfad, zielFuer(liste[i], einstellungen()), 432.0 / 440.0);
    EXPECT_EQ(signale(ordner_.pfad()).size(), 4u);
  }
  EXPECT_TRUE(signale(ordner_.pfad()).empty());
}

// Once the album is stretched, its first source gets other audio (and
// another length) and its third track's signal loses its end: the changed
// source is not converted with the measurement of what it was (it fails,
// its kept signal goes), the damaged signal is stretched again; every other
// result is as ever.
TEST_F(Signalvorraete, VeraenderteQuelleScheitertBeschaedigtesSignalWirdNeuGestreckt) {
  std::vector<Posten> liste = legeAn();
  liste.pop_back();
  const Ausgang bezugVorher = zweimalGestreckt(liste);

  Signalvorrat vorrat(vielPlatz());
  Ausgang a;
  a.posten = fuehreAlbenweiseAus(liste, einstellungen(),
                                 {.gleichzeitig = 1, .vorrat = &vorrat, .albumpass = [&](int zahl, int) {
                                    if (zahl != 3) return;
                                    ton(liste[0].pfad, 0.25, 0.6f, {{"ALBUM", "Reise"}, {"ALBUMARTIST", "Anna"}});
                                    const std::string s = signalVon(liste[2]);
                                    std::filesystem::resize_file(s, std::filesystem::file_size(s) - 4096);
                                  }});
  nimmErgebnisse(a);
  EXPECT_EQ(vorrat.stand().benutzt, 2);  // the second track and the WAV
  EXPECT_TRUE(zwischendateien(ordner_.pfad()).empty());
  EXPECT_EQ(a.posten[0].absicht, Absicht::fehler);
  EXPECT_EQ(a.posten[0].bemerkung, lok("fehler.quelleGeaendert", std::string("01.flac")));
  EXPECT_FALSE(da(zielFuer(liste[0], einstellungen())));
  EXPECT_EQ(a.ton.count(liste[0].pfad), 0u);
  for (size_t i = 1; i < liste.size(); ++i) {
    SCOPED_TRACE(liste[i].name);
    EXPECT_EQ(a.posten[i].bemerkung, bezugVorher.posten[i].bemerkung);
    EXPECT_TRUE(a.ton[liste[i].pfad] == bezugVorher.ton.at(liste[i].pfad));
  }
}

// Album by album, stretching once, gives what stretching every file twice
// gives, sample for sample, with one worker (an album stretched, then
// written, then the next one begun) as with several; a stop keeps the albums
// that were written and leaves the rest untaken.
TEST_F(Signalvorraete, AlbenweiseWieZweimalGestreckt) {
  std::vector<Posten> liste = legeAn();
  const std::map<std::string, std::string> zweite = {{"ALBUM", "Zweite"}, {"ALBUMARTIST", "Anna"}};
  for (int i = 1; i <= 2; ++i) {
    const std::string p = ordner_ / ("Z" + std::to_string(i) + ".flac");
    ton(p, 0.3, 1.1f, zweite);
    liste.push_back(posten(p));
  }
  const Ausgang bezug = zweimalGestreckt(liste);
  ASSERT_EQ(bezug.ton.size(), 6u);
  uint64_t reise = 0;
  for (size_t i : {0, 1, 2}) reise += signalbytes(liste[i].pfad);

  for (int arbeiter : {1, 3}) {
    SCOPED_TRACE(arbeiter);
    Signalvorrat vorrat(vielPlatz());
    std::mutex schloss;
    std::vector<std::string> reihe;  // "b " + name when its work begins, "e " + name when it is stored
    const auto notiere = [&](const std::string& was) {
      std::lock_guard<std::mutex> h(schloss);
      reihe.push_back(was);
    };
    Ausgang a;
    a.posten = fuehreAlbenweiseAus(liste, einstellungen(),
                                   {.gleichzeitig = arbeiter,
                                    .beginnt = [&](const Posten& p) { notiere("b " + p.name); },
                                    .beendet = [&](int, const Posten& p) { notiere("e " + p.name); },
                                    .vorrat = &vorrat});
    nimmErgebnisse(a);
    wieBezug(a, bezug);
    EXPECT_TRUE(zwischendateien(ordner_.pfad()).empty());
    EXPECT_EQ(vorrat.stand().behalten, 0);
    EXPECT_EQ(vorrat.stand().benutzt, 6);  // every result written from its kept signal
    if (arbeiter == 1) {
      // One worker: an album is stretched, then written, then the next one
      // begins; the duplicate target is stretched for its album's peak only.
      EXPECT_EQ(reihe, (std::vector<std::string>{"b 01.flac", "b 02.flac", "b 03.flac", "e 01.flac", "e 02.flac",
                                                 "e 03.flac", "b Einzeln.wav", "e Einzeln.wav", "b Z1.flac", "b Z2.flac",
                                                 "e Z1.flac", "e Z2.flac"}));
      EXPECT_EQ(vorrat.stand().hoechstensBytes, reise);
    }
  }

  // Stopped once the first album is written: it stays, the others are not
  // taken and no signal is left.
  Signalvorrat vorrat(vielPlatz());
  std::atomic<int> fertig{0};
  const std::vector<Posten> r = fuehreAlbenweiseAus(
      liste, einstellungen(),
      {.gleichzeitig = 1, .beendet = [&](int, const Posten&) { ++fertig; }, .abbrechen = [&] { return fertig >= 3; },
       .vorrat = &vorrat});
  for (size_t i = 0; i < r.size(); ++i) {
    SCOPED_TRACE(r[i].name);
    EXPECT_EQ(istUmgerechnet(r[i]), i < 3);
    if (i != 4) {
      EXPECT_EQ(r[i].absicht, Absicht::umrechnen);
    }
  }
  EXPECT_EQ(fertig, 3);
  EXPECT_TRUE(signale(ordner_.pfad()).empty());
}

// A small file system for real (a tmpfs of its own each): with less free
// than the margin a signal needs, nothing is kept, every file is stretched
// twice and the first result says so, once; the results are those of a
// roomy disk. On one that the results themselves overfill, every item is
// converted whole or fails with nothing at its place. Either way nothing
// hidden stays and no source changes.
TEST_F(Signalvorraete, KleinerDatentraeger) {
  const std::string vorlage = ordner_ / "Vorlage";
  std::filesystem::create_directory(vorlage);
  const std::map<std::string, std::string> album = {{"ALBUM", "Reise"}, {"ALBUMARTIST", "Anna"}};
  for (int i = 1; i <= 3; ++i) ton(vorlage + "/0" + std::to_string(i) + ".flac", 1.0 + 0.1 * i, 0.5f, album);
  ton(vorlage + "/Einzeln.flac", 1.0, 1.2f);
  uint64_t quellbytes = 0;
  const auto auftrag = [&](const std::string& ordner) {
    std::vector<Posten> liste;
    for (const char* n : {"01.flac", "02.flac", "03.flac", "Einzeln.flac"}) {
      std::filesystem::copy_file(vorlage + "/" + n, ordner + "/" + n);
      liste.push_back(posten(ordner + "/" + n));
    }
    return liste;
  };
  for (const auto& e : std::filesystem::directory_iterator(vorlage)) quellbytes += e.file_size();

  std::map<std::string, Kanaele> geraeumig;  // by name
  {
    const std::string dort = ordner_ / "Geraeumig";
    std::filesystem::create_directory(dort);
    Signalvorrat vorrat(vielPlatz());
    const Ausgang a = wandle(auftrag(dort), vorrat);
    ASSERT_EQ(vorrat.stand().benutzt, 4);
    for (const auto& [pfad, k] : a.ton) geraeumig[Pfadteile::name(pfad)] = k;
  }

  struct Fall {
    const char* name;
    std::string groesse;
    bool allesPasst;
  };
  const Fall faelle[] = {
      {"64 MB", "64m", true},
      {"knapp ueber den Quellen", std::to_string(quellbytes + 96 * 1024), false},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    ablagetest::Tmpfs klein(ordner_ / f.name, f.groesse);
    ABLAGE_BRAUCHT(klein.bereit());
    const std::vector<Posten> liste = auftrag(klein.pfad());
    Signalvorrat vorrat;  // the file system's own figures
    const std::vector<Posten> r =
        fuehreAlbenweiseAus(liste, einstellungen(), {.gleichzeitig = 1, .vorrat = &vorrat});
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(vorrat.stand().gestreckt, 0);
    EXPECT_EQ(vorrat.stand().zuWenigPlatz, 4);
    int gesagt = 0, umgerechnet = 0;
    for (const Posten& p : r) {
      SCOPED_TRACE(p.name);
      EXPECT_EQ(tontest::liesBytes(p.pfad), tontest::liesBytes(vorlage + "/" + p.name));
      if (!istUmgerechnet(p)) {
        EXPECT_EQ(p.absicht, Absicht::fehler);
        EXPECT_FALSE(da(zielFuer(p, einstellungen())));
        continue;
      }
      ++umgerechnet;
      gesagt += p.bemerkung.value_or("").find(lok("hinweis.zweimalGestreckt")) != std::string::npos;
      ASSERT_TRUE(ergebnisPlausibel(p.pfad, *p.ergebnisPfad));
      if (f.allesPasst) {
        EXPECT_TRUE(Tondatei::lies(*p.ergebnisPfad).kanaele == geraeumig.at(p.name));
      }
    }
    EXPECT_GT(umgerechnet, 0);
    EXPECT_EQ(gesagt, 1);
    EXPECT_EQ(umgerechnet == 4, f.allesPasst);
    EXPECT_TRUE(zwischendateien(klein.pfad()).empty());
  }
}

// A twelve-track album, each track a little different.
std::vector<Posten> zwoelf(const std::string& ordner) {
  std::vector<Posten> liste;
  for (int i = 1; i <= 12; ++i) {
    const std::string p = ordner + "/" + (i < 10 ? "0" : "") + std::to_string(i) + ".flac";
    ton(p, 0.3 + 0.02 * i, 0.3f + 0.07f * float(i % 6), {{"ALBUM", "Lang"}, {"ALBUMARTIST", "Anna"}});
    liste.push_back(posten(p));
  }
  return liste;
}

// Stopped after the fifth track of a twelve-track album is stretched: the
// album is not written, the five stretches stay hidden with their trailers
// and outlive the leftover sweep; the next run takes them up, stretches
// only the other seven (counted), writes the album sample for sample as one
// uninterrupted run does and leaves nothing.
TEST_F(Signalvorraete, AngehaltenesAlbumWirdOhneNeuesStreckenFertig) {
  const std::vector<Posten> liste = zwoelf(ordner_.pfad());
  Ausgang bezug;
  bezug.posten = fuehreAlbenweiseAus(liste, einstellungen(), {.gleichzeitig = 1});
  nimmErgebnisse(bezug);
  ASSERT_EQ(bezug.ton.size(), 12u);

  std::atomic<int> gestreckt{0};
  {
    Signalvorrat vorrat(vielPlatz());
    const std::vector<Posten> r = fuehreAlbenweiseAus(
        liste, einstellungen(),
        {.gleichzeitig = 1, .abbrechen = [&] { return gestreckt >= 5; }, .vorrat = &vorrat,
         .albumpass = [&](int fertig, int) { gestreckt = fertig; }});
    for (const Posten& p : r) EXPECT_FALSE(istUmgerechnet(p)) << p.name;
    const Signalvorrat::Stand s = vorrat.stand();
    EXPECT_EQ(s.gestreckt, 5);
    EXPECT_EQ(s.aufbewahrt, 5);
    EXPECT_EQ(s.behalten, 0);
  }
  std::vector<std::string> erwartet;
  for (size_t i = 0; i < 5; ++i) erwartet.push_back(Pfadteile::name(signalVon(liste[i])));
  std::sort(erwartet.begin(), erwartet.end());
  EXPECT_EQ(signale(ordner_.pfad()), erwartet);
  for (size_t i = 0; i < 5; ++i) EXPECT_TRUE(nachsatz(signalVon(liste[i]))) << liste[i].name;
  // Another run's sweep, a day later, leaves them for the next run.
  EXPECT_EQ(raeumeReste(liste, std::chrono::system_clock::now() + std::chrono::hours(24)), 0);
  EXPECT_EQ(signale(ordner_.pfad()), erwartet);

  Signalvorrat vorrat(vielPlatz());
  Ausgang weiter;
  weiter.posten = fuehreAlbenweiseAus(liste, einstellungen(), {.gleichzeitig = 3, .vorrat = &vorrat});
  const Signalvorrat::Stand s = vorrat.stand();
  EXPECT_EQ(s.uebernommen, 5);
  EXPECT_EQ(s.gestreckt, 7);
  EXPECT_EQ(s.benutzt, 12);
  EXPECT_EQ(s.aufbewahrt, 0);
  nimmErgebnisse(weiter);
  wieBezug(weiter, bezug);
  EXPECT_TRUE(zwischendateien(ordner_.pfad()).empty());
}

// How long a kept signal waits: the leftover sweep leaves one alone while it
// can serve a later run, and removes it once its source changed or went,
// its result is there, it is a week old, or it proves nothing (a stretch cut
// short); never while a writer holds it.
TEST_F(Signalvorraete, AufbewahrteSignaleUndIhreFrist) {
  using std::chrono::system_clock;
  const auto woche =
      std::chrono::duration_cast<system_clock::duration>(std::chrono::duration<double>(signalAufbewahrungSekunden));
  struct Fall {
    const char* name;
    std::function<void(const Posten&, const std::string& signal)> danach;
    system_clock::duration alter;  // how long after the signal was finished the sweep comes
    bool bleibt;
  };
  const Fall faelle[] = {
      {"unberuehrt", [](const Posten&, const std::string&) {}, std::chrono::hours(24), true},
      {"kurz vor Ablauf", [](const Posten&, const std::string&) {}, woche - std::chrono::minutes(5), true},
      {"eine Woche alt", [](const Posten&, const std::string&) {}, woche, false},
      {"Quelle geaendert", [](const Posten& p, const std::string&) { ton(p.pfad, 0.31, 0.6f); }, {}, false},
      {"Quelle weg", [](const Posten& p, const std::string&) { std::filesystem::remove(p.pfad); }, {}, false},
      {"Ergebnis da",
       [](const Posten& p, const std::string&) { tontest::schreibeBytes(zielFuer(p, einstellungen()), {1, 2, 3}); },
       {}, false},
      {"abgeschnitten",
       [](const Posten&, const std::string& s) {
         std::filesystem::resize_file(s, std::filesystem::file_size(s) - 3);
       },
       {}, false},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    TempOrdner o;
    const std::string q = o / "a.flac";
    ton(q, 0.3, 0.5f, {{"ALBUM", "Kurz"}});
    ton(o / "b.flac", 0.3, 0.5f, {{"ALBUM", "Kurz"}});
    const std::vector<Posten> liste = {posten(q), posten(o / "b.flac")};
    {
      Signalvorrat vorrat(vielPlatz());
      std::atomic<int> gestreckt{0};
      fuehreAlbenweiseAus(liste, einstellungen(),
                          {.gleichzeitig = 1, .abbrechen = [&] { return gestreckt >= 1; }, .vorrat = &vorrat,
                           .albumpass = [&](int fertig, int) { gestreckt = fertig; }});
    }
    const std::string signal = signalVon(liste[0]);
    ASSERT_TRUE(da(signal));
    const struct timespec fertig = lauftest::mtime(signal);
    const system_clock::time_point wann =
        system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(
            std::chrono::seconds(fertig.tv_sec) + std::chrono::nanoseconds(fertig.tv_nsec))) +
        f.alter;
    f.danach(liste[0], signal);
    // Held by a writer, it stays whatever it is.
    {
      const int fd = ::open(signal.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::flock(fd, LOCK_EX), 0);
      raeumeReste(liste, wann);
      EXPECT_TRUE(da(signal));
      ::close(fd);
    }
    EXPECT_EQ(raeumeReste(liste, wann), f.bleibt ? 0 : 1);
    EXPECT_EQ(da(signal), f.bleibt);
  }
}

}  // namespace
