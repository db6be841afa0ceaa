#include "TovraneCore/Fernsteuerung/plattform/Dateisperre.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

namespace Fernsteuerung::Dateisperre {

std::optional<Sperre> ordner(const std::string& ordner) {
  Deskriptor fd(::open(ordner.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.offen()) return std::nullopt;
  while (::flock(fd.get(), LOCK_EX) != 0)
    if (errno != EINTR) return std::nullopt;
  return Sperre(std::move(fd));  // closing the descriptor releases the lock
}

}  // namespace Fernsteuerung::Dateisperre
