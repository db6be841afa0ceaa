#pragma once
// Reading a file whole (or its first bytes), listing a folder, writing a
// buffer whole: the one place for these jobs. Only
// regular files are read, opened without blocking (a pipe or device under an
// audio or sheet name never holds a run up), interrupted reads repeated.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace Dateien {

inline constexpr size_t unbegrenzt = std::numeric_limits<size_t>::max();

// Whether two stat results name one file (one device, one inode).
inline bool gleicheDatei(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens the regular file at `pfad` (for reading, or with `zugriff` O_WRONLY or
// O_RDWR, possibly with O_NOFOLLOW) without ever blocking: the open itself is
// non-blocking, and a FIFO, socket or device -- or a link to one -- is
// refused on the opened descriptor (errno EINVAL). So nothing named like a
// music file can hold a caller up or feed it endlessly. The descriptor is
// close-on-exec and blocking again; -1 with errno set on failure.
int oeffneDatei(const std::string& pfad, int zugriff = O_RDONLY);

// For tests and benchmarks that count how often files are opened: `zaehler`
// (none: nullptr) hears the path of every open oeffneDatei attempts, from
// whichever thread makes it.
using Oeffnungszaehler = void (*)(const std::string& pfad);
void setzeOeffnungszaehlerFuerTests(Oeffnungszaehler zaehler);

// Advisory locks (flock) that other processes see, never waited for:
// `sperre` opens the regular file and takes an exclusive lock without
// blocking (the descriptor, which holds the lock until it is closed; -1 when
// the file cannot be opened, takes no locks, or someone holds one already);
// `gesperrt` says whether another open file holds a lock on it now (false
// when it cannot be opened or takes no locks). A lock held through another
// descriptor of the same process counts as another's.
int sperre(const std::string& pfad);
bool gesperrt(const std::string& pfad);

// The whole content of the regular file at `pfad`; none when it cannot be
// opened or read, is no regular file, or holds more than `hoechstens` bytes.
// `fehler`, when given, gets the cause: the errno of the failed call
// (ENOENT, EACCES, EIO, ...), EINVAL for no regular file, EFBIG for too much.
std::optional<std::string> lies(const std::string& pfad, size_t hoechstens = unbegrenzt, int* fehler = nullptr);
std::optional<std::vector<uint8_t>> liesBytes(const std::string& pfad, size_t hoechstens = unbegrenzt,
                                              int* fehler = nullptr);

// The first `anzahl` bytes of the regular file (fewer when it is shorter);
// none under the same conditions as above.
std::optional<std::string> liesAnfang(const std::string& pfad, size_t anzahl);

// Whether anything is at the path (lstat: a dangling symbolic link counts).
bool gibtEs(const std::string& pfad);
// Whether the path names a folder, a regular file (symbolic links followed).
bool istOrdner(const std::string& pfad);
bool istDatei(const std::string& pfad);

// The names in a folder ("." and ".." left out), in listing order; none when
// it cannot be opened or listed (`fehler`, when given, gets the errno).
std::optional<std::vector<std::string>> namen(const std::string& ordner, int* fehler = nullptr);

// Writes all `n` bytes to `fd` (at its position, or at offset `ab`): a short
// write is continued, an interrupted one repeated. False on failure, with
// errno set (ENOSPC when the system takes nothing).
bool schreibeGanz(int fd, const void* daten, size_t n);
bool schreibeGanzAb(int fd, uint64_t ab, const void* daten, size_t n);

}  // namespace Dateien
