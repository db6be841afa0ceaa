#pragma once
// Access grants for folders the user chose. On this system a program may use
// every folder its user may use; there are no per-folder grants to ask for,
// keep or renew. This layer keeps the shape callers need (remember a folder,
// find it again, hold access while working in it) and grants every request.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Freigaben {

// A remembered folder: the bytes of its path.
std::vector<uint8_t> lesezeichen(const std::string& ordner);

struct Aufgeloest {
  std::string pfad;
  bool veraltet = false;  // never set here: a path does not go stale
};
// The folder a remembered entry names; none when it no longer exists as a
// folder.
std::optional<Aufgeloest> aufloese(const std::vector<uint8_t>& lesezeichen);

// Access to a folder for the life of the object. Always granted.
class Zugriff {
 public:
  explicit Zugriff(std::string ordner) : ordner_(std::move(ordner)) {}
  bool erteilt() const { return true; }
  const std::string& ordner() const { return ordner_; }

 private:
  std::string ordner_;
};

// Whether the process may create files in `ordner` now (the window asks the
// user to fix permissions for folders where this is false).
bool schreibbar(const std::string& ordner);

}  // namespace Freigaben
