#pragma once
// zeichnetVorlage: set on a window (or any widget) while it is drawn into a
// picture. Every view that animates reads it for itself (the nearest value
// set on it or on a parent widget counts) and then shows its end state at
// once: eased changes jump to their target, repeating effects stand still.
class QWidget;

namespace Vorlage {

// Whether `w` (or the nearest parent that has the flag set) is drawn into a
// picture; false when no widget up the chain has it set.
bool zeichnet(const QWidget* w);
// Sets the flag on `w`; it holds for everything inside it.
void setze(QWidget* w, bool zeichnet);

}  // namespace Vorlage
