/*
 * Makes, locks and removes a tool's temporary folder, on normal destruction or from a signal
 * handler. The constructor sweeps leftovers, creates and locks the folder, copies its path to
 * imGebrauch and only then installs the handler; the destructor clears that buffer before it
 * deletes. The lock held through fd_ tells the sweep of another process that the folder is in use,
 * and the kernel drops it when the process dies.
 */
#include "QuenlarConverter/kommandozeile/plattform/Wegwerfordner.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "TovraneCore/Dateien.h"

namespace {

// The folder in use, for the signal handler (one tool per process).
char imGebrauch[PATH_MAX] = {};

// Removes what lies directly in the folder at `pfad`, then the folder.
// Only calls that are safe in a signal handler.
void leereUndEntferne(const char* pfad) {
  const int fd = ::open(pfad, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    alignas(8) char puffer[4096];
    for (;;) {
      // The raw system call stands in for readdir, which may allocate and so must not run in a
      // signal handler.
      const long n = ::syscall(SYS_getdents64, fd, puffer, sizeof puffer);
      if (n <= 0) break;
      for (long i = 0; i < n;) {
        struct Eintrag64 {
          uint64_t knoten;
          int64_t weiter;
          unsigned short laenge;
          unsigned char art;
          char name[1];
        };
        const auto* e = reinterpret_cast<const Eintrag64*>(puffer + i);
        const bool punkt = e->name[0] == '.' && (e->name[1] == 0 || (e->name[1] == '.' && e->name[2] == 0));
        // Flag 0 removes no directories; a subfolder would stay and make the final rmdir fail.
        if (!punkt) (void)::unlinkat(fd, e->name, 0);
        i += e->laenge;
      }
    }
    ::close(fd);
  }
  (void)::rmdir(pfad);
}

// Restoring the default action and raising the signal again lets the process end by that signal,
// so its parent sees the real cause.
void raeumeUndEnde(int nummer) {
  if (imGebrauch[0]) leereUndEntferne(imGebrauch);
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  ::sigaction(nummer, &standard, nullptr);
  ::raise(nummer);
}

void fangeAb() {
  struct sigaction sa {};
  sa.sa_handler = raeumeUndEnde;
  sigemptyset(&sa.sa_mask);
  for (int nummer : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(nummer, &sa, nullptr);
}

}  // namespace

std::string Wegwerfordner::temporaer() {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::temp_directory_path(ec);
  return ec ? std::string("/tmp") : p.string();
}

int Wegwerfordner::raeumeReste(std::string_view praefix) {
  const std::string basis = temporaer();
  const std::optional<std::vector<std::string>> namen = Dateien::namen(basis);
  if (!namen) return 0;
  int weg = 0;
  for (const std::string& n : *namen) {
    // The 6 matches the X's the constructor appends: for "abc-" the name "abc-Xy12Zq" fits,
    // "abc-alt" does not.
    if (n.size() != praefix.size() + 6 || n.compare(0, praefix.size(), praefix) != 0) continue;
    const std::string pfad = basis + "/" + n;
    const int fd = ::open(pfad.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    // Only this user's own folders, and only when no tool holds them.
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      leereUndEntferne(pfad.c_str());
      if (!Dateien::gibtEs(pfad)) ++weg;
    }
    ::close(fd);
  }
  return weg;
}

Wegwerfordner::Wegwerfordner(std::string_view praefix) {
  raeumeReste(praefix);
  std::string vorlage = temporaer() + "/" + std::string(praefix) + "XXXXXX";
  if (vorlage.size() >= sizeof imGebrauch || !::mkdtemp(vorlage.data())) return;
  fd_ = ::open(vorlage.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // The lock can fail when another tool is sweeping the same prefix at that moment; the object
  // then stays without a folder.
  if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    (void)::rmdir(vorlage.c_str());
    return;
  }
  pfad_ = vorlage;
  // The size check above leaves room for the terminator. The path must be complete before the
  // handler can read it.
  std::memcpy(imGebrauch, pfad_.c_str(), pfad_.size() + 1);
  fangeAb();
}

Wegwerfordner::~Wegwerfordner() {
  if (pfad_.empty()) return;
  // The handler must no longer touch the folder once it is gone.
  imGebrauch[0] = 0;
  leereUndEntferne(pfad_.c_str());
  // The lock is given up only after the folder has been removed.
  if (fd_ >= 0) ::close(fd_);
}
