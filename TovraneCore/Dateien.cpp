/*
 * Reads, locks, lists and writes files through plain POSIX calls, turning partial results into a
 * whole one or a failure. Reading and both lock functions start at oeffneDatei, so its check for a
 * regular file covers them all. One template loop serves the three read functions and one write
 * loop serves both write functions; the public functions only choose the mode. Causes travel in
 * errno or through `fehler`, so errno is saved before any close. The only shared state is the
 * atomic test hook.
 */
#include "TovraneCore/Dateien.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace Dateien {

namespace {
std::atomic<Oeffnungszaehler> oeffnungszaehler{nullptr};
}  // namespace

void setzeOeffnungszaehlerFuerTests(Oeffnungszaehler zaehler) { oeffnungszaehler.store(zaehler); }

int oeffneDatei(const std::string& pfad, int zugriff) {
  if (const Oeffnungszaehler z = oeffnungszaehler.load(std::memory_order_relaxed)) z(pfad);
  // Without O_NONBLOCK, opening a FIFO that has no writer would wait here, before its type can be
  // checked. O_NOCTTY keeps a terminal from becoming the controlling one.
  const int fd = ::open(pfad.c_str(), zugriff | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st {};
  // Checked on the descriptor, not the path, so the file cannot be exchanged between check and
  // use. A folder opened for reading ends as EINVAL too.
  const int e = ::fstat(fd, &st) != 0 ? errno : (S_ISREG(st.st_mode) ? 0 : EINVAL);
  if (e != 0) {
    ::close(fd);
    errno = e;
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

int sperre(const std::string& pfad) {
  const int fd = oeffneDatei(pfad);
  if (fd < 0) return -1;
  int r;
  while ((r = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (r == 0) return fd;
  const int e = errno;
  ::close(fd);
  errno = e;
  return -1;
}

bool gesperrt(const std::string& pfad) {
  const int fd = oeffneDatei(pfad);
  if (fd < 0) return false;
  int r;
  // A shared lock conflicts only with an exclusive one, such as that of `sperre`, so two
  // simultaneous probes do not report each other.
  while ((r = ::flock(fd, LOCK_SH | LOCK_NB)) != 0 && errno == EINTR) {
  }
  const bool belegt = r != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // the shared lock, when taken, goes with it
  return belegt;
}

namespace {

// Reads up to `hoechstens` + 1 bytes into `aus`, so that a file that grew past
// the limit while it was read is noticed too.
template <class Puffer>
bool liesIn(const std::string& pfad, size_t hoechstens, bool ganz, Puffer& aus, int* fehler) {
  // The error number is passed by value before Schliessen closes the descriptor, so that close
  // cannot change the reported cause.
  const auto scheitert = [&](int nr) {
    if (fehler) *fehler = nr;
    return false;
  };
  const int fd = oeffneDatei(pfad);
  if (fd < 0) return scheitert(errno);
  struct Schliessen {
    int fd;
    ~Schliessen() { ::close(fd); }
  } schliessen{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return scheitert(errno);
  // Refuses early by the reported size; a size of 0 is not trusted as the end, the loop reads on
  // regardless.
  if (ganz && st.st_size > 0 && static_cast<uint64_t>(st.st_size) > hoechstens) return scheitert(EFBIG);
  if (st.st_size > 0) aus.reserve(std::min<size_t>(static_cast<size_t>(st.st_size), hoechstens));
  char puffer[1 << 16];
  for (;;) {
    // For a beginning of 100000 bytes the requests are 65536, then 34464, then 0, which ends the
    // loop. Whole reads are not trimmed, so the size check after the insert can see an excess.
    const size_t rest = ganz ? sizeof puffer : std::min(sizeof puffer, hoechstens - aus.size());
    if (rest == 0) break;
    const ssize_t n = ::read(fd, puffer, rest);
    if (n < 0) {
      if (errno == EINTR) continue;
      return scheitert(errno);
    }
    if (n == 0) break;
    aus.insert(aus.end(), puffer, puffer + n);
    if (ganz && aus.size() > hoechstens) return scheitert(EFBIG);
  }
  if (fehler) *fehler = 0;
  return true;
}

}  // namespace

std::optional<std::string> lies(const std::string& pfad, size_t hoechstens, int* fehler) {
  std::string aus;
  if (!liesIn(pfad, hoechstens, true, aus, fehler)) return std::nullopt;
  return aus;
}

std::optional<std::vector<uint8_t>> liesBytes(const std::string& pfad, size_t hoechstens, int* fehler) {
  std::vector<uint8_t> aus;
  if (!liesIn(pfad, hoechstens, true, aus, fehler)) return std::nullopt;
  return aus;
}

std::optional<std::string> liesAnfang(const std::string& pfad, size_t anzahl) {
  std::string aus;
  if (!liesIn(pfad, anzahl, false, aus, nullptr)) return std::nullopt;
  return aus;
}

bool gibtEs(const std::string& pfad) {
  struct stat st {};
  return ::lstat(pfad.c_str(), &st) == 0;
}

bool istOrdner(const std::string& pfad) {
  struct stat st {};
  return ::stat(pfad.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool istDatei(const std::string& pfad) {
  struct stat st {};
  return ::stat(pfad.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::vector<std::string>> namen(const std::string& ordner, int* fehler) {
  DIR* d = ::opendir(ordner.empty() ? "." : ordner.c_str());
  if (!d) {
    if (fehler) *fehler = errno;
    return std::nullopt;
  }
  std::vector<std::string> aus;
  // readdir returns null both at the end and on an error; only errno tells them apart, so it must
  // be 0 before each call.
  errno = 0;
  while (struct dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    if (n != "." && n != "..") aus.push_back(n);
    errno = 0;
  }
  const int lesefehler = errno;
  ::closedir(d);
  if (fehler) *fehler = lesefehler;
  if (lesefehler != 0) return std::nullopt;
  return aus;
}

namespace {

// The write loop of both forms: at the position (`ab` none) or at an offset.
bool schreibeAlles(int fd, const void* daten, size_t n, std::optional<uint64_t> ab) {
  const auto* p = static_cast<const char*>(daten);
  while (n > 0) {
    const ssize_t w = ab ? ::pwrite(fd, p, n, static_cast<off_t>(*ab)) : ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (w == 0) {
      // Taking nothing counts as failure, since repeating it could loop forever.
      errno = ENOSPC;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
    // With 10 bytes for offset 100 and 4 taken, the next call writes 6 at 104.
    if (ab) *ab += static_cast<uint64_t>(w);
  }
  return true;
}

}  // namespace

bool schreibeGanz(int fd, const void* daten, size_t n) { return schreibeAlles(fd, daten, n, std::nullopt); }

bool schreibeGanzAb(int fd, uint64_t ab, const void* daten, size_t n) { return schreibeAlles(fd, daten, n, ab); }

}  // namespace Dateien
