#pragma once
// Renders a widget off screen, under a light or dark appearance and at a
// pixel scale, into the bytes of a PNG file. Works on Qt's offscreen
// platform without any display: the widget is laid out in a window that is
// never shown on screen and drawn with QWidget::render, never grabbed from
// the screen. Main thread only.
#include <QByteArray>
#include <QSizeF>
#include <chrono>
#include <optional>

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

}  // namespace Abbildner
