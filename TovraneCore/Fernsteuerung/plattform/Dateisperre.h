#pragma once
// An exclusive advisory lock between processes (flock underneath): whoever
// holds it may read a file, change it and move the new version into place
// without another holder doing the same in between.

#include "TovraneCore/plattform/Deskriptor.h"

#include <chrono>
#include <optional>
#include <string>

namespace Fernsteuerung::Dateisperre {

// Held while it lives; every holder has a descriptor of its own, so two
// holders in one process exclude each other as well.
class Sperre {
 public:
  explicit Sperre(Deskriptor fd) : fd_(std::move(fd)) {}

 private:
  Deskriptor fd_;
};

// Waits until the lock on the folder `ordner` is held, at most `hoechstens`.
// The lock is on the folder, not on a file in it, because a file that is
// replaced by renaming is a new file each time. Anyone who may read the
// folder can take it, so nobody waits for it without a limit. Absent when
// the folder cannot be opened or another holder kept it all that time.
std::optional<Sperre> ordner(const std::string& ordner, std::chrono::milliseconds hoechstens);
// The same without waiting: absent also while another holder has it.
std::optional<Sperre> ordnerSofort(const std::string& ordner);

}  // namespace Fernsteuerung::Dateisperre
