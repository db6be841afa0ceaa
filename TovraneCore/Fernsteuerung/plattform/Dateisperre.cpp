#include "TovraneCore/Fernsteuerung/plattform/Dateisperre.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

namespace Fernsteuerung::Dateisperre {

namespace {

std::optional<Sperre> nimm(const std::string& ordner, int art) {
  Deskriptor fd(::open(ordner.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.offen()) return std::nullopt;
  while (::flock(fd.get(), art) != 0)
    if (errno != EINTR) return std::nullopt;
  return Sperre(std::move(fd));  // closing the descriptor releases the lock
}

}  // namespace

std::optional<Sperre> ordner(const std::string& ordner) { return nimm(ordner, LOCK_EX); }
std::optional<Sperre> ordnerSofort(const std::string& ordner) { return nimm(ordner, LOCK_EX | LOCK_NB); }

}  // namespace Fernsteuerung::Dateisperre
