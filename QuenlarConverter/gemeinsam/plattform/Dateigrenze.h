#pragma once
// The file-size limit of a process (ulimit -f, RLIMIT_FSIZE): a write past it
// sends SIGXFSZ, which ends the process at once unless it is ignored. The
// program ignores it, so that such a write fails with EFBIG instead, which
// every writer reports like a full disk: the file fails with its reason,
// what was half written goes, and the run and its report go on.
namespace Dateigrenze {

// From now on SIGXFSZ is ignored by the whole process (every thread, the
// command line and the window alike). Call it first thing in main.
void ohneSignal();

}  // namespace Dateigrenze
