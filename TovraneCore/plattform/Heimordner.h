#pragma once
// Home folders, from the environment and the user database (getpwuid_r,
// getpwnam_r). The one place that looks them up.
#include <string>

namespace Heimordner {

// The own home folder as the user set it: $HOME when set and not empty, else
// the user database's entry; "" when neither has one.
std::string eigener();

// The own home folder in the user database, whatever $HOME says; $HOME only
// when the database has no entry.
std::string ausDerBenutzerdatenbank();

// The home folder of the user `nutzer` in the user database; "" when unknown.
std::string von(const std::string& nutzer);

}  // namespace Heimordner
