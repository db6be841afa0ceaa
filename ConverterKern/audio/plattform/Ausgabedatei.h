#pragma once
// The file every writer back-end writes through: buffered, seekable, and
// keeping the first error until the close reports it (a full disk while an
// encoder flushes, rewrites its stream header or a container writes its
// index must not get lost).

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Tondatei::detail {

class Ausgabedatei {
 public:
  // Creates the file (an earlier regular file or link at the path is
  // replaced; anything else there is refused). Throws Plattformfehler.
  explicit Ausgabedatei(const std::string& pfad);
  // Closes without reporting (fallback).
  ~Ausgabedatei();
  Ausgabedatei(const Ausgabedatei&) = delete;
  Ausgabedatei& operator=(const Ausgabedatei&) = delete;

  // False (and the error kept) when the bytes cannot be written.
  bool schreibe(const void* daten, size_t anzahl);
  bool springe(int64_t position);  // absolute
  int64_t position() const { return pos_; }
  int64_t groesse() const { return std::max(groesse_, pos_); }
  // Reads back already written bytes (some encoders do); returns the count.
  size_t lies(void* ziel, size_t anzahl);
  // The descriptor, for reading what is written at an offset (pread), with
  // every buffered byte in the file; -1 when that fails or it is closed.
  int zumLesen();
  bool hatFehler() const { return fehler_ != 0; }
  // The kept error as the Plattformfehler that schliesse would throw: the
  // folder and the cause (the file may be a hidden intermediate).
  std::string fehlerText() const;
  // Closes and removes the file this object created (creation failed later).
  void entferne();
  // Flushes and closes; throws Plattformfehler with the first error.
  void schliesse();
  const std::string& pfad() const { return pfad_; }

 private:
  bool leere();
  void merke(int e);
  std::string pfad_;
  int fd_ = -1;
  int fehler_ = 0;
  int64_t pos_ = 0;          // logical position
  int64_t pufferAb_ = 0;     // file offset of puffer_[0]
  int64_t groesse_ = 0;      // bytes known to be in the file
  std::vector<unsigned char> puffer_;
};

// For tests: every output fails with ENOSPC once it would hold more than
// `bytes` bytes (negative: no limit).
void setzeSchreibgrenzeFuerTests(int64_t bytes);

}  // namespace Tondatei::detail
