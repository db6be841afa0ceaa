#pragma once
// The scheduling priority of a worker thread. A window's conversion runs on
// threads below the window's own, so that the thread that draws and answers
// stays quick while every processor converts (and while other programs load
// them too); the command line's workers keep the priority they are started
// with.
namespace Vorrang {

// How far a thread that works in the background lies below the one that
// starts it (nice steps; the scheduler gives such a thread about a tenth of
// the time of one at the starter's level when both want the processor).
inline constexpr int abstand = 10;

// Puts the calling thread (it alone, not the process) `abstand` nice steps
// below where it is, at most to the lowest level, and into the scheduler's
// batch class (no preemption of the others when it wakes). A refusal of the
// system leaves the thread as it was. Never throws.
void senkeDiesenFaden();

}  // namespace Vorrang
