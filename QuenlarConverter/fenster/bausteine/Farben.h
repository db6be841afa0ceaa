#pragma once
// The window's own colour names: the brand gold, the colour on gold and the
// window background, each resolved for the appearance of the view that
// paints (the nearest appearance set on it or a parent).
#include <QColor>

class QWidget;

namespace Farben {

// Markenfarbe::gold of the view's appearance.
QColor gold(const QWidget* ansicht);
// Markenfarbe::aufGold of the view's appearance.
QColor aufGold(const QWidget* ansicht);
// The window background of the view's appearance.
QColor grund(const QWidget* ansicht);

}  // namespace Farben
