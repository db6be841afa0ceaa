#pragma once
// The warning a run prints when the program does not come from an installed
// layout (see plattform/Installation.h): its resources then come from a build
// folder, so what the run shows need not be what an installed copy does.
// Every front end calls the same function; the warning appears at most once
// per process.
#include <string>

// The warning's lines, each ended by a line feed.
const std::string& warnungAusserhalbText();

// Writes the warning to standard error, in one piece, the first time it is
// called in this process and only when the program does not run from an
// installed layout; every later call does nothing. Thread-safe.
void warneAusserhalbDesBuendels();
