#pragma once
// The memory the own process holds: its resident anonymous memory (heap,
// stacks, private mappings; not the mapped program files), as the kernel
// reports it in /proc/self/status.
#include <optional>
#include <string_view>

namespace Speicherstand {

// Resident anonymous memory in MB (bytes / 1048576); -1 when it cannot be read.
double residentAnonymMB();
// The value of the "RssAnon:" line of a status text in MB, or none.
std::optional<double> ausStatus(std::string_view status);

}  // namespace Speicherstand
