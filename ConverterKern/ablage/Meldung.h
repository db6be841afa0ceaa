#pragma once
// Notice files: plain lists of paths, one per line, in hidden folders of the
// library (".quenlar-neu" for files a run added, ".quenlar-weg" for files
// that went away). A path that cannot stand on one line of a UTF-8 text (it
// holds a line feed or a carriage return, or is not valid UTF-8) is left out
// and handed back to the caller, who says so in the run's output.
//
// Stateless; nothing is ever thrown.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace Meldung {

extern const std::string ordnername;     // ".quenlar-neu"
extern const std::string ordnernameWeg;  // ".quenlar-weg"

// The library root joined with ordnername / ordnernameWeg.
std::string ordner(const std::string& in);
std::string ordnerWeg(const std::string& in);

// "yyyy-MM-dd-HHmmss.txt" in the system's time zone, whatever the locale.
std::string dateiname(std::chrono::system_clock::time_point zeitpunkt);

// Whether a path can stand on one line of a notice file.
bool passtInZeile(const std::string& pfad);

// The run's line for a path that was left out: the text of
// "meldung.ausgelassen" with the path made printable (line breaks shown as
// "\n" and "\r", bytes that are not UTF-8 as "\xNN").
std::string hinweisAusgelassen(const std::string& pfad);

// Writes (or extends) the notice file of `zeitpunkt` in the folder
// `verzeichnis` of the library `in`: every path standardised (its names as
// they are on disk, not recomposed), empty ones and repeats dropped. Returns the file's path, or none when nothing
// was written. Paths left out because they cannot stand on one line are
// appended to `ausgelassen` when given.
std::optional<std::string> schreibe(const std::vector<std::string>& pfade, const std::string& in,
                                    std::chrono::system_clock::time_point zeitpunkt, const std::string& verzeichnis,
                                    std::vector<std::string>* ausgelassen = nullptr);
// The same with ordnernameWeg.
std::optional<std::string> schreibeEntfernt(const std::vector<std::string>& pfade, const std::string& in,
                                            std::chrono::system_clock::time_point zeitpunkt,
                                            std::vector<std::string>* ausgelassen = nullptr);

}  // namespace Meldung
