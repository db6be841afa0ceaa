#pragma once
// "--abgeschnitten <ordner>": counts the FLAC files whose header states no
// length and those whose end cannot be read, and names the first few
// cut-off files. Reads only headers and the last second of each file.
#include <string>

namespace Abschnittsprobe {

inline constexpr size_t hoechstensNamen = 5;

// 0; 2 when the folder cannot be scanned.
int lauf(const std::string& ordner);

}  // namespace Abschnittsprobe
