#pragma once
// Small painting steps the controls share (and the window's own views may
// use): rounded fills, text centred on its line box, the focus ring.
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include "TovraneCore/Stil/Erscheinung.h"

class QPainter;

namespace Malen {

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

}  // namespace Malen
