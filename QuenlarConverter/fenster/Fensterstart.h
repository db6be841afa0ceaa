#pragma once
// The window application: started by the program's entry when it is given
// no option. Checks for a usable display first (without one: a "✘ " line
// on standard error and code 2), then runs one main window over a fresh
// view model until its last window closes.
namespace Fensterstart {

int lauf(int argc, char** argv);

}  // namespace Fensterstart
