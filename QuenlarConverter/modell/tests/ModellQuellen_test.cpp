// Sources, the inbox, drops and the dry run, over generated audio files.
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "ConverterKern/ablage/Einpflegen.h"
#include "ConverterKern/ablage/Ersetzen.h"
#include "ConverterKern/allgemein/Sprache.h"
#include "ConverterKern/audio/Tondatei.h"
#include "ConverterKern/umrechnung/Messung.h"
#include "QuenlarConverter/modell/Pfadtext.h"
#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "QuenlarConverter/modell/testhilfe/ModellTestHilfe.h"

namespace {

using namespace modelltest;
using Auftrag::Absicht;
namespace fs = std::filesystem;

QString text(const char* schluessel, const std::string& arg) { return q(QuenlarConverter::lok(schluessel, arg)); }

// A measurement that holds the file at position `welche` (0-based) until
// the test lets it go.
class Zurueckhalter {
 public:
  explicit Zurueckhalter(int welche) : welche_(welche) {}
  Auftrag::Messer messer() {
    return [this](const std::string& datei, double sekunden) {
      if (gemessen++ == welche_) {
        std::unique_lock<std::mutex> l(schloss_);
        cv_.wait(l, [&] { return weiter_; });
      }
      return Messung::miss(datei, sekunden);
    };
  }
  void lasLos() {
    {
      std::lock_guard<std::mutex> l(schloss_);
      weiter_ = true;
    }
    cv_.notify_all();
  }
  std::atomic<int> gemessen{0};

 private:
  const int welche_;
  std::mutex schloss_;
  std::condition_variable cv_;
  bool weiter_ = false;
};

class Quellen : public ModellTest {
 protected:
  std::string album(const std::string& name, int dateien, double a4 = 440.0) {
    const std::string o = clitest::ordner(ordner_ / name);
    for (int i = 1; i <= dateien; ++i) clitest::musik(o + "/0" + std::to_string(i) + " Stueck.flac", a4, 2.0);
    return o;
  }
  std::shared_ptr<TestWaehler> waehler_ = std::make_shared<TestWaehler>();
};

TEST_F(Quellen, OrdnerDateiUndAuswahlWaehlen) {
  const std::string a = clitest::ordner(ordner_ / "Album A"), b = clitest::ordner(ordner_ / "Album B");
  for (const std::string& d : {a + "/1.flac", a + "/2.flac", b + "/3.flac"}) testhilfe::schreibeText(d, "");
  Modell m;
  m.setzeWaehler(waehler_);
  waehler_->quellen = {{q(a)}, {q(a + "/2.flac")}, {q(a + "/1.flac"), q(b + "/3.flac"), q(a + "/2.flac")}, {}};

  m.waehleQuellen();
  EXPECT_EQ(m.ordner(), q(a));
  EXPECT_EQ(m.titel(), "Album A");
  EXPECT_EQ(m.quellen(), QStringList{q(a)});
  EXPECT_TRUE(m.posten().empty());

  m.waehleQuellen();
  EXPECT_EQ(m.ordner(), q(a));
  EXPECT_EQ(m.titel(), "2.flac");

  m.waehleQuellen();
  EXPECT_EQ(m.ordner(), q(a));  // the folder of the first one
  EXPECT_EQ(m.titel(), "3 Auswahl");
  EXPECT_EQ(m.quellen().size(), 3);

  // A cancelled panel changes nothing.
  m.waehleQuellen();
  EXPECT_EQ(m.titel(), "3 Auswahl");
  ASSERT_EQ(waehler_->quellenFragen.size(), 4u);
  EXPECT_EQ(s(waehler_->quellenFragen[0].knopf), QuenlarConverter::lok("waehler.knopf"));
  // Every format the converter reads is offered, MP3 too.
  const QStringList endungen = waehler_->quellenFragen[0].endungen;
  EXPECT_EQ(endungen.mid(0, 6), (QStringList{"flac", "wav", "aiff", "aif", "m4a", "mp4"}));
  EXPECT_TRUE(endungen.contains("mp3"));
  for (const QString& e : endungen) EXPECT_TRUE(Tondatei::formatVon(s(e))) << s(e);

  // The root folder is a folder like any other.
  m.uebernimm(QStringList{"/"});
  EXPECT_EQ(m.ordner(), "/");
  EXPECT_EQ(m.quellen(), QStringList{"/"});
  // An empty choice changes nothing.
  m.uebernimm(QStringList{});
  EXPECT_EQ(m.quellen(), QStringList{"/"});
}

TEST_F(Quellen, AblegenSortiertUndLeertDieAbschlusszeile) {
  const std::string a = clitest::ordner(ordner_ / "a"), b = clitest::ordner(ordner_ / "b");
  Modell m;
  m.setzeAbschluss(Modell::Abschluss{"1 Album · 2 Stücke", std::nullopt});
  EXPECT_FALSE(m.nimmAbgelegtes({}));
  EXPECT_TRUE(m.abschluss());
  EXPECT_TRUE(m.nimmAbgelegtes({QUrl::fromLocalFile(q(b)), QUrl("https://example.org/x.flac"), QUrl::fromLocalFile(q(a))}));
  EXPECT_EQ(m.quellen(), (QStringList{q(a), q(b)}));
  EXPECT_EQ(m.titel(), "2 Auswahl");
  EXPECT_EQ(m.ordner(), q(ordner_.pfad()));
  EXPECT_FALSE(m.abschluss());
  // Accepted even when nothing in it is a local file; then nothing changes.
  EXPECT_TRUE(m.nimmAbgelegtes({QUrl("https://example.org/y.flac")}));
  EXPECT_EQ(m.quellen(), (QStringList{q(a), q(b)}));
}

TEST_F(Quellen, OrdnerDessenNameKeinUtf8Ist) {
  // A folder "Caf\xe9" as a file manager drops it: its URL holds the byte.
  const std::string cafe = ordner_.pfad() + "/Caf\xe9";
  fs::create_directory(cafe);
  clitest::musik(cafe + "/01 a.flac", 440.0, 2.0);
  const QUrl ort = QUrl::fromEncoded(QByteArray("file://") + QByteArray::fromStdString(ordner_.pfad()).toPercentEncoding("/") + "/Caf%E9");
  ASSERT_EQ(Pfadtext::ausOrt(ort), cafe);
  Modell m;
  ASSERT_TRUE(m.nimmAbgelegtes({ort}));
  ASSERT_TRUE(m.ordner());
  EXPECT_EQ(Pfadtext::roh(*m.ordner()), cafe);  // the bytes, not "Caf\xef\xbf\xbd"
  ASSERT_TRUE(probelaufBisZumEnde(m));
  ASSERT_EQ(m.posten().size(), 1u);
  EXPECT_EQ(m.posten()[0].absicht, Absicht::umrechnen);
  ASSERT_TRUE(laufBisZumEnde(m));
  EXPECT_TRUE(fs::is_regular_file(cafe + "/01 a (432 Hz).flac"));
}

TEST_F(Quellen, Eingang) {
  Modell m;
  m.nimmEingang();  // no inbox: nothing
  EXPECT_TRUE(m.stand().isEmpty());

  const std::string eingang = album("Eingang", 0);
  m.setzeEingangsordner(q(eingang));
  m.nimmEingang();
  EXPECT_EQ(m.quellen(), QStringList{q(eingang)});
  EXPECT_EQ(m.titel(), "Eingang");

  // Deleted meanwhile: said so, the sources stay.
  m.uebernimm(QStringList{q(ordner_.pfad())});
  fs::remove(eingang);
  m.nimmEingang();
  EXPECT_EQ(m.stand(), text("eingang.weg", "Eingang"));
  EXPECT_EQ(m.quellen(), QStringList{q(ordner_.pfad())});
}

TEST_F(Quellen, EingangOhneZugriffUndNeuGewaehlt) {
  // Remembered last time, unreachable now (a link that loops).
  const std::string schleife = ordner_ / "Schleife";
  fs::create_symlink(schleife, schleife);
  {
    Modell vorher;
    vorher.setzeEingangsordner(q(schleife));
  }
  Modell m;
  ASSERT_EQ(Ordnermerker::zugriff("eingangsordner"), Ordnermerker::Zugriff::keinZugriff);
  m.nimmEingang();
  EXPECT_EQ(m.stand(), text("stand.keinZugriff", "Schleife"));
  EXPECT_TRUE(m.quellen().isEmpty());
  // A newly chosen inbox does not inherit that verdict.
  const std::string neu = album("Neu", 0);
  m.setzeEingangsordner(q(neu));
  m.nimmEingang();
  EXPECT_EQ(m.quellen(), QStringList{q(neu)});
}

TEST_F(Quellen, ProbelaufSchritteUndStand) {
  const std::string a = album("Album", 3);
  clitest::musik(a + "/04 Stueck.flac", 432.0, 2.0);
  Modell m;
  m.setzeFeier(Feier{1, 1, 0, 1.0, "432", false, std::nullopt});
  m.anhaltWunsch().setzeWert(true);  // left over from before: reset by the start
  m.uebernimm(QStringList{q(a)});
  std::vector<double> fortschritte;
  std::vector<QString> staende;
  std::vector<std::pair<int, int>> angehaengt;
  int ersetzt = 0;
  QObject::connect(&m, &Modell::fortschrittGeaendert, [&] { fortschritte.push_back(m.fortschritt()); });
  QObject::connect(&m, &Modell::standGeaendert, [&] { staende.push_back(m.stand()); });
  QObject::connect(&m, &Modell::postenAngehaengt, [&](int von, int bis) { angehaengt.emplace_back(von, bis); });
  QObject::connect(&m, &Modell::postenGeaendert, [&] { ++ersetzt; });
  m.probelauf();
  EXPECT_TRUE(m.laeuft());
  EXPECT_TRUE(m.vorbereiten());
  EXPECT_FALSE(m.feier());
  EXPECT_FALSE(m.anhaltWunsch().wert());
  ASSERT_TRUE(warte([&] { return !m.laeuft(); }));

  EXPECT_EQ(fortschritte, (std::vector<double>{0, 0.125, 0.25, 0.375, 0.5, 1.0}));
  const std::vector<QString> erwartet = {q(QuenlarConverter::lok("stand.suchen")), "1 von 4 gemessen",
                                         "2 von 4 gemessen", "3 von 4 gemessen", "4 von 4 gemessen", m.uebersicht()};
  EXPECT_EQ(staende, erwartet);
  // One item at a time, appended; the list is never republished whole.
  EXPECT_EQ(angehaengt, (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 3}, {3, 4}}));
  EXPECT_EQ(ersetzt, 0);
  ASSERT_EQ(m.posten().size(), 4u);
  EXPECT_EQ(zaehle(m, Absicht::umrechnen), 3);
  EXPECT_EQ(zaehle(m, Absicht::schonAmZiel), 1);
  EXPECT_EQ(m.posten()[3].name, "04 Stueck.flac");
  EXPECT_DOUBLE_EQ(m.fortschritt(), 1.0);
  EXPECT_TRUE(m.vorbereiten());  // stays as the preparation left it
  EXPECT_FALSE(m.schlafsperre().aktiv());
}

TEST_F(Quellen, UnlesbareQuelleZuerstDannDieDateien) {
  const std::string a = album("Album", 2);
  Modell m;
  m.uebernimm(QStringList{q(a), q(ordner_ / "fehlt")});
  ASSERT_TRUE(probelaufBisZumEnde(m));
  ASSERT_EQ(m.posten().size(), 3u);
  EXPECT_EQ(m.posten()[0].absicht, Absicht::fehler);
  EXPECT_EQ(m.posten()[0].pfad, ordner_ / "fehlt");
  EXPECT_EQ(m.posten()[1].name, "01 Stueck.flac");

  // Nothing found and the root unreadable: said so, the list as it was.
  m.uebernimm(QStringList{q(ordner_ / "fehlt")});
  ASSERT_TRUE(probelaufBisZumEnde(m));
  EXPECT_TRUE(m.posten().empty());
  EXPECT_EQ(m.stand(), text("stand.keinZugriff", "fehlt"));

  // No audio at all: the summary of the empty list.
  const std::string leer = album("Leer", 0);
  testhilfe::schreibeText(leer + "/liesmich.txt", "x");
  m.uebernimm(QStringList{q(leer)});
  ASSERT_TRUE(probelaufBisZumEnde(m));
  EXPECT_EQ(m.stand(), "0 " + q(QuenlarConverter::lok("kurz.dateien")));
}

// The dry run finds what the run would: replacing the filed copies of a
// collection without filing into it, the backup beside the collection holds
// originals the scan never enters; a collection that would be refused
// refuses the dry run too, with the run's line.
TEST_F(Quellen, ProbelaufFindetWasDerLaufFindet) {
  const std::string sammlung = clitest::ordner(ordner_ / "Musik/Sammlung");
  clitest::musik(clitest::ordner(sammlung + "/Album") + "/01 a.flac", 440.0, 2.0);
  const std::string sicherung = Ersetzen::sicherungswurzel(sammlung, "432");
  clitest::musik(clitest::ordner(sicherung + "/Album") + "/01 a.flac", 440.0, 2.0);
  Modell m;
  m.setzeEinpflegen(false);
  m.setzeErsetzen(true);
  m.setzeEinpflegenOrdner(q(sammlung));
  m.uebernimm(QStringList{q(ordner_.pfad())});
  ASSERT_TRUE(probelaufBisZumEnde(m));
  ASSERT_EQ(m.posten().size(), 1u);
  EXPECT_EQ(m.posten()[0].pfad, fs::canonical(sammlung).string() + "/Album/01 a.flac");

  m.setzeEinpflegenOrdner(q(ordner_ / "Musik/Samlung"));
  ASSERT_TRUE(probelaufBisZumEnde(m));
  EXPECT_TRUE(m.posten().empty());
  EXPECT_EQ(s(m.stand()).rfind("✘ Die Sammlung „", 0), 0u) << s(m.stand());
}

// A playlist row is painted from its item: the dry run sets the position
// the folder gives it, the items of an album folder get none.
TEST_F(Quellen, ProbelaufSetztListenplaetze) {
  album("Sommer-Playlist", 2);
  album("Album", 1);
  Modell m;
  m.uebernimm(QStringList{q(ordner_.pfad())});
  ASSERT_TRUE(probelaufBisZumEnde(m));
  ASSERT_EQ(m.posten().size(), 3u);
  int inListe = 0;
  for (const Auftrag::Posten& p : m.posten()) {
    if (p.pfad.find("Sommer-Playlist") != std::string::npos) {
      ++inListe;
      ASSERT_TRUE(p.listenplatz.has_value()) << p.pfad;
      EXPECT_EQ(p.listenplatz, Einpflegen::listenplatzFuer(p.pfad)) << p.pfad;
    } else {
      EXPECT_FALSE(p.listenplatz.has_value()) << p.pfad;
    }
  }
  EXPECT_EQ(inListe, 2);
}

TEST_F(Quellen, WaehrendDesProbelaufsBleibenDieQuellen) {
  const std::string a = album("Album", 2), b = album("Anderes", 1);
  // The measurement of the second file waits until the test lets it go.
  Zurueckhalter halter(1);
  Modell m;
  m.setzeWaehler(waehler_);
  m.setzeMesser(halter.messer());
  m.uebernimm(QStringList{q(a)});
  m.probelauf();
  ASSERT_TRUE(warte([&] { return m.posten().size() == 1; }));
  // Refused while measuring: a drop, a choice, the inbox, taking sources.
  waehler_->quellen = {{q(b)}};
  EXPECT_FALSE(m.nimmAbgelegtes({QUrl::fromLocalFile(q(b))}));
  m.waehleQuellen();
  EXPECT_TRUE(waehler_->quellenFragen.empty());  // no panel shown
  m.setzeEingangsordner(q(b));
  m.nimmEingang();
  m.uebernimm(QStringList{q(b)});
  // So is another target: the list being made belongs to this one.
  m.setzeZielID("528");
  EXPECT_EQ(m.zielID(), "432");
  m.probelauf();  // a second dry run does not start beside the first
  EXPECT_EQ(m.quellen(), QStringList{q(a)});
  EXPECT_EQ(m.ordner(), q(a));
  halter.lasLos();
  ASSERT_TRUE(warte([&] { return !m.laeuft(); }));
  EXPECT_EQ(m.posten().size(), 2u);
  EXPECT_EQ(m.quellen(), QStringList{q(a)});
}

TEST_F(Quellen, AnhaltenImProbelauf) {
  const std::string a = album("Album", 5);
  Zurueckhalter halter(1);
  Modell m;
  m.setzeMesser(halter.messer());
  m.uebernimm(QStringList{q(a)});
  m.probelauf();
  // The stop comes while the second file is being measured.
  ASSERT_TRUE(warte([&] { return m.posten().size() == 1 && halter.gemessen.load() == 2; }));
  m.halteAn();
  EXPECT_TRUE(m.haeltAn());
  EXPECT_TRUE(m.anhaltWunsch().wert());
  halter.lasLos();
  ASSERT_TRUE(warte([&] { return !m.laeuft(); }));
  // The file being measured is finished, no further one is taken; every
  // file found is listed, the three not measured as not examined.
  ASSERT_EQ(m.posten().size(), 5u);
  EXPECT_EQ(halter.gemessen.load(), 2);
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const Auftrag::Posten& p = m.posten()[i];
    EXPECT_EQ(p.absicht == Auftrag::Absicht::fehler, i >= 2);
    EXPECT_EQ(p.bemerkung == ::lok("grund.nichtGeprueft"), i >= 2);
  }
  EXPECT_EQ(m.stand(), m.uebersicht());
  EXPECT_FALSE(m.schlafsperre().aktiv());
}

TEST_F(Quellen, SchlafsperreVonAnfangBisEnde) {
  static std::vector<std::string> ereignisse;
  ereignisse.clear();
  const std::string a = album("Album", 1);
  Modell m;
  m.setzeSchlafdienst({[](const std::string& grund) {
                         ereignisse.push_back("an: " + grund);
                         return 7;
                       },
                       [](int h) { ereignisse.push_back("aus: " + std::to_string(h)); }});
  m.uebernimm(QStringList{q(a)});
  m.probelauf();
  EXPECT_TRUE(m.schlafsperre().aktiv());
  ASSERT_TRUE(warte([&] { return !m.laeuft(); }));
  EXPECT_EQ(ereignisse, (std::vector<std::string>{"an: QUENLAR Converter rechnet um", "aus: 7"}));
}

}  // namespace
