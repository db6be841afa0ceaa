#pragma once
// Trimming of tag values and names. Three widths, because the callers differ
// in what they count as blank:
//   ohneWeiss:      white space and line breaks (space separators, tab,
//                   U+000A...U+000D, U+0085, U+2028, U+2029)
//   ohneLeerzeichen: white space without line breaks (space separators, tab)
//   ohneBlanks:     only " " and "\t"
// Bytes that are not valid UTF-8 are never removed.
#include <string>
#include <string_view>

namespace Zuschnitt {

std::string ohneWeiss(std::string_view text);
std::string ohneLeerzeichen(std::string_view text);
std::string ohneBlanks(std::string_view text);

// Every occurrence of `was` replaced by `durch`, left to right, in one pass.
std::string ersetze(std::string_view text, std::string_view was, std::string_view durch);

}  // namespace Zuschnitt
