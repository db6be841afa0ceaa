/*
 * Looks up the view's appearance on every call and passes it to the shared palettes, so a changed
 * appearance shows at the next call.
 */
#include "QuenlarConverter/fenster/bausteine/Farben.h"

#include "TovraneCore/Stil/Erscheinung.h"
#include "TovraneCore/Stil/Farben.h"

namespace Farben {

QColor gold(const QWidget* ansicht) { return Markenfarbe::gold(Erscheinungen::von(ansicht)); }
QColor aufGold(const QWidget* ansicht) { return Markenfarbe::aufGold(Erscheinungen::von(ansicht)); }
QColor grund(const QWidget* ansicht) { return Systemfarben::fenster(Erscheinungen::von(ansicht)); }

}  // namespace Farben
