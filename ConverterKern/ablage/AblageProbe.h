#pragma once
// A seam for tests of the filing and replacement code: called after the
// original has gone into the backup and before the result takes its place,
// with the backup path. Tests use it to make the last step fail (remove the
// source, occupy the target) and check that nothing is lost. Unset in the
// program; set it only while no filing or swap runs.
#include <functional>
#include <string>

namespace AblageProbe {
extern std::function<void(const std::string& sicherung)> nachSicherung;
}  // namespace AblageProbe
