#include "TovraneCore/Fernsteuerung/plattform/Dateiablage.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <stdlib.h>
#include <unistd.h>
#include <vector>

namespace Fernsteuerung::Dateiablage {

namespace fs = std::filesystem;

bool schreibeAtomar(const std::string& pfad, std::string_view inhalt) {
  const fs::path ziel(pfad);
  std::error_code ec;
  if (ziel.has_parent_path()) fs::create_directories(ziel.parent_path(), ec);  // failures show at open

  const fs::path ordner = ziel.has_parent_path() ? ziel.parent_path() : fs::path(".");
  std::string muster = (ordner / ("." + ziel.filename().string() + ".teil-XXXXXX")).string();
  std::vector<char> name(muster.begin(), muster.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) return false;
  const std::string temp(name.data());

  bool gut = true;
  const char* p = inhalt.data();
  size_t rest = inhalt.size();
  while (gut && rest > 0) {
    ssize_t n = ::write(fd, p, rest);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) { gut = false; break; }
    p += n;
    rest -= static_cast<size_t>(n);
  }
  // mkstemp creates 0600; the store is as private as that.
  if (gut && ::fsync(fd) != 0) gut = false;
  if (::close(fd) != 0) gut = false;
  if (gut && std::rename(temp.c_str(), pfad.c_str()) != 0) gut = false;
  if (!gut) ::unlink(temp.c_str());
  return gut;
}

std::optional<std::string> beiseite(const std::string& pfad) {
  for (int i = 1; i < 1000; ++i) {
    const std::string neu = pfad + ".defekt" + (i == 1 ? std::string() : "-" + std::to_string(i));
    if (::renameat2(AT_FDCWD, pfad.c_str(), AT_FDCWD, neu.c_str(), RENAME_NOREPLACE) == 0) return neu;
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace Fernsteuerung::Dateiablage
