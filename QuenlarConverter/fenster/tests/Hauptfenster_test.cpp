// The main window in its states, drawn the way the picture renderer draws
// it: empty, listed, in several scripts, after an inbox run, running,
// with a playlist, finished.
#include "QuenlarConverter/fenster/Ablagefeld.h"
#include "QuenlarConverter/fenster/Auswahlzeile.h"
#include "QuenlarConverter/fenster/Ergebnisliste.h"
#include "QuenlarConverter/fenster/Fusszeile.h"
#include "QuenlarConverter/fenster/testhilfe/FensterTestHilfe.h"

using namespace fenstertest;

namespace {

class Hauptfensterbild : public FensterTest {};

TEST_F(Hauptfensterbild, Zustaende) {
  for (Erscheinung e : {Erscheinung::hell, Erscheinung::dunkel}) {
    {
      Hauptfenster f;
      bild(f, e, 520, "1-leer");
    }
    {
      Hauptfenster f(beispielposten(), "/home/nutzer/Musik/Neu eingetroffen");
      bild(f, e, 520, "2-probelauf");
    }
    {
      Hauptfenster f(schriftposten(), "/home/nutzer/Musik/Neu eingetroffen");
      bild(f, e, 520, "3-schriften");
    }
    {
      Hauptfenster f({}, "/home/nutzer/Musik/Neu eingetroffen",
                     Modell::Abschluss{"2 Alben · 18 Stücke einsortiert", "/home/nutzer/Musik-432/QUENLAR-Bericht.txt"});
      bild(f, e, 520, "5-abschluss");
    }
    {
      Postenliste l = laufposten();
      std::vector<Auftrag::Kennung> lauf;
      for (const auto& p : l)
        if (p.absicht == Absicht::umrechnen) lauf.push_back(p.id());
      LaufVorgabe v;
      v.fertig = {lauf[0], lauf[1]};
      v.inArbeit = {lauf[2], lauf[3], lauf[5]};
      v.teil = {{lauf[2], 0.64}, {lauf[3], 0.31}, {lauf[5], 0.12}};
      v.gesamt = (2 + 0.64 + 0.31 + 0.12) / double(lauf.size()) * 0.5 + 0.5;
      v.sekunden = 70;
      Hauptfenster f(l, "/home/nutzer/Musik/Neu eingetroffen", std::nullopt, std::nullopt, v);
      bild(f, e, 900, "6-laeuft");
    }
    {
      Hauptfenster f(listenposten(), "/home/nutzer/Musik/Neu eingetroffen");
      bild(f, e, 760, "8-liste");
    }
    {
      Hauptfenster f({}, "/home/nutzer/Musik/Neu eingetroffen", std::nullopt,
                     Feier{156, 12, 126, 2280, "432", false, "/home/nutzer/Musik-432/QUENLAR-Bericht.txt"});
      bild(f, e, 520, "7-fertig");
    }
  }
}

}  // namespace
