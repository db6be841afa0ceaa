#pragma once
// Cue sheets after a run: a sheet names its audio files in quoted FILE
// entries; once a run has written retuned copies under new names, a second
// sheet is written beside the results that names the new files instead. The
// source sheet is never changed, and no existing sheet is ever replaced.
//
// Only the quoted names change: everything else in the sheet, its text
// encoding (UTF-8 or ISO 8859-1) and its line ends included, stays as read.
// A new sheet is written under a hidden name in its folder and then moved
// into place without replacing, so a crash never leaves a half-written sheet
// under the final name.
//
// Stateless; safe on any thread. Nothing here throws: every problem leaves
// the sheet concerned out of the results.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ConverterKern/auftrag/Auftrag.h"

namespace Cue {

// One sheet written.
struct Ergebnis {
  std::string quelle;    // file name of the source sheet
  std::string ziel;      // file name of the sheet written
  int ersetzt = 0;       // rename entries found and replaced (each once, however often it occurs)
  int vonWievielen = 0;  // FILE lines of the source sheet

  bool operator==(const Ergebnis&) const = default;
};

// Old file name -> new file name (bare names, no folders).
using Umbenennungen = std::map<std::string, std::string>;

// The text encoding a sheet was read in.
enum class Kodierung { utf8, latin1 };

// A sheet as read: its text (always UTF-8 here) and the encoding of the file.
struct Gelesen {
  std::string text;
  Kodierung kodierung = Kodierung::utf8;

  bool operator==(const Gelesen&) const = default;
};

// The sheet's bytes as UTF-8 when they are valid UTF-8, else decoded as
// ISO 8859-1. None when the file cannot be read (missing, no regular file,
// unreasonably large for a cue sheet).
std::optional<Gelesen> lies(const std::string& pfad);

// Number of FILE lines: lines that, without the spaces and tabs at both ends,
// begin with "FILE " (upper case, one space). 0 when the sheet cannot be read.
int dateiZeilen(const std::string& pfad);
// The same count over a text already read.
int dateiZeilenIn(const std::string& text);

// The text with every double-quoted old name of the table replaced by the
// double-quoted new name, all entries in one pass over the text (so that a
// new name is never itself renamed again). `gefunden` receives how many
// entries occurred at least once.
std::string ersetzeNamen(const std::string& text, const Umbenennungen& umbenennungen, int& gefunden);

// The name of the follow-up sheet of `cueName`: its name without the
// extension, a space, the suffix (made safe as part of one file name) and
// ".cue".
std::string neuerName(const std::string& cueName, const std::string& zusatz);

// Follows up one sheet. None when it cannot be read, names none of the old
// names (quoted, exact, case-sensitive), when the new sheet exists already or
// cannot be written. The new sheet lies in `zielordner`, else beside the
// source sheet.
std::optional<Ergebnis> ziehNach(const std::string& cue, const Umbenennungen& umbenennungen, const std::string& zusatz,
                                 const std::optional<std::string>& zielordner);

// Follows up every sheet of one folder (hidden ones included, those whose
// name contains `zusatz` left out), in plain string order of the names.
// Entries whose old and new names are equal are dropped first, unless the
// sheets go into another folder (`zielordner`); none left, or a folder that
// cannot be listed, gives the empty list.
std::vector<Ergebnis> ziehNachImOrdner(const std::string& ordner, const Umbenennungen& umbenennungen,
                                       const std::string& zusatz, const std::optional<std::string>& zielordner);

// A (source folder, result folder) pair of the follow-up after a run.
struct Paar {
  std::string quelle;
  std::string ziel;

  auto operator<=>(const Paar&) const = default;
  bool operator==(const Paar&) const = default;
};

// The name suffix of a job: "(" + the target display + " Hz)", the display
// made safe as part of a file name exactly as in the result names.
std::string zusatz(const Auftrag::Einstellungen& einstellungen);

}  // namespace Cue

namespace Auftrag {

// After a run: for every converted item whose result has another file name
// than its source or lies in another folder (filed into the library), the
// sheets of the source's folder are followed up into the result's folder. Groups (source folder, result folder) in plain string
// order, the sheets of each group in plain string order. Never fails.
std::vector<Cue::Ergebnis> cuesNachziehen(const std::vector<Posten>& posten, const Einstellungen& einstellungen);

}  // namespace Auftrag
