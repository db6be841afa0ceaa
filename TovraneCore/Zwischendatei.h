#pragma once
// Hidden files and folders that a writer fills before they take their final
// name, and the one rule that keeps them safe from the leftover sweep of any
// process while it still lets the sweep remove every leftover at once:
//
//   A writer holds an exclusive advisory lock (flock) on its hidden file from
//   the moment the name exists until the file has its final name or is gone.
//   Whoever removes or replaces a hidden file it did not create itself first
//   takes that file's lock (never waiting) and, holding it, checks that the
//   name still leads to the file it locked.
//
// Why that is enough:
// - A process that ends, however it ends, drops its locks: a file nobody
//   holds belongs to no live writer, so the sweep needs no age to tell.
// - Between creating a file and locking it lies a moment in which a sweep
//   may lock the fresh file and remove it. So the writer, once it holds its
//   lock, checks that its name still leads to its descriptor, and creates the
//   file anew when not (legeAn, legeOrdnerAn). What the sweep removed then had
//   not been written to: the writer was still waiting for the lock.
// - The sweep removes only while it holds the lock and after it has checked
//   the name (entferneFrei). Meanwhile no other file can come under that
//   name: a hidden name is only ever created exclusively, and renamed over
//   only by the one who holds the lock of the file under it.
// - A lock belongs to the file, not to its name: a file renamed into place
//   keeps it. When a file is handed from one part of the process to another
//   (the audio writer and the tag rewrites of a result being made, and the
//   holder of that result's name), the lock travels with a descriptor
//   (uebergib, uebernimm) and is never let go in between.
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace Zwischendatei {

// Creates the regular file `pfad` exclusively (never through a link,
// close-on-exec) for `zugriff` (O_WRONLY or O_RDWR) with `modus`, and takes
// its lock as above. The descriptor holds the lock until it is closed; -1
// with errno when the file cannot be created or locked (EEXIST: the name is
// taken).
int legeAn(const std::string& pfad, int zugriff, mode_t modus);

// The same for a folder: created, opened and locked; the folder's
// descriptor, or -1 with errno.
int legeOrdnerAn(const std::string& pfad, mode_t modus);

enum class Entfernt {
  ja,      // it was free and is gone
  bleibt,  // a writer holds it, or it cannot be asked or removed: it stays
  fort,    // nothing (or no longer the file looked at) under the name
};

// Removes the regular file under `pfad` when nobody holds its lock; never a
// link or a device. `gesehen`, when given, is what the caller looked at: only
// that very file is removed, and when it is a folder, the folder goes with
// everything in it.
Entfernt entferneFrei(const std::string& pfad, const struct stat* gesehen = nullptr);

// Hand-over of a lock within the process. A holder of the name `pfad`
// (exactly that path text) announces that it takes over whatever file
// another part of the process puts under it (erwarte); that part hands the
// file's lock over before it lets go of its own descriptor (uebergib: a
// duplicate of `fd` is kept, a file handed over earlier is let go); the
// holder takes the descriptor (uebernimm: -1 when none is waiting) and, once
// done with the name, withdraws (vergiss: a descriptor still kept is
// closed). uebergib for a name nobody holds does nothing. Thread-safe.
void erwarte(const std::string& pfad);
void uebergib(const std::string& pfad, int fd);
int uebernimm(const std::string& pfad);
void vergiss(const std::string& pfad);

}  // namespace Zwischendatei
