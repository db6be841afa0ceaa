#include "QuenlarConverter/fenster/bausteine/Fensterfarben.h"

#include <algorithm>


namespace {

Farbsatz mache(Erscheinung e) {
  Farbsatz f;
  f.erscheinung = e;
  f.grund = Systemfarben::fenster(e);
  f.text = Systemfarben::text(e);
  f.leise = Systemfarben::textLeise(e);
  f.gold = Markenfarbe::gold(e);
  f.aufGold = Markenfarbe::aufGold(e);
  f.gruen = Signalfarben::gruen(e);
  f.orange = Signalfarben::orange(e);
  f.rot = Signalfarben::rot(e);
  f.karte = e == Erscheinung::dunkel ? QColor::fromRgbF(1, 1, 1, 0.055f) : QColor::fromRgbF(1, 1, 1, 0.82f);
  f.hellgold = QColor::fromRgbF(0.99f, 0.8f, 0.38f);
  f.kartengrund = daruber(f.karte, f.grund);
  f.goldAufLauf = Signalfarben::lesbarGemacht(f.gold, daruber(mitDeckkraft(f.gold, 0.07), f.kartengrund));
  f.goldAufAbzeichen = Signalfarben::lesbarGemacht(f.gold, daruber(mitDeckkraft(f.gold, 0.15), f.kartengrund));
  return f;
}

}  // namespace

const Farbsatz& Farbsatz::fuer(Erscheinung e) {
  static const Farbsatz hell = mache(Erscheinung::hell);
  static const Farbsatz dunkel = mache(Erscheinung::dunkel);
  return e == Erscheinung::dunkel ? dunkel : hell;
}

const Farbsatz& Farbsatz::von(const QWidget* ansicht) { return fuer(Erscheinungen::von(ansicht)); }

QColor mitDeckkraft(QColor farbe, double deckkraft) {
  farbe.setAlphaF(static_cast<float>(std::clamp(farbe.alphaF() * deckkraft, 0.0, 1.0)));
  return farbe;
}

namespace Farben {

QColor gold(const QWidget* ansicht) { return Markenfarbe::gold(Erscheinungen::von(ansicht)); }
QColor aufGold(const QWidget* ansicht) { return Markenfarbe::aufGold(Erscheinungen::von(ansicht)); }
QColor grund(const QWidget* ansicht) { return Systemfarben::fenster(Erscheinungen::von(ansicht)); }

}  // namespace Farben
