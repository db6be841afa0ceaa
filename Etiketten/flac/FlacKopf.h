#pragma once
// The FLAC metadata head as the tags module reads and writes it: the "fLaC"
// marker, then metadata blocks (STREAMINFO first, the last one flagged), then
// the audio frames. Everything here is pure except kopfbereich/liesKopf, which
// read a file; nothing keeps state. Internal to the tags module.
//
// Block header, 4 bytes: bit 7 of byte 0 is the last-block flag, bits 0-6 the
// type, bytes 1-3 the content length (24-bit big-endian).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Metadaten {

using Bytes = std::vector<uint8_t>;
using BytesSicht = std::span<const uint8_t>;

// The block types this program names.
enum class Blocktyp : uint8_t {
  streaminfo = 0,
  padding = 1,
  application = 2,
  seektable = 3,
  vorbisComment = 4,
  cuesheet = 5,
  picture = 6,
};

// 0-6 give the type, every other value none.
std::optional<Blocktyp> blocktypVon(uint8_t roh);
constexpr uint8_t rawValue(Blocktyp t) { return static_cast<uint8_t>(t); }

// One parsed block.
struct Block {
  uint8_t typ = 0;  // type bits of the header, flag removed (0-127)
  Bytes inhalt;     // the content (empty when `ausgelassen`)
  int64_t ende = 0; // file offset just past the content
  bool ausgelassen = false;  // not read: the head's kept contents were full
};

// Most bytes of block contents liesKopf keeps; the blocks after are walked
// but not read.
inline constexpr int64_t hoechsterKopfinhalt = int64_t{64} * 1024 * 1024;

// The largest content length a block header can state. No longer block is
// ever written.
inline constexpr int64_t hoechsteBlocklaenge = 0xFFFFFF;

// The 4 header bytes: type (bit 7 set when `letzter`), then the low 24 bits of
// `laenge`, most significant first. Callers keep `laenge` <= hoechsteBlocklaenge.
std::array<uint8_t, 4> kopf(Blocktyp typ, int64_t laenge, bool letzter);

// Blocks of a head, in file order, from bytes that begin at offset 0 of a file;
// none unless every block up to and including the flagged one lies wholly
// inside the bytes. Nothing after the flagged block is looked at.
std::optional<std::vector<Block>> bloecke(BytesSicht bytes);

// The first bytes of the file, enough to hold its whole head when there is one
// (reads of 64 KiB, 256 KiB, ... up to 64 MiB), or none when nothing can be
// read. May return bytes that do not parse.
std::optional<Bytes> kopfbereich(const std::string& pfad);

// Where the FLAC stream of an open file begins: 0, or just behind an ID3v2
// tag in front of it; none unless "fLaC" stands there.
std::optional<uint64_t> stromAnfang(int fd);

// The head's blocks of a FLAC file (behind an ID3v2 tag, when there is one),
// read block by block, whatever the head's size: every block wholly inside
// the file, up to the flagged one; none otherwise. Once
// the kept contents would pass hoechsterKopfinhalt, the further blocks come
// `ausgelassen`, without content.
std::optional<std::vector<Block>> liesKopf(const std::string& pfad);
// The same of the file open as `fd` (read with pread: its offset stays).
std::optional<std::vector<Block>> liesKopf(int fd);

// STREAMINFO content: 34 bytes; the total number of samples is the 36-bit
// field from the low half of byte 13 through byte 17, the MD5 of the audio
// bytes 18-33.
inline constexpr size_t streaminfoLaenge = 34;
// The stated total of samples; none for fewer than 18 bytes or a total of 0
// (not stated).
std::optional<int64_t> gesamtSamples(BytesSicht streaminfo);
// The content stating neither a total nor an MD5 (what a stream cut out of
// another one may claim).
Bytes ohneGesamtUndPruefsumme(BytesSicht streaminfo);

// First block of the given type, or nullptr.
const Block* ersterBlock(const std::vector<Block>& bloecke, Blocktyp typ);

// Whether any block of the head was too much to be read (`ausgelassen`).
bool unvollstaendig(const std::vector<Block>& kopf);

// Puts the result's own SEEKTABLE, when its encoder wrote one, in front of
// `auswahl`: its seek points count from the first audio frame, so they hold
// behind any new head.
void mitSuchtabelle(const std::vector<Block>& ziel, std::vector<Block>& auswahl);

// True when the path, lower-cased, ends with ".flac".
bool endetAufFlac(const std::string& pfad);

}  // namespace Metadaten
