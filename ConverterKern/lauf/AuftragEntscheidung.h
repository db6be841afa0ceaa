#pragma once
// The per-file decision: one item for one directory entry, and the checks
// of it a run repeats when it takes an item up. The names of results it
// builds are those of Auftrag.h.
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ConverterKern/auftrag/Auftrag.h"
#include "ConverterKern/auftrag/Datenquelle.h"
#include "ConverterKern/umrechnung/Messung.h"

namespace Auftrag {

// How a file is measured: the file's path and the seconds to read. The
// decision measures with Messung::miss unless a caller (a test, a tool)
// hands in another.
using Messer = std::function<Messung::Ergebnis(const std::string& datei, double sekunden)>;

// One item for one directory entry; never fails (every problem becomes the
// item's absicht and bemerkung). The file is opened once: its tags, its
// header, the checks and the measurement all read it through that one
// opening (Tondatei::Quelldatei), and the item keeps the album tags for
// album identity (Posten::albumetiketten). Without `messer` (empty) the
// decision measures itself.
Posten entscheide(const Eintrag& eintrag, const Einstellungen& einstellungen, const Messer& messer = {});
// The item decided from a known source pitch: umrechnen, schonAmZiel or
// ausgenommen, with its note.
Posten entscheideMitQuelle(Posten posten, double quelleHz, const Einstellungen& einstellungen);

// Why the item's result (to be at `ziel`) needs no conversion: something
// lies at `ziel` already, or a converted copy of the item is filed in the
// library (einpflegenNach) at the place the pattern gives it; the German
// note of zielVorhanden, none when neither. The decision's test, repeated
// when a run takes the item up (another run may have made or filed it
// meanwhile).
std::optional<std::string> ergebnisSchonDa(const Posten& posten, const std::string& ziel,
                                           const Einstellungen& einstellungen);
// The same list in the same order; every umrechnen item whose result location
// an earlier umrechnen item claimed (names compared as the file system
// compares them: Pfad::namensform) becomes zielVorhanden.
std::vector<Posten> markiereDoppelteZiele(std::vector<Posten> posten, const Einstellungen& einstellungen);

// markiereDoppelteZiele one item at a time, for a list that grows item by
// item (the decision of a whole job): the result locations claimed so far.
class Zielvergabe {
 public:
  explicit Zielvergabe(const Einstellungen& einstellungen) : einstellungen_(einstellungen) {}
  // An umrechnen item whose result location an earlier one claimed becomes
  // zielVorhanden; any other umrechnen item claims its own.
  void markiere(Posten& posten);

 private:
  Einstellungen einstellungen_;
  std::unordered_map<std::string, std::string> erste_;  // name form of the location -> the first claimant's name
};

}  // namespace Auftrag
