/*
 * Builds one complete colour set for each of the two appearances and hands out references to them,
 * so that the contrast searches run once and not on every paint. Base colours come from the shared
 * palettes; the grounds of cards and rows are mixed from them, and the readable variants are then
 * fitted to those mixed grounds. Separate helpers scale a colour's opacity and make a single
 * colour readable on a given ground.
 */
#include "QuenlarConverter/fenster/bausteine/Fensterfarben.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "TovraneCore/Leistenfarbe.h"


namespace {

// `farbe` made readable on every one of `gruende`: against the one it reads
// worst on (the lighter grounds, the darker ones, are reached together).
QColor lesbarAufAllen(const QColor& farbe, std::initializer_list<QColor> gruende) {
  // Finds the ground with the lowest contrast to the colour and adjusts against that one alone.
  // With no grounds the colour comes back unchanged.
  const QColor* schwerster = nullptr;
  for (const QColor& g : gruende)
    if (!schwerster || Kontrast::verhaeltnis(farbe, g) < Kontrast::verhaeltnis(farbe, *schwerster)) schwerster = &g;
  return schwerster ? Signalfarben::lesbarGemacht(farbe, *schwerster) : farbe;
}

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
  // The order matters from here on: the gold variants and zeilengrund read kartengrund, and the
  // signal colours for cards read both grounds. A field read before it is set would be an invalid
  // colour.
  f.kartengrund = daruber(f.karte, f.grund);
  f.goldAufLauf = Signalfarben::lesbarGemacht(f.gold, daruber(mitDeckkraft(f.gold, 0.07), f.kartengrund));
  f.goldAufAbzeichen = Signalfarben::lesbarGemacht(f.gold, daruber(mitDeckkraft(f.gold, 0.15), f.kartengrund));
  f.zeilengrund = daruber(mitDeckkraft(f.text, Farbsatz::schwebeton), f.kartengrund);
  f.gruenAufKarte = lesbarAufAllen(f.gruen, {f.kartengrund, f.zeilengrund});
  f.orangeAufKarte = lesbarAufAllen(f.orange, {f.kartengrund, f.zeilengrund});
  f.rotAufKarte = lesbarAufAllen(f.rot, {f.kartengrund, f.zeilengrund});
  return f;
}

}  // namespace

const Farbsatz& Farbsatz::fuer(Erscheinung e) {
  // Both sets are made on the first call, whichever appearance is asked for, and live until the
  // program ends, so callers may keep the reference.
  static const Farbsatz hell = mache(Erscheinung::hell);
  static const Farbsatz dunkel = mache(Erscheinung::dunkel);
  return e == Erscheinung::dunkel ? dunkel : hell;
}

const Farbsatz& Farbsatz::von(const QWidget* ansicht) { return fuer(Erscheinungen::von(ansicht)); }

QColor mitDeckkraft(QColor farbe, double deckkraft) {
  // Multiplies the opacity the colour already has: a label colour at 0.5 scaled by 0.08 ends at
  // 0.04, not 0.08.
  farbe.setAlphaF(static_cast<float>(std::clamp(farbe.alphaF() * deckkraft, 0.0, 1.0)));
  return farbe;
}

// Raises the opacity first and so keeps the colour itself as long as that suffices. The contrast
// is measured on the blended result, as a translucent colour has none of its own. An invalid
// colour or ground returns the colour untouched.
QColor lesbarAuf(const QColor& farbe, const QColor& grund) {
  if (!farbe.isValid() || !grund.isValid()) return farbe;
  const auto liest = [&](const QColor& f) {
    return Kontrast::verhaeltnis(daruber(f, grund), grund) >= Leistenfarbe::mindestKontrast;
  };
  QColor f = farbe;
  // In steps of 1/100 of opacity, from its own.
  for (int n = static_cast<int>(std::ceil(farbe.alphaF() * 100)); n <= 100; ++n) {
    f.setAlphaF(std::max(farbe.alphaF(), static_cast<float>(n) / 100.0f));
    if (liest(f)) return f;
  }
  // Reached only when even full opacity was too weak; f is opaque by now, and the colour itself
  // has to change.
  return Signalfarben::lesbarGemacht(f, grund);
}

namespace Farben {

QColor gold(const QWidget* ansicht) { return Markenfarbe::gold(Erscheinungen::von(ansicht)); }
QColor aufGold(const QWidget* ansicht) { return Markenfarbe::aufGold(Erscheinungen::von(ansicht)); }
QColor grund(const QWidget* ansicht) { return Systemfarben::fenster(Erscheinungen::von(ansicht)); }

}  // namespace Farben
