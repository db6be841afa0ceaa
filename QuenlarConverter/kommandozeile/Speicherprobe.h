#pragma once
// "--speicherprobe <ordner> [n]": converts n files one after the other into
// a temporary folder of its own and records the resident anonymous memory of
// the process around each step; tells whether the peak stays under 300 MB
// and whether memory grows with the number of files.
#include <string>
#include <vector>

namespace Speicherprobe {

inline constexpr double spitzeHoechstens = 300;  // MB
inline constexpr double wachstumHoechstens = 30;  // MB

// Means of the first and the second half of the after-conversion values:
// h = m / 2; the first is the mean of the first h values (0 when m < 2),
// the second the mean of the rest (0 when m = 0).
struct Haelften {
  double erste = 0;
  double zweite = 0;
};
Haelften haelften(const std::vector<double>& nachher);

// The closing lines and the exit code: without a memory figure, or with
// fewer than two converted files, there is nothing to judge (code 2);
// otherwise one line per limit, code 1 when one was exceeded.
struct Urteil {
  std::vector<std::string> zeilen;
  int code = 0;
};
Urteil urteil(double spitze, double trend, size_t umgerechnet, bool ohneWert);

// 0 both limits kept, 1 one exceeded, 2 no files, fewer than two converted,
// or no memory figure.
int lauf(const std::string& ordner, long long anzahl);

}  // namespace Speicherprobe
