#pragma once
// The window's colours, one entry point. Every view includes this header:
//   - `Farbsatz`: every colour the painted views use, resolved once per
//     appearance (a view that paints many rows takes them from here);
//   - `Farben`: the gold, the colour on gold and the window background of
//     the appearance a given view is drawn in;
//   - `mitDeckkraft`: tints;
//   - beneath them, from the style library (TovraneCore/Stil/Stilfarben.h):
//     `daruber` (a colour laid over a ground), `Kontrast` (luminance and
//     contrast ratio),
//     `Systemfarben` (fixed per appearance: window, text, raw signal hues,
//     focus ring), `Signalfarben` (green, orange and red made readable, and
//     `lesbarGemacht` for any colour on any ground) and `Markenfarbe` (the
//     gold, the colour on gold, the header band).
// The contrast of every text against its own surface is measured by the
// pictures' contrast test (fenster/abbild/tests/Kontrast_test.cpp).
#include <QColor>

#include "TovraneCore/Stil/Erscheinung.h"
#include "TovraneCore/Stil/Stilfarben.h"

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
  QColor kartengrund;  // that ground as seen on the window (karte over grund)
  QColor hellgold; // the light end of the gold gradients: sRGB 0.99, 0.8, 0.38
  // Gold text made readable on the surfaces it is drawn on besides the
  // window: a running row (gold at 0.07 on a card) and the playlist badge
  // (gold at 0.15 on a card).
  QColor goldAufLauf, goldAufAbzeichen;
  // The tint of a row under the pointer: the primary text colour at this
  // opacity over its card; and that ground as seen (over kartengrund).
  static constexpr double schwebeton = 0.035;
  QColor zeilengrund;
  // The signal colours of a row's state word, made readable on both grounds
  // a row lies on: its card and its tint under the pointer (the window's
  // own signal colours read on the window, not on a card).
  QColor gruenAufKarte, orangeAufKarte, rotAufKarte;

  // The set of an appearance (made once, then kept).
  static const Farbsatz& fuer(Erscheinung e);
  // The set of the appearance `ansicht` is drawn in.
  static const Farbsatz& von(const QWidget* ansicht);
};

// `farbe` with its opacity multiplied by `deckkraft`.
QColor mitDeckkraft(QColor farbe, double deckkraft);

// `farbe` made readable on the opaque `grund`, as it is seen there (laid
// over it): itself when it reads at 4.5:1 already; a translucent colour
// is made as much more opaque as it must (its hue kept); one that is still
// too faint when opaque is made readable by Signalfarben::lesbarGemacht.
QColor lesbarAuf(const QColor& farbe, const QColor& grund);

// The colours of the appearance of the view that paints (the nearest
// appearance set on it or a parent).
namespace Farben {

// Markenfarbe::gold of the view's appearance.
QColor gold(const QWidget* ansicht);
// Markenfarbe::aufGold of the view's appearance.
QColor aufGold(const QWidget* ansicht);
// The window background of the view's appearance.
QColor grund(const QWidget* ansicht);

}  // namespace Farben
