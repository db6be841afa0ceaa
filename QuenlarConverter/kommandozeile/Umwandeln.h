#pragma once
// "--umwandeln": converts every audio file of one folder to the target pitch
// beside its source, optionally replaces filed originals in a library (the
// originals go into a backup folder), files the results into a library,
// rewrites cue sheets, copies companion pictures and empties the inbox;
// prints the run report on standard output and each step's lines on
// standard error.
#include <mutex>
#include <optional>
#include <string>

#include "ConverterKern/auftrag/Auftrag.h"
#include "QuenlarConverter/gemeinsam/Schlafsperre.h"

namespace Umwandeln {

// Replacement counters shared by the workers of one run.
class Tauschzaehler {
 public:
  std::mutex schloss;
  int a = 0;  // replaced in place
  int b = 0;  // replacement refused
};

// What a run uses of the system, replaceable for tests.
struct Umgebung {
  std::optional<Schlafsperre::Dienst> schlaf;  // none: the system's sleep lock
  Auftrag::Messer messer;                      // empty: the normal measurement
};

// `ordner` is an existing folder (checked by the caller); `muster` the
// filing pattern (Einpflegen::musterVorgabe when none was given). Returns 0,
// 1 when an item ended with `fehler`, 2 when the folder cannot be read.
int lauf(const std::string& ordner, double zielA4, const std::optional<std::string>& name,
         const std::optional<double>& quelleVonHand, const std::optional<std::string>& einpflegenNach,
         const std::string& muster, const std::optional<std::string>& erledigtNach,
         const std::optional<std::string>& ersetzenIn, const std::optional<std::string>& sicherungNach);
int lauf(const std::string& ordner, double zielA4, const std::optional<std::string>& name,
         const std::optional<double>& quelleVonHand, const std::optional<std::string>& einpflegenNach,
         const std::string& muster, const std::optional<std::string>& erledigtNach,
         const std::optional<std::string>& ersetzenIn, const std::optional<std::string>& sicherungNach,
         const Umgebung& umgebung);

}  // namespace Umwandeln
