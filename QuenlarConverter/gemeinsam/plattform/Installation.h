#pragma once
// Whether the running program comes from an installed layout: the
// executable in <prefix>/bin with the resource root
// <prefix>/share/quenlar-converter beside it, holding the marker file that
// only `cmake --install` puts there (QuenlarConverter/CMakeLists.txt). A
// program in a build tree (the build stages resources to
// <build>/share/quenlar-converter too, but never the marker) does not count;
// neither does a prefix that is a build folder, recognised at run time by its
// CMakeCache.txt or by being the given build folder. The program itself holds
// no path of the build it came from.
#include <string>
#include <string_view>

namespace Installation {

// The marker's name inside the resource root.
inline constexpr std::string_view markenName = "installiert";

// The rule for an executable at `programm` built in `bauordner`.
bool istInstalliert(const std::string& programm, const std::string& bauordner);
// The rule for the running executable (/proc/self/exe).
bool laeuftInstalliert();

}  // namespace Installation
