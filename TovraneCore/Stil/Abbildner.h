#pragma once
// Renders a widget off screen, under a light or dark appearance and at a
// pixel scale, into the bytes of a PNG file. Works on Qt's offscreen
// platform without any display: the widget is laid out in a window that is
// never shown on screen and drawn with QWidget::render, never grabbed from
// the screen. Main thread only.
#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <chrono>
#include <optional>
#include <vector>

#include "TovraneCore/Stil/Erscheinung.h"

class QWidget;

namespace Abbildner {

// How long the event loop runs between laying out and drawing, so that
// layout requests, timers and animations settle.
inline constexpr std::chrono::milliseconds ruhezeit{200};

// The size the widget fits in (logical pixels): its "passendeGroesse"
// property when it has a valid one (fractional sizes), else its size hint
// within its minimum and maximum size (so a fixed size counts), the height
// following the width for widgets whose height depends on it.
QSizeF passendeGroesse(const QWidget& ansicht);

// The PNG of `ansicht` drawn at its fitting size w × h under `erscheinung`,
// round(w · skala) × round(h · skala) pixels (halves away from zero), RGBA,
// `skala` device pixels per logical pixel. Nothing when the fitting size is
// empty, the scale is not positive or the image cannot be made or encoded.
// The widget is given the appearance; a window is hidden again afterwards.
std::optional<QByteArray> png(QWidget& ansicht, Erscheinung erscheinung, double skala);

// One text of a picture against the surface it is drawn on.
struct Textkontrast {
  QString text;
  QRectF rahmen;   // its box in device pixels
  QColor schrift;  // its colour as seen: pen and opacity over the surface
  QColor grund;    // the surface: the mean colour of its box with no text drawn
  double kontrast = 0;  // contrast ratio of the two (1 ... 21)
  bool aktiv = true;    // drawn by an enabled widget (a disabled one is faint on purpose)
  // The pixel of its box, with no text drawn, on which the text reads
  // worst (a ground that changes under it, a glow), and the ratio there.
  QColor schwaechsterGrund;
  double schwaechster = 0;
};

// Every text drawn through Malen::schreibe in the picture png() would make,
// measured against its own surface (the same picture drawn without texts);
// texts that leave no pixel changed (clipped away) or lie under another
// widget (a cover over the content) are left out.
std::vector<Textkontrast> kontraste(QWidget& ansicht, Erscheinung erscheinung, double skala);

}  // namespace Abbildner
