#pragma once
// Seams for tests of the filing and replacement code. Unset in the program;
// set them only while no filing or swap runs.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace AblageProbe {

// Called after the original has gone into the backup and before the result
// takes its place, with the backup path. Tests use it to make the last step
// fail (remove the source, occupy the target) and check that nothing is lost.
extern std::function<void(const std::string& sicherung)> nachSicherung;

// When set, the creation time of the entry `name` of the playlist folder
// `ordner` comes from here instead of the file system (none: it has none),
// so that a test of the creation order does not depend on file times.
extern std::function<std::optional<std::chrono::system_clock::time_point>(const std::string& ordner,
                                                                          const std::string& name)>
    erstelltAm;

}  // namespace AblageProbe
