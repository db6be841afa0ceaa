#pragma once
// Tags and the front cover of files that are not FLAC (MP3, M4A/ALAC, WAV,
// AIFF), in the program's own terms: one dictionary keyed by upper-case
// Vorbis comment names, plus at most one picture, the front cover. The items
// come from the reading layer in plattform/ and are mapped here by fixed
// rules and two fixed tables. Also the picture record that every writer takes
// and the two operations that fill one from image bytes.
//
// Stateless and safe on any thread; nothing fails: what cannot be read is
// absent from the result.
#include <cstdint>
#include <future>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace FremdeEtiketten {

// One picture.
struct Bild {
  std::vector<uint8_t> daten;  // the encoded image as stored in the source, never re-encoded
  std::string mime;            // MIME type of `daten`, from its magic bytes
  int breite = 0;              // pixels; 0 when unreadable
  int hoehe = 0;               // pixels; 0 when unreadable
  int tiefe = 0;               // bits per component x 3, x 4 with alpha; 0 when unreadable
  int art = 0;                 // picture type as in FLAC PICTURE / ID3 APIC: 3 front cover, 20 logotype
};

// Upper-case field name -> its values, in file order.
using Mehrfach = std::map<std::string, std::vector<std::string>>;

// The result of a read: upper-case field name -> one value, and the cover.
struct Gelesen {
  std::map<std::string, std::string> etiketten;
  // The fields of `etiketten` that hold several values (two artists, two
  // genres, several MusicBrainz ids), each value on its own; `etiketten`
  // holds them joined with "; ".
  Mehrfach mehrfach;
  std::optional<Bild> bild;  // always type 3 when present
  int bilderUnlesbar = 0;    // pictures left out: they do not decode as the type they claim
  bool unlesbar = false;     // the file's tags could not be read, or not in full
};

// One picture candidate met while reading: its type text and its bytes.
struct Kandidat {
  std::optional<std::string> art;
  std::vector<uint8_t> daten;
  std::optional<std::string> mime;  // the type the file claims for it, when it says
};

// The values a writer writes for `name`: its several values in `mehrfach`,
// else the one of `etiketten` (none when the name is in neither).
std::vector<std::string> werte(const std::map<std::string, std::string>& etiketten, const Mehrfach& mehrfach,
                               const std::string& name);

// The notes a read leaves for the item: tags that could not be read (in
// full), pictures left out; empty when there is nothing to say.
std::vector<std::string> hinweise(const Gelesen& gelesen);

// Tags and cover of a file. Blocks until the read has finished; never fails
// (a missing or foreign file gives the empty result).
Gelesen lies(const std::string& pfad);
// The same read on its own thread.
std::future<Gelesen> liesAsync(const std::string& pfad);

// A picture record for image bytes: their MIME type, size and depth, and `art`.
Bild masse(const std::vector<uint8_t>& daten, int art);
// MIME type from the first bytes: png, jpeg, gif, webp, bmp, else "image/jpeg".
std::string mimeTyp(std::span<const uint8_t> daten);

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
