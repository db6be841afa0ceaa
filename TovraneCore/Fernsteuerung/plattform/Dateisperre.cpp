#include "TovraneCore/Fernsteuerung/plattform/Dateisperre.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <thread>

namespace Fernsteuerung::Dateisperre {

namespace {

Deskriptor oeffne(const std::string& ordner) {
  return Deskriptor(::open(ordner.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// 0 when the lock is held now, else errno (EWOULDBLOCK: another holder has it).
int versuche(const Deskriptor& fd) {
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
    if (errno != EINTR) return errno;
  return 0;
}

}  // namespace

std::optional<Sperre> ordner(const std::string& ordner, std::chrono::milliseconds hoechstens) {
  Deskriptor fd = oeffne(ordner);
  if (!fd.offen()) return std::nullopt;
  // flock waits without a limit or not at all: the lock is asked for again
  // and again, at first often, so that a short wait stays short.
  const auto bis = std::chrono::steady_clock::now() + hoechstens;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    const int fehler = versuche(fd);
    if (fehler == 0) return Sperre(std::move(fd));  // closing the descriptor releases the lock
    if (fehler != EWOULDBLOCK) return std::nullopt;
    const auto jetzt = std::chrono::steady_clock::now();
    if (jetzt >= bis) return std::nullopt;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, bis - jetzt));
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

std::optional<Sperre> ordnerSofort(const std::string& ordner) {
  Deskriptor fd = oeffne(ordner);
  if (!fd.offen() || versuche(fd) != 0) return std::nullopt;
  return Sperre(std::move(fd));
}

}  // namespace Fernsteuerung::Dateisperre
