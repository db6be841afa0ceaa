#pragma once
// Tag chunks of WAV and AIFF files at the container level: reading the text
// chunks of a source (RIFF LIST/INFO, AIFF NAME/AUTH/ANNO/"(c) ") into Vorbis
// comment names, and appending a finished ID3v2.4 tag to a result as an
// "id3 " (WAV) or "ID3 " (AIFF) chunk with the container size corrected.
// Stateless; every call opens and closes its own file, except those that
// read a file already open.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Etiketten/Stueckweg.h"

namespace Etikettenblock {

// Container kind: riff = WAV ("RIFF", little-endian sizes, chunk "id3 "),
// form = AIFF ("FORM", big-endian sizes, chunk "ID3 ").
using Behaelter = Stueckweg::Art;

// The container would grow past what its 32-bit size field can hold. Carries
// no text for users; the caller turns it into a note.
class Fehler : public std::runtime_error {
 public:
  enum class Fall { behaelterVoll };
  static Fehler behaelterVoll();
  Fall fall() const { return fall_; }

 private:
  explicit Fehler(Fall fall);
  Fall fall_;
};

// RIFF INFO sub-chunk id -> Vorbis name (IPRT and ITRK both TRACKNUMBER).
extern const std::map<std::string, std::string> infoNamen;
// AIFF text chunk id -> Vorbis name.
extern const std::map<std::string, std::string> formNamen;

// Largest text chunk (AIFF text chunk or whole LIST chunk) that is read.
inline constexpr uint32_t hoechsteTextlaenge = 4 * 1024 * 1024;

// Kind by the extension, lower-cased: wav/wave -> riff, aiff/aif/aifc -> form.
// The file is not opened.
std::optional<Behaelter> behaelterFuer(const std::string& pfad);

// Text chunks of a WAV or AIFF file as Vorbis name -> text; the first
// occurrence of a name wins. Never fails: a damaged file gives what was read
// before the damage.
std::map<std::string, std::string> infoAus(const std::string& pfad);

// Appends `block` as the kind's tag chunk and corrects the size field. False
// (file unchanged) when the extension names no kind, the file is shorter than
// 12 bytes or lacks the kind's magic. Throws Fehler::behaelterVoll (file
// unchanged) when the container would exceed its size field, and
// std::system_error for a failed file operation; a write that fails part-way
// is cut back, so the file keeps its old length and contents.
bool haengeAn(std::span<const uint8_t> block, const std::string& an);

// True when (groesse rounded up to even) + (block rounded up to even) fits
// the 32-bit container size: <= 4,294,967,295.
bool passtNoch(uint64_t groesse, int64_t block);

// One text chunk or INFO sub-chunk as met in the file, its data decoded
// (up to the first zero byte; UTF-8, else Latin-1). For the reading layer.
struct Textstueck {
  std::string id;    // four characters, e.g. "INAM" or "NAME"
  std::string text;  // may be empty
  bool info = false; // an INFO sub-chunk of a LIST chunk (else an AIFF text chunk)
};
// Every text chunk (AIFF) and INFO sub-chunk (both kinds) in file order,
// whatever its id; the same walk and limits as infoAus. `art` is the kind.
std::vector<Textstueck> textstuecke(const std::string& pfad, Behaelter art);
// The same of the file open as `fd` (read with pread: its offset stays).
std::vector<Textstueck> textstuecke(int fd, Behaelter art);

}  // namespace Etikettenblock
