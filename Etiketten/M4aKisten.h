#pragma once
// The box structure of MPEG-4 files (M4A), as far as the tags module checks
// it itself: boxes of a 32-bit big-endian size (1: a 64-bit size follows,
// 0: to the end of the enclosing box) and a four-character type; the item
// list at moov/udta/meta/ilst ("meta" has 4 bytes of version and flags before
// its children). The items themselves are read and written through TagLib.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace M4aKisten {

// True when the top-level boxes of the file follow each other up to exactly
// its end; false for a cut or damaged file.
bool lueckenlos(const std::string& pfad);

// False when the file has an item list whose items do not fill it exactly,
// or an item whose values do not fill the item exactly, or a box of size 0
// among them (a damaged list, whose items a reader loses); true otherwise,
// also when there is no list at all.
bool postenlisteHeil(int fd);

// For a damaged item list: a small MPEG-4 file for a reader of items (an
// "ftyp", then moov/udta/meta/ilst and nothing else) whose list holds the
// file's items as a reader that steps over damage finds them: every item
// whose size fits the list, in order, up to where the list's sizes can no
// longer be followed (stray bytes too few for a box end it; an item of
// size 0, or one running past the list, is taken to the list's end, as
// MPEG-4 readers take it). None when the file has no item list or nothing
// of it can be read.
std::optional<std::vector<uint8_t>> lesbarePostenliste(int fd);

}  // namespace M4aKisten
