#pragma once
// The metadata items of a media file, in the shape the foreign-tag mapping
// reads them: an optional common key, an identifier "key space/key" (bytes
// outside printable ASCII, and "%" and "/" inside a key, percent-encoded), a
// key, a text or byte value and extra attributes. Built on TagLib for ID3v2
// frames (MP3, and the "id3 "/"ID3 " chunk of WAV and AIFF), the APEv2 and
// ID3v1 tags of MP3, M4A items (freeform "----" items and covers among them)
// and FLAC Vorbis comments and pictures, and on our own chunk walk for RIFF
// INFO and AIFF text chunks.
// After the items of an ID3v2 tag, APEv2 tag or M4A item list come the
// fields of its TagLib property map ("eigenschaft/<NAME>", the name as key).
// The kind of file is told by its first bytes, not its name.
// Internal to the tags module.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Etiketten/Grundlagen.h"

namespace FremdPlattform {

struct Metadatenposten {
  std::optional<std::string> commonKey;      // "title", "artist", "albumName", "artwork", ...
  std::optional<std::string> identifier;     // "id3/TIT2", "itsk/%A9nam", "itlk/com.apple.iTunes.MOOD", "riff/info-title"
  std::optional<std::string> key;            // the key as text, where the format has a text key
  std::optional<std::string> stringValue;    // the value as text
  std::vector<std::string> werte;            // the values of an item that holds several, in file order
                                             // (stringValue holds them joined with "; ", or a Vorbis
                                             // comment's first value alone); else empty
  std::optional<std::vector<uint8_t>> dataValue;  // the raw payload (pictures, counters)
  std::optional<std::map<std::string, std::string>> extraAttributes;
};

// Attribute holding the description of a user-defined text frame.
inline constexpr std::string_view infoAttribut = "info";
// Attribute holding the field name TagLib's property map gives a user text
// frame or freeform item by its description.
inline constexpr std::string_view eigenschaftAttribut = "property";
// Attribute holding a picture's type as text ("Front Cover", ...).
inline constexpr std::string_view bildartAttribut = "pictureType";

// Every item of the file in the order the layer meets them: ID3v2 frames in
// tag order, then the items of an APEv2 tag, then ID3v1 fields (the tags'
// order in an MP3 file), then text chunks in file order; M4A items and
// Vorbis comments in key order. None when the file cannot be opened or is of no known kind.
// `beschaedigt` (when given) is set when the items were read from a damaged
// item list, so that some may be missing.
std::optional<std::vector<Metadatenposten>> posten(const std::string& pfad, bool* beschaedigt = nullptr);
// The same of the regular file open as `fd`. TagLib reads a copy of the
// descriptor, which shares its offset: nothing else may read from that
// offset meanwhile.
std::optional<std::vector<Metadatenposten>> posten(int fd, bool* beschaedigt = nullptr);

// "%XX" for every byte outside printable ASCII and for "%" and "/".
std::string prozentKodiert(std::string_view bytes);

}  // namespace FremdPlattform

namespace FremdeEtiketten {
// The mapping of a read on given items (lies() on the items of a file).
Gelesen ausPosten(const std::vector<FremdPlattform::Metadatenposten>& posten);
}  // namespace FremdeEtiketten
