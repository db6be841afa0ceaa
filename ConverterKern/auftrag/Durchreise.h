#pragma once
// The transit marker: an empty file ".quenlar-durchreise" placed into the
// inbox and the done folders, as long as they lie outside the library.
#include <optional>
#include <string>

namespace Durchreise {

extern const std::string markenname;  // ".quenlar-durchreise"

// True when the marker exists in the folder afterwards (it was there or was
// created); false when the path is no existing folder, lies in the library,
// or the marker cannot be created.
bool markiere(const std::string& ordner, const std::optional<std::string>& ausserhalb);

// Whether the folder is the library root itself or lies below it (also when
// symbolic links lead there). No or an empty library: false.
bool liegtIn(const std::string& ordner, const std::optional<std::string>& sammlung);

}  // namespace Durchreise
