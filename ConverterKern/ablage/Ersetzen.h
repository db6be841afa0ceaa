#pragma once
// Ersetzen: putting a converted result in the place of the filed original it
// was made from. The original moves into a backup folder beside the library
// ("Originale vor 432"), under the same path relative to the library; the
// result takes the original's name with the result's extension.
//
// Every check happens before anything moves, no move ever replaces what lies
// at its target, and an original that reached the backup while the result
// could not take its place is moved back (or the reason says where it lies).
//
// Stateless; safe on any thread (the workers call tausche in parallel for
// different items).
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ConverterKern/auftrag/Auftrag.h"

namespace Ersetzen {

// Outcome of one swap.
struct Getauscht {
  std::string ziel;                       // where the result now lies, or the original's path when nothing moved
  std::optional<std::string> sicherung;   // where the original lies in the backup
  std::optional<std::string> grund;       // localised reason; absent on success
  bool gelungen() const { return !grund.has_value(); }
  bool operator==(const Getauscht&) const = default;
};

// "Originale vor " (German prefix of the backup folder's name).
extern const std::string sicherungsPraefix;
// Both prefixes, German first.
const std::vector<std::string>& sicherungsPraefixe();

// The backup root of a library for a target display: the outer base of the
// library (Ordnernamen::aeussereBasis) joined with "Originale vor " or
// "Originals before " + zielAnzeige, an existing folder of either name
// reused. Not created here.
std::string sicherungswurzel(const std::string& neben, const std::string& zielAnzeige,
                             const std::optional<std::string>& sprache = std::nullopt);

// The place a swap gives the result `ergebnis` of the original `original`:
// the original's name with the result's extension (the original's path when
// the result has none).
std::string neuerPlatz(const std::string& original, const std::string& ergebnis);

// Swaps one converted item with its filed original (the source `pfad`, which
// must lie below `unterhalb`). None when the item has no ergebnisPfad. Never
// throws. Refusals (keys "ersetzen.keinErgebnis", "ersetzen.nichtDaneben",
// "ersetzen.nichtInSammlung", "ersetzen.sicherungBesetzt",
// "ersetzen.zielBesetzt", "ersetzen.keineDatei") change nothing.
// A byte-identical copy of the original already in the backup (left by a
// move across volumes that was cut short) counts as the backup: the original
// then only goes from its place.
std::optional<Getauscht> tausche(const Auftrag::Posten& posten, const std::string& sicherungswurzel,
                                 const std::string& unterhalb);

// Completes a replacement that an interrupted run left half done, for an
// item of the library `unterhalb` that this run does not convert. None when
// the item is in no such state (also for any item outside the library).
// - A filed original (zielVorhanden) with its marked result beside it: the
//   swap of tausche, provided the result is a plausible conversion of the
//   original (Auftrag::ergebnisPlausibel; else refused with
//   "ersetzen.unplausibel" and nothing moves).
// - A result (bereitsUmgestimmt) in the library whose original already lies
//   in the backup under the same relative folder, while the original's
//   place and the result's new place are free: the result takes its place
//   (`sicherung` names the original in the backup), again only when it is a
//   plausible conversion of that original.
// Never throws; never replaces a file.
std::optional<Getauscht> nachholen(const Auftrag::Posten& posten, const Auftrag::Einstellungen& einstellungen,
                                   const std::string& sicherungswurzel, const std::string& unterhalb);

// nachholen for every item of `liste`, in order, until `abbrechen` (when
// given) says stop. A completed item takes its new place as its result and
// the note "ersetzen.nachgeholt"; one that could not be completed takes the
// reason as a note. Returns, for every item nachholen touched, its index and
// what came of it.
std::vector<std::pair<size_t, Getauscht>> holeNach(std::vector<Auftrag::Posten>& liste,
                                                   const Auftrag::Einstellungen& einstellungen,
                                                   const std::string& sicherungswurzel, const std::string& unterhalb,
                                                   const std::function<bool()>& abbrechen = {});

}  // namespace Ersetzen
