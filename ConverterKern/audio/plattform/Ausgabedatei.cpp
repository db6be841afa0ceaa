/*
 * Collects consecutive writes in memory and puts them into the file with pwrite at explicit
 * offsets, so the descriptor's own position plays no part. The buffer stands for one unbroken run
 * of bytes that starts at pufferAb_ and ends at the logical position; jumping, reading back or
 * handing out the descriptor flushes it first. The first write error is kept, and from then on
 * writes are refused. Only the explicit close flushes the rest and throws that error, so a writer
 * has to end with it: the destructor drops whatever is still buffered.
 */
#include "ConverterKern/audio/plattform/Ausgabedatei.h"

#include "ConverterKern/allgemein/Sprache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "ConverterKern/audio/Tondatei.h"
#include "ConverterKern/audio/plattform/Klangdatei.h"
#include "TovraneCore/Pfadteile.h"
#include "TovraneCore/Zwischendatei.h"
#include "ConverterKern/allgemein/Systemfehler.h"

namespace Tondatei::detail {

namespace {
// Shared by every output of the process. It is atomic, so it can be set while another thread is
// writing.
std::atomic<int64_t> schreibgrenze{-1};
constexpr size_t pufferGroesse = 1 << 16;

}  // namespace

void setzeSchreibgrenzeFuerTests(int64_t bytes) { schreibgrenze = bytes; }

Ausgabedatei::Ausgabedatei(const std::string& pfad) : pfad_(pfad) {
  struct stat st {};
  // lstat looks at the link itself, so a link at the path is removed and its target stays
  // untouched.
  if (::lstat(pfad.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
      throw Plattformfehler(lok("fehler.keineGewoehnlicheDatei", Pfadteile::name(pfad)));
    ::unlink(pfad.c_str());
  }
  // Locked from its creation on, which marks the file as being written: the
  // sweep of leftover intermediates, and another run wanting the same name,
  // leave a locked file alone. The holder of an intermediate's name takes the
  // lock over, so that it outlasts this descriptor.
  fd_ = Zwischendatei::legeAn(pfad, O_RDWR, 0644);
  if (fd_ < 0) throw Plattformfehler(Systemfehler::text(errno));
  Zwischendatei::uebergib(pfad, fd_);
  puffer_.reserve(pufferGroesse);
}

Ausgabedatei::~Ausgabedatei() {
  if (fd_ >= 0) ::close(fd_);
}

void Ausgabedatei::merke(int e) {
  // Zero means "no error" in fehler_, so a failure that comes without an errno is kept as EIO.
  if (fehler_ == 0) fehler_ = e == 0 ? EIO : e;
}

bool Ausgabedatei::leere() {
  if (puffer_.empty()) return fehler_ == 0;
  const unsigned char* p = puffer_.data();
  size_t rest = puffer_.size();
  int64_t ab = pufferAb_;
  const int64_t grenze = schreibgrenze.load();
  while (rest > 0 && fehler_ == 0) {
    size_t stueck = rest;
    if (grenze >= 0) {
      if (ab >= grenze) {
        merke(ENOSPC);
        break;
      }
      // Writes just up to the limit: with a limit of 100, ab at 90 and 30 bytes left, 10 bytes go
      // out and the next pass keeps ENOSPC.
      stueck = size_t(std::min<int64_t>(int64_t(rest), grenze - ab));
    }
    const ssize_t r = ::pwrite(fd_, p, stueck, ab);
    if (r < 0) {
      if (errno == EINTR) continue;
      merke(errno);
      break;
    }
    if (r == 0) {
      // Without this, a write that takes nothing would repeat for ever.
      merke(ENOSPC);
      break;
    }
    p += r;
    ab += r;
    rest -= size_t(r);
  }
  // Rewriting a header at the start must not shrink the known size: 42 bytes at offset 0 of a
  // 1000-byte file leave it at 1000.
  groesse_ = std::max(groesse_, ab);
  // The bytes are dropped even after a failure. The kept error stops later writes, so none can
  // land behind the gap.
  puffer_.clear();
  return fehler_ == 0;
}

bool Ausgabedatei::schreibe(const void* daten, size_t anzahl) {
  if (fd_ < 0 || fehler_ != 0) return false;
  if (puffer_.empty()) pufferAb_ = pos_;
  if (pufferAb_ + int64_t(puffer_.size()) != pos_) {
    if (!leere()) return false;
    pufferAb_ = pos_;
  }
  const auto* q = static_cast<const unsigned char*>(daten);
  while (anzahl > 0) {
    const size_t frei = pufferGroesse - puffer_.size();
    const size_t n = std::min(frei, anzahl);
    puffer_.insert(puffer_.end(), q, q + n);
    q += n;
    anzahl -= n;
    pos_ += int64_t(n);
    // A full buffer goes out at once: 100000 bytes written into an empty one flush 65536 and leave
    // 34464 waiting.
    if (puffer_.size() == pufferGroesse) {
      if (!leere()) return false;
      pufferAb_ = pos_;
    }
  }
  return true;
}

bool Ausgabedatei::springe(int64_t position) {
  if (fd_ < 0 || position < 0) return false;
  if (!puffer_.empty() && !leere()) return false;
  pos_ = position;
  pufferAb_ = position;
  return true;
}

size_t Ausgabedatei::lies(void* ziel, size_t anzahl) {
  if (fd_ < 0) return 0;
  if (!puffer_.empty() && !leere()) return 0;
  size_t gelesen = 0;
  auto* z = static_cast<unsigned char*>(ziel);
  while (gelesen < anzahl) {
    const ssize_t r = ::pread(fd_, z + gelesen, anzahl - gelesen, pos_);
    if (r < 0 && errno == EINTR) continue;
    // End of file and a read error both just shorten the count; a read error is not kept in
    // fehler_.
    if (r <= 0) break;
    gelesen += size_t(r);
    pos_ += r;
  }
  pufferAb_ = pos_;
  return gelesen;
}

// The descriptor stays owned by this object, and the caller must not close it.
int Ausgabedatei::zumLesen() {
  if (fd_ < 0 || (!puffer_.empty() && !leere())) return -1;
  return fd_;
}

// Names the folder, not the file: what is written is mostly a hidden
// intermediate, a name the user never sees.
std::string Ausgabedatei::fehlerText() const {
  return lok("fehler.nichtVollstaendigGeschrieben", Pfadteile::name(Pfadteile::ordner(pfad_)),
             Systemfehler::text(fehler_ == 0 ? EIO : fehler_));
}

void Ausgabedatei::entferne() {
  if (fd_ >= 0) ::close(fd_);
  // With -1 set, later writes and jumps return false and schliesse does nothing.
  fd_ = -1;
  ::unlink(pfad_.c_str());
}

void Ausgabedatei::schliesse() {
  if (fd_ < 0) return;
  // The result can be ignored because a failure is already in fehler_. The descriptor is closed
  // either way and marked closed before the throw, so the destructor does not close it a second
  // time.
  leere();
  if (::close(fd_) != 0) merke(errno);
  fd_ = -1;
  if (fehler_ != 0) throw Plattformfehler(fehlerText());
}

}  // namespace Tondatei::detail
