#pragma once
// The light or dark appearance a widget is drawn in. Qt keeps no colour
// scheme of its own, so the appearance is an explicit value (Erscheinung,
// declared with the colours that depend on it in Stilfarben.h) set on a
// window (or any widget) and read by every view when it paints; those
// colours are resolved at that moment.
#include <QPalette>
#include <string_view>

#include "TovraneCore/Stil/Stilfarben.h"

class QWidget;

namespace Erscheinungen {

// The appearance of `w`: the nearest one set on it or on a parent widget
// (windows included), else standard().
Erscheinung von(const QWidget* w);
// Sets the appearance of `w` and everything inside it, with the matching
// palette for Qt's own widgets, and repaints.
void setze(QWidget* w, Erscheinung e);
// The appearance of widgets that have none set: light until changed.
Erscheinung standard();
void setzeStandard(Erscheinung e);
// The system's appearance as the application palette shows it: dark when
// the window colour's lightness is below one half.
Erscheinung desSystems();
// A palette in the colours of `e` (window, text, buttons, tooltips).
QPalette palette(Erscheinung e);
// "hell" or "dunkel".
std::string_view name(Erscheinung e);

}  // namespace Erscheinungen
