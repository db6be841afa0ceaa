#pragma once
// The window application: started by the program's entry when it is given
// no option. Checks for a usable display first (without one: a "✘ " line
// on standard error and code 2), then runs one main window over a fresh
// view model until its last window closes.
class QApplication;

namespace Fensterstart {

int lauf(int argc, char** argv);

// What the window application is to the desktop, set on `anwendung` before
// any window: its name and class, its desktop file name, its icon, Qt's own
// texts in the program's language, the fixed fonts, the appearance and
// the window's palette.
void richteEin(QApplication& anwendung);

}  // namespace Fensterstart
