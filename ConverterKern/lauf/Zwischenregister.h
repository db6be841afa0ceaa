#pragma once
// The intermediate files this process holds right now: the conversion
// intermediates being written, and the signals the album pass keeps for the
// run. Whoever creates one notes it here, and takes the note off once the
// file is moved into place or removed. Until then the name is this process's
// own, so raeumeAuf may remove whatever regular file lies under it: the way
// to leave nothing behind when the process is asked to end in the middle of
// a run.
//
// Thread-safe. Not for a signal handler: call raeumeAuf from an ordinary
// thread (one that waits for the signal, or the main thread after the run).
#include <cstdint>
#include <string>
#include <vector>

namespace Auftrag::Zwischenregister {

using Nummer = uint64_t;

// Notes the intermediate at `pfad`; the number takes the note off again.
Nummer melde(const std::string& pfad);

// Takes the note off (the file was moved into place or removed). 0 and
// numbers no longer noted are ignored.
void vergiss(Nummer nummer);

// Removes the regular file under every noted name (never a folder, link or
// device) and takes all notes off. Returns how many files it removed.
int raeumeAuf();

// The noted paths, in the order they were noted.
std::vector<std::string> gemeldet();

}  // namespace Auftrag::Zwischenregister
