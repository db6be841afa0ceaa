#pragma once
// A message bus of a test's own: dbus-daemon on a socket in a temporary
// folder, with a policy that lets every client own and call every name, so
// that a test can put a stand-in for a system service (logind, a file
// manager) on it and point the code under test at its address. The daemon
// ends with the object.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>

#include "Testhilfe/Testhilfe.h"

namespace testhilfe {

class Nachrichtenbus {
 public:
  Nachrichtenbus() = default;
  ~Nachrichtenbus() {
    if (daemon_ > 0) {
      ::kill(daemon_, SIGTERM);
      ::waitpid(daemon_, nullptr, 0);
    }
  }
  Nachrichtenbus(const Nachrichtenbus&) = delete;
  Nachrichtenbus& operator=(const Nachrichtenbus&) = delete;

  static bool moeglich() { return ::access(programm, X_OK) == 0; }

  // Starts the daemon; true when it runs and said its address.
  bool starte() {
    if (!moeglich()) return false;
    ordner_.emplace("quenlar-bus");
    const std::string konfig = *ordner_ / "bus.conf";
    std::ofstream(konfig) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><type>custom</type><listen>unix:path="
                          << (*ordner_ / "bus")
                          << "</listen><auth>EXTERNAL</auth>"
                             "<policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/>"
                             "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/></policy>"
                             "</busconfig>\n";
    int rohr[2];
    if (::pipe(rohr) != 0) return false;
    daemon_ = ::fork();
    if (daemon_ < 0) return false;
    if (daemon_ == 0) {
      ::dup2(rohr[1], 3);
      const int still = ::open("/dev/null", O_WRONLY);
      if (still >= 0) ::dup2(still, 2);  // its notes on fd limits are no test output
      ::execl(programm, "dbus-daemon", ("--config-file=" + konfig).c_str(), "--nofork", "--print-address=3",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(rohr[1]);
    char puffer[512] = {};
    const ssize_t n = ::read(rohr[0], puffer, sizeof puffer - 1);
    ::close(rohr[0]);
    if (n <= 0) return false;
    adresse_.assign(puffer, static_cast<size_t>(n));
    while (!adresse_.empty() && (adresse_.back() == '\n' || adresse_.back() == '\r')) adresse_.pop_back();
    return true;
  }

  const std::string& adresse() const { return adresse_; }

 private:
  static constexpr const char* programm = "/usr/bin/dbus-daemon";
  std::optional<TempOrdner> ordner_;
  pid_t daemon_ = -1;
  std::string adresse_;
};

}  // namespace testhilfe
