#pragma once
// Idle-sleep inhibitor of systemd-logind, taken over the system bus.
#include <string>

namespace Ruhesperre {

// Asks logind for a "sleep:idle" inhibitor lock in "block" mode with `grund`
// as the reason the power report shows. The lock lasts while the returned
// descriptor is open; -1 when there is no bus, no logind or a refusal (silently).
int nimm(const std::string& grund);

// Closes a descriptor from nimm(); ignores negative values.
void gibFrei(int fd);

}  // namespace Ruhesperre
