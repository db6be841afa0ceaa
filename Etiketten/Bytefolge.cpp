/*
 * Packs and unpacks integers of a fixed byte order and reads stretches of a file by offset. The
 * span versions of be32 and le32 check the bounds and then hand over to the pointer versions in
 * the header. genau is built on liesAb and turns a short count into no value.
 */
#include "Etiketten/Bytefolge.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace Bytefolge {

std::optional<uint64_t> id3v2Laenge(Sicht k) {
  if (k.size() < 10 || k[0] != 'I' || k[1] != 'D' || k[2] != '3' || k[3] == 0xFF || k[4] == 0xFF) return std::nullopt;
  const std::optional<uint32_t> groesse = synchsafe32(k.data() + 6);
  if (!groesse) return std::nullopt;
  // Size bytes 00 00 02 01 give 2 * 128 + 1 = 257, so the tag is 267 bytes long, or 277 with the
  // footer flag 0x10.
  return uint64_t{10} + *groesse + ((k[5] & 0x10) ? 10 : 0);
}

std::optional<uint32_t> be32(Sicht d, size_t ab) {
  // The first test keeps the subtraction from wrapping; testing ab + 4 instead could overflow for
  // a huge offset.
  if (ab > d.size() || d.size() - ab < 4) return std::nullopt;
  return be32(d.data() + ab);
}

std::optional<uint32_t> le32(Sicht d, size_t ab) {
  if (ab > d.size() || d.size() - ab < 4) return std::nullopt;
  return le32(d.data() + ab);
}

void haengeBe32(std::vector<uint8_t>& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}

void haengeBe64(std::vector<uint8_t>& b, uint64_t v) {
  for (int s = 56; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}

void haengeLe32(std::vector<uint8_t>& b, uint32_t v) {
  for (int s = 0; s <= 24; s += 8) b.push_back(static_cast<uint8_t>(v >> s));
}

std::array<uint8_t, 4> be32Bytes(uint32_t v) {
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
          static_cast<uint8_t>(v)};
}

std::array<uint8_t, 4> synchsafe32Bytes(uint32_t v) {
  // The reverse of synchsafe32: 257 becomes 00 00 02 01.
  return {static_cast<uint8_t>((v >> 21) & 0x7F), static_cast<uint8_t>((v >> 14) & 0x7F),
          static_cast<uint8_t>((v >> 7) & 0x7F), static_cast<uint8_t>(v & 0x7F)};
}

std::array<uint8_t, 4> le32Bytes(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

ssize_t liesAb(int fd, uint64_t ab, void* ziel, size_t n) {
  auto* z = static_cast<uint8_t*>(ziel);
  size_t gelesen = 0;
  while (gelesen < n) {
    // off_t is signed, so an offset beyond INT64_MAX would turn negative in the cast.
    if (ab + gelesen > static_cast<uint64_t>(INT64_MAX)) break;
    const ssize_t r = ::pread(fd, z + gelesen, n - gelesen, static_cast<off_t>(ab + gelesen));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    gelesen += static_cast<size_t>(r);
  }
  return static_cast<ssize_t>(gelesen);
}

std::optional<std::vector<uint8_t>> genau(int fd, uint64_t ab, size_t n) {
  // Tested before the buffer is allocated.
  if (ab > static_cast<uint64_t>(INT64_MAX) - n) return std::nullopt;
  std::vector<uint8_t> d(n);
  if (liesAb(fd, ab, d.data(), n) != static_cast<ssize_t>(n)) return std::nullopt;
  return d;
}

}  // namespace Bytefolge
