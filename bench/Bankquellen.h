#pragma once
// The sources of a benchmark folder: its FLAC files, neither hidden nor a
// result of an earlier round ("… (432 Hz).flac"), in name order.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

inline std::vector<std::string> bankquellen(const std::string& ordner) {
  std::vector<std::string> dateien;
  for (const auto& e : std::filesystem::directory_iterator(ordner)) {
    const std::string n = e.path().filename().string();
    if (e.is_regular_file() && n.size() > 5 && n.substr(n.size() - 5) == ".flac" && n[0] != '.' &&
        n.find(" Hz)") == std::string::npos)
      dateien.push_back(e.path().string());
  }
  std::sort(dateien.begin(), dateien.end());
  return dateien;
}
