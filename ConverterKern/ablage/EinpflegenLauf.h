#pragma once
// The filing run: results (and unconverted files that need no conversion)
// are moved from the inbox to their place in the library by fixed collision
// rules. An unconverted original that stands in the way moves into the
// backup folder first; a converted file in the way is never displaced; a
// target claimed earlier in the same run keeps its file.
//
// Also the warning before filing into an unsuitable library root, and two
// small tests on files.
#include <array>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/auftrag/Auftrag.h"
#include "ConverterKern/ablage/Einpflegen.h"

namespace Einpflegen {

// Outcome of filing one item.
struct Ergebnis {
  std::string von;                  // the file that was to be filed
  std::string nach;                 // its target path
  bool uebersprungen = false;       // true when the file was not moved
  std::optional<std::string> grund; // German reason; absent when the file was moved
  // Where the original that stood at `nach` lies now, when it was moved into
  // the backup (also after a failure, when it could not be moved back).
  std::optional<std::string> sicherung;
  // Left to another run that holds the file (its own result, which it is
  // about to file), or, not skipped, filed to `nach` by another run
  // meanwhile: no failure of this run.
  bool andererLauf = false;
  bool operator==(const Ergebnis&) const = default;
  // It was to be filed and was not: skipped for any reason but that the file
  // already is its own target ("liegt schon dort") or another run files it.
  bool gescheitert() const { return uebersprungen && !andererLauf && !Pfad::gleicherOrt(von, nach); }
};

// The registry of one filing pass: the targets it has filled, in comparison
// form. Shared by reference; safe for concurrent use (the test and a later
// merke are not one atomic step).
class Lauf {
 public:
  Lauf() = default;
  virtual ~Lauf() = default;
  Lauf(const Lauf&) = delete;
  Lauf& operator=(const Lauf&) = delete;

  // Adds the path's comparison form.
  void merke(const std::string& pfad);
  // Whether the path's comparison form was remembered.
  bool hat(const std::string& pfad) const;
  // A copy of the remembered forms.
  std::set<std::string> vergeben() const;

 private:
  mutable std::mutex schloss_;
  std::set<std::string> vergeben_;
};

// True for schonAmZiel, sprache, unsicher, bereitsUmgestimmt, and for
// umrechnen with an ergebnisPfad.
bool darfEinsortiertWerden(const Auftrag::Posten& posten);

// Files one item below `nach`. None when the item has nothing to file and no
// target can be named. Never throws: every failure is a skipped result with
// its reason, and then every file is where it was before -- or the reason
// and `sicherung` say where the displaced original lies. A file of an item
// without ergebnisPfad that another process holds locked (Dateien::gesperrt:
// another run's stored result) is skipped as `andererLauf`.
std::optional<Ergebnis> sortiere(const Auftrag::Posten& posten, const std::string& nach, const std::string& muster,
                                 const std::string& zielAnzeige, Lauf* lauf = nullptr);

// The path of a displaced file relative to the backup root: relative to the
// library root, or for files of the playlist root relative to its parent,
// else the file name alone.
std::string sicherungsweg(const std::string& fuer, const std::string& wurzel);

// "Automatically Add to Music.localized", "Automatically Add to iTunes.localized"
const std::array<std::string, 2>& mediathekMarken();

// The real home folder of the user: from the user database, else $HOME.
std::string echterHeimordner();
// Media folders the Music app is configured to use. That app does not exist
// on this system: always empty.
std::vector<std::string> konfigurierteMedienordner();
// Whether the path lies in a folder that holds one of mediathekMarken at some
// level above it (or in it).
bool inAppleMusicMediathek(const std::string& pfad);
// The warning to show before filing into `wurzel`, or none.
std::optional<std::string> warnungFuer(const std::string& wurzel, const std::vector<std::string>& weitereMedienordner);

// The file or its folder is named as if already converted ("432 Hz Mix.flac",
// "Album (528 Hz)/...").
bool zielstimmungImNamen(const std::string& pfad);
// The file carries the provenance marker.
bool vomConverter(const std::string& pfad);

}  // namespace Einpflegen
