#pragma once
// LaufVorgabe: a fixed running state, used to draw the window as if a run
// were in progress. The main window's initialiser copies it into its model;
// nothing is started.
#include "QuenlarConverter/modell/Modell.h"

struct LaufVorgabe {
  Kennungen inArbeit;    // items shown as being converted
  Kennungen fertig;      // items shown as done
  Teilfortschritte teil; // progress 0 ... 1 of each item in work
  double gesamt = 0;     // overall progress as Modell::fortschritt holds it (0.5 ... 1 while converting)
  double sekunden = 0;   // how many seconds ago the run began
};
