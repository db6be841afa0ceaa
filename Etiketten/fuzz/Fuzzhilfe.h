#pragma once
// What the fuzz targets of the tags module share: the input as a file (an
// anonymous file in memory, named by its /proc path), and the report of a
// broken invariant.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

namespace fuzzhilfe {

[[noreturn]] inline void bruch(const char* was) {
  std::fprintf(stderr, "Invariante verletzt: %s\n", was);
  std::abort();
}

// The bytes as a regular file; gone with the object.
class Speicherdatei {
 public:
  explicit Speicherdatei(std::span<const uint8_t> bytes) : fd_(::memfd_create("fuzz", MFD_CLOEXEC)) {
    if (fd_ < 0) bruch("memfd_create");
    size_t geschrieben = 0;
    while (geschrieben < bytes.size()) {
      const ssize_t w = ::write(fd_, bytes.data() + geschrieben, bytes.size() - geschrieben);
      if (w <= 0) bruch("Eingabe nicht geschrieben");
      geschrieben += static_cast<size_t>(w);
    }
  }
  ~Speicherdatei() { ::close(fd_); }
  Speicherdatei(const Speicherdatei&) = delete;
  Speicherdatei& operator=(const Speicherdatei&) = delete;
  std::string pfad() const { return "/proc/self/fd/" + std::to_string(fd_); }
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace fuzzhilfe
