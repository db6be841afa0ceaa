#pragma once
// Reading a file whole (or its first bytes): the one place for it. Only
// regular files are read, opened without blocking (a pipe or device under an
// audio or sheet name never holds a run up), interrupted reads repeated.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace Dateien {

inline constexpr size_t unbegrenzt = std::numeric_limits<size_t>::max();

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

}  // namespace Dateien
