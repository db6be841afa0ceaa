#pragma once
// Small painting steps the controls share (and the window's own views may
// use): rounded fills, text centred on its line box, the focus ring.
//
// Every text of the window is drawn through schreibe(): a text witness
// (Textzeuge) can then list what was drawn where, in which colour, and
// draw the same picture without its texts (for measuring contrast).
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <functional>

#include "TovraneCore/Stil/Erscheinung.h"

class QPainter;
class QWidget;

namespace Malen {

// One text as drawn: the text, its box in device pixels of the picture,
// and its colour with the painter's opacity in the alpha.
struct GemalterText {
  QString text;
  QRectF rahmen;
  QColor farbe;
  const QWidget* ansicht = nullptr;  // the widget that drew it (none: not a widget)
};

// While one exists (main thread, one at a time), every text drawn through
// schreibe() is reported to `melde`; with `ohneText` the texts are not
// drawn at all.
class Textzeuge {
 public:
  Textzeuge(std::function<void(const GemalterText&)> melde, bool ohneText);
  ~Textzeuge();
  Textzeuge(const Textzeuge&) = delete;
  Textzeuge& operator=(const Textzeuge&) = delete;
};

// QPainter::drawText through the witness: text in `r` by `flags`, or from
// the baseline point `punkt`, in the painter's font and pen.
void schreibe(QPainter& p, const QRectF& r, int flags, const QString& text);
void schreibe(QPainter& p, const QPointF& punkt, const QString& text);

// A rounded rectangle filled with `farbe` (antialiased).
void fuelleRund(QPainter& p, const QRectF& r, double radius, const QColor& farbe);
// One line of `text` centred in `r`, its line box (ascent plus descent)
// centred vertically.
void textMittig(QPainter& p, const QRectF& r, const QString& text, const QFont& schrift, const QColor& farbe);
// One line of `text` at the left of `r`, vertically centred like textMittig.
void textLinks(QPainter& p, const QRectF& r, const QString& text, const QFont& schrift, const QColor& farbe);
// The keyboard focus ring: a 2-pixel stroke along the inside of the rounded
// rectangle `r`, in Systemfarben::fokus.
void fokusring(QPainter& p, const QRectF& r, double radius, Erscheinung e);
// The same ring in `farbe`: on a gold surface, where the gold ring would
// not show.
void fokusring(QPainter& p, const QRectF& r, double radius, const QColor& farbe);

}  // namespace Malen
