#pragma once
// Whether the running program comes from an installed layout: the
// executable in <prefix>/bin with the resource root
// <prefix>/share/quenlar-converter beside it. A program in a build tree (the
// build stages resources to <build>/share/quenlar-converter too) does not
// count: its prefix is the build folder, recognised at run time by its
// CMakeCache.txt or by being the given build folder. The program itself
// holds no path of the build it came from.
#include <string>

namespace Installation {

// The rule for an executable at `programm` built in `bauordner`.
bool istInstalliert(const std::string& programm, const std::string& bauordner);
// The rule for the running executable (/proc/self/exe).
bool laeuftInstalliert();

}  // namespace Installation
