#pragma once
// Emptying the inbox after a run: every top-level entry of the inbox whose
// items are all finished moves under its own name into the done folder;
// entries that hold nothing any more are removed, bottom-up and never
// recursively, so a file dropped in meanwhile survives.
#include <optional>
#include <string>
#include <vector>

#include "ConverterKern/auftrag/Auftrag.h"

namespace Auftrag {

// What happened to one inbox entry.
struct Geraeumt {
  std::string von;                   // the entry in the inbox
  std::string nach;                  // its place in the done folder
  std::optional<std::string> grund;  // why it stays; absent when it was moved
  bool nichtFertig = false;          // it stays because items of it are not finished (no failure)
  bool gelungen() const { return !grund.has_value(); }
  // It was to move and could not (a failed move, its place in the done
  // folder taken): a failure of the run, unlike an unfinished entry.
  bool gescheitert() const { return grund.has_value() && !nichtFertig; }
  bool operator==(const Geraeumt&) const = default;
};

// Whether an item counts as finished for the inbox: its result lies in the
// library or, for a playlist track, in the playlists folder beside it; or
// its target was there already -- with a library, unless it has a result
// (another run's, left beside its source and taken up) that does not lie
// there.
bool istFertig(const Posten& posten, const std::optional<std::string>& sammlung);

// Whether the path is a folder that holds, at any depth, nothing but
// clutter files (istStreudatei: ".DS_Store", "Thumbs.db", "desktop.ini") and
// folders that are empty in the same sense. Links to
// folders are followed; link loops end (false).
bool nurNochLeer(const std::string& pfad);

// Moves the finished inbox entries to `nach` and removes empty ones. One
// record per entry handled (moved or staying), entries in plain string
// order. An entry whose place in the done folder holds a byte-identical copy
// of it (a move across volumes cut short before the inbox was cleaned)
// counts as moved: what is left of it in the inbox goes. An entry with a
// file another run holds locked (its result, stored and not yet filed) stays
// for that run, with the reason and not as a failure. Leftovers of an
// interrupted run inside an entry (raeumeReste) never travel along: those
// nobody holds go first, and `resteWeg`, when given, gets how many; an
// entry that still holds one stays. Never throws.
std::vector<Geraeumt> leereEingang(const std::vector<Posten>& posten, const std::string& eingang,
                                   const std::string& nach, const std::optional<std::string>& sammlung,
                                   int* resteWeg = nullptr);

}  // namespace Auftrag
