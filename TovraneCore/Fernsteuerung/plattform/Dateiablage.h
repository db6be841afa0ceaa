#pragma once
// Writing a small file atomically and moving a file aside without replacing
// anything.

#include <optional>
#include <string>
#include <string_view>

namespace Fernsteuerung::Dateiablage {

// Creates the folder and the missing folders above it, each readable by its
// owner alone (0700): what is kept there, and the lock of the folder, is no
// other user's business. Folders that exist are left as they are. False
// when the folder is not there afterwards.
bool legeOrdnerAn(const std::string& ordner);

// Creates the missing parent folders (legeOrdnerAn), writes `inhalt` to a
// hidden temporary file beside `pfad` and moves it over `pfad`. False when
// any step fails (the temporary file is then removed).
bool schreibeAtomar(const std::string& pfad, std::string_view inhalt);

// Removes the hidden temporary files that writes to `pfad` left behind (a
// writer killed half-way): regular files named like the ones
// schreibeAtomar makes for `pfad`, nothing else. Only for a caller that
// knows no writer is at work, since it cannot tell a live writer's file
// from a dead one's. The number removed.
size_t raeumeTeileWeg(const std::string& pfad);

// Renames `pfad` to "<pfad>.defekt", or "<pfad>.defekt-2", "-3", ... when
// that name is taken; never replaces a file. The new path, or absent.
std::optional<std::string> beiseite(const std::string& pfad);

}  // namespace Fernsteuerung::Dateiablage
