#pragma once
// Tags and the front cover of files that are not FLAC (MP3, M4A/ALAC, WAV,
// AIFF), in the program's own terms: one dictionary keyed by upper-case
// Vorbis comment names, plus at most one picture, the front cover. The items
// come from the reading layer in plattform/ and are mapped here by fixed
// rules and two fixed tables. Also the operation that fills a picture record
// (Grundlagen.h, with the records of a read) from image bytes.
//
// Stateless and safe on any thread; nothing fails: what cannot be read is
// absent from the result.
#include <cstdint>
#include <future>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Etiketten/Grundlagen.h"

namespace FremdeEtiketten {

// One picture candidate met while reading: its type text and its bytes.
struct Kandidat {
  std::optional<std::string> art;
  std::vector<uint8_t> daten;
  std::optional<std::string> mime;  // the type the file claims for it, when it says
};

// The notes a read leaves for the item: tags that could not be read (in
// full), pictures left out; empty when there is nothing to say.
std::vector<std::string> hinweise(const Gelesen& gelesen);

// Tags and cover of a file. Blocks until the read has finished; never fails
// (a missing or foreign file gives the empty result).
Gelesen lies(const std::string& pfad);
// The same of the regular file open as `fd`; its offset is used (nothing
// else may read from it meanwhile).
Gelesen lies(int fd);
// The same read on its own thread.
std::future<Gelesen> liesAsync(const std::string& pfad);

// A picture record for image bytes: their MIME type, size and depth, and `art`.
Bild masse(const std::vector<uint8_t>& daten, int art);

// Counter item data (reserved 16 bits, number, total, 16-bit big-endian):
// "n" or "n/t"; none for fewer than 6 bytes or number 0.
std::optional<std::string> zaehlwerk(std::span<const uint8_t> daten);
// Field name from the description of a user-defined text frame: trimmed,
// upper-cased; none when empty, holding "=" or a replay-gain name.
std::optional<std::string> feldnameAusTxxx(std::string_view beschreibung);
// A legal Vorbis comment name for a foreign field name: upper-cased, letters
// written in plain ASCII ("Stimmung Ü" -> "STIMMUNG U"), every other byte
// outside 0x20...0x7D and every "=" as "_", spaces at either end trimmed;
// none when nothing is left or the name is not UTF-8.
std::optional<std::string> vorbisName(std::string_view name);
// Field name from the last identifier segment of a freeform item
// ("com.apple.iTunes." + percent-encoded name); none for "iTun..." names.
std::optional<std::string> feldnameAusFreiform(std::string_view segment);
// The cover to use: the first candidate whose type text contains "front"
// (any case), else the first one; none for an empty list. Candidates are
// taken as they are; the read passes over those that do not decode.
std::optional<std::vector<uint8_t>> waehleTitelbild(const std::vector<Kandidat>& kandidaten);

}  // namespace FremdeEtiketten
