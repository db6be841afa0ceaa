#pragma once
// The one walk over the chunks of a RIFF (WAV) or FORM (AIFF, AIFF-C) file,
// for the tag chunks and for the audio back-ends alike: the 12-byte container
// head, then chunk after chunk (four-character id, 32-bit size in the
// container's byte order, data, a pad byte after odd sizes) up to the end the
// container's size field states or the file's end, whichever comes first.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace Stueckweg {

// riff: "RIFF", little-endian sizes; form: "FORM", big-endian sizes.
enum class Art { riff, form };

struct Kopf {
  Art art = Art::riff;
  std::array<char, 4> formtyp{};  // "WAVE", "AIFF", "AIFC", ...
  uint64_t ende = 0;               // end of the container: min(8 + its size field, file size)
  std::string_view typ() const { return {formtyp.data(), 4}; }
};

struct Stueck {
  std::array<char, 4> id{};
  uint32_t groesse = 0;  // as the chunk states it; may run past the end
  uint64_t daten = 0;    // file offset of the data
  std::string_view kennung() const { return {id.data(), 4}; }
};

// Most chunks one walk visits.
inline constexpr int hoechsteStuecke = 4096;

// The container head of the open file; none unless it starts "RIFF" or
// "FORM". `art` restricts the kind when given.
std::optional<Kopf> kopf(int fd, std::optional<Art> art = std::nullopt);

// Calls `jedes` for every chunk whose header lies within the container, in
// file order, until it returns false; ends early on a failed read.
void durchlaufe(int fd, const Kopf& kopf, const std::function<bool(const Stueck&)>& jedes);

// The 32-bit size at p in the kind's byte order, and back.
uint32_t groesseAus(const uint8_t* p, Art art);
std::array<uint8_t, 4> groesseBytes(uint64_t wert, Art art);

}  // namespace Stueckweg
