/*
 * Remembers a folder as the bytes of its path and turns them back into a path if a folder is still
 * there.
 */
#include "ConverterKern/auftrag/plattform/Freigaben.h"

#include <sys/stat.h>
#include <unistd.h>

namespace Freigaben {

std::vector<uint8_t> lesezeichen(const std::string& ordner) { return {ordner.begin(), ordner.end()}; }

std::optional<Aufgeloest> aufloese(const std::vector<uint8_t>& lesezeichen) {
  std::string pfad(lesezeichen.begin(), lesezeichen.end());
  // stat would stop at a NUL byte and examine a shorter path than the one returned.
  if (pfad.empty() || pfad.find('\0') != std::string::npos) return std::nullopt;
  struct stat st {};
  if (::stat(pfad.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return Aufgeloest{std::move(pfad), false};
}

bool schreibbar(const std::string& ordner) { return ::access(ordner.c_str(), W_OK | X_OK) == 0; }

}  // namespace Freigaben
