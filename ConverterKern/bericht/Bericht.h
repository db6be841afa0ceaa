#pragma once
// Bericht: the plain-text report of a run or a dry run, its counters, the
// report folder and the report file.
#include <optional>
#include <string>
#include <vector>

#include "ConverterKern/auftrag/Auftrag.h"

namespace Bericht {

// Counts of a list of items. The ten decision counters partition the items;
// the last three count independently.
struct Zusammenfassung {
  int gesamt = 0;
  int umgerechnet = 0;  // finished conversions: umrechnen with a result
  int schonAmZiel = 0;
  int ausgenommen = 0;
  int sprache = 0;
  int unsicher = 0;
  int keinTon = 0;
  int bereitsUmgestimmt = 0;
  int formatUnbekannt = 0;
  int zielVorhanden = 0;
  int fehler = 0;
  int quelleGesagt = 0;
  int gedaempft = 0;
  int abgeschnitten = 0;
  // umrechnen items without a result (a stopped run): not converted. They
  // stand outside the ten counters above, so these plus `umgerechnet` and
  // the other nine add up to `gesamt`.
  int nichtErledigt = 0;

  bool operator==(const Zusammenfassung&) const = default;
};

// `probelauf`: in a dry run every umrechnen item counts as `umgerechnet`
// (nothing was meant to be converted yet); after a run only finished ones do.
Zusammenfassung zaehle(const std::vector<Auftrag::Posten>& posten, bool probelauf = false);

// One line of the count table: two spaces, the label padded to 32 code
// points, a space, the count right-aligned in 5; "" for a count of 0 or less
// unless `immer`.
std::string zeile(const std::string& label, int zahl, bool immer);

// The report text.
std::string text(const std::vector<Auftrag::Posten>& posten, const Auftrag::Einstellungen& einstellungen,
                 const std::string& ordner, bool probelauf);

// The report folder: beside `sammlung` when given, else beside `neben`;
// an existing "QUENLAR-Berichte" or "QUENLAR Reports" is reused, else the
// language decides.
std::string ordner(const std::string& neben, const std::optional<std::string>& sammlung = std::nullopt,
                   const std::optional<std::string>& sprache = std::nullopt);

// Writes the report under a free name "QUENLAR-Bericht-<time>.txt" (or
// "-Probelauf-"), "-2", "-3" ... when taken; falls back to `neben` itself.
// Returns the path written; throws std::system_error when both fail.
std::string schreibe(const std::string& text, const std::string& neben, bool probelauf,
                     const std::optional<std::string>& sammlung = std::nullopt);

}  // namespace Bericht
