#pragma once
// The hold of the run on one of its hidden intermediate files (the
// conversion's intermediate, a kept signal), and the errors of putting a
// result in its place. Used by the run and the album pass only.

#include <sys/stat.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "TovraneCore/plattform/Deskriptor.h"

namespace Auftrag {

// Error of one item that is not an audio, conversion or tag error: the move
// into place, or an intermediate that another run is writing.
class Ablagefehler : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The intermediate's name is someone else's now (another run writes it, or
// took it): the failing item leaves whatever lies there alone.
class Belegt : public Ablagefehler {
 public:
  using Ablagefehler::Ablagefehler;
};

// Throw Belegt / Ablagefehler with the text for the result `ergebnis`.
[[noreturn]] void belegt(const std::string& ergebnis);
[[noreturn]] void ablagefehler(const std::string& ergebnis, int e);

// A hidden name beside the result: "." + result stem + ".teil." + `endung`
// in the result's folder. When that name would exceed hoechsteNamenslaenge
// bytes, the stem is cut at a UTF-8 character boundary and marked with "~"
// and 8 hex digits of the full stem, so that different long names keep
// different hidden names.
std::string verborgenerPfad(const std::string& ergebnisPfad, std::string_view endung);

// An intermediate file and the advisory lock that marks it as being written.
//
// The lock (flock, exclusive) is the one the leftover sweep tests, under the
// rule of TovraneCore/Zwischendatei.h: a locked intermediate is never removed
// by the sweep, nor by another run that wants the same name, and one nobody
// holds is removed by the next sweep at once. The writer of the audio and
// every tag rewrite put a new file under the name, each locked from its
// creation; they hand its lock over to this holder (Zwischendatei::uebergib),
// which takes it (halte) before they let go of theirs, so that the
// intermediate is never unlocked while it is being made.
class Zwischenhalt {
 public:
  explicit Zwischenhalt(std::string pfad) : pfad_(std::move(pfad)) {}
  ~Zwischenhalt();
  Zwischenhalt(const Zwischenhalt&) = delete;
  Zwischenhalt& operator=(const Zwischenhalt&) = delete;

  const std::string& pfad() const { return pfad_; }
  // The descriptor that holds the lock (read and write), or -1.
  int fd() const { return fd_; }

  // Removes a leftover of an earlier attempt at the name (one nobody holds)
  // and creates the name anew, exclusively, under our lock. Throws Belegt
  // when another writer holds the name, Ablagefehler when the name cannot be
  // created (texts for the result `ergebnis`).
  void beanspruche(const std::string& ergebnis);

  // Takes the lock on the file that carries the name now (the one a writer
  // handed over, or by locking it). False when there is none, or when
  // someone else holds it (then it is not our file any more).
  bool halte();

  // Takes up the file an earlier writer left under the name, to use it as
  // it is (read only): its lock. False when there is none, it is no regular
  // file, or someone holds it.
  bool uebernimm();

  // Removes the file under the name when it is ours (held, or free and
  // relockable); a file another writer holds stays. When the name's folder
  // is another one now than the one the name was taken in (a link on the way
  // points elsewhere), it is removed from the folder it was taken in. Never
  // throws.
  void entferne();

  // The name is no longer ours (halte failed): throws Belegt when another
  // writer has it, or -- when its folder is another one now than the one the
  // name was taken in -- removes our file from that folder and throws
  // Ablagefehler saying so (texts for the result `ergebnis`).
  [[noreturn]] void verloren(const std::string& ergebnis);

  // What lies under the name now is not ours to remove (a file swapped in
  // that could not be swapped back): entferne leaves it.
  void gibAuf();
  bool aufgegeben() const { return aufgegeben_; }

  void schliesse();

 private:
  bool haeltDatei(const struct stat& benannt) const;
  void merkeOrdner();
  bool ordnerGewechselt() const;
  void entferneImOrdner();
  void vergiss();

  std::string pfad_;
  int fd_ = -1;
  Deskriptor ordner_;  // the folder the name was taken in (O_PATH), for a link that changes meanwhile
  bool aufgegeben_ = false;
  bool erwartet_ = false;  // announced to the writers' hand-over
};

}  // namespace Auftrag
