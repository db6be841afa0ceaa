// Every text of every window picture, in both appearances, against the
// surface it is drawn on (cards, tints, the glow, the gold): at least 4.5:1.
// A failure lists each text below that with its colours and ratio. Texts
// of disabled controls are faint on purpose and not held to it.
#include <QApplication>

#include <cstdio>

#include "QuenlarConverter/fenster/abbild/Abbild.h"
#include "QuenlarConverter/fenster/abbild/Vorschau.h"
#include "QuenlarConverter/fenster/einsortieren/Einsortierblatt.h"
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

class Kontrast : public FensterTest {};

}  // namespace

TEST_F(Kontrast, JederTextDerBilderAufSeinemGrund) {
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
