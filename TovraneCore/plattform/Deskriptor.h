#pragma once
// The owner of an open file descriptor: closes it once, on every way out, or
// earlier on request with the error of close. Movable, not copyable.
#include <unistd.h>

#include <cerrno>
#include <utility>

class Deskriptor {
 public:
  explicit Deskriptor(int fd = -1) noexcept : fd_(fd) {}
  ~Deskriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Deskriptor(Deskriptor&& anderer) noexcept : fd_(std::exchange(anderer.fd_, -1)) {}
  Deskriptor& operator=(Deskriptor&& anderer) noexcept {
    if (this != &anderer) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(anderer.fd_, -1);
    }
    return *this;
  }
  Deskriptor(const Deskriptor&) = delete;
  Deskriptor& operator=(const Deskriptor&) = delete;

  int get() const { return fd_; }
  // Hands the descriptor over to the caller (who closes it from now on).
  int loslassen() noexcept { return std::exchange(fd_, -1); }
  bool offen() const { return fd_ >= 0; }
  // Closes now; the error number of close, 0 when none (or nothing was open).
  int schliesse() {
    if (fd_ < 0) return 0;
    const int r = ::close(std::exchange(fd_, -1));
    return r == 0 ? 0 : errno;
  }

 private:
  int fd_;
};
