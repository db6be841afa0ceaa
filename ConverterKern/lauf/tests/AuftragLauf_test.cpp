#include "ConverterKern/lauf/AuftragLauf.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "ConverterKern/ablage/EinpflegenLauf.h"
#include "ConverterKern/ablage/Ersetzen.h"
#include "ConverterKern/umrechnung/Begrenzer.h"
#include "Etiketten/Metadaten.h"
#include "Etiketten/Hersteller.h"
#include "ConverterKern/testhilfe/LaufTestHilfe.h"
#include "ConverterKern/allgemein/Sprache.h"
#include "TovraneCore/Texte.h"
#include "ConverterKern/umrechnung/Umrechnung.h"
#include "ConverterKern/lauf/AuftragReste.h"
#include "ConverterKern/lauf/AuftragAlbum.h"
#include "TovraneStretch/TovraneStretch.h"
#include "ConverterKern/testhilfe/UmrechnungHilfe.h"
#include "TovraneCore/Dateien.h"

namespace {

using namespace Auftrag;
using lauftest::einstellungen;
using lauftest::posten;
using lauftest::TempOrdner;
using lauftest::ton;
using lauftest::zwischendateien;
using tontest::liesBytes;

class Lauf : public ::testing::Test {
 protected:
  void SetUp() override { Texte::setzeSprache("de"); }
  TempOrdner ordner_;
};

bool gueltigesUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

TEST(LaufGrundlagen, KennungUndGleichzeitigkeit) {
  EXPECT_EQ(programmkennung().rfind("QUENLAR Converter ", 0), 0u);
  EXPECT_GT(programmkennung().size(), std::string("QUENLAR Converter ").size());
  cpu_set_t satz;
  ASSERT_EQ(::sched_getaffinity(0, sizeof satz, &satz), 0);
  EXPECT_EQ(empfohleneGleichzeitigkeit(), std::max(1, CPU_COUNT(&satz) - 1));
}

TEST(LaufGrundlagen, ZwischennameBleibtInDerNamensgrenze) {
  EXPECT_EQ(zwischenpfad("/M/Lied (432 Hz).flac"), "/M/.Lied (432 Hz).teil.flac");
  EXPECT_EQ(zwischenpfad("/M/a.b (432 Hz).m4a"), "/M/.a.b (432 Hz).teil.m4a");

  // Result names at the limit, in one-, two-, three- and four-byte letters:
  // the intermediate must fit in 255 bytes, end its stem on a character
  // boundary, be recognised by the sweep, and differ for different names.
  const std::string zeichen[] = {"a", "\xC3\xA4", "\xE6\xBC\xA2", "\xF0\x9F\x8E\xB5"};
  for (const std::string& z : zeichen) {
    std::set<std::string> gesehen;
    for (int variante = 0; variante < 3; ++variante) {
      std::string stamm;
      while (stamm.size() + z.size() + 16 <= 255) stamm += z;
      stamm += std::string(1, char('x' + variante));
      const std::string name = stamm + " (432 Hz).flac";
      ASSERT_LE(name.size(), 255u);
      const std::string zname = Pfadteile::name(zwischenpfad("/M/" + name));
      EXPECT_LE(zname.size(), 255u) << z;
      EXPECT_TRUE(gueltigesUtf8(zname)) << z;
      EXPECT_TRUE(istZwischenname(zname)) << zname;
      EXPECT_EQ(zname.substr(zname.size() - 10), ".teil.flac" + std::string()) << zname;
      gesehen.insert(zname);
    }
    EXPECT_EQ(gesehen.size(), 3u) << "different long names share an intermediate";
  }
}

TEST_F(Lauf, PlausibilitaetNachLaengen) {
  // Silent mono files of given lengths (silence keeps FLAC tiny).
  const auto schreibe = [&](const std::string& name, size_t rahmen) {
    const std::string p = ordner_ / name;
    Tondatei::schreibe(Tondatei::Inhalt({std::vector<float>(rahmen, 0.0f)}, 44100, Tondatei::Format::flac, 16), p);
    return p;
  };
  const std::string q = schreibe("q.flac", 441000);
  EXPECT_TRUE(ergebnisPlausibel(q, schreibe("a.flac", 445000)));   // 4000 apart, 4410 allowed
  EXPECT_FALSE(ergebnisPlausibel(q, schreibe("b.flac", 446000)));  // 5000 apart
  const std::string kurz = schreibe("k.flac", 1000);
  EXPECT_TRUE(ergebnisPlausibel(kurz, schreibe("c.flac", 5096)));  // short source: 4096 allowed
  EXPECT_FALSE(ergebnisPlausibel(kurz, schreibe("d.flac", 5097)));
  tontest::schreibeBytes(ordner_ / "kaputt.flac", {'f', 'L', 'a', 'C', 0, 0});
  EXPECT_FALSE(ergebnisPlausibel(q, ordner_ / "kaputt.flac"));
  EXPECT_FALSE(ergebnisPlausibel(q, ordner_ / "fehlt.flac"));
  // An unreadable source skips the length comparison.
  EXPECT_TRUE(ergebnisPlausibel(ordner_ / "fehlt.flac", schreibe("e.flac", 99)));
}

TEST_F(Lauf, NichtsZuTunLaesstDenPostenWieErIst) {
  const std::string q = ordner_ / "Lied.flac";
  ton(q);
  Posten ohneTonhoehe = posten(q);
  ohneTonhoehe.gemessenHz.reset();
  Posten anderer = posten(q);
  anderer.absicht = Absicht::schonAmZiel;
  anderer.bemerkung = "am Ziel";
  anderer.grundbemerkung.reset();  // filled from the note
  for (const Posten& p : {ohneTonhoehe, anderer}) {
    const Posten r = fuehreAus(p, einstellungen());
    Posten erwartet = p;
    erwartet.grundbemerkung = p.grundbemerkung ? p.grundbemerkung : p.bemerkung;
    EXPECT_EQ(r, erwartet);
  }
  EXPECT_TRUE(zwischendateien(ordner_.pfad()).empty());
  EXPECT_FALSE(lauftest::da(ordner_ / "Lied (432 Hz).flac"));

  // A pitch that is no usable number fails with the factor error.
  Posten null = posten(q, 0.0);
  const Posten r = fuehreAus(null, einstellungen());
  EXPECT_EQ(r.absicht, Absicht::fehler);
  EXPECT_EQ(r.bemerkung, std::string(Umrechnung::Fehler::faktorUnzulaessig(432.0 / 0.0).what()));
}

TEST_F(Lauf, GanzerAuftragParallel) {
  // Three sources without album tags (each a unit of its own), each of a
  // different kind of name; a WAV source gives FLAC.
  const std::vector<std::string> namen = {"Eins.flac", "Zwei.wav", "Drei Lied.flac"};
  std::vector<Posten> liste;
  std::map<std::string, std::vector<uint8_t>> vorher;
  for (size_t i = 0; i < namen.size(); ++i) {
    const std::string p = ordner_ / namen[i];
    ton(p, i == 0 ? 3.2 : 0.3, 0.4f + 0.1f * float(i));  // the first long enough for progress reports
    lauftest::setzeMtime(p, 1500000000 + time_t(i) * 1000, 123456789);
    vorher[p] = liesBytes(p);
    liste.push_back(posten(p));
  }
  // Items not decided for conversion stay as they are.
  Posten fremd{.pfad = ordner_ / "notiz.txt", .name = "notiz.txt", .format = "TXT", .absicht = Absicht::formatUnbekannt,
               .bemerkung = "x", .grundbemerkung = "x"};
  liste.insert(liste.begin() + 1, fremd);

  // Every worker waits in `beginnt` (the item's stretch begins) until all
  // three items are begun: this only finishes when the three single files
  // are worked on side by side.
  std::mutex m;
  std::condition_variable cv;
  int begonnen = 0;
  bool alleGleichzeitig = true;
  std::set<int> zahlen;
  std::vector<std::string> beendetMit;
  std::atomic<int> fortschritte{0};
  const auto ergebnis = fuehreAlbenweiseAus(liste, einstellungen(),
                                      {.gleichzeitig = 8,
                                       .beginnt =
                                           [&](const Posten&) {
                                             std::unique_lock<std::mutex> l(m);
                                             ++begonnen;
                                             cv.notify_all();
                                             if (!cv.wait_for(l, std::chrono::seconds(5),
                                                              [&] { return begonnen >= 3; }))
                                               alleGleichzeitig = false;
                                           },
                                       .beendet =
                                           [&](int zahl, const Posten& p) {
                                             std::lock_guard<std::mutex> l(m);
                                             zahlen.insert(zahl);
                                             beendetMit.push_back(p.name);
                                           },
                                       .fortschrittJe =
                                           [&](const Kennung&, double f) {
                                             EXPECT_GE(f, 0.0);
                                             EXPECT_LE(f, 1.0);
                                             ++fortschritte;
                                           }});
  EXPECT_TRUE(alleGleichzeitig);
  EXPECT_EQ(zahlen, (std::set<int>{1, 2, 3}));
  EXPECT_EQ(beendetMit.size(), 3u);
  EXPECT_GT(fortschritte.load(), 0);

  ASSERT_EQ(ergebnis.size(), 4u);
  EXPECT_EQ(ergebnis[1], fremd);
  const std::vector<std::string> erwartet = {"Eins (432 Hz).flac", "Zwei (432 Hz).flac", "Drei Lied (432 Hz).flac"};
  const size_t plaetze[] = {0, 2, 3};
  for (size_t i = 0; i < 3; ++i) {
    const Posten& r = ergebnis[plaetze[i]];
    EXPECT_EQ(r.id(), liste[plaetze[i]].id());
    EXPECT_EQ(r.absicht, Absicht::umrechnen) << r.bemerkung.value_or("");
    ASSERT_TRUE(r.ergebnisPfad);
    EXPECT_EQ(*r.ergebnisPfad, ordner_ / erwartet[i]);
    EXPECT_TRUE(istUmgerechnet(r));
    EXPECT_EQ(Tondatei::kopf(*r.ergebnisPfad).format, Tondatei::Format::flac);
    // Marked, dated like its source, the source untouched.
    const auto marke = Metadaten::herkunft(*r.ergebnisPfad);
    ASSERT_TRUE(marke);
    EXPECT_NE(marke->find("432"), std::string::npos) << *marke;
    EXPECT_NE(Metadaten::etiketten(*r.ergebnisPfad)[std::string(Metadaten::herkunftsDatenFeld)].find(programmkennung()),
              std::string::npos);
    const auto q = lauftest::mtime(r.pfad), z = lauftest::mtime(*r.ergebnisPfad);
    EXPECT_EQ(q.tv_sec, z.tv_sec);
    EXPECT_EQ(q.tv_nsec, z.tv_nsec);
    EXPECT_EQ(liesBytes(r.pfad), vorher[r.pfad]);
    // The note starts with the decision's note.
    ASSERT_TRUE(r.bemerkung);
    EXPECT_EQ(r.bemerkung->rfind("440.0 \xE2\x86\x92 432.0 Hz", 0), 0u) << *r.bemerkung;
    EXPECT_EQ(r.grundbemerkung, liste[plaetze[i]].bemerkung);
  }
  EXPECT_EQ(Hersteller::kennung, programmkennung());
  EXPECT_TRUE(zwischendateien(ordner_.pfad()).empty());
}

TEST_F(Lauf, OhneUmrechnenUndMitSofortigemHalt) {
  const std::string q = ordner_ / "Lied.flac";
  ton(q);
  bool gerufen = false;
  const auto ruf = [&](const Posten&) { gerufen = true; };
  // Nothing to convert: back at once, no callback.
  Posten nichts = posten(q);
  nichts.absicht = Absicht::keinTon;
  EXPECT_EQ(fuehreAlbenweiseAus({nichts}, einstellungen(), {.beginnt = ruf}), std::vector<Posten>{nichts});
  // Stop from the start: no item is taken, the umrechnen items come back
  // unchanged and count as not converted.
  const std::vector<Posten> liste = {posten(q)};
  const auto r = fuehreAlbenweiseAus(liste, einstellungen(), {.beginnt = ruf, .abbrechen = [] { return true; }});
  EXPECT_EQ(r, liste);
  EXPECT_FALSE(istUmgerechnet(r[0]));
  EXPECT_FALSE(gerufen);
  EXPECT_FALSE(lauftest::da(ordner_ / "Lied (432 Hz).flac"));
}

TEST_F(Lauf, HaltNachDemErstenPosten) {
  std::vector<Posten> liste;
  for (const char* n : {"a.flac", "b.flac", "c.flac"}) {
    ton(ordner_ / n, 0.2);
    liste.push_back(posten(ordner_ / n));
  }
  std::atomic<int> fertig{0};
  const auto r = fuehreAlbenweiseAus(liste, einstellungen(),
                                     {.gleichzeitig = 1,
                                .beendet = [&](int, const Posten&) { ++fertig; },
                                .abbrechen = [&] { return fertig.load() >= 1; }});
  ASSERT_EQ(r.size(), 3u);
  EXPECT_TRUE(istUmgerechnet(r[0]));
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(r[i], liste[i]);
    EXPECT_FALSE(istUmgerechnet(r[i]));
  }
}

// Giving up (Ctrl-C on the command line) stops the item in work at once:
// its intermediate goes, nothing lies at its result location, and it comes
// back as it went in, not finished.
TEST_F(Lauf, AufgebenMittenImPosten) {
  std::vector<Posten> liste;
  for (const char* n : {"a.flac", "b.flac", "c.flac"}) {
    ton(ordner_ / n, 4.0);  // long enough for the conversion to report progress
    liste.push_back(posten(ordner_ / n));
  }
  std::atomic<int> fertig{0}, nachbehandelt{0}, begonnen{0};
  const auto r = fuehreAlbenweiseAus(liste, einstellungen(),
                                     {.gleichzeitig = 1,
                                .beginnt = [&](const Posten&) { ++begonnen; },
                                .beendet = [&](int, const Posten&) { ++fertig; },
                                .nachbehandlung =
                                    [&](const Posten& p) {
                                      ++nachbehandelt;
                                      return p;
                                    },
                                .aufgeben = [&] { return fertig.load() >= 1; }});
  ASSERT_EQ(r.size(), 3u);
  EXPECT_TRUE(istUmgerechnet(r[0]));
  EXPECT_EQ(r[1], liste[1]);  // given up in the middle
  EXPECT_EQ(r[2], liste[2]);  // never taken
  EXPECT_EQ(begonnen.load(), 2);
  EXPECT_EQ(fertig.load(), 1);
  EXPECT_EQ(nachbehandelt.load(), 1);
  EXPECT_FALSE(lauftest::da(ordner_ / "b (432 Hz).flac"));
  EXPECT_EQ(zwischendateien(ordner_.pfad()), std::vector<std::string>{});
}

TEST_F(Lauf, NullArbeiterHeisstEiner) {
  std::vector<Posten> liste;
  for (const char* n : {"a.flac", "b.flac"}) {
    ton(ordner_ / n, 0.1);
    liste.push_back(posten(ordner_ / n));
  }
  std::atomic<int> gleichzeitig{0}, hoechstens{0};
  const auto r = fuehreAlbenweiseAus(liste, einstellungen(),
                                     {.gleichzeitig = 0,
                                .beginnt =
                                    [&](const Posten&) {
                                      const int jetzt = ++gleichzeitig;
                                      int alt = hoechstens.load();
                                      while (jetzt > alt && !hoechstens.compare_exchange_weak(alt, jetzt)) {
                                      }
                                      std::this_thread::sleep_for(std::chrono::milliseconds(30));
                                    },
                                .beendet = [&](int, const Posten&) { --gleichzeitig; }});
  EXPECT_EQ(hoechstens.load(), 1);
  EXPECT_TRUE(istUmgerechnet(r[0]) && istUmgerechnet(r[1]));
}

// The workers of a window's run (nachrangig) work below the caller's
// priority, each thread on its own: a nice value 10 steps down and the
// batch class; those of the command line's run work at the caller's. The
// caller's thread stays as it is either way.
TEST_F(Lauf, NachrangigeArbeiter) {
  const std::string q = ordner_ / "Lied.flac";
  ton(q, 0.2);
  const auto stufe = [] { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())); };
  const int stufeHier = stufe(), klasseHier = ::sched_getscheduler(0);
  for (const bool nachrangig : {false, true}) {
    SCOPED_TRACE(nachrangig);
    std::atomic<int> stufeDort{-100}, klasseDort{-1};
    const std::vector<Posten> r = fuehreAlbenweiseAus({posten(q)}, einstellungen(),
                                                      {.nachrangig = nachrangig, .beginnt = [&](const Posten&) {
                                                         stufeDort = stufe();
                                                         klasseDort = ::sched_getscheduler(0);
                                                       }});
    ASSERT_TRUE(istUmgerechnet(r[0])) << r[0].bemerkung.value_or("");
    std::filesystem::remove(*r[0].ergebnisPfad);
    EXPECT_EQ(stufeDort.load(), nachrangig ? std::min(stufeHier + 10, 19) : stufeHier);
    EXPECT_EQ(klasseDort.load(), nachrangig ? SCHED_BATCH : klasseHier);
    EXPECT_EQ(stufe(), stufeHier);
    EXPECT_EQ(::sched_getscheduler(0), klasseHier);
  }
}

TEST_F(Lauf, FehlschlagHinterlaesstNichts) {
  // A file that claims to be FLAC but is not: the conversion fails.
  const std::string kaputt = ordner_ / "Kaputt.flac";
  tontest::schreibeBytes(kaputt, {'f', 'L', 'a', 'C', 0, 0, 0, 34, 1, 2, 3});
  const auto vorher = liesBytes(kaputt);
  const Posten r = fuehreAlbenweiseAus({posten(kaputt)}, einstellungen())[0];
  EXPECT_EQ(r.absicht, Absicht::fehler);
  EXPECT_TRUE(r.bemerkung && !r.bemerkung->empty());
  EXPECT_FALSE(r.ergebnisPfad);
  EXPECT_FALSE(lauftest::da(ordner_ / "Kaputt (432 Hz).flac"));
  EXPECT_TRUE(zwischendateien(ordner_.pfad()).empty());
  EXPECT_EQ(liesBytes(kaputt), vorher);

  // A result folder that cannot take files (the source's folder is gone
  // under the item): fails, nothing written anywhere.
  const Posten weg = fuehreAus(posten(ordner_ / "fehlt/Lied.flac"), einstellungen());
  EXPECT_EQ(weg.absicht, Absicht::fehler);
}

// A stretcher that fails part-way fails the item with its reason, with and
// without an album gain (the writing pass, the measuring pass); nothing with
// a gap is left, under the result's name or hidden.
TEST_F(Lauf, GescheiterteVerschiebungLaesstDenPostenScheitern) {
  struct Entschaerfen {
    ~Entschaerfen() { tn_stretch_probe_fail_piece(-1); }
  } entschaerfen;
  const std::string q = ordner_ / "Lied.flac";
  ton(q, 1.0);
  for (const std::optional<float> daempfung : {std::optional<float>(0.8f), std::optional<float>()}) {
    SCOPED_TRACE(daempfung ? "mit Albumdaempfung" : "ohne");
    tn_stretch_probe_fail_piece(1);
    const Posten r = fuehreAus(posten(q), einstellungen(), daempfung);
    EXPECT_EQ(r.absicht, Absicht::fehler);
    EXPECT_NE(r.bemerkung.value_or("").find("Tonhöhenverschiebung"), std::string::npos) << r.bemerkung.value_or("");
    EXPECT_FALSE(r.ergebnisPfad);
    EXPECT_FALSE(lauftest::da(ordner_ / "Lied (432 Hz).flac"));
    EXPECT_TRUE(zwischendateien(ordner_.pfad()).empty());
  }
}

// A source that ends before its header says is converted with the gap
// filled, and the note tells how much is missing in a figure that says
// something: milliseconds below a second, never "0.0 seconds".
TEST_F(Lauf, FehlendeQuellrahmenInDerBemerkung) {
  struct Fall {
    uint32_t rahmen;  // more than the 22.05 kHz source holds
    const char* hinweis;
  } faelle[] = {
      {2, "Quelle nicht ganz lesbar: es fehlt weniger als 1 ms"},
      {100, "Quelle nicht ganz lesbar: 5 ms fehlen"},
      {21939, "Quelle nicht ganz lesbar: 995 ms fehlen"},
      {22040, "Quelle nicht ganz lesbar: 1.0 Sekunden fehlen"},
      {33075, "Quelle nicht ganz lesbar: 1.5 Sekunden fehlen"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.rahmen);
    TempOrdner o;
    const std::string q = o / "kurz.wav";
    ton(q, 0.4);
    umrechnungtest::behaupteMehr(q, f.rahmen);
    ASSERT_EQ(Tondatei::kopf(q).laenge, 8820 + f.rahmen);
    const Posten r = fuehreAus(posten(q), einstellungen(), 1.0f);
    ASSERT_TRUE(istUmgerechnet(r)) << r.bemerkung.value_or("");
    EXPECT_TRUE(r.quelleUnvollstaendig);
    ASSERT_TRUE(r.bemerkung);
    EXPECT_NE(r.bemerkung->find(std::string(" \xC2\xB7 ") + f.hinweis), std::string::npos) << *r.bemerkung;
    EXPECT_EQ(r.bemerkung->find("0.0 Sekunden"), std::string::npos) << *r.bemerkung;
  }
}

TEST_F(Lauf, VorhandenesZiel) {
  const std::string q = ordner_ / "Lied.flac";
  const std::string z = ordner_ / "Lied (432 Hz).flac";
  ton(q);
  // A foreign file that appeared after the decision: untouched.
  tontest::schreibeBytes(z, {'m', 'e', 'i', 'n', 's'});
  Posten r = fuehreAus(posten(q), einstellungen());
  EXPECT_EQ(r.absicht, Absicht::zielVorhanden);
  EXPECT_EQ(r.bemerkung, lok("grund.zielVorhanden", std::string("Lied (432 Hz).flac")));
  EXPECT_FALSE(r.ergebnisPfad);
  EXPECT_EQ(liesBytes(z), (std::vector<uint8_t>{'m', 'e', 'i', 'n', 's'}));
  EXPECT_TRUE(zwischendateien(ordner_.pfad()).empty());

  // A folder of that name: also left alone.
  std::filesystem::remove(z);
  std::filesystem::create_directory(z);
  EXPECT_EQ(fuehreAus(posten(q), einstellungen()).absicht, Absicht::zielVorhanden);
  std::filesystem::remove(z);

  // An earlier result (it carries the marker) is replaced.
  r = fuehreAus(posten(q), einstellungen());
  ASSERT_TRUE(istUmgerechnet(r)) << r.bemerkung.value_or("");
  struct stat alt {};
  ::stat(z.c_str(), &alt);
  r = fuehreAus(posten(q), einstellungen());
  ASSERT_TRUE(istUmgerechnet(r)) << r.bemerkung.value_or("");
  struct stat neu {};
  ::stat(z.c_str(), &neu);
  EXPECT_NE(alt.st_ino, neu.st_ino);
  EXPECT_TRUE(Metadaten::herkunft(z));
  EXPECT_TRUE(zwischendateien(ordner_.pfad()).empty());
}

TEST_F(Lauf, ZwischendateiAndererLaeufe) {
  const std::string q = ordner_ / "Lied.flac";
  ton(q);
  const std::string zw = ordner_ / ".Lied (432 Hz).teil.flac";

  // Another run writes the intermediate right now (it holds the lock): the
  // item fails and the other run's file stays as it is.
  tontest::schreibeBytes(zw, {'a', 'n', 'd', 'e', 'r', 's'});
  const int fd = ::open(zw.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  const Posten r = fuehreAus(posten(q), einstellungen());
  EXPECT_EQ(r.absicht, Absicht::fehler);
  EXPECT_EQ(r.bemerkung, lok("fehler.zwischenBelegt", std::string("Lied (432 Hz).flac")));
  EXPECT_EQ(liesBytes(zw), (std::vector<uint8_t>{'a', 'n', 'd', 'e', 'r', 's'}));
  EXPECT_FALSE(lauftest::da(ordner_ / "Lied (432 Hz).flac"));
  ::close(fd);

  // Left over from an interrupted attempt (nobody holds it): removed, and the
  // conversion goes ahead.
  const Posten s = fuehreAus(posten(q), einstellungen());
  EXPECT_TRUE(istUmgerechnet(s)) << s.bemerkung.value_or("");
  EXPECT_TRUE(zwischendateien(ordner_.pfad()).empty());
}

TEST_F(Lauf, DieSperreHaeltDenAufraeumerFern) {
  // While a conversion writes, its intermediate is locked: the leftover
  // sweep of another run, even with a clock far ahead, leaves it alone.
  const std::string q = ordner_ / "Lied.flac";
  ton(q, 3.2);  // long enough for progress reports while writing
  std::atomic<int> weggeraeumt{0};
  std::atomic<bool> gesehen{false};
  const Posten p = posten(q);
  const Posten r = fuehreAus(p, einstellungen(), 1.0f, [&](double) {
    if (!zwischendateien(ordner_.pfad()).empty()) gesehen = true;
    weggeraeumt += raeumeReste({p}, std::chrono::system_clock::now() + std::chrono::hours(24));
  });
  EXPECT_TRUE(gesehen.load());
  EXPECT_EQ(weggeraeumt.load(), 0);
  EXPECT_TRUE(istUmgerechnet(r)) << r.bemerkung.value_or("");
}

TEST_F(Lauf, NachbehandlungErsetztDasErgebnis) {
  const std::string q = ordner_ / "Lied.flac";
  ton(q);
  std::optional<Posten> gemeldet;
  const auto r = fuehreAlbenweiseAus({posten(q)}, einstellungen(),
                                     {.beendet = [&](int, const Posten& p) { gemeldet = p; },
                                .nachbehandlung =
                                    [](const Posten& p) {
                                      Posten n = p;
                                      n.bemerkung = "nachbehandelt";
                                      return n;
                                    }});
  ASSERT_TRUE(gemeldet);
  EXPECT_EQ(r[0].bemerkung, "nachbehandelt");
  EXPECT_EQ(*gemeldet, r[0]);

  // A follow-up that throws: the error lands in the item, the run goes on.
  std::filesystem::remove(ordner_ / "Lied (432 Hz).flac");
  const auto s =
      fuehreAlbenweiseAus({posten(q)}, einstellungen(),
                          {.nachbehandlung = [](const Posten&) -> Posten { throw std::runtime_error("kaputt"); }});
  EXPECT_EQ(s[0].absicht, Absicht::fehler);
  EXPECT_EQ(s[0].bemerkung, "kaputt");
}

TEST_F(Lauf, Bemerkungen) {
  // Decision note, lossy source, channels kept, album attenuation, in this
  // order; an album gain hands the conversion a fixed attenuation.
  const std::string q = ordner_ / "Lied.flac";
  ton(q, 0.4, 0.5f, {{"ALBUM", "Reise"}, {"ARTIST", "Anna"}});
  Posten p = posten(q);
  p.quelleVerlustbehaftet = true;
  p.format = "AAC";
  p.kanalzahl = 6;
  const Posten r = fuehreAus(p, einstellungen(), 0.8f);
  ASSERT_TRUE(istUmgerechnet(r)) << r.bemerkung.value_or("");
  EXPECT_NEAR(r.gedaempftUm, 0.2f, 1e-6);
  const float db = -20.0f * std::log10(1.0f - r.gedaempftUm);
  const std::string erwartet = "440.0 \xE2\x86\x92 432.0 Hz \xC2\xB7 Quelle ist verlustbehaftet (AAC) \xE2\x80\x94 " +
                               lok("grund.verlustfrei") + " \xC2\xB7 6 Kan\xC3\xA4le erhalten \xC2\xB7 " +
                               lok("grund.gedaempftAlbumName", double(db), std::string("Reise"));
  EXPECT_EQ(r.bemerkung, erwartet);

  // Without an album gain the file's own attenuation note.
  std::filesystem::remove(*r.ergebnisPfad);
  const std::string laut = ordner_ / "Laut.flac";
  ton(laut, 0.4, 1.2f);  // over full scale before the shift
  const Posten s = fuehreAus(posten(laut), einstellungen());
  ASSERT_TRUE(istUmgerechnet(s)) << s.bemerkung.value_or("");
  EXPECT_GT(s.gedaempftUm, 0.0f);
  ASSERT_TRUE(s.bemerkung);
  EXPECT_NE(s.bemerkung->find(lok("grund.gedaempft", double(-20.0f * std::log10(1.0f - s.gedaempftUm)))),
            std::string::npos)
      << *s.bemerkung;
}

TEST_F(Lauf, LabelBeimEinpflegen) {
  // Filing into a library: the result gets its record label from the table
  // beside the library, and the note says so.
  std::filesystem::create_directories(ordner_ / "Bib/Musik");
  std::filesystem::create_directory(ordner_ / "Labellogos");
  tontest::schreibeBytes(ordner_ / "Labellogos/labels.tsv",
                         {'A', 'n', 'n', 'a', '\t', 'R', 'e', 'i', 's', 'e', '\t', 'N', 'o', 'r', 'd', '\n'});
  const std::string q = ordner_ / "Lied.flac";
  ton(q, 0.3, 0.5f, {{"ALBUM", "Reise"}, {"ARTIST", "Anna"}});
  Einstellungen e = einstellungen();
  e.einpflegenNach = ordner_ / "Bib/Musik";
  const Posten r = fuehreAus(posten(q), e);
  ASSERT_TRUE(istUmgerechnet(r)) << r.bemerkung.value_or("");
  EXPECT_EQ(Metadaten::etiketten(*r.ergebnisPfad)["ORGANIZATION"], "Nord");
  EXPECT_NE(r.bemerkung->find(" \xC2\xB7 Label Nord"), std::string::npos) << *r.bemerkung;
  EXPECT_TRUE(Metadaten::herkunft(*r.ergebnisPfad));
  EXPECT_TRUE(zwischendateien(ordner_.pfad()).empty());
  EXPECT_EQ(Metadaten::etiketten(q).count("ORGANIZATION"), 0u);  // the source untouched
}

TEST_F(Lauf, EinAlbumEineDaempfung) {
  const std::map<std::string, std::string> album = {{"ALBUM", "Reise"}, {"ALBUMARTIST", "Anna"}};
  const float pegel[] = {0.5f, 1.3f, 0.9f};
  std::vector<Posten> liste;
  for (int i = 0; i < 3; ++i) {
    const std::string p = ordner_ / ("0" + std::to_string(i + 1) + ".flac");
    ton(p, 0.4, pegel[i], album);
    liste.push_back(posten(p));
  }
  // A single file without album tags keeps a gain of its own.
  const std::string einzeln = ordner_ / "Einzeln.flac";
  ton(einzeln, 0.4, 1.1f);
  liste.push_back(posten(einzeln));
  // An item not decided for conversion is not examined.
  Posten still = posten(ordner_ / "still.flac");
  still.absicht = Absicht::schonAmZiel;
  liste.push_back(still);

  std::mutex m;
  std::vector<std::pair<int, int>> meldungen;
  const Daempfungen d = daempfungJeAlbum(liste, einstellungen(), [&](int a, int b) {
    std::lock_guard<std::mutex> l(m);
    meldungen.emplace_back(a, b);
  });
  ASSERT_EQ(meldungen.size(), 4u);
  std::set<int> fertig;
  for (const auto& [a, b] : meldungen) {
    fertig.insert(a);
    EXPECT_EQ(b, 4);
  }
  EXPECT_EQ(fertig, (std::set<int>{1, 2, 3, 4}));

  float groesste = 0;
  for (int i = 0; i < 3; ++i) groesste = std::max(groesste, Umrechnung::spitze(liste[size_t(i)].pfad, 432.0 / 440.0));
  ASSERT_GT(groesste, 1.0f);
  EXPECT_EQ(d.size(), 2u);
  const auto g = daempfung(liste[0], d);
  ASSERT_TRUE(g);
  EXPECT_FLOAT_EQ(*g, Umrechnung::daempfungFuer(groesste));
  EXPECT_EQ(daempfung(liste[1], d), g);
  EXPECT_EQ(daempfung(liste[2], d), g);
  EXPECT_FLOAT_EQ(daempfung(liste[3], d).value(), Umrechnung::daempfungFuer(Umrechnung::spitze(einzeln, 432.0 / 440.0)));
  EXPECT_FALSE(daempfung(still, d));

  // The run gives every track of the album the same attenuation.
  const auto r = fuehreAlbenweiseAus(liste, einstellungen());
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(istUmgerechnet(r[size_t(i)])) << r[size_t(i)].bemerkung.value_or("");
    EXPECT_FLOAT_EQ(r[size_t(i)].gedaempftUm, 1.0f - *g);
    EXPECT_NE(r[size_t(i)].bemerkung->find("\xE2\x80\x9EReise\xE2\x80\x9C"), std::string::npos) << *r[size_t(i)].bemerkung;
    // The gain is recorded with the result, for a later run over the rest.
    const auto daten = Metadaten::herkunftsDatenVon(*r[size_t(i)].ergebnisPfad);
    ASSERT_TRUE(daten);
    EXPECT_EQ(Metadaten::albumDaempfungAus(*daten), *g) << *daten;
  }
  // A file without an album records none: its gain is its own.
  ASSERT_TRUE(istUmgerechnet(r[3]));
  EXPECT_FALSE(Metadaten::albumDaempfungAus(Metadaten::herkunftsDatenVon(*r[3].ergebnisPfad).value_or("")));
}

TEST_F(Lauf, SpaetererLaufBehaeltDieAlbumdaempfung) {
  // The loudest track of an album is converted first; a later job over the
  // folder sees its result (bereitsUmgestimmt) and its source (zielVorhanden)
  // beside the two others and keeps the album's gain without a peak pass,
  // although the two alone would need none.
  const std::map<std::string, std::string> album = {{"ALBUM", "Reise"}, {"ALBUMARTIST", "Anna"}};
  const float pegel[] = {1.3f, 0.6f, 0.5f};
  std::vector<Posten> liste;
  for (int i = 0; i < 3; ++i) {
    const std::string p = ordner_ / ("0" + std::to_string(i + 1) + ".flac");
    ton(p, 0.4, pegel[i], album);
    liste.push_back(posten(p));
  }
  const Daempfungen ganz = daempfungJeAlbum(liste, einstellungen());
  const Daempfungen rest = daempfungJeAlbum({liste[1], liste[2]}, einstellungen());
  ASSERT_TRUE(daempfung(liste[0], ganz));
  ASSERT_NE(daempfung(liste[1], rest), daempfung(liste[0], ganz));
  const Posten erstes = fuehreAus(liste[0], einstellungen(), daempfung(liste[0], ganz));
  ASSERT_TRUE(istUmgerechnet(erstes));

  Posten quelleDesErsten = liste[0];
  quelleDesErsten.absicht = Absicht::zielVorhanden;
  Posten ergebnis = posten(*erstes.ergebnisPfad);
  ergebnis.absicht = Absicht::bereitsUmgestimmt;
  for (const std::vector<Posten>& job : {std::vector<Posten>{quelleDesErsten, liste[1], liste[2]},
                                         std::vector<Posten>{ergebnis, liste[1], liste[2]}}) {
    EXPECT_EQ(fruehereAlbumDaempfungen(job, einstellungen()), (Daempfungen{{albumkennung(liste[0]), *daempfung(liste[0], ganz)}}));
    int gemessen = 0;
    const Daempfungen d = daempfungJeAlbum(job, einstellungen(), [&](int, int) { ++gemessen; });
    EXPECT_EQ(daempfung(liste[1], d), daempfung(liste[0], ganz));
    EXPECT_EQ(gemessen, 0);
  }
  // A result made for another target says nothing about this one.
  Einstellungen anders = einstellungen();
  anders.zielA4 = 440.0;
  EXPECT_TRUE(fruehereAlbumDaempfungen({ergebnis}, anders).empty());
}

TEST_F(Lauf, AlbumpassHaeltAn) {
  std::vector<Posten> liste;
  for (int i = 0; i < 4; ++i) {
    const std::string p = ordner_ / ("0" + std::to_string(i + 1) + ".flac");
    ton(p, 0.3, 0.5f, {{"ALBUM", "Halt"}});
    liste.push_back(posten(p));
  }
  // Asked before every entry: at once no entry is measured; after the first
  // one, no further entry is taken (one worker); a failing request is a stop.
  int gemeldet = 0;
  EXPECT_TRUE(daempfungJeAlbum(liste, einstellungen(), [&](int, int) { ++gemeldet; }, 2, [] { return true; }).empty());
  EXPECT_EQ(gemeldet, 0);
  const Daempfungen d = daempfungJeAlbum(liste, einstellungen(), [&](int, int) { ++gemeldet; }, 1,
                                         [&] { return gemeldet >= 1; });
  EXPECT_EQ(gemeldet, 1);
  EXPECT_EQ(d.size(), 1u);  // the gain of the album from the one entry measured
  gemeldet = 0;
  daempfungJeAlbum(liste, einstellungen(), [&](int, int) { ++gemeldet; }, 1, []() -> bool { throw 1; });
  EXPECT_EQ(gemeldet, 0);
}

TEST(LaufAlbum, Randfaelle) {
  const Einstellungen e = einstellungen();
  int gerufen = 0;
  EXPECT_TRUE(daempfungJeAlbum({}, e, [&](int, int) { ++gerufen; }).empty());
  Posten ohne{.pfad = "/nirgends/a.flac", .name = "a.flac", .format = "FLAC", .absicht = Absicht::umrechnen};
  Posten fehlt = posten("/nirgends/b.flac");
  // Without a pitch and with an unreadable file: no peak, but counted.
  EXPECT_TRUE(daempfungJeAlbum({ohne, fehlt}, e, [&](int, int) { ++gerufen; }).empty());
  EXPECT_EQ(gerufen, 2);
  EXPECT_FALSE(daempfung(fehlt, {}));
}

// Converts only what is still what was decided: a source changed or marked
// since, or a result that appeared meanwhile, is not converted; a source
// another run holds is given way to and tried again (here until the stop).
TEST_F(Lauf, NurWasNochSoIstWieEntschieden) {
  struct Fall {
    const char* name;
    std::function<void(const std::string& quelle)> danach;  // what happens after the decision
    Absicht absicht;
    const char* bemerkungEnthaelt;
  };
  const Fall faelle[] = {
      {"geaendert", [](const std::string& q) { ton(q, 0.5); }, Absicht::fehler, "seit der Prüfung geändert"},
      {"markiert", [](const std::string& q) { ton(q, 0.4, 0.5, {{"QUENLAR_UMGESTIMMT", "440 auf 432"}}); },
       Absicht::bereitsUmgestimmt, "440 auf 432"},
      {"Ergebnis erschienen", [](const std::string& q) { ton(q.substr(0, q.size() - 5) + " (432 Hz).flac", 0.3); },
       Absicht::zielVorhanden, "liegt schon daneben"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    TempOrdner o;
    const std::string q = o / "a.flac";
    ton(q, 0.4);
    Posten p = posten(q);
    p.quellstand = Dateistand::von(q);
    ASSERT_TRUE(p.quellstand);
    f.danach(q);
    int beendet = 0;
    const std::vector<Posten> r =
        fuehreAlbenweiseAus({p}, einstellungen(), {.beendet = [&](int, const Posten&) { ++beendet; }});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].absicht, f.absicht);
    EXPECT_FALSE(r[0].ergebnisPfad);
    EXPECT_NE(r[0].bemerkung.value_or("").find(f.bemerkungEnthaelt), std::string::npos) << r[0].bemerkung.value_or("");
    EXPECT_EQ(beendet, 1);
    EXPECT_TRUE(zwischendateien(o.pfad()).empty());
    if (f.absicht != Absicht::zielVorhanden) {
      EXPECT_FALSE(lauftest::da(o / "a (432 Hz).flac"));
    }
  }

  // Held by another run: given way to until the stop; the item stays untaken.
  const std::string q = ordner_ / "b.flac";
  ton(q, 0.4);
  const int fd = ::open(q.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  const auto start = std::chrono::steady_clock::now();
  const std::vector<Posten> r = fuehreAlbenweiseAus(
      {posten(q)}, einstellungen(),
      {.abbrechen = [&] { return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(300); }});
  ::close(fd);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].absicht, Absicht::umrechnen);
  EXPECT_FALSE(r[0].ergebnisPfad);
  EXPECT_FALSE(lauftest::da(ordner_ / "b (432 Hz).flac"));
  EXPECT_TRUE(zwischendateien(ordner_.pfad()).empty());
}

// A source's channel layout reaches its result whatever the formats: the
// result states it where other players read it (ffprobe), the FLAC result
// once in its comments, beside the tags and the marker.
TEST_F(Lauf, KanalanordnungErreichtDasErgebnis) {
  TESTHILFE_BRAUCHT_WERKZEUGE("ffmpeg", "ffprobe", "sox", "metaflac");
  struct Fall {
    const char* quelle;
    const char* anordnung;  // as ffmpeg names it
    const char* codec;
    const char* ergebnis;
    const char* maske;  // the FLAC result's comment, empty when FLAC implies the layout
  } faelle[] = {
      {"hinten.wav", "3.0(back)", "pcm_s16le", "hinten (432 Hz).flac", "0x0103"},
      {"hinten.aiff", "3.0(back)", "pcm_s24be", "hinten (432 Hz).flac", "0x0103"},
      {"hinten.flac", "3.0(back)", "flac", "hinten (432 Hz).flac", "0x0103"},
      {"vorn.wav", "2.1", "pcm_s16le", "vorn (432 Hz).flac", "0x000B"},
      {"seite.wav", "5.1(side)", "pcm_s24le", "seite (432 Hz).flac", ""},
      {"hinten51.wav", "5.1", "pcm_s24le", "hinten51 (432 Hz).flac", "0x003F"},
      {"hinten.aifc", "3.0(back)", "pcm_s24be", "hinten (432 Hz).aifc", ""},
      {"raum.m4a", "5.1", "alac", "raum (432 Hz).m4a", ""},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.quelle);
    TempOrdner o;
    const std::string quelle = o / f.quelle;
    std::string pan = std::string("pan=") + f.anordnung;
    const int n = std::string(f.anordnung).find("5.1") == 0 ? 6 : 3;
    for (int c = 0; c < n; ++c) pan += "|c" + std::to_string(c) + "=" + std::to_string(0.1 * (c + 1)) + "*c0";
    int rc = 0;
    const std::string log = testhilfe::sh("ffmpeg -v error -f lavfi -i sine=f=440:d=0.5:sample_rate=44100 -af \"" +
                                              pan + "\" -c:a " + f.codec + " -metadata title=Lied " +
                                              (std::string(f.quelle).ends_with(".aifc") ? "-f aiff " : "") +
                                              testhilfe::zitiere(quelle) + " 2>&1",
                                          &rc);
    ASSERT_EQ(rc, 0) << log;
    ASSERT_EQ(testhilfe::sh("ffprobe -v error -show_entries stream=channel_layout -of csv=p=0 " +
                            testhilfe::zitiere(quelle)),
              std::string(f.anordnung) + "\n");

    const Posten r = fuehreAus(posten(quelle), einstellungen());
    ASSERT_TRUE(istUmgerechnet(r)) << r.bemerkung.value_or("");
    ASSERT_EQ(*r.ergebnisPfad, o / f.ergebnis);
    const std::string ziel = testhilfe::zitiere(*r.ergebnisPfad);
    EXPECT_EQ(testhilfe::sh("ffprobe -v error -show_entries stream=channel_layout -of csv=p=0 " + ziel),
              std::string(f.anordnung) + "\n");
    EXPECT_EQ(Tondatei::kopf(*r.ergebnisPfad).laenge, 22050);
    if (!std::string(f.ergebnis).ends_with(".m4a")) {
      // sox decodes every frame of every channel.
      EXPECT_EQ(testhilfe::sh("soxi -c " + ziel), std::to_string(n) + "\n");
      EXPECT_EQ(testhilfe::sh("sox " + ziel + " -t s16 - | wc -c"), std::to_string(22050 * n * 2) + "\n");
    }
    EXPECT_TRUE(Metadaten::herkunft(*r.ergebnisPfad));
    if (std::string(f.ergebnis).ends_with(".flac")) {
      const std::string kommentare = testhilfe::sh("metaflac --export-tags-to=- " + ziel);
      const std::string zeile = std::string("WAVEFORMATEXTENSIBLE_CHANNEL_MASK=") + f.maske + "\n";
      const size_t bei = kommentare.find("WAVEFORMATEXTENSIBLE_CHANNEL_MASK=");
      if (*f.maske) {
        ASSERT_NE(bei, std::string::npos) << kommentare;
        EXPECT_EQ(kommentare.substr(bei, zeile.size()), zeile) << kommentare;
        EXPECT_EQ(kommentare.find("WAVEFORMATEXTENSIBLE_CHANNEL_MASK=", bei + 1), std::string::npos) << kommentare;
      }
      std::string klein = kommentare;
      std::transform(klein.begin(), klein.end(), klein.begin(), [](unsigned char c) { return std::tolower(c); });
      EXPECT_NE(klein.find("title=lied\n"), std::string::npos) << kommentare;
    }
  }
}

// Another run holds a source of an album: the run gives way (told once, with
// the album's name) without holding any track of it, converts the next album
// meanwhile, and comes back for the first once it is free.
TEST_F(Lauf, WeichtEinemAnderenLaufAusUndKommtWieder) {
  std::vector<Posten> liste;
  for (const auto& [name, album] : std::vector<std::pair<std::string, std::string>>{
           {"e1.flac", "Eins"}, {"e2.flac", "Eins"}, {"z1.flac", "Zwei"}}) {
    ton(ordner_ / name, 0.3, 0.5, {{"ALBUM", album}, {"ARTIST", "Anna"}});
    liste.push_back(posten(ordner_ / name));
  }
  // The other run, on the album's second track.
  int fremd = ::open((ordner_ / "e2.flac").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fremd, 0);
  ASSERT_EQ(::flock(fremd, LOCK_EX), 0);

  std::mutex m;
  std::vector<std::string> reihe;
  const auto start = std::chrono::steady_clock::now();
  const std::vector<Posten> r = fuehreAlbenweiseAus(
      liste, einstellungen(),
      {.gleichzeitig = 1,
       .beendet =
           [&](int, const Posten& p) {
             std::lock_guard<std::mutex> h(m);
             reihe.push_back("e " + p.name);
             if (p.name == "z1.flac" && fremd >= 0) {
               ::close(fremd);
               fremd = -1;
             }
           },
       // Bounded: a run that waits holding a track never comes back.
       .abbrechen = [&] { return std::chrono::steady_clock::now() - start > std::chrono::seconds(30); },
       .weichtAus =
           [&](const std::string& album) {
             std::lock_guard<std::mutex> h(m);
             reihe.push_back("w " + album);
             // Nothing of the album is held while it waits.
             EXPECT_FALSE(Dateien::gesperrt(ordner_ / "e1.flac"));
           }});
  if (fremd >= 0) ::close(fremd);
  EXPECT_EQ(reihe, (std::vector<std::string>{"w Eins", "e z1.flac", "e e1.flac", "e e2.flac"}));
  ASSERT_EQ(r.size(), 3u);
  for (const Posten& p : r) EXPECT_TRUE(istUmgerechnet(p)) << p.name << ": " << p.bemerkung.value_or("");
  EXPECT_TRUE(zwischendateien(ordner_.pfad()).empty());
}

// Nothing is left but an album another run holds (one that stands still,
// say): the run says once that it waits, takes the album up again every
// little while meanwhile, and converts it as soon as it is free.
TEST_F(Lauf, WartetAufEinenAnderenLaufUndGehtWeiter) {
  std::vector<Posten> liste;
  for (const char* name : {"e1.flac", "e2.flac"}) {
    ton(ordner_ / name, 0.3, 0.5, {{"ALBUM", "Eins"}, {"ARTIST", "Anna"}});
    liste.push_back(posten(ordner_ / name));
  }
  int fremd = ::open((ordner_ / "e2.flac").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fremd, 0);
  ASSERT_EQ(::flock(fremd, LOCK_EX), 0);

  std::mutex m;
  std::vector<std::string> reihe;
  const auto notiere = [&](const std::string& was) {
    std::lock_guard<std::mutex> h(m);
    reihe.push_back(was);
  };
  std::thread freigabe;
  const auto start = std::chrono::steady_clock::now();
  const std::vector<Posten> r = fuehreAlbenweiseAus(
      liste, einstellungen(),
      {.gleichzeitig = 1,
       .beendet = [&](int, const Posten& p) { notiere("e " + p.name); },
       // Bounded: a run that never goes on is stopped.
       .abbrechen = [&] { return std::chrono::steady_clock::now() - start > std::chrono::seconds(30); },
       .weichtAus = [&](const std::string& album) { notiere("w " + album); },
       .wartet =
           [&] {
             notiere("warten");
             // The other run lets go a while later, after several tries.
             freigabe = std::thread([&fremd] {
               std::this_thread::sleep_for(std::chrono::milliseconds(800));
               ::close(fremd);
               fremd = -1;
             });
           }});
  if (freigabe.joinable()) freigabe.join();
  if (fremd >= 0) ::close(fremd);
  EXPECT_EQ(reihe, (std::vector<std::string>{"w Eins", "warten", "e e1.flac", "e e2.flac"}));
  for (const Posten& p : r) EXPECT_TRUE(istUmgerechnet(p)) << p.name << ": " << p.bemerkung.value_or("");
  EXPECT_TRUE(zwischendateien(ordner_.pfad()).empty());
}

// A source that changes while its album is converted (music of another kind
// put in its place, written into the file or renamed over it), while it is
// stretched or while its result is written: it is not converted with the
// decision made for what it was -- it fails, nothing lies at its result's
// place and nothing of it stays hidden; the album's other track is
// converted.
TEST_F(Lauf, GeaenderteQuelleWirdNichtMitDerAltenMessungUmgerechnet) {
  struct Fall {
    const char* name;
    bool beimSchreiben;  // else while it is stretched
    bool umbenannt;      // else written into the file
  };
  const Fall faelle[] = {
      {"beim Strecken ueberschrieben", false, false},
      {"beim Strecken umbenannt", false, true},
      {"beim Schreiben ueberschrieben", true, false},
      {"beim Schreiben umbenannt", true, true},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    TempOrdner o;
    std::vector<Posten> liste;
    for (const char* name : {"01.flac", "02.flac"}) {
      // Long enough for progress reports while stretched and written.
      ton(o / name, 3.2, 0.5, {{"ALBUM", "Eins"}, {"ARTIST", "Anna"}});
      Posten p = posten(o / name);
      p.quellstand = Dateistand::von(p.pfad);  // as the decision notes it
      liste.push_back(p);
    }
    const std::string q = liste[0].pfad;
    const std::string anders = o / "anders.flac";
    ton(anders, 3.2, 0.3, {{"ALBUM", "Eins"}, {"ARTIST", "Anna"}});
    struct stat vorher {};
    ASSERT_EQ(::stat(q.c_str(), &vorher), 0);
    std::atomic<bool> getan{false};
    const auto aendere = [&] {
      if (f.umbenannt) {
        std::filesystem::rename(anders, q);
      } else {
        tontest::schreibeBytes(q, liesBytes(anders));
      }
    };
    const std::vector<Posten> r =
        fuehreAlbenweiseAus(liste, einstellungen(),
                            {.gleichzeitig = 1, .fortschrittJe = [&](const Kennung& id, double anteil) {
                               // The stretch covers up to 0.9 of an item's progress.
                               if (id != liste[0].id() || (anteil > 0.9) != f.beimSchreiben || getan.exchange(true))
                                 return;
                               aendere();
                             }});
    ASSERT_TRUE(getan.load());
    struct stat nachher {};
    ASSERT_EQ(::stat(q.c_str(), &nachher), 0);
    EXPECT_EQ(nachher.st_ino == vorher.st_ino, !f.umbenannt);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].absicht, Absicht::fehler);
    EXPECT_EQ(r[0].bemerkung, lok("fehler.quelleGeaendert", std::string("01.flac")));
    EXPECT_FALSE(r[0].ergebnisPfad);
    EXPECT_FALSE(lauftest::da(o / "01 (432 Hz).flac"));
    EXPECT_TRUE(istUmgerechnet(r[1])) << r[1].bemerkung.value_or("");
    EXPECT_TRUE(zwischendateien(o.pfad()).empty()) << ::testing::PrintToString(zwischendateien(o.pfad()));
  }
}

// A file that another run finished after the decision is done by that run:
// a WAV original it replaced in place by its FLAC result (stored with where
// the result lies), or an inbox file it converted, filed and moved with its
// entry into the done folder -- not a source that changed. One that is
// simply gone is still left to the conversion, which fails on it.
TEST_F(Lauf, VonEinemAnderenLaufErledigt) {
  struct Fall {
    const char* name;
    // What the other run did with the item; the outcome's note and result.
    std::function<void(const Posten& p, const std::string& wurzel)> andererLauf;
    Absicht absicht;
    std::function<std::optional<std::string>(const std::string& wurzel)> bemerkung;
    std::function<std::optional<std::string>(const std::string& wurzel)> ergebnis;
  };
  const auto keins = [](const std::string&) { return std::optional<std::string>(); };
  const Fall faelle[] = {
      {"ersetzt",
       [&](const Posten& p, const std::string& w) {
         const Posten r = fuehreAus(p, einstellungen());
         ASSERT_TRUE(istUmgerechnet(r)) << r.bemerkung.value_or("");
         const std::optional<Ersetzen::Getauscht> t = Ersetzen::tausche(r, w + "/Sicherung", w + "/Eingang");
         ASSERT_TRUE(t && t->gelungen()) << (t ? t->grund.value_or("") : "");
       },
       Absicht::zielVorhanden, [](const std::string&) { return std::optional(lok("grund.andererLauf", std::string("x.flac"))); },
       [](const std::string& w) { return std::optional(w + "/Eingang/A/x.flac"); }},
      {"eingepflegt und aus dem Eingang",
       [&](const Posten& p, const std::string& w) {
         const Posten r = fuehreAus(p, einstellungen());
         ASSERT_TRUE(istUmgerechnet(r)) << r.bemerkung.value_or("");
         const std::optional<Einpflegen::Ergebnis> e =
             Einpflegen::sortiere(r, w + "/Sammlung", Einpflegen::musterVorgabe, "432");
         ASSERT_TRUE(e && !e->uebersprungen);
         std::filesystem::create_directories(w + "/Erledigt");
         std::filesystem::rename(w + "/Eingang/A", w + "/Erledigt/A");
       },
       Absicht::zielVorhanden,
       [](const std::string&) { return std::optional(lok("grund.inSammlung", std::string("x.flac"))); }, keins},
      {"einfach weg", [](const Posten& p, const std::string&) { std::filesystem::remove(p.pfad); }, Absicht::fehler,
       keins, keins},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    TempOrdner o;
    const std::string w = o.pfad();
    std::filesystem::create_directories(w + "/Eingang/A");
    std::filesystem::create_directories(w + "/Sammlung");
    const std::string q = w + "/Eingang/A/x.wav";
    ton(q, 0.4);
    Posten p = posten(q);
    p.format = "WAV";
    p.quellstand = Dateistand::von(q);
    ASSERT_TRUE(p.quellstand);
    Einstellungen e = einstellungen();
    e.einpflegenNach = w + "/Sammlung";
    f.andererLauf(p, w);
    if (::testing::Test::HasFatalFailure()) return;

    int beendet = 0;
    const std::vector<Posten> r =
        fuehreAlbenweiseAus({p}, e,
                            {.beendet = [&](int, const Posten&) { ++beendet; },
                             .eingangsweg = Eingangsweg{w + "/Eingang", w + "/Erledigt"}});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].absicht, f.absicht) << r[0].bemerkung.value_or("");
    if (const std::optional<std::string> b = f.bemerkung(w)) {
      EXPECT_EQ(r[0].bemerkung, b);
    }
    EXPECT_EQ(r[0].ergebnisPfad, f.ergebnis(w));
    EXPECT_EQ(beendet, 1);
  }
}

}  // namespace
