#pragma once
// "--umwandeln": converts every audio file of one folder to the target pitch
// beside its source, optionally replaces filed originals in a library (the
// originals go into a backup folder), files the results into a library,
// rewrites cue sheets, copies companion pictures and empties the inbox;
// prints the run report on standard output and each step's lines on
// standard error.
#include <optional>
#include <string>

#include "ConverterKern/ablage/Einpflegen.h"
#include "ConverterKern/auftrag/Auftrag.h"
#include "ConverterKern/lauf/AuftragEntscheidung.h"
#include "QuenlarConverter/gemeinsam/Schlafsperre.h"

namespace Umwandeln {

// What a conversion run is asked to do. `ordner` is an existing folder
// (checked by the caller); `muster` the filing pattern.
struct Anfrage {
  std::string ordner{};
  double zielA4 = 432.0;
  std::optional<std::string> zielName{};        // the target's name in the report
  std::optional<double> quelleVonHand{};        // "--quelle": the sources' pitch, not measured
  std::optional<std::string> einpflegenNach{};  // "--einpflegen": the library to file into
  std::string muster = Einpflegen::musterVorgabe;  // "--muster"
  std::optional<std::string> erledigtNach{};    // "--eingang-leeren": the done folder
  std::optional<std::string> ersetzenIn{};      // "--ersetzen": the library whose originals are replaced
  std::optional<std::string> sicherungNach{};   // "--sicherung": the backup root
  bool probelauf = false;                       // "--probelauf": scan and decide only, write nothing
};

// What a run uses of the system, replaceable for tests.
struct Umgebung {
  std::optional<Schlafsperre::Dienst> schlaf;  // none: the system's sleep lock
  Auftrag::Messer messer;                      // empty: the normal measurement
};

// Scans, measures and decides, converts (replacing filed originals when
// asked), files, rewrites cue sheets, copies companion pictures, empties the
// inbox and prints the report. A dry run (`probelauf`) scans and decides
// exactly as the run would, with the same options and refusals, prints the
// dry run's report and writes nothing. With both a filing and a replacing
// library, they must be one folder: its filed originals are replaced and
// nothing is filed (as in the window). Each long phase shows its progress on
// standard error. Returns 0; 1 when an item ended with `fehler` or a
// replacement, a filing or a move out of the inbox failed (never for a dry
// run, which ends with 0 whatever its files' outcomes), and when the run --
// a dry run too -- failed inside (a "✘ " line names it; a run that ended on
// it prints no report); 2 when the folder
// cannot be read, when the two libraries are not one folder, or when
// Ablage::pruefeWurzeln refuses the roots, the pattern or the target name
// (before anything is read or changed). Every root is used absolute and
// normalised.
//
// The steps are those of Auftrag::durchlaufe; this prints its events.
//
// Once the dispatch has called Unterbrechung::fangeAb(), Ctrl-C, SIGTERM or
// SIGHUP stops the run: no new file is measured or stretched, the stretches
// in work are given up and their intermediate files removed, every album
// whose pass is complete is still written (with its cue sheets and
// pictures), the finished stretches of an album not yet complete wait for
// the next run, neither filing nor the inbox step begins, the lines say how
// many results were written and how many stretches wait, the report shows
// what was finished, and the result is 130, 143 or 129. A signal that comes
// once there is nothing left to stop ends the run as a finished one.
int lauf(const Anfrage& anfrage, const Umgebung& umgebung = {});

}  // namespace Umwandeln
