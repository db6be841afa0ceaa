#pragma once
// Auftrag: a conversion job, and the job operations on it.
//
// A job is one settings record plus a list of items, one per audio file. The
// scan finds the files, the decision turns each directory entry into an item,
// the run converts the items decided for conversion and writes the outcome
// back into the same item; filing, replacement, inbox, cue sheets and the
// report read the items afterwards.
//
// This header holds the shared types, the name limits, the scan and the
// names of results that filing uses too. The job operations above the model
// (the decision, album identity, the leftover sweep, the run, the inbox) are
// declared in namespace Auftrag in headers of ConverterKern/lauf/, each
// including this one; nothing here includes a header of ablage/ or lauf/.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ConverterKern/auftrag/Datenquelle.h"
#include "ConverterKern/umrechnung/Messung.h"

namespace Auftrag {

// ---------------------------------------------------------------------------
// Identity of an item: a random (version 4) UUID.

struct Kennung {
  std::array<uint8_t, 16> bytes{};

  // A new random UUID.
  static Kennung neu();
  // Upper-case text form "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
  std::string text() const;

  auto operator<=>(const Kennung&) const = default;
  bool operator==(const Kennung&) const = default;
};

// "QUENLAR Converter " + the program version ("0.0.0" when none is known).
// Written into the provenance data of every result and into the report.
const std::string& programmkennung();

// ---------------------------------------------------------------------------
// Settings of one job: a plain value, passed by value to every operation.

struct Einstellungen {
  double zielA4 = 432.0;     // target concert pitch in Hz
  double toleranzHz = 1.0;   // |source - target| <= this counts as equal (inclusive)
  std::vector<double> ausnehmen;  // source pitches left untouched, checked in order
  std::optional<std::string> zielName;         // display name of the target, instead of the number
  std::optional<std::string> einpflegenNach;   // the job's library: filed into, or its filed originals replaced
  std::optional<std::string> einpflegenMuster; // filing pattern; absent: Einpflegen::musterVorgabe
  std::optional<double> quelleVonHandHz;       // source pitch given by hand (uncertain measurements only)

  Einstellungen() = default;
  // All five explicit; einpflegenNach and einpflegenMuster start absent.
  Einstellungen(double zielA4, double toleranzHz, std::vector<double> ausnehmen, std::optional<std::string> zielName,
                std::optional<double> quelleVonHandHz);

  // The target as shown in names, notes, filing paths, backup folder names
  // and the report: zielName when present (as it stands, even when empty),
  // else a whole zielA4 as "432" and any other in its shortest exact
  // decimal form ("433.5", "432.25"), so that no two targets share a name.
  std::string zielAnzeige() const;

  bool operator==(const Einstellungen&) const = default;
};

// Checks a target name given by a user before it is used in file names: none
// when usable, else a German message. Refused: a name holding "/", "\\", a
// NUL or another control character.
std::optional<std::string> pruefeZielName(std::string_view name);

// The target display made safe as a part of one file name: every "/", "\\",
// NUL and other control character becomes "-". The decision builds result
// names from this, so no target name can move a result out of its folder.
std::string zielAnzeigeImNamen(const Einstellungen& einstellungen);
// The same cleaning for any text that becomes part of one file name.
std::string alsNamensteil(std::string_view text);

// ---------------------------------------------------------------------------
// Decision per file. Tags 0 ... 9 in this fixed order.

enum class Absicht {
  umrechnen,          // to be converted; after a run: converted
  schonAmZiel,        // already within the tolerance of the target
  ausgenommen,        // within the tolerance of an excluded pitch
  sprache,            // speech rather than music
  unsicher,           // measurement not confident, no hand-given pitch
  keinTon,            // too little tonal content to measure
  bereitsUmgestimmt,  // carries the provenance marker
  formatUnbekannt,    // unknown, not admitted or not readable here
  zielVorhanden,      // the target exists already
  fehler,             // failed
};

// The raw value: the case name ("umrechnen", "schonAmZiel", ...).
std::string rawValue(Absicht a);
// Exact, case-sensitive match of one of the ten names; else none.
std::optional<Absicht> absichtAusRawValue(std::string_view raw);
// All ten in tag order.
const std::array<Absicht, 10>& alleAbsichten();
// The localised text of "absicht." + raw value.
std::string titel(Absicht a);

// ---------------------------------------------------------------------------
// What a file was when it was decided: which file (device and inode) and its
// size and modification time. A run converts an item only while its source
// is still that file, unchanged.

struct Dateistand {
  uint64_t geraet = 0;
  uint64_t knoten = 0;
  int64_t groesse = 0;
  int64_t sekunden = 0;
  int64_t nano = 0;

  // The file at `pfad` now (following links); none when it cannot be read.
  static std::optional<Dateistand> von(const std::string& pfad);
  // The file open as `fd` now, wherever it lies; none when it cannot be read.
  static std::optional<Dateistand> vonOffener(int fd);
  bool operator==(const Dateistand&) const = default;
};

// ---------------------------------------------------------------------------
// The album of a file as its tags name it, in every readable format: what
// album identity (lauf/AuftragAlbum.h) goes by. The decision reads it with
// the rest of the file's head, so that album identity need not read the
// file again.

struct Albumetiketten {
  std::optional<std::string> album;  // ALBUM, trimmed; none when empty or missing
  std::string kuenstler;             // ALBUMARTIST when present (even empty), else ARTIST; trimmed

  bool operator==(const Albumetiketten&) const = default;
};

// ---------------------------------------------------------------------------
// One audio file of a job.

// A record made with designated initialisers, the fields it needs by name:
//
//   Auftrag::Posten{.pfad = "/M/a.flac", .name = "a.flac", .format = "FLAC", .absicht = Absicht::umrechnen}
//
// Every field left out keeps its default; each new item gets a new identity.
struct Posten {
  Kennung kennung = Kennung::neu();  // identity; a copy carries it along
  std::string pfad{};    // absolute path of the source
  std::string name{};    // file name of the source
  std::string format{};  // display name of the format / stored codec
  std::optional<double> gemessenHz{};
  std::optional<double> sicherheit{};
  Absicht absicht = Absicht::formatUnbekannt;
  std::optional<std::string> bemerkung{};
  std::optional<std::string> ergebnisPfad{};
  float gedaempftUm = 0;  // fraction of level removed before limiting
  int64_t begrenzt = 0;   // frames the limiter reduced
  bool quelleUnvollstaendig = false;
  bool quelleGesagt = false;
  std::optional<std::string> album{};
  std::optional<std::string> albumkuenstler{};
  std::optional<std::string> titel{};
  std::optional<std::string> stueckNr{};
  std::optional<std::string> cdNr{};
  std::optional<std::string> kuenstler{};
  std::optional<double> gerechnetAbHz{};
  // The reason note of the decision, kept apart from the notes a run adds;
  // a conversion takes bemerkung when it is absent.
  std::optional<std::string> grundbemerkung{};
  bool quelleVerlustbehaftet = false;
  int64_t kanalzahl = 2;
  std::optional<Dateistand> quellstand{};  // the source when it was decided (none: not checked)
  // Position in its playlist folder (Einpflegen::listenplatzFuer), set by
  // the window's dry run for an item in a playlist folder; none elsewhere.
  std::optional<int64_t> listenplatz{};
  // The album tags of the source as the decision read them (none: not read;
  // album identity then reads the file).
  std::optional<Albumetiketten> albumetiketten{};

  const Kennung& id() const { return kennung; }

  // gerechnetAbHz when present, else gemessenHz.
  std::optional<double> quelleZumRechnen() const { return gerechnetAbHz ? gerechnetAbHz : gemessenHz; }
  // grundbemerkung when present, else bemerkung: the decision's note, also
  // of an item made without one.
  std::optional<std::string> grund() const { return grundbemerkung ? grundbemerkung : bemerkung; }

  // Adds a note: the text alone, or after the notes so far with " · ".
  void haengeBemerkungAn(const std::string& text) { bemerkung = bemerkung ? *bemerkung + " · " + text : text; }

  bool operator==(const Posten&) const = default;
};

// ---------------------------------------------------------------------------
// Name limits.

// The longest file name in UTF-8 bytes.
inline constexpr std::size_t hoechsteNamenslaenge = 255;
// True when the UTF-8 encoding of `name` is 256 bytes or longer.
bool nameZuLang(std::string_view name);

// ---------------------------------------------------------------------------
// Folder scan.

struct Sammlung {
  std::vector<Eintrag> eintraege;       // every file found, once, sorted by pfad
  std::vector<std::string> unlesbar;    // missing roots and folders whose listing failed
  bool wurzelUnlesbar = false;          // a root missing or its own listing failed

  bool operator==(const Sammlung&) const = default;
};

// The 25 lower-case extensions of companion files (cue sheets, logs,
// playlists, texts, pictures, folder metadata).
const std::set<std::string, std::less<>>& begleitendeEndungen();

// Files that file browsers and shared drives leave in folders: ".DS_Store",
// "Thumbs.db", "desktop.ini" (any case). They are never audio, never take part
// in a playlist, and a folder that holds nothing else counts as empty.
bool istStreudatei(std::string_view name);

// One folder: throws what quelle.ordnerInhalt throws for the root itself;
// unreadable sub-folders are skipped silently.
std::vector<Eintrag> sammle(const std::string& ordner, const Datenquelle& quelle);
// Several roots: sammleGenau(...).eintraege. Never throws.
std::vector<Eintrag> sammle(const std::vector<std::string>& wurzeln, const Datenquelle& quelle);
// Several roots, folders or files in any mix. Never throws. A file reached
// under several names (symbolic links, overlapping roots) is taken once.
// Folders below the roots that are one of `meiden` (the backup roots of the
// run, by resolved path) are not entered.
Sammlung sammleGenau(const std::vector<std::string>& wurzeln, const Datenquelle& quelle,
                     const std::vector<std::string>& meiden = {});
// One error item per unreadable path, in order.
std::vector<Posten> fehlerposten(const std::vector<std::string>& unlesbar);
// Whether the item is such an error item: a folder, not a track.
bool istUnlesbarerOrdner(const Posten& posten);
// The item of a file found and never measured because the run was stopped
// first: an error item that says it was not examined.
Posten nichtGeprueft(const Eintrag& eintrag);

// ---------------------------------------------------------------------------
// Names and checks of results.

// The result's file name: stem + " (" + target display + " Hz)." + extension.
std::string ergebnisName(std::string_view stamm, const Einstellungen& einstellungen, std::string_view endung);
// Absolute location of the item's result: the source's folder joined with
// the result name.
std::string zielFuer(const Posten& posten, const Einstellungen& einstellungen);

// The result an earlier run (or another run) left beside the item's source:
// a regular file carrying the provenance marker at zielFuer; none else.
std::optional<std::string> ergebnisDaneben(const Posten& posten, const Einstellungen& einstellungen);

// "flac" for a lossy source or a wav/wave/aif/aiff source (any case), else
// the source's own extension as written.
std::string zielendung(const Posten& posten, const std::string& quellweg);

// Whether the intermediate at `ergebnis` is a usable conversion of `quelle`:
// a readable header of positive length, a length within the allowed
// difference of the source's, and a readable end.
bool ergebnisPlausibel(const std::string& quelle, const std::string& ergebnis);
}  // namespace Auftrag

template <>
struct std::hash<Auftrag::Kennung> {
  std::size_t operator()(const Auftrag::Kennung& k) const noexcept;
};
