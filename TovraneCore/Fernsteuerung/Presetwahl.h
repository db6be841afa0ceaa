#pragma once
// The one place where the remote-control code asks the preset table.

#include <string>

namespace Fernsteuerung {
// Whether the preset table knows this id (exact, case-sensitive; the legacy
// id "off" names the 440 Hz preset).
bool presetBekannt(const std::string& id);
}  // namespace Fernsteuerung
