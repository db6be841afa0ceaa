#include "ConverterKern/lauf/plattform/Vorrang.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace Vorrang {

void senkeDiesenFaden() {
  // On Linux the nice value and the policy belong to each thread: with the
  // thread's own id (and pid 0 for the policy) only this thread changes.
  const id_t faden = static_cast<id_t>(::gettid());
  errno = 0;
  const int jetzt = ::getpriority(PRIO_PROCESS, faden);
  if (jetzt == -1 && errno != 0) return;
  struct sched_param p {};
  p.sched_priority = 0;
  (void)::sched_setscheduler(0, SCHED_BATCH, &p);
  (void)::setpriority(PRIO_PROCESS, faden, std::min(jetzt + abstand, 19));
}

}  // namespace Vorrang
