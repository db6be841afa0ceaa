#pragma once
// The cause of a failed system call as the user reads it: the text of an
// error number in the user's language ("kein Platz mehr auf dem
// Datenträger"), for every report of the converter core.
#include <string>

namespace Systemfehler {

// The description of `nummer` (an errno value); numbers without a text of
// their own read "Systemfehler <n> (<system text>)".
std::string text(int nummer);

}  // namespace Systemfehler
