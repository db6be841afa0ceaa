#pragma once
// The sources of the program's modules, for the tests that read them (the
// text keys used, the literals that read like text).
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace quelltexte {

// The .cpp and .h files below `wurzel`, sorted, without the folders that
// hold no program code: tests, test fixtures, fuzz targets, benchmarks and
// build tools.
inline std::vector<std::filesystem::path> unter(const std::filesystem::path& wurzel) {
  namespace fs = std::filesystem;
  std::vector<fs::path> out;
  for (auto it = fs::recursive_directory_iterator(wurzel); it != fs::recursive_directory_iterator(); ++it) {
    const std::string n = it->path().filename().string();
    if (it->is_directory() &&
        (n == "tests" || n == "testhilfe" || n == "fuzz" || n == "bench" || n == "werkzeug")) {
      it.disable_recursion_pending();
      continue;
    }
    const std::string e = it->path().extension().string();
    if (it->is_regular_file() && (e == ".cpp" || e == ".h")) out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace quelltexte
