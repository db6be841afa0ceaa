// The lock rule of hidden intermediate files (see the header).
#include "TovraneCore/Zwischendatei.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>

#include "TovraneCore/Dateien.h"

namespace Zwischendatei {

namespace {

bool gleich(const struct stat& a, const struct stat& b) {
  return Dateien::gleicheDatei(a, b) && (a.st_mode & S_IFMT) == (b.st_mode & S_IFMT);
}

// Takes the lock of the new `fd` (waiting: only a sweep holds a fresh file,
// and only for a moment), then tells whether `pfad` still leads to it. A
// file system without locks gives none to anybody: the file is taken as it
// is then, and no sweep can remove it either.
bool gesperrtUndBenannt(int fd, const std::string& pfad) {
  int r;
  while ((r = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  struct stat offen {}, benannt {};
  return ::fstat(fd, &offen) == 0 && ::lstat(pfad.c_str(), &benannt) == 0 && gleich(offen, benannt);
}

constexpr int versucheHoechstens = 16;

}  // namespace

int legeAn(const std::string& pfad, int zugriff, mode_t modus) {
  for (int versuch = 0; versuch < versucheHoechstens; ++versuch) {
    const int fd = ::open(pfad.c_str(), zugriff | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, modus);
    if (fd < 0) return -1;
    if (gesperrtUndBenannt(fd, pfad)) return fd;
    ::close(fd);  // a sweep took the fresh file away: once more
  }
  errno = EAGAIN;
  return -1;
}

int legeOrdnerAn(const std::string& pfad, mode_t modus) {
  for (int versuch = 0; versuch < versucheHoechstens; ++versuch) {
    if (::mkdir(pfad.c_str(), modus) != 0) return -1;
    const int fd = ::open(pfad.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && gesperrtUndBenannt(fd, pfad)) return fd;
    const int e = errno;
    if (fd >= 0) ::close(fd);
    if (fd < 0 && e != ENOENT) {
      (void)::rmdir(pfad.c_str());
      errno = e;
      return -1;
    }
  }
  errno = EAGAIN;
  return -1;
}

Entfernt entferneFrei(const std::string& pfad, const struct stat* gesehen) {
  struct stat st {};
  if (::lstat(pfad.c_str(), &st) != 0) return Entfernt::fort;
  // A folder only when the caller looked at it as one.
  const bool ordner = S_ISDIR(st.st_mode) && gesehen && S_ISDIR(gesehen->st_mode);
  if (!ordner && !S_ISREG(st.st_mode)) return Entfernt::fort;
  if (gesehen && !gleich(st, *gesehen)) return Entfernt::fort;
  const int fd = ::open(pfad.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (ordner ? O_DIRECTORY : 0));
  if (fd < 0) return errno == ENOENT || errno == ELOOP || errno == ENOTDIR ? Entfernt::fort : Entfernt::bleibt;
  Entfernt aus = Entfernt::bleibt;
  struct stat offen {}, benannt {};
  if (::fstat(fd, &offen) != 0 || !gleich(offen, st)) {
    aus = Entfernt::fort;
  } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    aus = Entfernt::bleibt;
  } else if (::lstat(pfad.c_str(), &benannt) != 0 || !gleich(benannt, offen)) {
    aus = Entfernt::fort;  // renamed or replaced before we held it
  } else if (!ordner) {
    // Removed while we hold the lock: a writer that just created the file
    // and waits for its lock finds the name gone and starts anew.
    aus = ::unlink(pfad.c_str()) == 0 ? Entfernt::ja : Entfernt::bleibt;
  } else {
    std::error_code ec;
    std::filesystem::remove_all(pfad, ec);  // never follows a link
    aus = ec ? Entfernt::bleibt : Entfernt::ja;
  }
  ::close(fd);
  return aus;
}

// ---------------------------------------------------------------------------
// Hand-over

namespace {

struct Uebergaben {
  std::mutex schloss;
  std::map<std::string, int> fd;  // name -> descriptor handed over, or -1
};

// Never destroyed: workers may still withdraw while the process ends.
Uebergaben& uebergaben() {
  static Uebergaben* u = new Uebergaben();
  return *u;
}

}  // namespace

void erwarte(const std::string& pfad) {
  Uebergaben& u = uebergaben();
  std::lock_guard<std::mutex> g(u.schloss);
  u.fd.try_emplace(pfad, -1);
}

void uebergib(const std::string& pfad, int fd) {
  if (fd < 0) return;
  Uebergaben& u = uebergaben();
  std::lock_guard<std::mutex> g(u.schloss);
  const auto it = u.fd.find(pfad);
  if (it == u.fd.end()) return;
  const int kopie = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (kopie < 0) return;
  if (it->second >= 0) ::close(it->second);
  it->second = kopie;
}

int uebernimm(const std::string& pfad) {
  Uebergaben& u = uebergaben();
  std::lock_guard<std::mutex> g(u.schloss);
  const auto it = u.fd.find(pfad);
  if (it == u.fd.end()) return -1;
  const int fd = it->second;
  it->second = -1;
  return fd;
}

void vergiss(const std::string& pfad) {
  Uebergaben& u = uebergaben();
  std::lock_guard<std::mutex> g(u.schloss);
  const auto it = u.fd.find(pfad);
  if (it == u.fd.end()) return;
  if (it->second >= 0) ::close(it->second);
  u.fd.erase(it);
}

}  // namespace Zwischendatei
