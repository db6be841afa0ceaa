// The model's fields, creation, settings and derived values; the completion
// record, the progress throttle and the thread for work off the main
// thread.
#include <atomic>
#include <chrono>
#include <thread>

#include "ConverterKern/ablage/Einpflegen.h"
#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "QuenlarConverter/modell/Arbeitsfaden.h"
#include "QuenlarConverter/modell/Drossel.h"
#include "QuenlarConverter/modell/testhilfe/ModellTestHilfe.h"

namespace {

using namespace modelltest;
using Auftrag::Absicht;
using Auftrag::Posten;

Posten posten(const std::string& name, Absicht a) {
  return Posten{.pfad = "/home/nutzer/Musik/" + name, .name = name, .format = "FLAC", .gemessenHz = 440.0,
                .sicherheit = 0.9, .absicht = a};
}

QString wort(const char* schluessel) { return q(QuenlarConverter::lok(schluessel)); }

using ModellGrundlagen = ModellTest;

TEST_F(ModellGrundlagen, ErsterStartOhneEinstellungen) {
  Modell m;
  EXPECT_FALSE(m.vorschau());
  EXPECT_FALSE(m.einpflegen());
  EXPECT_FALSE(m.ersetzen());
  EXPECT_FALSE(m.eingangLeeren());
  EXPECT_EQ(s(m.muster()), Einpflegen::musterVorgabe);
  EXPECT_FALSE(m.einpflegenOrdner());
  EXPECT_FALSE(m.eingangsordner());
  EXPECT_FALSE(m.erledigtOrdner());
  EXPECT_EQ(m.zielID(), "432");
  EXPECT_TRUE(m.posten().empty());
  EXPECT_TRUE(m.stand().isEmpty());
  EXPECT_FALSE(m.ordner());
  EXPECT_TRUE(m.titel().isEmpty());
  EXPECT_FALSE(m.laeuft());
  EXPECT_FALSE(m.feier());
  // Reading is no reason to write.
  EXPECT_FALSE(std::filesystem::exists(dateipfad()));
}

TEST_F(ModellGrundlagen, EinstellungenBleibenUndWerdenWiedergelesen) {
  const std::string sammlung = ordner_ / "Sammlung", eingang = ordner_ / "Eingang", erledigt = ordner_ / "Fertig";
  for (const auto& o : {sammlung, eingang, erledigt}) std::filesystem::create_directories(o);
  {
    Modell m;
    int gemeldet = 0;
    QObject::connect(&m, &Modell::einpflegenGeaendert, [&] { ++gemeldet; });
    m.setzeEinpflegen(true);
    m.setzeEinpflegen(true);  // announced again, stored again
    EXPECT_EQ(gemeldet, 2);
    m.setzeErsetzen(true);
    m.setzeEingangLeeren(true);
    m.setzeMuster("{album}/{titel}.{endung}");
    m.setzeEinpflegenOrdner(q(sammlung));
    m.setzeEingangsordner(q(eingang));
    m.setzeErledigtOrdner(q(erledigt));
  }
  // Written at once, under the keys another start reads.
  const auto d = datei();
  EXPECT_EQ(d->value("einpflegen").toBool(), true);
  EXPECT_EQ(d->value("ersetzen").toBool(), true);
  EXPECT_EQ(d->value("eingangLeeren").toBool(), true);
  EXPECT_EQ(d->value("einpflegenMuster").toString(), "{album}/{titel}.{endung}");
  EXPECT_EQ(s(d->value("einpflegenOrdner").toString()), sammlung);
  EXPECT_EQ(d->value("einpflegenOrdner.lesezeichen").toByteArray().toStdString(), sammlung);
  EXPECT_EQ(s(d->value("eingangsordner").toString()), eingang);
  EXPECT_TRUE(d->contains("eingangsordner.lesezeichen"));
  EXPECT_EQ(s(d->value("erledigtOrdner").toString()), erledigt);

  Modell wieder;
  EXPECT_TRUE(wieder.einpflegen());
  EXPECT_TRUE(wieder.ersetzen());
  EXPECT_TRUE(wieder.eingangLeeren());
  EXPECT_EQ(wieder.muster(), "{album}/{titel}.{endung}");
  EXPECT_EQ(wieder.einpflegenOrdner(), q(sammlung));
  EXPECT_EQ(wieder.eingangsordner(), q(eingang));
  EXPECT_EQ(wieder.erledigtOrdner(), q(erledigt));
  EXPECT_EQ(wieder.zielID(), "432");  // the target is not remembered

  // Forgetting a folder removes path and bookmark.
  wieder.setzeEingangsordner(std::nullopt);
  EXPECT_FALSE(datei()->contains("eingangsordner"));
  EXPECT_FALSE(datei()->contains("eingangsordner.lesezeichen"));
}

TEST_F(ModellGrundlagen, VorschauLiestUndSchreibtNichts) {
  const std::string sammlung = ordner_ / "Sammlung";
  std::filesystem::create_directories(sammlung);
  {
    Modell m;
    m.setzeEinpflegen(true);
    m.setzeEinpflegenOrdner(q(sammlung));
  }
  const std::string vorher = testhilfe::liesText(dateipfad());
  ASSERT_FALSE(vorher.empty());

  for (int art = 0; art < 2; ++art) {
    std::unique_ptr<Modell> m = art == 0 ? std::make_unique<Modell>(Postenliste{posten("a.flac", Absicht::umrechnen)})
                                         : std::make_unique<Modell>(Postenliste{}, q(ordner_ / "Eingang"));
    EXPECT_TRUE(m->vorschau());
    // The user's settings do not reach a preview ...
    EXPECT_FALSE(m->einpflegen());
    EXPECT_FALSE(m->einpflegenOrdner());
    // ... and a preview's changes do not reach the file.
    m->setzeEinpflegen(false);
    m->setzeErsetzen(true);
    m->setzeMuster("x");
    m->setzeEinpflegenOrdner(std::nullopt);
    m->setzeErledigtOrdner(q(ordner_ / "E"));
    EXPECT_TRUE(m->ersetzen());  // the published value changes all the same
  }
  EXPECT_EQ(testhilfe::liesText(dateipfad()), vorher);
  // The given inbox is the preview's inbox.
  Modell mitEingang(Postenliste{}, q(ordner_ / "Eingang"));
  EXPECT_EQ(mitEingang.eingangsordner(), q(ordner_ / "Eingang"));
}

TEST_F(ModellGrundlagen, BeispielpostenZeigenMusik) {
  Modell m({posten("a.flac", Absicht::umrechnen), posten("b.flac", Absicht::schonAmZiel)});
  EXPECT_EQ(m.titel(), "Musik");
  ASSERT_TRUE(m.ordner());
  EXPECT_TRUE(m.ordner()->endsWith("/Musik"));
  EXPECT_EQ(m.quellen(), QStringList{*m.ordner()});
  EXPECT_EQ(m.stand(), m.uebersicht());
  EXPECT_EQ(m.posten().size(), 2u);
}

TEST_F(ModellGrundlagen, ZielstimmungLeertDieListeNurBeiEinerAnderen) {
  Modell m({posten("a.flac", Absicht::umrechnen)});
  int liste = 0;
  QObject::connect(&m, &Modell::postenGeaendert, [&] { ++liste; });
  // The same target again: the decisions still hold.
  m.setzeZielID("432");
  EXPECT_EQ(m.posten().size(), 1u);
  EXPECT_EQ(liste, 0);
  m.setzeZielID("528");
  EXPECT_TRUE(m.posten().empty());
  EXPECT_EQ(liste, 1);
  EXPECT_EQ(m.ziel().id, "528");
  EXPECT_DOUBLE_EQ(m.einstellungen().zielA4, m.ziel().a4Hz);
  EXPECT_EQ(m.einstellungen().zielAnzeige(), "528");

  // An id that names no tuning: the first one, in the job settings too.
  m.setzeZielID("gibtsnicht");
  EXPECT_EQ(m.ziel(), Zielstimmung::alle().front());
  EXPECT_DOUBLE_EQ(m.einstellungen().zielA4, Zielstimmung::alle().front().a4Hz);
}

TEST_F(ModellGrundlagen, AuftragseinstellungenNurMitEinpflegenMitSammlung) {
  const std::string sammlung = ordner_ / "Sammlung";
  std::filesystem::create_directories(sammlung);
  Modell m;
  m.setzeEinpflegenOrdner(q(sammlung));
  m.setzeMuster("{titel}.{endung}");
  Auftrag::Einstellungen e = m.einstellungen();
  EXPECT_DOUBLE_EQ(e.zielA4, 432.0);
  EXPECT_DOUBLE_EQ(e.toleranzHz, 1.0);
  EXPECT_TRUE(e.ausnehmen.empty());
  EXPECT_EQ(e.zielAnzeige(), "432");
  EXPECT_FALSE(e.quelleVonHandHz);
  EXPECT_FALSE(e.einpflegenNach);
  EXPECT_FALSE(e.einpflegenMuster);
  m.setzeEinpflegen(true);
  e = m.einstellungen();
  EXPECT_EQ(e.einpflegenNach, sammlung);
  EXPECT_EQ(e.einpflegenMuster, "{titel}.{endung}");
}

TEST_F(ModellGrundlagen, Uebersicht) {
  const QString punkt = QStringLiteral(" · ");
  struct Fall {
    std::vector<Absicht> absichten;
    QString erwartet;
  };
  const Fall faelle[] = {
      {{}, "0 " + wort("kurz.dateien")},
      {{Absicht::umrechnen, Absicht::fehler, Absicht::umrechnen, Absicht::umrechnen},
       "3 " + wort("kurz.umzurechnen") + punkt + "1 " + wort("kurz.fehler")},
      // No sound and unknown formats count as one part; the parts in their order.
      {{Absicht::formatUnbekannt, Absicht::zielVorhanden, Absicht::keinTon, Absicht::sprache, Absicht::unsicher,
        Absicht::ausgenommen, Absicht::bereitsUmgestimmt, Absicht::schonAmZiel},
       "1 " + wort("kurz.amZiel") + punkt + "1 " + wort("kurz.bereits") + punkt + "1 " + wort("kurz.ausgenommen") +
           punkt + "1 " + wort("kurz.unsicher") + punkt + "1 " + wort("kurz.sprache") + punkt + "2 " +
           wort("kurz.uebergangen") + punkt + "1 " + wort("kurz.zielVorhanden")},
  };
  for (const Fall& f : faelle) {
    Postenliste liste;
    for (Absicht a : f.absichten) liste.push_back(posten(Auftrag::rawValue(a) + ".flac", a));
    Modell m(liste);
    if (liste.empty()) {
      EXPECT_FALSE(m.vorschau());
    }
    EXPECT_EQ(m.uebersicht(), f.erwartet);
  }
  // A source cut short is counted beside its decision.
  Posten kurz = posten("kurz.flac", Absicht::umrechnen);
  kurz.quelleUnvollstaendig = true;
  EXPECT_EQ(Modell({kurz}).uebersicht(), "1 " + wort("kurz.umzurechnen") + punkt + "1 " + wort("kurz.abgeschnitten"));
  EXPECT_EQ(wort("kurz.uebergangen"), "übergangen");
}

TEST_F(ModellGrundlagen, ErledigtVorgabeLiegtNebenDemEingang) {
  Modell m;
  EXPECT_FALSE(m.erledigtVorgabe());
  const std::string eingang = ordner_ / "Eingang";
  std::filesystem::create_directories(eingang);
  m.setzeEingangsordner(q(eingang + "/"));
  EXPECT_EQ(m.erledigtVorgabe(), q(ordner_ / "Eingang erledigt"));
  // An existing folder of the other language is taken.
  std::filesystem::create_directories(ordner_ / "Eingang done");
  EXPECT_EQ(m.erledigtVorgabe(), q(ordner_ / "Eingang done"));
  std::filesystem::create_directories(ordner_ / "Eingang erledigt");
  EXPECT_EQ(m.erledigtVorgabe(), q(ordner_ / "Eingang erledigt"));
  // The root has no sibling.
  m.setzeEingangsordner(QStringLiteral("/"));
  EXPECT_FALSE(m.erledigtVorgabe());
}

TEST(Feier, Gleichheit) {
  const Feier a{5, 2, 1, 12.5, "432", false, QStringLiteral("/m/Bericht.txt")};
  const Feier b{5, 2, 1, 12.5, "432", false, QStringLiteral("/m/Bericht.txt")};
  EXPECT_EQ(a, b);
  Feier c = a;
  c.bericht = std::nullopt;
  EXPECT_NE(a, c);
  c.bericht = QStringLiteral("/m/anderer.txt");
  EXPECT_NE(a, c);
  const Feier ohneDauer{0, 0, 0, 0, "528", true, std::nullopt};
  EXPECT_EQ(ohneDauer, (Feier{0, 0, 0, 0.0, "528", true, std::nullopt}));
}

TEST(Drossel, LaesstNurSpruengeUndDasEndeDurch) {
  Drossel d;
  const Auftrag::Kennung a = Auftrag::Kennung::neu(), b = Auftrag::Kennung::neu();
  const std::vector<std::pair<double, bool>> folge = {{0.0, true},   {0.004, false}, {0.011, true}, {0.02, false},
                                                      {0.025, true}, {0.01, false},  {1.0, true},   {1.0, true}};
  for (const auto& [wert, durch] : folge) EXPECT_EQ(d.durchlassen(a, wert), durch) << wert;
  // Each item on its own: the first value of another one always passes.
  EXPECT_TRUE(d.durchlassen(b, 0.5));
  EXPECT_FALSE(d.durchlassen(b, 0.505));
  // A steady rise from 0 to 1 in small steps reaches the window at most 101 times below 1.
  Drossel e;
  int durch = 0;
  for (int i = 0; i <= 10000; ++i) durch += e.durchlassen(a, i / 10000.0) && i < 10000;
  EXPECT_LE(durch, 101);
  EXPECT_GE(durch, 99);
}

// Going away, the thread finishes the job in work and then either runs the
// jobs still waiting or drops them, as it was made to.
TEST(Arbeitsfaden, WartendeLaufenDavorOderFallenWeg) {
  anwendung();  // a thread's event loop needs the application
  for (const auto ende : {Arbeitsfaden::Ende::wartendeDavor, Arbeitsfaden::Ende::wartendeFallenWeg}) {
    const bool davor = ende == Arbeitsfaden::Ende::wartendeDavor;
    SCOPED_TRACE(davor ? "wartendeDavor" : "wartendeFallenWeg");
    std::atomic<int> begonnen{0}, fertig{0};
    {
      Arbeitsfaden faden(ende);
      for (int i = 0; i < 5; ++i)
        faden.gib([&] {
          ++begonnen;
          // Long enough that the first job is still in work when the
          // thread goes away.
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
          ++fertig;
        });
      ASSERT_TRUE(testhilfe::warteBis([&] { return begonnen.load() > 0; }, std::chrono::seconds(10),
                                      std::chrono::milliseconds(1)));
    }
    EXPECT_EQ(fertig.load(), davor ? 5 : 1);
    EXPECT_EQ(begonnen.load(), fertig.load());
  }
}

}  // namespace
