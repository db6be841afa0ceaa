#pragma once
// Ctrl-C (SIGINT), SIGTERM and SIGHUP during a command-line run: instead of
// ending the process at once, they only set a flag; SIGPIPE is ignored (a
// write to a closed pipe fails instead). The run asks the flag between
// its steps and inside long conversions, stops taking new work, removes what
// it had begun, prints what it finished and ends with 128 + the signal's
// number (130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP). The handler does nothing but
// store the number in a lock-free atomic, which is safe in a signal handler.
namespace Unterbrechung {

// From now on SIGINT, SIGTERM and SIGHUP set the flag (and end nothing), and
// SIGPIPE is ignored. Calling it again changes nothing.
void fangeAb();

// The signal that arrived first (SIGINT, SIGTERM or SIGHUP), or 0 when none did.
int signal();
inline bool angefordert() { return signal() != 0; }

// The exit code of a run stopped by `signal` (128 + its number).
inline int code(int signal) { return 128 + signal; }

}  // namespace Unterbrechung
