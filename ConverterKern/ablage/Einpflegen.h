#pragma once
// Einpflegen: where a result goes in the music library. The naming pattern
// and its placeholders, the cleaning of tag values into path components, the
// fallbacks for missing tags (agreeing neighbours, then the folder name), the
// absolute target of an item, and playlist folders with their positions.
//
// The filing run itself (Einpflegen::Lauf and its results) is declared in a
// header of its own that includes this one.
//
// Everything here is stateless and safe on any thread, except the playlist
// position cache, which guards itself.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ConverterKern/auftrag/Auftrag.h"

namespace Einpflegen {

// "{kuenstler}/{album} ({stimmung} Hz)/{nr} {titel}.{endung}"
extern const std::string musterVorgabe;

struct Platzhalter {
  std::string name;  // "{kuenstler}"
  std::string was;   // its localised description
};
// The six placeholders in order: {kuenstler}, {album}, {nr}, {titel},
// {stimmung}, {endung}; descriptions looked up at every call.
std::vector<Platzhalter> platzhalter();

// Checks a naming pattern before filing with it: none when usable, else a
// German message. Refused: a pattern that leaves no file name however the
// tags read (empty, "/", ".", made only of "." and ".." components).
std::optional<std::string> pruefeMuster(std::string_view muster);

// The tag value made one safe path component: ": " -> " ", "/", ":", "\\" and
// every control character (C0, DEL) -> "-", runs of blanks -> one, trimmed,
// leading dots removed; empty -> the text of "platz.unbekannt". Never
// empty, never "." or "..", never holds "/".
std::string sauber(std::string_view wert);

// Tags of a file: FLAC tags for a path ending in ".flac" (any case), the
// foreign tags for other existing files, else empty.
std::map<std::string, std::string> etikettenLesen(const std::string& pfad);

// Relative path below the library root, or none when the item has nothing to
// file (no result, and a decision other than schonAmZiel, sprache, unsicher,
// bereitsUmgestimmt). The result may be empty (see zielweg). Its folder names
// are at most 255 bytes and its file name at most 249 (room for the hidden
// partial name of a move), cut at a character boundary.
std::optional<std::string> pfad(const Auftrag::Posten& posten, const std::string& muster,
                                 const std::string& zielAnzeige);

// The absolute target of an item, or the reason why there is none.
struct Ziel {
  std::optional<std::string> weg;    // absolute target path
  std::optional<std::string> grund;  // German message when the pattern gives no usable target
};
// Playlist items go to the playlist root; everything else to the root joined
// with pfad(). Nothing to file: neither weg nor grund. A relative path that
// is empty, or a target that is an existing folder, is refused with grund:
// a folder is never the target of a file.
Ziel ziel(const Auftrag::Posten& posten, const std::string& nach, const std::string& muster,
          const std::string& zielAnzeige);
// ziel(...).weg.
std::optional<std::string> zielweg(const Auftrag::Posten& posten, const std::string& nach, const std::string& muster,
                                   const std::string& zielAnzeige);

// ---------------------------------------------------------------------------
// Playlist folders.

// "wiedergabeliste", "playliste", "playlist".
const std::vector<std::string>& listenMarken();
// The name of the folder holding the file when that name, lower-cased,
// contains a marker word; case kept.
std::optional<std::string> listenordner(const std::string& von);
// The parent of the library root joined with the playlist folder name chosen
// by Ordnernamen::waehle. Not created here.
std::string listenwurzel(const std::string& neben, const std::optional<std::string>& sprache = std::nullopt);
// The number at the start of a file name ("07 Lied" -> 7), or none.
std::optional<int64_t> listenplatz(std::string_view name);
// The playlist position of a file: its entry in the folder's table, else the
// number at the start of its name.
std::optional<int64_t> listenplatzFuer(const std::string& pfad);
// Position table of a folder (file name -> 1-based position), cached for the
// life of the process under the folder's path and names. Results a run
// wrote beside their sources ("4 E (432 Hz).flac" beside "4 E.flac") take no
// part: the table is the same before, during and after a run.
std::map<std::string, int64_t> listenplaetze(const std::string& ordner);
// The table for the names of a folder in listing order and their creation
// times (same length; an entry without one disables the creation order):
// the leading numbers when they are all there and distinct; else the
// creation ranks when all times are distinct and at least four fifths of the
// numbers agree with them; else the leading numbers that there are.
std::map<std::string, int64_t> listenplaetzeAus(
    const std::vector<std::string>& namen,
    const std::vector<std::optional<std::chrono::system_clock::time_point>>& erstellt);

}  // namespace Einpflegen

namespace Nachbarn {
// The value of the first of `schluessel` that gives one, agreed by every
// other audio file in the same folder that has one; none when they disagree,
// none has one, or the folder cannot be listed.
std::optional<std::string> wert(const std::string& neben, const std::vector<std::string>& schluessel);
}  // namespace Nachbarn
