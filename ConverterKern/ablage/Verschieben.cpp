// Moves that never show a half-written target and never replace one.
#include "ConverterKern/ablage/Verschieben.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/allgemein/Sprache.h"
#include "ConverterKern/allgemein/Systemfehler.h"
#include "TovraneCore/plattform/Deskriptor.h"
#include "TovraneCore/Dateien.h"
#include "TovraneCore/Zwischendatei.h"

namespace Verschieben {

namespace {

std::string beschreibe(Fehler::Schritt schritt, int nummer, const std::string& von, const std::string& nach) {
  const std::string grund = ursache(nummer);
  switch (schritt) {
    case Fehler::Schritt::pruefen: return lok("verschieben.pruefen", von, grund);
    case Fehler::Schritt::kopieren: return lok("verschieben.kopieren", von, nach, grund);
    case Fehler::Schritt::umbenennen: return lok("verschieben.bewegen", von, nach, grund);
    case Fehler::Schritt::entfernen: return lok("verschieben.entfernen", von, nach, grund);
    case Fehler::Schritt::ordner: return lok("verschieben.ordner", von, grund);
  }
  return grund;
}

// A folder's entries are durable once the folder itself is synced.
void ordnerSynchron(const std::string& ordner) {
  const std::string o = ordner.empty() ? "." : ordner;
  Deskriptor fd(::open(o.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

// Rename that refuses an existing target. File systems without
// RENAME_NOREPLACE get a hard link plus unlink for files (a link never
// replaces either), and a checked rename for folders.
int umbenennenOhneErsetzen(const std::string& von, const std::string& nach) {
  if (::renameat2(AT_FDCWD, von.c_str(), AT_FDCWD, nach.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int e = errno;
  if (e != EINVAL && e != ENOSYS && e != ENOTSUP) return e;
  struct stat st {};
  if (::lstat(von.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) {
    if (::link(von.c_str(), nach.c_str()) == 0) {
      ::unlink(von.c_str());
      return 0;
    }
    if (errno == EEXIST || errno == EXDEV || errno == ENOENT || errno == ENOTDIR) return errno;
  }
  struct stat da {};
  if (::lstat(nach.c_str(), &da) == 0) return EEXIST;
  if (::rename(von.c_str(), nach.c_str()) != 0) return errno;
  return 0;
}

// The first existing item at or above the standardised path; its device.
std::optional<dev_t> datentraeger(const std::string& pfad) {
  std::string p = Pfad::standardisiert(pfad);
  struct stat st {};
  while (::lstat(p.c_str(), &st) != 0) {
    const std::string oben = Pfadteile::ohneName(p);
    if (oben == p) return std::nullopt;
    if (oben.empty()) return std::nullopt;
    p = oben;
  }
  return st.st_dev;
}

// What the copy of one source entry saw, so that the later removal can tell
// whether the entry was changed or replaced meanwhile.
struct Gesehen {
  std::string pfad;
  bool ordner = false;
  dev_t geraet = 0;
  ino_t knoten = 0;
  off_t groesse = 0;
  struct timespec geaendert {};
};

Gesehen gesehen(const std::string& pfad, const struct stat& st) {
  Gesehen g;
  g.pfad = pfad;
  g.ordner = S_ISDIR(st.st_mode);
  g.geraet = st.st_dev;
  g.knoten = st.st_ino;
  g.groesse = st.st_size;
  g.geaendert = st.st_mtim;
  return g;
}

bool unveraendert(const Gesehen& g) {
  struct stat st {};
  if (::lstat(g.pfad.c_str(), &st) != 0) return false;
  if (st.st_dev != g.geraet || st.st_ino != g.knoten) return false;
  if (g.ordner) return S_ISDIR(st.st_mode);
  return st.st_size == g.groesse && st.st_mtim.tv_sec == g.geaendert.tv_sec &&
         st.st_mtim.tv_nsec == g.geaendert.tv_nsec;
}

// Copies the bytes of `ein` to `aus`. 0 or the error number.
int kopiereInhalt(int ein, int aus) {
  bool bereich = true;
  std::vector<char> puffer;
  for (;;) {
    if (bereich) {
      const ssize_t n = ::copy_file_range(ein, nullptr, aus, nullptr, size_t(1) << 30, 0);
      if (n > 0) continue;
      if (n == 0) return 0;
      if (errno == EINTR) continue;
      if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EPERM ||
          errno == EBADF) {
        bereich = false;
        continue;
      }
      return errno;
    }
    if (puffer.empty()) puffer.resize(size_t(1) << 20);
    const ssize_t n = ::read(ein, puffer.data(), puffer.size());
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    ssize_t geschrieben = 0;
    while (geschrieben < n) {
      const ssize_t w = ::write(aus, puffer.data() + geschrieben, size_t(n - geschrieben));
      if (w < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      if (w == 0) return EIO;
      geschrieben += w;
    }
  }
}

// Removes a stale file or link of our own partial name: never a folder, nor
// a file whose writer still holds its lock. False (with `fehler`) when it
// stays.
bool altesWeg(const std::string& pfad, int& fehler) {
  struct stat st {};
  if (::lstat(pfad.c_str(), &st) != 0) return true;
  if (S_ISDIR(st.st_mode)) return false;
  if (S_ISREG(st.st_mode)) {
    if (Zwischendatei::entferneFrei(pfad, &st) != Zwischendatei::Entfernt::bleibt) return true;
    fehler = EBUSY;
    return false;
  }
  if (::unlink(pfad.c_str()) == 0 || errno == ENOENT) return true;
  fehler = errno;
  return false;
}

// Opens `pfad` exclusively for writing. With `eigenerTeil` it is our own
// hidden partial name: the file is locked from its creation on
// (TovraneCore/Zwischendatei.h), and a stale file or link left under the
// name is removed first; a folder never is, nor a file whose writer
// (another run) still holds its lock (EBUSY).
int oeffneNeu(const std::string& pfad, bool eigenerTeil, int& fehler) {
  if (!eigenerTeil) {
    const int fd = ::open(pfad.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) fehler = errno;
    return fd;
  }
  for (int versuch = 0; versuch < 2; ++versuch) {
    const int fd = Zwischendatei::legeAn(pfad, O_WRONLY, 0600);
    if (fd >= 0) return fd;
    fehler = errno;
    if (fehler != EEXIST || versuch > 0) return -1;
    if (!altesWeg(pfad, fehler)) return -1;
  }
  return -1;
}

// Copies one regular file to `ziel` (created exclusively), with mode, owner
// (where allowed) and times, synced. On failure nothing is left at `ziel`.
// 0 or the error number. With `sperre` the target is our hidden partial
// name: its advisory lock -- the one the leftover sweep tests -- is held
// from its creation and stays held through that descriptor until the caller
// has renamed the copy into place or removed it.
int kopiereDatei(const std::string& quelle, const std::string& ziel, bool folgen, struct stat* gesehenSt,
                 Deskriptor* sperre = nullptr) {
  // Opened without blocking: a FIFO or device under a picture's or a
  // file's name is refused here, never waited on.
  Deskriptor ein(::open(quelle.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (folgen ? 0 : O_NOFOLLOW)));
  if (ein.get() < 0) return errno == ELOOP ? EOPNOTSUPP : errno;
  struct stat st {};
  if (::fstat(ein.get(), &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return EOPNOTSUPP;
  if (const int flags = ::fcntl(ein.get(), F_GETFL); flags >= 0) (void)::fcntl(ein.get(), F_SETFL, flags & ~O_NONBLOCK);
  int fehler = 0;
  Deskriptor aus(oeffneNeu(ziel, sperre != nullptr, fehler));
  if (aus.get() < 0) return fehler;
  int e = 0;
  if (sperre) {
    *sperre = Deskriptor(::fcntl(aus.get(), F_DUPFD_CLOEXEC, 0));
    if (!sperre->offen()) e = errno;
  }
  if (e == 0) e = kopiereInhalt(ein.get(), aus.get());
  if (e == 0) {
    if (::fchown(aus.get(), st.st_uid, st.st_gid) != 0) {
      // Only a privileged process may give a file away; the copy then
      // belongs to the mover, as any copy would.
    }
    if (::fchmod(aus.get(), st.st_mode & 07777) != 0) e = errno;
  }
  if (e == 0) {
    const struct timespec zeiten[2] = {st.st_atim, st.st_mtim};
    if (::futimens(aus.get(), zeiten) != 0) e = errno;
  }
  if (e == 0 && ::fsync(aus.get()) != 0) e = errno;
  const int zu = aus.schliesse();
  if (e == 0) e = zu;
  if (e != 0) {
    ::unlink(ziel.c_str());
    return e;
  }
  if (gesehenSt) *gesehenSt = st;
  return 0;
}

// A removal list of what this call created, removed bottom-up on failure.
struct Angelegt {
  std::vector<std::pair<std::string, bool>> eintraege;  // path, is folder
  void raeumeWeg() {
    for (auto it = eintraege.rbegin(); it != eintraege.rend(); ++it) {
      if (it->second)
        ::rmdir(it->first.c_str());
      else
        ::unlink(it->first.c_str());
    }
    eintraege.clear();
  }
};

// Copies the tree below `quelle` into the new folder `ziel` (which exists,
// made by this call). Symbolic links are copied as links, never followed,
// so link loops cannot arise. `gesehen` gets every source entry, parents
// before children. 0 or the error number; `wo` names the entry that failed.
int kopiereBaum(const std::string& quelle, const std::string& ziel, Angelegt& angelegt, std::vector<Gesehen>& liste,
                std::string& wo) {
  int lesefehler = 0;
  const std::optional<std::vector<std::string>> namen = Dateien::namen(quelle, &lesefehler);
  if (!namen) {
    wo = quelle;
    return lesefehler;
  }
  for (const std::string& n : *namen) {
    const std::string von = Pfad::verbinde(quelle, n);
    const std::string nach = Pfad::verbinde(ziel, n);
    struct stat st {};
    if (::lstat(von.c_str(), &st) != 0) {
      if (errno == ENOENT) continue;  // went away meanwhile: nothing to carry
      wo = von;
      return errno;
    }
    if (S_ISREG(st.st_mode)) {
      struct stat kopiert {};
      const int e = kopiereDatei(von, nach, false, &kopiert);
      if (e != 0) {
        wo = von;
        return e;
      }
      angelegt.eintraege.emplace_back(nach, false);
      liste.push_back(gesehen(von, kopiert));
    } else if (S_ISLNK(st.st_mode)) {
      std::vector<char> ziel_(size_t(st.st_size) + 2);
      ssize_t n_ = ::readlink(von.c_str(), ziel_.data(), ziel_.size());
      if (n_ < 0 || size_t(n_) >= ziel_.size()) {
        wo = von;
        return n_ < 0 ? errno : EIO;
      }
      if (::symlink(std::string(ziel_.data(), size_t(n_)).c_str(), nach.c_str()) != 0) {
        wo = von;
        return errno;
      }
      angelegt.eintraege.emplace_back(nach, false);
      liste.push_back(gesehen(von, st));
    } else if (S_ISDIR(st.st_mode)) {
      if (::mkdir(nach.c_str(), 0700) != 0) {
        wo = von;
        return errno;
      }
      angelegt.eintraege.emplace_back(nach, true);
      liste.push_back(gesehen(von, st));
      const int e = kopiereBaum(von, nach, angelegt, liste, wo);
      if (e != 0) return e;
      if (::chown(nach.c_str(), st.st_uid, st.st_gid) != 0) {
        // see kopiereDatei: only a privileged process may give entries away
      }
      if (::chmod(nach.c_str(), st.st_mode & 07777) != 0) {
        wo = von;
        return errno;
      }
      const struct timespec zeiten[2] = {st.st_atim, st.st_mtim};
      ::utimensat(AT_FDCWD, nach.c_str(), zeiten, AT_SYMLINK_NOFOLLOW);
      ordnerSynchron(nach);
    } else {
      wo = von;
      return EOPNOTSUPP;
    }
  }
  return 0;
}

std::string zufallsteil() {
  static thread_local std::mt19937_64 zufall{std::random_device{}()};
  char t[17];
  std::snprintf(t, sizeof t, "%08x", unsigned(zufall() & 0xffffffffu));
  return t;
}

void verschiebeDateiGetrennt(const std::string& von, const std::string& nach, const struct stat& st) {
  const std::string teil = teilpfad(nach);
  Deskriptor sperre;  // held until the copy has its name
  struct stat da {};
  if (::lstat(nach.c_str(), &da) == 0) throw Fehler(Fehler::Schritt::umbenennen, EEXIST, von, nach);
  struct stat kopiert {};
  if (S_ISLNK(st.st_mode)) {
    std::vector<char> z(size_t(st.st_size) + 2);
    const ssize_t n = ::readlink(von.c_str(), z.data(), z.size());
    if (n < 0 || size_t(n) >= z.size()) throw Fehler(Fehler::Schritt::kopieren, n < 0 ? errno : EIO, von, nach);
    int fehler = 0;
    if (!altesWeg(teil, fehler) && fehler != 0) throw Fehler(Fehler::Schritt::kopieren, fehler, von, nach);
    if (::symlink(std::string(z.data(), size_t(n)).c_str(), teil.c_str()) != 0)
      throw Fehler(Fehler::Schritt::kopieren, errno, von, nach);
    kopiert = st;
  } else {
    const int e = kopiereDatei(von, teil, false, &kopiert, &sperre);
    if (e != 0) throw Fehler(Fehler::Schritt::kopieren, e, von, nach);
    // A source written to while it was copied would give a torn copy: that
    // copy never takes the target's place.
    if (!unveraendert(gesehen(von, kopiert))) {
      ::unlink(teil.c_str());
      throw Fehler(Fehler::Schritt::kopieren, EBUSY, von, nach);
    }
  }
  if (const int e = umbenennenOhneErsetzen(teil, nach); e != 0) {
    ::unlink(teil.c_str());
    throw Fehler(Fehler::Schritt::umbenennen, e, von, nach);
  }
  sperre.schliesse();
  ordnerSynchron(Pfadteile::ohneName(nach));
  // The source goes only when it is still what was copied; a file changed
  // meanwhile stays, and the caller hears that both exist.
  if (!unveraendert(gesehen(von, kopiert))) throw Fehler(Fehler::Schritt::entfernen, EBUSY, von, nach);
  if (::unlink(von.c_str()) != 0) throw Fehler(Fehler::Schritt::entfernen, errno, von, nach);
  ordnerSynchron(Pfadteile::ohneName(von));
}

void verschiebeOrdnerGetrennt(const std::string& von, const std::string& nach, const struct stat& st) {
  struct stat da {};
  if (::lstat(nach.c_str(), &da) == 0) throw Fehler(Fehler::Schritt::umbenennen, EEXIST, von, nach);
  const std::string oben = Pfadteile::ohneName(nach);
  const std::string name = Pfadteile::name(nach);
  // A folder in progress gets a name of its own per call, so that a stale
  // one left by an interrupted process is never merged or removed.
  // The partial folder's lock, which the leftover sweep tests, is held from
  // its creation until the folder has its name or is gone
  // (TovraneCore/Zwischendatei.h).
  std::string teil;
  Deskriptor sperre;
  for (int versuch = 0;; ++versuch) {
    teil = Pfad::verbinde(oben, "." + name + "." + zufallsteil() + ".teil");
    sperre = Deskriptor(Zwischendatei::legeOrdnerAn(teil, 0700));
    if (sperre.offen()) break;
    if (errno != EEXIST || versuch > 16) throw Fehler(Fehler::Schritt::kopieren, errno, von, nach);
  }
  Angelegt angelegt;
  angelegt.eintraege.emplace_back(teil, true);
  std::vector<Gesehen> liste;
  liste.push_back(gesehen(von, st));
  std::string wo;
  int e = kopiereBaum(von, teil, angelegt, liste, wo);
  if (e == 0) {
    if (::chown(teil.c_str(), st.st_uid, st.st_gid) != 0) {
    }
    if (::chmod(teil.c_str(), st.st_mode & 07777) != 0) e = errno;
    const struct timespec zeiten[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, teil.c_str(), zeiten, 0);
    ordnerSynchron(teil);
  }
  if (e != 0) {
    angelegt.raeumeWeg();
    throw Fehler(Fehler::Schritt::kopieren, e, wo.empty() ? von : wo, nach);
  }
  if (const int r = umbenennenOhneErsetzen(teil, nach); r != 0) {
    angelegt.raeumeWeg();
    throw Fehler(Fehler::Schritt::umbenennen, r, von, nach);
  }
  sperre.schliesse();
  ordnerSynchron(oben);
  // Remove the source bottom-up: only entries still as they were copied;
  // anything added or changed meanwhile stays, with its folders.
  int ersterFehler = 0;
  for (auto it = liste.rbegin(); it != liste.rend(); ++it) {
    if (!unveraendert(*it)) continue;
    const int r = it->ordner ? ::rmdir(it->pfad.c_str()) : ::unlink(it->pfad.c_str());
    if (r != 0 && errno != ENOENT && errno != ENOTEMPTY && errno != EEXIST && ersterFehler == 0) ersterFehler = errno;
  }
  ordnerSynchron(Pfadteile::ohneName(von));
  if (ersterFehler != 0) throw Fehler(Fehler::Schritt::entfernen, ersterFehler, von, nach);
}

// Whether every entry below `von` has its copy below `nach` (files with the
// same bytes, links with the same target, folders); `liste` gets each entry
// of `von`, parents before children.
bool allesKopiert(const std::string& von, const std::string& nach, std::vector<Gesehen>& liste, int tiefe) {
  if (tiefe > 64) return false;
  const std::optional<std::vector<std::string>> namen = Dateien::namen(von);
  if (!namen) return false;
  for (const std::string& n : *namen) {
    const std::string a = Pfad::verbinde(von, n);
    const std::string b = Pfad::verbinde(nach, n);
    struct stat st {}, dort {};
    if (::lstat(a.c_str(), &st) != 0 || ::lstat(b.c_str(), &dort) != 0) return false;
    if (S_ISREG(st.st_mode)) {
      if (!S_ISREG(dort.st_mode) || !gleicherInhalt(a, b)) return false;
    } else if (S_ISLNK(st.st_mode)) {
      char z1[4096], z2[4096];
      const ssize_t l1 = ::readlink(a.c_str(), z1, sizeof z1), l2 = ::readlink(b.c_str(), z2, sizeof z2);
      if (!S_ISLNK(dort.st_mode) || l1 < 0 || l1 != l2 || std::memcmp(z1, z2, size_t(l1)) != 0) return false;
    } else if (S_ISDIR(st.st_mode)) {
      if (!S_ISDIR(dort.st_mode)) return false;
      liste.push_back(gesehen(a, st));
      if (!allesKopiert(a, b, liste, tiefe + 1)) return false;
      continue;
    } else {
      return false;
    }
    liste.push_back(gesehen(a, st));
  }
  return true;
}

}  // namespace

bool gleicherInhalt(const std::string& a, const std::string& b) {
  Deskriptor fa(Dateien::oeffneDatei(a)), fb(Dateien::oeffneDatei(b));
  if (!fa.offen() || !fb.offen()) return false;
  struct stat sa {}, sb {};
  if (::fstat(fa.get(), &sa) != 0 || ::fstat(fb.get(), &sb) != 0) return false;
  if (Dateien::gleicheDatei(sa, sb) || sa.st_size != sb.st_size) return false;
  std::vector<char> pa(size_t(1) << 20), pb(pa.size());
  for (off_t ab = 0; ab < sa.st_size;) {
    const ssize_t na = ::pread(fa.get(), pa.data(), pa.size(), ab);
    if (na <= 0) return false;
    size_t nb = 0;
    while (nb < size_t(na)) {
      const ssize_t r = ::pread(fb.get(), pb.data() + nb, size_t(na) - nb, ab + off_t(nb));
      if (r <= 0) return false;
      nb += size_t(r);
    }
    if (std::memcmp(pa.data(), pb.data(), size_t(na)) != 0) return false;
    ab += na;
  }
  return true;
}

bool vollendeDateiKopie(const std::string& von, const std::string& nach) {
  struct stat st {};
  if (::lstat(von.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !gleicherInhalt(von, nach)) return false;
  if (::unlink(von.c_str()) != 0) return false;
  ordnerSynchron(Pfadteile::ohneName(von));
  return true;
}

bool vollendeOrdnerKopie(const std::string& von, const std::string& nach) {
  struct stat st {}, dort {};
  if (::lstat(von.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (::lstat(nach.c_str(), &dort) != 0 || !S_ISDIR(dort.st_mode)) return false;
  if (Dateien::gleicheDatei(st, dort)) return false;
  std::vector<Gesehen> liste{gesehen(von, st)};
  if (!allesKopiert(von, nach, liste, 0)) return false;
  // As at the end of a move: bottom-up, only what is unchanged since.
  for (auto it = liste.rbegin(); it != liste.rend(); ++it) {
    if (!unveraendert(*it)) continue;
    (void)(it->ordner ? ::rmdir(it->pfad.c_str()) : ::unlink(it->pfad.c_str()));
  }
  ordnerSynchron(Pfadteile::ohneName(von));
  return !Dateien::gibtEs(von);
}

Fehler::Fehler(Schritt schritt, int nummer, std::string von, std::string nach)
    : std::runtime_error(beschreibe(schritt, nummer, von, nach)),
      schritt_(schritt),
      nummer_(nummer),
      von_(std::move(von)),
      nach_(std::move(nach)) {}

std::string ursache(int nummer) {
  // Two numbers mean something of their own when a move fails.
  if (nummer == EINVAL) return lok("ursache.EINVAL");
  if (nummer == EOPNOTSUPP) return lok("ursache.EOPNOTSUPP");
  return Systemfehler::text(nummer);
}

std::string teilpfad(const std::string& nach) {
  return Pfad::verbinde(Pfadteile::ohneName(nach), "." + Pfadteile::name(nach) + ".teil");
}

bool getrennteDatentraeger(const std::string& a, const std::string& b) {
  const auto da = datentraeger(a);
  const auto db = datentraeger(b);
  return da && db && *da != *db;
}

void ordnerAnlegen(const std::string& pfad, std::vector<std::string>* angelegt) {
  const std::string p = Pfad::standardisiert(pfad);
  if (p.empty()) throw Fehler(Fehler::Schritt::ordner, ENOENT, pfad, "");
  struct stat st {};
  if (::stat(p.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return;
    throw Fehler(Fehler::Schritt::ordner, ENOTDIR, pfad, "");
  }
  const std::string oben = Pfadteile::ohneName(p);
  if (!oben.empty() && oben != p) ordnerAnlegen(oben, angelegt);
  if (::mkdir(p.c_str(), 0777) == 0) {
    if (angelegt) angelegt->push_back(p);
    return;
  }
  const int e = errno;
  if (e == EEXIST && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;  // made by another thread
  throw Fehler(Fehler::Schritt::ordner, e == EEXIST ? ENOTDIR : e, pfad, "");
}

void ordnerZurueck(const std::vector<std::string>& angelegt) {
  for (auto it = angelegt.rbegin(); it != angelegt.rend(); ++it) (void)::rmdir(it->c_str());
}

void kopiere(const std::string& von, const std::string& nach) {
  struct stat da {};
  if (::lstat(nach.c_str(), &da) == 0) throw Fehler(Fehler::Schritt::kopieren, EEXIST, von, nach);
  const std::string teil = teilpfad(nach);
  Deskriptor sperre;  // held until the copy has its name
  if (const int e = kopiereDatei(von, teil, true, nullptr, &sperre); e != 0)
    throw Fehler(Fehler::Schritt::kopieren, e, von, nach);
  if (const int e = umbenennenOhneErsetzen(teil, nach); e != 0) {
    ::unlink(teil.c_str());
    throw Fehler(Fehler::Schritt::kopieren, e, von, nach);
  }
  sperre.schliesse();
  ordnerSynchron(Pfadteile::ohneName(nach));
}

void verschiebe(const std::string& von, const std::string& nach, std::optional<bool> getrennt) {
  struct stat st {};
  if (::lstat(von.c_str(), &st) != 0) throw Fehler(Fehler::Schritt::pruefen, errno, von, nach);
  bool ueber = getrennt.value_or(getrennteDatentraeger(von, nach));
  if (!ueber) {
    const int e = umbenennenOhneErsetzen(von, nach);
    if (e == 0) {
      ordnerSynchron(Pfadteile::ohneName(nach));
      return;
    }
    // One device number, two mounts (bind mounts): the rename cannot cross.
    if (e != EXDEV) throw Fehler(Fehler::Schritt::umbenennen, e, von, nach);
    ueber = true;
  }
  if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))
    verschiebeDateiGetrennt(von, nach, st);
  else if (S_ISDIR(st.st_mode))
    verschiebeOrdnerGetrennt(von, nach, st);
  else
    throw Fehler(Fehler::Schritt::kopieren, EOPNOTSUPP, von, nach);
}

}  // namespace Verschieben
