/*
 * Reduces a preset table lookup to whether it found an entry.
 */
#include "TovraneCore/Fernsteuerung/Presetwahl.h"

#include "TovraneCore/TuningPreset.h"

namespace Fernsteuerung {

bool presetBekannt(const std::string& id) { return TuningPreset::preset(id).has_value(); }

}  // namespace Fernsteuerung
