#pragma once
// Output of the command-line tools: results go to standard output, progress
// and diagnostics to standard error. Every call writes its text in one piece
// under one process-wide lock, so lines written from worker threads never
// interleave.
//
// Also the small column helpers of the tables the tools print.
#include <cstddef>
#include <string>
#include <string_view>

namespace Ausgabe {

// Writes `text` as it stands (no line feed added).
void aus(std::string_view text);
void fehler(std::string_view text);
// Writes `text` followed by a line feed, as one piece.
void ausZeile(std::string_view text);
void fehlerZeile(std::string_view text);

// Sends both streams to other descriptors (tests); negative values restore
// standard output and standard error.
void umleiten(int aus, int fehler);

// Number of user-perceived characters (grapheme clusters) of UTF-8 text;
// text that is not valid UTF-8 counts one per byte that starts a character.
std::size_t zeichenzahl(std::string_view text);
// The first `hoechstens` user-perceived characters of the text.
std::string anfang(std::string_view text, std::size_t hoechstens);
// The text cut to `schnitt` characters and filled with blanks to `breite`.
std::string spalte(std::string_view text, std::size_t schnitt, std::size_t breite);

}  // namespace Ausgabe
