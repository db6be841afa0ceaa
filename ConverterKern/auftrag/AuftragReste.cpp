// Leftover intermediate files of interrupted runs, the lock that keeps a
// running writer's file safe from the sweep, and the name limit.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <unordered_set>

#include "ConverterKern/auftrag/Auftrag.h"
#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/audio/Tondatei.h"
#include "TovraneCore/Pfadteile.h"

namespace Auftrag {

bool nameZuLang(std::string_view name) { return name.size() > hoechsteNamenslaenge; }

namespace {

bool istHex8(std::string_view s) {
  if (s.size() != 8) return false;
  for (char c : s) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    if (!hex) return false;
  }
  return true;
}

bool hatTonEndung(std::string_view name) {
  const std::string endung = Pfadteile::endung(name);
  return !endung.empty() && Tondatei::formatVon(endung).has_value();
}

}  // namespace

bool istZwischenname(std::string_view name) {
  if (name.size() < 2 || name[0] != '.') return false;
  const std::string_view rest = name.substr(1);
  // FLAC head rewrite: "." + name + "." + 8 hex digits + ".teil".
  constexpr std::string_view teilEnde = ".teil";
  if (rest.size() > teilEnde.size() + 9 && rest.substr(rest.size() - teilEnde.size()) == teilEnde) {
    const std::string_view vorn = rest.substr(0, rest.size() - teilEnde.size());
    if (vorn.size() > 9 && vorn[vorn.size() - 9] == '.' && istHex8(vorn.substr(vorn.size() - 8)) &&
        hatTonEndung(vorn.substr(0, vorn.size() - 9)))
      return true;
  }
  // Conversion intermediate "." + stem + ".teil." + audio extension, and the
  // head rewrite's other form "." + name + ".teil." + 8 hex digits.
  constexpr std::string_view teil = ".teil.";
  const size_t pos = rest.rfind(teil);
  if (pos == std::string_view::npos || pos == 0) return false;
  const std::string_view nach = rest.substr(pos + teil.size());
  if (nach.empty() || nach.find('.') != std::string_view::npos) return false;
  if (Tondatei::formatVon(nach)) return true;
  return istHex8(nach) && hatTonEndung(rest.substr(0, pos));
}

namespace {

// Whether a writer holds the file's lock right now. A file that cannot be
// opened to ask counts as held: the sweep leaves what it cannot check alone.
bool wirdGeschrieben(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return false;
  return true;
}

}  // namespace

int raeumeReste(const std::vector<Posten>& posten, std::chrono::system_clock::time_point jetzt) {
  std::unordered_set<std::string> ordner;
  for (const Posten& p : posten) ordner.insert(Pfadteile::ohneName(p.pfad));

  int entfernt = 0;
  for (const std::string& o : ordner) {
    const std::string liste = o.empty() ? "." : o;
    DIR* d = ::opendir(liste.c_str());
    if (!d) continue;
    const int dfd = ::dirfd(d);
    while (struct dirent* e = ::readdir(d)) {
      const std::string name(e->d_name);
      if (!istZwischenname(name)) continue;
      struct stat st {};
      if (::fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (!S_ISREG(st.st_mode)) continue;  // never a folder, link or device
      const auto geaendert = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
      if (std::chrono::duration<double>(jetzt - geaendert).count() < restAlterMindestens) continue;

      const int fd = ::openat(dfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) continue;
      struct stat offen {};
      // Still the same file, and nobody writing it: remove it while holding
      // its lock, so that a writer starting now waits and then sees it gone.
      if (::fstat(fd, &offen) == 0 && offen.st_dev == st.st_dev && offen.st_ino == st.st_ino &&
          S_ISREG(offen.st_mode) && !wirdGeschrieben(fd)) {
        if (::unlinkat(dfd, name.c_str(), 0) == 0) ++entfernt;
      }
      ::close(fd);
    }
    ::closedir(d);
  }
  return entfernt;
}

// ---------------------------------------------------------------------------
// Zwischensperre

Zwischensperre::Zwischensperre(const std::string& pfad) {
  for (int versuch = 0; versuch < 8; ++versuch) {
    const int fd = ::open(pfad.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), pfad);
    int r;
    do {
      r = ::flock(fd, LOCK_EX);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
      const int nr = errno;
      ::close(fd);
      throw std::system_error(nr, std::generic_category(), pfad);
    }
    // The sweep may have removed the file between our open and our lock:
    // then the lock is on a file without a name, and we start again.
    struct stat offen {}, benannt {};
    if (::fstat(fd, &offen) == 0 && ::lstat(pfad.c_str(), &benannt) == 0 && offen.st_dev == benannt.st_dev &&
        offen.st_ino == benannt.st_ino) {
      fd_ = fd;
      return;
    }
    ::close(fd);
  }
  throw std::system_error(EAGAIN, std::generic_category(), pfad);
}

Zwischensperre::~Zwischensperre() { loese(); }

Zwischensperre::Zwischensperre(Zwischensperre&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }

Zwischensperre& Zwischensperre::operator=(Zwischensperre&& o) noexcept {
  if (this != &o) {
    loese();
    fd_ = o.fd_;
    o.fd_ = -1;
  }
  return *this;
}

void Zwischensperre::loese() {
  if (fd_ >= 0) {
    ::close(fd_);  // closing the last descriptor releases the lock
    fd_ = -1;
  }
}

}  // namespace Auftrag
