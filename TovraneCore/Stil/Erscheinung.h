#pragma once
// The light or dark appearance a widget is drawn in. Qt keeps no colour
// scheme of its own, so the appearance is an explicit value set on a window
// (or any widget) and read by every view when it paints; colours that
// depend on it are resolved at that moment (Stilfarben.h).
#include <QPalette>
#include <string_view>

class QWidget;

enum class Erscheinung { hell, dunkel };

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
