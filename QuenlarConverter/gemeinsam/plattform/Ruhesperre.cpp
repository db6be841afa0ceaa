#include "QuenlarConverter/gemeinsam/plattform/Ruhesperre.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

namespace Ruhesperre {

namespace {
// A system without logind answers with an error at once; a hanging bus must
// not hold up the run that wants the lock.
constexpr uint64_t wartezeitMikrosekunden = 2'000'000;
}  // namespace

int nimm(const std::string& grund) {
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0 || !bus) {
    sd_bus_unref(bus);
    return -1;
  }
  int ergebnis = -1;
  sd_bus_message* anfrage = nullptr;
  sd_bus_message* antwort = nullptr;
  sd_bus_error fehler = SD_BUS_ERROR_NULL;
  if (sd_bus_message_new_method_call(bus, &anfrage, "org.freedesktop.login1", "/org/freedesktop/login1",
                                     "org.freedesktop.login1.Manager", "Inhibit") >= 0 &&
      sd_bus_message_append(anfrage, "ssss", "sleep:idle", "QUENLAR Converter", grund.c_str(), "block") >= 0 &&
      sd_bus_call(bus, anfrage, wartezeitMikrosekunden, &fehler, &antwort) >= 0) {
    int fd = -1;
    // The descriptor belongs to the reply message: keep a copy of our own.
    if (sd_bus_message_read(antwort, "h", &fd) >= 0 && fd >= 0) {
      ergebnis = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    }
  }
  sd_bus_error_free(&fehler);
  sd_bus_message_unref(antwort);
  sd_bus_message_unref(anfrage);
  sd_bus_flush_close_unref(bus);
  return ergebnis;
}

void gibFrei(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace Ruhesperre
