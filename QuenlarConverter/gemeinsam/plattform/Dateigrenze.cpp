/*
 * Sets SIGXFSZ to be ignored, a setting that child processes keep across exec.
 */
#include "QuenlarConverter/gemeinsam/plattform/Dateigrenze.h"

#include <signal.h>

namespace Dateigrenze {

void ohneSignal() {
  struct sigaction aus {};
  aus.sa_handler = SIG_IGN;
  sigemptyset(&aus.sa_mask);
  ::sigaction(SIGXFSZ, &aus, nullptr);
}

}  // namespace Dateigrenze
