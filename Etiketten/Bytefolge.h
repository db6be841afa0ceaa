#pragma once
// The byte layouts of the tag and audio containers, in one place: integers of
// either byte order, the 7-bit "synchsafe" integers of ID3, and the loop that
// reads a stretch of a file at an offset. Every reader and writer of outside
// bytes in the tags module and in the audio back-ends takes its integers
// from here; none reads past the span it is given.
#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Bytefolge {

using Sicht = std::span<const uint8_t>;

// Big-endian (most significant byte first) unsigned integers of 2, 3, 4 and
// 8 bytes at p[0...]; the caller has checked that the bytes are there.
inline uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t be24(const uint8_t* p) { return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]; }
inline uint32_t be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
inline uint64_t be64(const uint8_t* p) { return (uint64_t{be32(p)} << 32) | be32(p + 4); }
// Little-endian (least significant byte first).
inline uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t le32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
// A 28-bit synchsafe integer (four bytes of 7 bits, ID3v2 sizes); none when
// a byte has its top bit set.
inline std::optional<uint32_t> synchsafe32(const uint8_t* p) {
  if ((p[0] | p[1] | p[2] | p[3]) & 0x80) return std::nullopt;
  return (uint32_t{p[0]} << 21) | (uint32_t{p[1]} << 14) | (uint32_t{p[2]} << 7) | p[3];
}

// The length of an ID3v2 tag from its first 10 bytes ("ID3", version, flags,
// synchsafe size; plus 10 for a footer): header, body and footer. None when
// the bytes are no ID3v2 header.
std::optional<uint64_t> id3v2Laenge(Sicht kopf10);

// The same, checked: none when the span holds fewer bytes than asked at `ab`.
std::optional<uint32_t> be32(Sicht d, size_t ab);
std::optional<uint32_t> le32(Sicht d, size_t ab);

// Appending integers to a buffer.
void haengeBe32(std::vector<uint8_t>& b, uint32_t v);
void haengeBe64(std::vector<uint8_t>& b, uint64_t v);
void haengeLe32(std::vector<uint8_t>& b, uint32_t v);
// The four bytes of a 32-bit integer in the given order.
std::array<uint8_t, 4> be32Bytes(uint32_t v);
std::array<uint8_t, 4> le32Bytes(uint32_t v);
// The four 7-bit bytes of `v` (below 2^28; higher bits are dropped).
std::array<uint8_t, 4> synchsafe32Bytes(uint32_t v);

// Reads up to n bytes at `ab` of an open file, over short reads and EINTR;
// -1 on a read error (errno set), else how many came back (fewer only at the
// end of the file).
ssize_t liesAb(int fd, uint64_t ab, void* ziel, size_t n);
// Exactly n bytes at `ab`, or none (a failed read, or the file ends first).
std::optional<std::vector<uint8_t>> genau(int fd, uint64_t ab, size_t n);

}  // namespace Bytefolge
