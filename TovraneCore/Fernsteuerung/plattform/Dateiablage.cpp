/*
 * Replaces a file by filling a hidden sibling and renaming it over the target, clears away such
 * siblings, and moves files aside under a free name. Writer and cleaner share teilVorsatz and
 * zufallsZeichen, so a changed name pattern has to reach both. The sibling lies in the target's
 * own folder because rename does not work across file systems.
 */
#include "TovraneCore/Fernsteuerung/plattform/Dateiablage.h"

#include "TovraneCore/Dateien.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Fernsteuerung::Dateiablage {

namespace fs = std::filesystem;

namespace {

// The temporary files of `ziel`: "." + its name + ".teil-" + the six
// characters mkstemp puts in place of the X.
const std::string_view teilMarke = ".teil-";
constexpr size_t zufallsZeichen = 6;

fs::path ordnerVon(const fs::path& ziel) { return ziel.has_parent_path() ? ziel.parent_path() : fs::path("."); }
std::string teilVorsatz(const fs::path& ziel) { return "." + ziel.filename().string() + std::string(teilMarke); }

// The length must match exactly: for "a.json", ".a.json.teil-x7Kq2Z" fits and
// ".a.json.teil-x7Kq2Z1" does not.
bool istTeilname(const std::string& name, const std::string& vorsatz) {
  if (name.size() != vorsatz.size() + zufallsZeichen || name.compare(0, vorsatz.size(), vorsatz) != 0) return false;
  for (size_t i = vorsatz.size(); i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

}  // namespace

bool legeOrdnerAn(const std::string& ordner) {
  if (ordner.empty()) return false;
  // From the top down; a folder another process makes meanwhile is as good.
  fs::path bisher;
  // "a/b/c" makes a, a/b and a/b/c in turn; an absolute path starts with "/", which already
  // exists.
  for (const fs::path& teil : fs::path(ordner)) {
    bisher /= teil;
    if (::mkdir(bisher.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  // EEXIST is also reported for a plain file of that name, so the result is checked once more.
  return Dateien::istOrdner(ordner);
}

bool schreibeAtomar(const std::string& pfad, std::string_view inhalt) {
  const fs::path ziel(pfad);
  if (ziel.has_parent_path()) legeOrdnerAn(ziel.parent_path().string());  // failures show at open

  std::string muster = (ordnerVon(ziel) / (teilVorsatz(ziel) + std::string(zufallsZeichen, 'X'))).string();
  // mkstemp has replaced the X in the buffer, so the real name is known only now.
  std::vector<char> name(muster.begin(), muster.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) return false;
  const std::string temp(name.data());

  bool gut = true;
  const char* p = inhalt.data();
  size_t rest = inhalt.size();
  // write may take fewer bytes than offered; the loop goes on with the rest and repeats a call
  // that a signal interrupted.
  while (gut && rest > 0) {
    ssize_t n = ::write(fd, p, rest);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) { gut = false; break; }
    p += n;
    rest -= static_cast<size_t>(n);
  }
  // mkstemp creates 0600; the store is as private as that.
  if (gut && ::fsync(fd) != 0) gut = false;
  // Closed even after a failure, so the descriptor does not leak; an error reported here also
  // stops the rename.
  if (::close(fd) != 0) gut = false;
  // Comes after fsync and close, so `pfad` keeps its old content until the new one is completely
  // written.
  if (gut && std::rename(temp.c_str(), pfad.c_str()) != 0) gut = false;
  if (!gut) ::unlink(temp.c_str());
  return gut;
}

size_t raeumeTeileWeg(const std::string& pfad) {
  const fs::path ziel(pfad);
  const fs::path ordner = ordnerVon(ziel);
  const std::string vorsatz = teilVorsatz(ziel);
  auto namen = Dateien::namen(ordner.string());
  if (!namen) return 0;
  size_t weg = 0;
  for (const std::string& name : *namen) {
    if (!istTeilname(name, vorsatz)) continue;
    const std::string teil = (ordner / name).string();
    struct stat st{};
    // lstat does not follow symbolic links, so a link with a fitting name stays.
    if (::lstat(teil.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(teil.c_str()) == 0) ++weg;
  }
  return weg;
}

std::optional<std::string> beiseite(const std::string& pfad) {
  for (int i = 1; i < 1000; ++i) {
    const std::string neu = pfad + ".defekt" + (i == 1 ? std::string() : "-" + std::to_string(i));
    // RENAME_NOREPLACE joins the test for a free name and the move in one step, leaving no gap for
    // another process. Only a taken name leads to the next number; any other error ends the
    // search.
    if (::renameat2(AT_FDCWD, pfad.c_str(), AT_FDCWD, neu.c_str(), RENAME_NOREPLACE) == 0) return neu;
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace Fernsteuerung::Dateiablage
