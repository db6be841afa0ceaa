#pragma once
// The leftover sweep: hidden files and partial folders an interrupted run
// left behind, recognised by name and removed at once when no writer holds
// them (the lock every writer holds: TovraneCore/Zwischendatei.h).
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ConverterKern/auftrag/Auftrag.h"

namespace Auftrag {

// 600 seconds, the age the job model names for a stale leftover. The sweep
// does not wait for it: a leftover no writer holds goes at once, a kept
// signal by its own rule (signalVerfallen).
inline constexpr double restAlterMindestens = 600.0;

// Whether `name` is the name of a hidden file this program writes before it
// moves it into place or removes it: "." + result stem + ".teil." + audio
// extension (conversion) or + signalEndung (signal kept for the run,
// Signalvorrat.h);
// "." + name + ".teil." + 8 hex digits (FLAC head rewrite) of
// an audio file; "." + name + "." + 8 hex digits + ".teil" (head rewrite,
// cue sheets, notice files) and "." + name + ".teil" (copies across volumes,
// reports), each of a file kind the program writes (audio, cue sheet, text,
// picture); ".quenlar-" + UUID + ".m4a" (tag rewrite of an M4A result).
bool istZwischenname(std::string_view name);
// Whether `name` is that of the partial folder of a folder moved across
// volumes: "." + name + "." + 8 hex digits + ".teil".
bool istZwischenordner(std::string_view name);

// Removes leftovers directly inside the folders of the items' sources and
// the further folders given (see schreibordner): regular files recognised by
// istZwischenname and partial folders recognised by istZwischenordner (with
// everything in them) that no writer holds, whatever their age; a signal
// kept for the run only once signalVerfallen says so (Signalvorrat.h). Never
// a link or a device. Returns how many were removed. Never fails.
int raeumeReste(const std::vector<Posten>& posten, std::chrono::system_clock::time_point jetzt,
                const std::vector<std::string>& weitereOrdner = {});

// What a run writes into besides the sources' folders.
struct Schreibziele {
  std::optional<std::string> ersetzenIn;  // the library whose originals are replaced
  std::optional<std::string> sicherung;   // their backup root
  std::optional<std::string> erledigt;    // the done folder of the inbox
};

// The folders a run writes into besides its sources' own, for the leftover
// sweep: the done folder with the folders below it, the backup root and the backup folder of every
// original replaced in place, and with a library (einpflegenNach) its notice
// folders, every item's folder there and the backup folder of an original
// displaced there. Standardised, each once.
std::vector<std::string> schreibordner(const std::vector<Posten>& posten, const Einstellungen& einstellungen,
                                       const Schreibziele& ziele);

}  // namespace Auftrag
