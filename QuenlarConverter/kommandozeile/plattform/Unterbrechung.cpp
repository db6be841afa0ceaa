#include "QuenlarConverter/kommandozeile/plattform/Unterbrechung.h"

#include <signal.h>

#include <atomic>

namespace Unterbrechung {

namespace {

std::atomic<int> angekommen{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

void fange(int nummer) {
  int nichts = 0;
  angekommen.compare_exchange_strong(nichts, nummer, std::memory_order_relaxed);
}

}  // namespace

void fangeAb() {
  struct sigaction sa {};
  sa.sa_handler = fange;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;  // reads and writes of the run go on where they were
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGHUP, &sa, nullptr);  // the terminal went away: stop like SIGTERM
  // A closed pipe on standard error or output must not end the process in
  // the middle of a file: the write fails instead (and is handled there).
  struct sigaction aus {};
  aus.sa_handler = SIG_IGN;
  sigemptyset(&aus.sa_mask);
  ::sigaction(SIGPIPE, &aus, nullptr);
}

int signal() { return angekommen.load(std::memory_order_relaxed); }

}  // namespace Unterbrechung
