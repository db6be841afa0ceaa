#include "ConverterKern/lauf/Zwischenhalt.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/auftrag/Auftrag.h"

#include "ConverterKern/allgemein/Sprache.h"
#include "ConverterKern/allgemein/Systemfehler.h"
#include "TovraneCore/Dateien.h"
#include "TovraneCore/Pfadteile.h"
#include "TovraneCore/Utf8.h"
#include "TovraneCore/Zwischendatei.h"

namespace Auftrag {

namespace {

// FNV-1a, for the mark of a shortened hidden name.
uint32_t streuwert(std::string_view s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

}  // namespace

std::string verborgenerPfad(const std::string& ergebnisPfad, std::string_view endung) {
  const std::string ordner = Pfadteile::ohneName(ergebnisPfad);
  const std::string stamm = Pfadteile::stamm(Pfadteile::name(ergebnisPfad));
  const std::string hinten = ".teil." + std::string(endung);
  std::string name = "." + stamm + hinten;
  if (name.size() > hoechsteNamenslaenge) {
    char marke[16];
    std::snprintf(marke, sizeof marke, "~%08x", streuwert(stamm));
    const size_t platz = hoechsteNamenslaenge - 1 - hinten.size() - std::char_traits<char>::length(marke);
    name = "." + stamm.substr(0, Utf8::grenze(stamm, platz)) + marke + hinten;
  }
  return ordner.empty() ? name : Pfad::verbinde(ordner, name);
}

void belegt(const std::string& ergebnis) { throw Belegt(lok("fehler.zwischenBelegt", Pfadteile::name(ergebnis))); }

void ablagefehler(const std::string& ergebnis, int e) {
  throw Ablagefehler(lok("fehler.ablegen", Pfadteile::name(ergebnis), Systemfehler::text(e)));
}

Zwischenhalt::~Zwischenhalt() {
  schliesse();
  vergiss();
}

void Zwischenhalt::beanspruche(const std::string& ergebnis) {
  struct stat st {};
  if (::lstat(pfad_.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) belegt(ergebnis);  // a folder, link or device is nothing of ours
    // A leftover of an earlier attempt goes; one another writer holds stays.
    if (Zwischendatei::entferneFrei(pfad_, &st) == Zwischendatei::Entfernt::bleibt) belegt(ergebnis);
  }
  const int fd = Zwischendatei::legeAn(pfad_, O_RDWR, 0644);
  if (fd < 0) {
    // Someone took the name meanwhile: whatever lies there now stays.
    if (errno == EEXIST) belegt(ergebnis);
    ablagefehler(ergebnis, errno);
  }
  schliesse();
  fd_ = fd;
  merkeOrdner();
  // The audio writer and the tag rewrites put new files under the name;
  // their locks come over to this holder.
  if (!erwartet_) {
    Zwischendatei::erwarte(pfad_);
    erwartet_ = true;
  }
}

bool Zwischenhalt::halte() {
  struct stat benannt {};
  if (::lstat(pfad_.c_str(), &benannt) != 0 || !S_ISREG(benannt.st_mode)) return false;
  if (haeltDatei(benannt)) return true;
  // A file a writer of this process put under the name, still locked by it.
  if (erwartet_) {
    const int uebergeben = Zwischendatei::uebernimm(pfad_);
    struct stat offen {};
    if (uebergeben >= 0 && ::fstat(uebergeben, &offen) == 0 && Dateien::gleicheDatei(offen, benannt)) {
      schliesse();
      fd_ = uebergeben;
      return true;
    }
    if (uebergeben >= 0) ::close(uebergeben);
  }
  const int fd = ::open(pfad_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat offen {}, jetzt {};
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &offen) != 0 || !Dateien::gleicheDatei(offen, benannt) ||
      ::lstat(pfad_.c_str(), &jetzt) != 0 || !Dateien::gleicheDatei(jetzt, offen)) {
    ::close(fd);
    return false;
  }
  schliesse();
  fd_ = fd;
  return true;
}

bool Zwischenhalt::uebernimm() {
  if (!halte()) return false;
  merkeOrdner();
  return true;
}

void Zwischenhalt::entferne() {
  if (!aufgegeben_) {
    if (ordnerGewechselt())
      entferneImOrdner();
    else if (halte())
      (void)::unlink(pfad_.c_str());
  }
  schliesse();
  vergiss();
}

void Zwischenhalt::verloren(const std::string& ergebnis) {
  if (!ordnerGewechselt()) belegt(ergebnis);
  entferneImOrdner();
  // What lies under the name now is not ours.
  gibAuf();
  throw Ablagefehler(lok("fehler.ordnerGewechselt", Pfadteile::name(ergebnis),
                         Pfadteile::name(Pfadteile::ohneName(ergebnis))));
}

void Zwischenhalt::merkeOrdner() {
  if (ordner_.offen()) return;
  const std::string ordner = Pfadteile::ohneName(pfad_);
  ordner_ = Deskriptor(::open(ordner.empty() ? "." : ordner.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// The name's folder leads elsewhere now, or nowhere.
bool Zwischenhalt::ordnerGewechselt() const {
  if (!ordner_.offen()) return false;
  const std::string ordner = Pfadteile::ohneName(pfad_);
  struct stat damals {}, jetzt {};
  if (::fstat(ordner_.get(), &damals) != 0) return false;
  return ::stat(ordner.empty() ? "." : ordner.c_str(), &jetzt) != 0 || !Dateien::gleicheDatei(damals, jetzt);
}

// Our file, removed from the folder the name was taken in, looked at through
// that folder itself: the file we hold, one a writer of this process handed
// over, or one nobody holds (a writer's file whose hand-over a failure cut
// short). A file another writer holds stays.
void Zwischenhalt::entferneImOrdner() {
  const std::string name = Pfadteile::name(pfad_);
  struct stat dort {};
  if (!ordner_.offen() || ::fstatat(ordner_.get(), name.c_str(), &dort, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(dort.st_mode))
    return;
  if (!haeltDatei(dort) && erwartet_) {
    const int uebergeben = Zwischendatei::uebernimm(pfad_);
    if (uebergeben >= 0) {
      schliesse();
      fd_ = uebergeben;
    }
  }
  if (!haeltDatei(dort)) {
    const int fd = ::openat(ordner_.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat offen {};
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &offen) != 0 || !Dateien::gleicheDatei(offen, dort)) {
      ::close(fd);
      return;
    }
    schliesse();
    fd_ = fd;
  }
  (void)::unlinkat(ordner_.get(), name.c_str(), 0);
}

void Zwischenhalt::gibAuf() {
  aufgegeben_ = true;
  schliesse();
  vergiss();
}

void Zwischenhalt::schliesse() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool Zwischenhalt::haeltDatei(const struct stat& benannt) const {
  struct stat offen {};
  return fd_ >= 0 && ::fstat(fd_, &offen) == 0 && Dateien::gleicheDatei(offen, benannt);
}

void Zwischenhalt::vergiss() {
  if (erwartet_) Zwischendatei::vergiss(pfad_);
  erwartet_ = false;
}

}  // namespace Auftrag
