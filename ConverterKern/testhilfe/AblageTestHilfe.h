#pragma once
// Helpers of the filing tests: temporary folders, small files with known
// bytes, tiny FLAC files (with or without the provenance marker), items, and
// a second file system -- a tmpfs mounted by the test when it runs as root.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ConverterKern/auftrag/Auftrag.h"
#include "Testhilfe/Testhilfe.h"
#include "TovraneCore/Dateien.h"
#include "Etiketten/Metadaten.h"
#include "ConverterKern/audio/Tondatei.h"

namespace ablagetest {

namespace fs = std::filesystem;

using testhilfe::TempOrdner;

inline void legeOrdnerAn(const std::string& pfad) { fs::create_directories(pfad); }

// Writes `inhalt` to `pfad`, creating the folders on the way.
inline void schreibe(const std::string& pfad, const std::string& inhalt) { testhilfe::schreibeText(pfad, inhalt); }

inline std::optional<std::string> lies(const std::string& pfad) { return Dateien::lies(pfad); }

inline bool da(const std::string& pfad) {
  struct stat st {};
  return ::lstat(pfad.c_str(), &st) == 0;
}

inline bool istOrdner(const std::string& pfad) {
  struct stat st {};
  return ::lstat(pfad.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Names in a folder, hidden ones included, sorted.
inline std::vector<std::string> namen(const std::string& ordner) { return TempOrdner::namenIn(ordner); }

// A FLAC file of a tenth of a second, with the given comments (the
// provenance marker too when `umgestimmt`). Returns its bytes.
inline std::string flac(const std::string& pfad, bool umgestimmt, std::map<std::string, std::string> etiketten = {},
                        float ton = 0.25f) {
  fs::create_directories(fs::path(pfad).parent_path());
  std::vector<std::vector<float>> kanaele(2, std::vector<float>(4410));
  for (size_t i = 0; i < kanaele[0].size(); ++i) {
    kanaele[0][i] = ton * float((i % 50) / 50.0 - 0.5);
    kanaele[1][i] = -kanaele[0][i];
  }
  Tondatei::schreibe(Tondatei::Inhalt(kanaele, 44100, Tondatei::Format::flac, 16), pfad);
  if (umgestimmt) etiketten[std::string(Metadaten::herkunftsFeld)] = "QUENLAR Converter";
  if (!etiketten.empty()) Metadaten::setzeEtiketten(etiketten, pfad);
  return *lies(pfad);
}

inline Auftrag::Posten posten(const std::string& pfad, Auftrag::Absicht absicht,
                              std::optional<std::string> ergebnis = std::nullopt) {
  return Auftrag::Posten{.pfad = pfad, .name = fs::path(pfad).filename().string(), .format = "FLAC",
                         .gemessenHz = 440.0, .sicherheit = 0.9, .absicht = absicht, .ergebnisPfad = std::move(ergebnis)};
}

// A second file system: a tmpfs of `groesse` mounted on a new folder below
// `unter`. Needs root; `bereit()` says whether it is mounted. Unmounted at
// the end (lazily, so a test that failed half-way does not leave it busy).
class Tmpfs {
 public:
  Tmpfs(const std::string& unter, const std::string& groesse = "16m") : pfad_(unter + "/tmpfs") {
    fs::create_directories(pfad_);
    if (::geteuid() != 0) return;
    const std::string optionen = "size=" + groesse + ",mode=0755";
    bereit_ = ::mount("tmpfs", pfad_.c_str(), "tmpfs", 0, optionen.c_str()) == 0;
  }
  ~Tmpfs() {
    if (bereit_) ::umount2(pfad_.c_str(), MNT_DETACH);
  }
  Tmpfs(const Tmpfs&) = delete;
  Tmpfs& operator=(const Tmpfs&) = delete;
  bool bereit() const { return bereit_; }
  const std::string& pfad() const { return pfad_; }
  std::string operator/(const std::string& name) const { return pfad_ + "/" + name; }
  // Makes the whole file system read-only (or writable again).
  bool nurLesen(bool an) {
    return ::mount(nullptr, pfad_.c_str(), nullptr, MS_REMOUNT | (an ? MS_RDONLY : 0), nullptr) == 0;
  }

 private:
  std::string pfad_;
  bool bereit_ = false;
};

// A bind mount of `quelle` on a new folder `ziel`: one device number, yet a
// rename between the two answers EXDEV. Needs root.
class Bindung {
 public:
  Bindung(const std::string& quelle, const std::string& ziel) : pfad_(ziel) {
    fs::create_directories(ziel);
    if (::geteuid() != 0) return;
    bereit_ = ::mount(quelle.c_str(), ziel.c_str(), nullptr, MS_BIND, nullptr) == 0;
  }
  ~Bindung() {
    if (bereit_) ::umount2(pfad_.c_str(), MNT_DETACH);
  }
  Bindung(const Bindung&) = delete;
  Bindung& operator=(const Bindung&) = delete;
  bool bereit() const { return bereit_; }
  // Makes this view read-only while the other stays writable.
  bool nurLesen() {
    return ::mount(nullptr, pfad_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  }

 private:
  std::string pfad_;
  bool bereit_ = false;
};

// Skipped where the second file system cannot be mounted (not root), failed
// in CI, where the tests run as root.
#define ABLAGE_BRAUCHT(bedingung) \
  TESTHILFE_BRAUCHT(bedingung, "needs root to mount a second file system (tmpfs or bind mount)")

}  // namespace ablagetest
