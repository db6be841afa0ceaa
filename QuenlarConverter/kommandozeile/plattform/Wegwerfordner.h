#pragma once
// Wegwerfordner: the private temporary folder a tool works in (the snippet
// of --ausschnitt, the copies and results of --speicherprobe). It is made
// fresh in the system's temporary folder ($TMPDIR, else /tmp) under the
// tool's prefix, and the tool holds an advisory lock on it while it runs.
// It goes with everything in it when the tool ends, also when SIGINT,
// SIGTERM or SIGHUP end the tool (the signal then ends the process as it
// would have). A folder a killed tool left (nobody holds its lock) is
// removed by the next start of a tool with the same prefix.
#include <string>
#include <string_view>

class Wegwerfordner {
 public:
  // Removes the leftovers of `praefix`, then makes and locks the folder;
  // pfad() is empty when it cannot be made.
  explicit Wegwerfordner(std::string_view praefix);
  // Removes the folder and what lies directly in it.
  ~Wegwerfordner();
  Wegwerfordner(const Wegwerfordner&) = delete;
  Wegwerfordner& operator=(const Wegwerfordner&) = delete;

  const std::string& pfad() const { return pfad_; }

  // The system's temporary folder.
  static std::string temporaer();
  // Removes every folder of this user named `praefix` + 6 characters in the
  // temporary folder that nobody holds. Returns how many went.
  static int raeumeReste(std::string_view praefix);

 private:
  std::string pfad_;
  int fd_ = -1;
};
