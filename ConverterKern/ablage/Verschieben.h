#pragma once
// Verschieben: moving a file or a folder so that nothing is ever seen half
// written and nothing that already lies at the target is replaced.
//
// On one volume a move is a rename that refuses an existing target
// (renameat2 with RENAME_NOREPLACE). Across volumes -- also where the rename
// answers EXDEV although both paths report one device, as on bind mounts --
// the source is copied to a hidden partial name beside the target ("." +
// name + ".teil"), mode and times are kept, the copy and its folder are
// synced, the copy is renamed into place without replacing, and only then is
// the source removed. A folder moves its whole tree that way, through a
// partial folder of its own per move ("." + name + "." + 8 hex digits +
// ".teil"), and afterwards removes from the source only what it copied and
// what is unchanged since: an entry added or changed meanwhile stays.
//
// Stateless; safe on any thread. Two moves to the same target at the same
// time would share one partial name; callers never do that.
#include <cerrno>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace Verschieben {

// A file-system error of a move or a copy. what() is the German description
// (it names the file and the cause).
class Fehler : public std::runtime_error {
 public:
  enum class Schritt {
    pruefen,      // reading the source or the target's folder
    kopieren,     // copying across volumes (nothing was created at the target)
    umbenennen,   // the final rename (nothing was created at the target)
    entfernen,    // removing the source after a complete copy
    ordner,       // creating a folder (von names it)
  };

  Fehler(Schritt schritt, int nummer, std::string von, std::string nach);

  Schritt schritt() const { return schritt_; }
  // The system's error number (ENOSPC, EEXIST, ...).
  int nummer() const { return nummer_; }
  std::error_code code() const { return std::error_code(nummer_, std::generic_category()); }
  const std::string& von() const { return von_; }
  const std::string& nach() const { return nach_; }
  // True when the target was created completely while the source could not
  // be removed: both exist then, with the same content.
  bool zielAngelegt() const { return schritt_ == Schritt::entfernen; }
  std::string beschreibung() const { return what(); }

 private:
  Schritt schritt_;
  int nummer_;
  std::string von_;
  std::string nach_;
};

// The cause of a failed move: Systemfehler::text, with the meaning EINVAL
// (a folder into itself) and EOPNOTSUPP (not a file, folder or link) have
// for a move.
std::string ursache(int nummer);

// Moves `von` to `nach` (a file, a symbolic link or a folder). `getrennt`:
// true moves as across volumes (copy, then remove), false as on one volume
// (rename; a rename refused with EXDEV still falls back to the copy), absent
// decides by comparing the volumes. A target that exists makes the move
// fail; missing target folders are not created. Throws Fehler.
void verschiebe(const std::string& von, const std::string& nach, std::optional<bool> getrennt = std::nullopt);

// Copies the file `von` to `nach` through the partial name, never replacing
// an existing target; the source stays. Mode and times are kept. Throws
// Fehler (nothing is left at the target then).
void kopiere(const std::string& von, const std::string& nach);

// Creates the folder with all missing parents (existing folders are fine; a
// file in the way is an error). Throws Fehler with Schritt::ordner.
// `angelegt`, when given, gets every folder this call created, parents
// first, so that a caller whose move then fails can take them back
// (ordnerZurueck).
void ordnerAnlegen(const std::string& pfad, std::vector<std::string>* angelegt = nullptr);

// Removes the folders of such a list again, children first, as far as they
// are empty (anything that arrived in them meanwhile keeps them).
void ordnerZurueck(const std::vector<std::string>& angelegt);

// True only when the volumes of both paths are known and differ. A path
// whose folders do not exist yet takes the volume of its nearest existing
// ancestor.
bool getrennteDatentraeger(const std::string& a, const std::string& b);

// The partial name of a target: its folder joined with "." + its last
// component + ".teil".
std::string teilpfad(const std::string& nach);

// Whether `a` and `b` are two regular files (not one file under two names)
// with the same bytes: how a rerun recognises the copy an interrupted move
// across volumes left complete at its target.
bool gleicherInhalt(const std::string& a, const std::string& b);

// Completes a move across volumes that was cut short after the copy reached
// `nach`: when `nach` holds a byte-identical copy of the file `von`, `von`
// is removed (as the move would have done) and the answer is true. False,
// with nothing changed, in every other case.
bool vollendeDateiKopie(const std::string& von, const std::string& nach);

// The same for a folder: when every file below `von` has a byte-identical
// copy at its place below `nach` (links the same target), what is below
// `von` is removed bottom-up (only what is unchanged since the check) and
// the answer is true. A folder of which any entry has no copy stays whole.
bool vollendeOrdnerKopie(const std::string& von, const std::string& nach);

}  // namespace Verschieben
