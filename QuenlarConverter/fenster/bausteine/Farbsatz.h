#pragma once
// Farbsatz: every colour the window's painted views use, resolved once per
// appearance (the readable signal colours and the gold take a contrast
// search each; a view that paints many rows takes them from here instead).
#include <QColor>

#include "TovraneCore/Stil/Erscheinung.h"

class QWidget;

struct Farbsatz {
  Erscheinung erscheinung = Erscheinung::hell;
  QColor grund;    // window background
  QColor text;     // primary label colour
  QColor leise;    // secondary label colour
  QColor gold;     // Markenfarbe::gold
  QColor aufGold;  // text and symbols on gold
  QColor gruen, orange, rot;  // Signalfarben
  QColor karte;    // the ground of a result card: white at 0.055 (dark) or 0.82 (light)
  QColor hellgold; // the light end of the gold gradients: sRGB 0.99, 0.8, 0.38
  // Gold text made readable on the surfaces it is drawn on besides the
  // window: a running row (gold at 0.07 on a card) and the playlist badge
  // (gold at 0.15 on a card).
  QColor goldAufLauf, goldAufAbzeichen;

  // The set of an appearance (made once, then kept).
  static const Farbsatz& fuer(Erscheinung e);
  // The set of the appearance `ansicht` is drawn in.
  static const Farbsatz& von(const QWidget* ansicht);
};

// `farbe` with its opacity multiplied by `deckkraft`.
QColor mitDeckkraft(QColor farbe, double deckkraft);
// `oben` laid over the opaque `unten` (source over): the colour one sees.
QColor daruber(const QColor& oben, const QColor& unten);
