// Kill points for tests of interrupted runs: preloaded into the program
// (LD_PRELOAD), this library ends the process with SIGKILL at a chosen file
// operation, before or after it, as a power cut or `kill -9` would. Counting
// is deterministic when the program runs its work in a fixed order (one
// worker: a single allowed CPU).
//
//   QUENLAR_ABBRUCH_BEI=N          the N-th counted operation (from 1) ends the
//                                  process; 0 or unset: never (only counting)
//   QUENLAR_ABBRUCH_ART=a,b        which operations count (default all):
//                                  rename (rename, renameat, renameat2),
//                                  link (link, linkat), unlink (unlink,
//                                  unlinkat, rmdir), mkdir (mkdir, mkdirat),
//                                  close (close of a regular file open for
//                                  writing), flock (flock taking a lock;
//                                  its path is the descriptor's file)
//   QUENLAR_ABBRUCH_PFAD=text      only operations one of whose paths contains
//                                  the text
//   QUENLAR_ABBRUCH_NACH=1         end the process right after the operation
//                                  instead of before it
//   QUENLAR_ABBRUCH_PROTOKOLL=file append "N art path [path]" for every counted
//                                  operation (to pick N in a test)
//   QUENLAR_ABBRUCH_ANHALTEN=1     stop the process (SIGSTOP) instead of
//                                  ending it: a test lets another run work
//                                  at that point and continues it (SIGCONT)
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

static atomic_long gezaehlt;

static int zaehlt(const char* art, const char* a, const char* b) {
  const char* arten = getenv("QUENLAR_ABBRUCH_ART");
  if (arten && *arten) {
    const size_t n = strlen(art);
    int dabei = 0;
    for (const char* p = arten; (p = strstr(p, art)) != NULL; p += n)
      if ((p == arten || p[-1] == ',') && (p[n] == ',' || p[n] == '\0')) dabei = 1;
    if (!dabei) return 0;
  }
  const char* pfad = getenv("QUENLAR_ABBRUCH_PFAD");
  if (pfad && *pfad && !(a && strstr(a, pfad)) && !(b && strstr(b, pfad))) return 0;
  return 1;
}

static int (*echtesClose(void))(int) {
  static int (*f)(int);
  if (!f) f = (int (*)(int))dlsym(RTLD_NEXT, "close");
  return f;
}

static void protokolliere(long nr, const char* art, const char* a, const char* b) {
  const char* datei = getenv("QUENLAR_ABBRUCH_PROTOKOLL");
  if (!datei || !*datei) return;
  char zeile[2 * PATH_MAX + 64];
  const int n = snprintf(zeile, sizeof zeile, "%ld %s %s%s%s\n", nr, art, a ? a : "", b ? " " : "", b ? b : "");
  if (n <= 0) return;
  const int fd = open(datei, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (write(fd, zeile, (size_t)(n < (int)sizeof zeile ? n : (int)sizeof zeile - 1)) < 0) {
  }
  echtesClose()(fd);
}

static long bei(void) {
  const char* t = getenv("QUENLAR_ABBRUCH_BEI");
  return t ? atol(t) : 0;
}

static int nachher(void) {
  const char* t = getenv("QUENLAR_ABBRUCH_NACH");
  return t && *t == '1';
}

// The signal goes to the calling thread (raise), not to the process: a stop
// sent to the process is taken up by whichever thread the kernel wakes for
// it, and on a busy machine the calling thread could meanwhile return and
// do the very operation it was to stop before (a lock taken by a process
// that the test believes stands before it).
static void ende(void) {
  const char* t = getenv("QUENLAR_ABBRUCH_ANHALTEN");
  raise(t && *t == '1' ? SIGSTOP : SIGKILL);
}

// Counts the operation; ends the process before it when asked. Returns its
// number (0 when it does not count).
static long vorher(const char* art, const char* a, const char* b) {
  if (!zaehlt(art, a, b)) return 0;
  const long nr = atomic_fetch_add(&gezaehlt, 1) + 1;
  protokolliere(nr, art, a, b);
  if (nr == bei() && !nachher()) ende();
  return nr;
}

static void danach(long nr) {
  if (nr != 0 && nr == bei() && nachher()) ende();
}

#define ECHT(name, typ) ((typ)dlsym(RTLD_NEXT, name))

int rename(const char* a, const char* b) {
  const long nr = vorher("rename", a, b);
  const int r = ECHT("rename", int (*)(const char*, const char*))(a, b);
  danach(nr);
  return r;
}

int renameat(int da, const char* a, int db, const char* b) {
  const long nr = vorher("rename", a, b);
  const int r = ECHT("renameat", int (*)(int, const char*, int, const char*))(da, a, db, b);
  danach(nr);
  return r;
}

int renameat2(int da, const char* a, int db, const char* b, unsigned int flags) {
  const long nr = vorher("rename", a, b);
  const int r = ECHT("renameat2", int (*)(int, const char*, int, const char*, unsigned int))(da, a, db, b, flags);
  danach(nr);
  return r;
}

int link(const char* a, const char* b) {
  const long nr = vorher("link", a, b);
  const int r = ECHT("link", int (*)(const char*, const char*))(a, b);
  danach(nr);
  return r;
}

int linkat(int da, const char* a, int db, const char* b, int flags) {
  const long nr = vorher("link", a, b);
  const int r = ECHT("linkat", int (*)(int, const char*, int, const char*, int))(da, a, db, b, flags);
  danach(nr);
  return r;
}

int unlink(const char* a) {
  const long nr = vorher("unlink", a, NULL);
  const int r = ECHT("unlink", int (*)(const char*))(a);
  danach(nr);
  return r;
}

int unlinkat(int d, const char* a, int flags) {
  const long nr = vorher("unlink", a, NULL);
  const int r = ECHT("unlinkat", int (*)(int, const char*, int))(d, a, flags);
  danach(nr);
  return r;
}

int rmdir(const char* a) {
  const long nr = vorher("unlink", a, NULL);
  const int r = ECHT("rmdir", int (*)(const char*))(a);
  danach(nr);
  return r;
}

int mkdir(const char* a, mode_t m) {
  const long nr = vorher("mkdir", a, NULL);
  const int r = ECHT("mkdir", int (*)(const char*, mode_t))(a, m);
  danach(nr);
  return r;
}

int mkdirat(int d, const char* a, mode_t m) {
  const long nr = vorher("mkdir", a, NULL);
  const int r = ECHT("mkdirat", int (*)(int, const char*, mode_t))(d, a, m);
  danach(nr);
  return r;
}

// close counts only for a regular file open for writing (a written file is
// complete when it is closed).
int close(int fd) {
  long nr = 0;
  const int zugriff = fcntl(fd, F_GETFL);
  struct stat st;
  if (zugriff >= 0 && (zugriff & O_ACCMODE) != O_RDONLY && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    char name[64], pfad[PATH_MAX];
    snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(name, pfad, sizeof pfad - 1);
    pfad[n > 0 ? n : 0] = '\0';
    nr = vorher("close", pfad, NULL);
  }
  const int r = echtesClose()(fd);
  danach(nr);
  return r;
}

int flock(int fd, int op) {
  long nr = 0;
  if (!(op & LOCK_UN)) {
    char verweis[64], pfad[PATH_MAX];
    snprintf(verweis, sizeof verweis, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(verweis, pfad, sizeof pfad - 1);
    pfad[n > 0 ? n : 0] = '\0';
    nr = vorher("flock", pfad, NULL);
  }
  const int r = ECHT("flock", int (*)(int, int))(fd, op);
  danach(nr);
  return r;
}
