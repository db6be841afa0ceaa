// Every text of every window picture, in both appearances, against the
// surface it is drawn on (cards, tints, the glow, the gold): at least 4.5:1;
// and the state words of the result list's rows on each ground a row is
// drawn on (its card, and its tint under the pointer). A failure lists each
// text below that with its colours and ratio. Texts of disabled controls are
// faint on purpose and not held to it.
#include <QApplication>
#include <QTest>

#include <cstdio>
#include <map>

#include "QuenlarConverter/fenster/abbild/Abbild.h"
#include "QuenlarConverter/fenster/abbild/Vorschau.h"
#include "QuenlarConverter/fenster/einsortieren/Einsortierblatt.h"
#include "QuenlarConverter/fenster/karten/Ergebnisliste.h"
#include "QuenlarConverter/fenster/bausteine/Taktgeber.h"
#include "QuenlarConverter/fenster/karten/StueckZeile.h"
#include "QuenlarConverter/fenster/testhilfe/FensterTestHilfe.h"
#include "Testhilfe/QtWarten.h"
#include "TovraneCore/Leistenfarbe.h"
#include "TovraneCore/Stil/Abbildner.h"

using namespace fenstertest;

namespace {

// The texts of one picture below the goal, one line each; and the lowest ratio.
std::string schwache(const std::vector<Abbildner::Textkontrast>& texte, double& tiefster) {
  std::string aus;
  tiefster = 21;
  for (const Abbildner::Textkontrast& t : texte) {
    if (t.aktiv) tiefster = std::min(tiefster, t.kontrast);
    if (t.kontrast >= Leistenfarbe::mindestKontrast || !t.aktiv) continue;
    char zeile[160];
    std::snprintf(zeile, sizeof zeile, "  %5.2f:1  %s auf %s  ", t.kontrast, qPrintable(t.schrift.name()),
                  qPrintable(t.grund.name()));
    aus += zeile + t.text.left(40).toStdString() + "\n";
  }
  return aus;
}

// (Not "Kontrast": that names the contrast functions of Stilfarben.h.)
class Kontraste : public FensterTest {};

}  // namespace

TEST_F(Kontraste, JederTextDerBilderAufSeinemGrund) {
  for (Erscheinung e : {Erscheinung::hell, Erscheinung::dunkel}) {
    for (const Abbild::Szene& s : Abbild::szenen()) {
      std::vector<Abbildner::Textkontrast> texte;
      if (s.art == Abbild::Szene::Art::blatt) {
        Modell modell(beispielposten(), QStringLiteral("/home/demo/Musik/Eingang"));
        modell.setzeEinpflegen(true);
        modell.setzeErsetzen(s.ersetzen);
        modell.setzeEinpflegenOrdner(QStringLiteral("/home/demo/Musik/Sammlung"));
        modell.setzeEingangLeeren(true);
        Einsortierblatt blatt(modell);
        ASSERT_TRUE(qttest::warte([&] { return !blatt.rechnet(); }, 10));
        texte = Abbildner::kontraste(blatt, e, 2);
      } else if (s.art == Abbild::Szene::Art::waehler) {
        const std::unique_ptr<Wahldialog> w = Abbild::waehler();
        texte = Abbildner::kontraste(*w, e, 2);
      } else {
        const std::unique_ptr<Vorschau> v = Abbild::vorschau(s);
        texte = Abbildner::kontraste(*v, e, 2);
      }
      double tiefster = 0;
      const std::string liste = schwache(texte, tiefster);
      std::printf("%-8s %-22s %3zu Texte, niedrigster %5.2f:1\n", std::string(Erscheinungen::name(e)).c_str(), s.name.c_str(), texte.size(),
                  tiefster);
      EXPECT_FALSE(texte.empty()) << s.name;
      EXPECT_TRUE(liste.empty()) << Erscheinungen::name(e) << " " << s.name << ":\n" << liste;
    }
  }
}

// One card holding a row of every state word in a signal colour or the
// secondary one (failed, done, waiting, and each reason to stay), drawn
// with no row under the pointer and then with each row under it in turn:
// every text of the window at least 4.5:1 on its ground. The ratios of the
// state words are printed per ground.
TEST_F(Kontraste, ZustandswoerterAufKarteUndZeileUnterDemZeiger) {
  const std::string a = "/home/demo/Musik/Album/";
  Postenliste l = {posten(a + "01.flac", Absicht::fehler), posten(a + "02.flac", Absicht::umrechnen),
                   posten(a + "03.flac", Absicht::umrechnen)};
  l[1].ergebnisPfad = a + "02 (432 Hz).flac";
  for (Absicht grund : {Absicht::schonAmZiel, Absicht::bereitsUmgestimmt, Absicht::unsicher, Absicht::zielVorhanden,
                        Absicht::sprache, Absicht::ausgenommen, Absicht::keinTon, Absicht::formatUnbekannt})
    l.push_back(posten(a + std::to_string(l.size() + 1) + ".flac", grund));
  for (Erscheinung e : {Erscheinung::hell, Erscheinung::dunkel}) {
    Hauptfenster fenster(l);
    fenster.setFixedSize(760, 900);
    Erscheinungen::setze(&fenster, e);
    fenster.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenster));
    Ergebnisliste& liste = *fenster.ergebnisliste();
    const Farbsatz& f = Farbsatz::fuer(e);
    std::map<QString, std::pair<double, double>> woerter;  // word: lowest on its card, lowest under the pointer
    for (const Auftrag::Posten& p : l) woerter[StueckZeile::wort(liste.zustand(p), f).first] = {21, 21};
    for (int unter = -1; unter < int(l.size()); ++unter) {
      if (unter >= 0) {
        const std::optional<QRectF> z = liste.zeile(l[size_t(unter)].id());
        ASSERT_TRUE(z);
        QTest::mouseMove(liste.viewport(), z->center().toPoint() - QPoint(0, liste.versatz()));
        ASSERT_EQ(liste.schwebt(), l[size_t(unter)].id());
        ASSERT_TRUE(warte([] { return !Taktgeber::instanz().laeuft(); }, 5));  // the tint has come
      }
      const std::vector<Abbildner::Textkontrast> texte = Abbildner::kontraste(fenster, e, 2);
      double tiefster = 0;
      const std::string schwach = schwache(texte, tiefster);
      EXPECT_TRUE(schwach.empty()) << Erscheinungen::name(e) << ", under the pointer: row " << unter << ":\n" << schwach;
      const QString unterWort = unter >= 0 ? StueckZeile::wort(liste.zustand(l[size_t(unter)]), f).first : QString();
      for (const Abbildner::Textkontrast& t : texte) {
        const auto w = woerter.find(t.text);
        if (w == woerter.end()) continue;
        double& tief = t.text == unterWort ? w->second.second : w->second.first;
        tief = std::min(tief, t.kontrast);
      }
    }
    for (const auto& [wort, tief] : woerter) {
      std::printf("%-7s %-16s Karte %5.2f:1  unter dem Zeiger %5.2f:1\n", std::string(Erscheinungen::name(e)).c_str(),
                  qPrintable(wort), tief.first, tief.second);
      // Each word was among the texts measured, on both grounds.
      EXPECT_LT(tief.first, 21) << qPrintable(wort) << " on its card";
      EXPECT_LT(tief.second, 21) << qPrintable(wort) << " under the pointer";
    }
  }
}
