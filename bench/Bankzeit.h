#pragma once
// The CPU time the benchmark process has used so far, all its threads
// together, in seconds.
#include <ctime>

inline double cpuSekunden() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
