#pragma once
// The parts of a path, taken apart lexically through std::filesystem (the
// disk is never asked): the folder, the last part, stem and extension, and
// the smoothed form. Bytes pass through unchanged; comparing paths (case,
// composition) is ConverterKern/allgemein/Pfad.h's job.
#include <string>
#include <string_view>

namespace Pfadteile {

// "." components dropped, ".." folded into their parent (at the root they
// stay at the root, at the front of a relative path they stay), doubled and
// trailing "/" removed; "" stays "", "/" stays "/", "a/.." gives ".".
std::string geglaettet(std::string_view pfad);

// The last part, trailing "/" ignored: "/M/a.flac" -> "a.flac", "/" -> "/",
// "" -> "".
std::string name(std::string_view pfad);

// The path without its last part, trailing "/" ignored: "/M/a.flac" -> "/M",
// "/a" -> "/", "a" -> "".
std::string ohneName(std::string_view pfad);
// The same, but "." for a bare name: the folder a file name is opened in.
std::string ordner(std::string_view pfad);

// The name without its last extension ("Lied.flac" -> "Lied", "a.b.c" ->
// "a.b", "README" -> "README", ".flac" -> ".flac").
std::string stamm(std::string_view name);
// The last extension as written, without the dot ("" when none; a dot-name
// such as ".flac" has none).
std::string endung(std::string_view name);

// Whether the path ends in `ende` (".flac"), ASCII letters compared without
// case.
bool endetAuf(std::string_view pfad, std::string_view ende);

}  // namespace Pfadteile
