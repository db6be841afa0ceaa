#pragma once
// What Tondatei and the audio-file service below it (plattform/
// Klangdatei.h) both stand on: the formats, how a file name maps to one and
// what a file's first bytes show, channel layouts, and the error of the
// audio libraries. Callers reach it through Tondatei.h.

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Tondatei {

// ---------------------------------------------------------------------------
// Formats

// The five formats the converter handles; mp3 is read only. The format names
// the container the converter writes, not the codec inside (an AAC stream in
// an .m4a file is still `alac`; istVerlustbehaftet tells it apart).
enum class Format { flac, wav, aiff, alac, mp3 };

// All formats in declaration order.
const std::array<Format, 5>& alleFormate();
// "flac", "wav", "aiff", "alac", "mp3".
std::string rawValue(Format f);
// Exactly the five raw values; anything else gives none.
std::optional<Format> formatAusRawValue(std::string_view raw);
// "FLAC", "WAV", "AIFF", "ALAC", "MP3".
std::string anzeigename(Format f);
// Extension (without dot, any case) -> format; none for anything else,
// including the empty extension.
std::optional<Format> formatVon(std::string_view endung);
// Whether results can be written in this format (all but mp3).
bool istSchreibbar(Format f);

// The extension of a path as written (text after the last '.' of the last path
// component; empty when there is none or the only dot leads the name).
std::string endungVon(const std::string& pfad);

// The most channels the converter processes.
inline constexpr int hoechsteKanalzahl = 8;

// "FLAC", "WAV", "AIFF", "M4A", "MP3" or "Ogg" when the first 12 bytes show a
// kind that contradicts the extension; none otherwise. Never throws.
std::optional<std::string> anhandDerBytes(const std::string& pfad);

namespace detail {
// anhandDerBytes of the regular file open as `fd` (read with pread), the
// file at `pfad`.
std::optional<std::string> anhandDerBytes(int fd, const std::string& pfad);
}  // namespace detail

// ---------------------------------------------------------------------------
// Channel layouts

// A channel layout in the form of the 32-byte layout record carried in
// Kopf::anordnungRoh: layout tag, channel bitmap, number of channel
// descriptions (each a 32-bit unsigned integer in host order), then the first
// channel description (20 bytes: label, flags, three float coordinates).
// Tags are index << 16 | channels; the bitmap uses the same bit order as a
// WAVE_FORMAT_EXTENSIBLE channel mask (bit 0 front left, 1 front right,
// 2 centre, 3 LFE, 4 back left, 5 back right, 6 front left of centre, ...).
struct Anordnung {
  uint32_t tag = 0;
  uint32_t bitmap = 0;
  uint32_t anzahlBeschreibungen = 0;
  std::array<uint8_t, 20> ersteBeschreibung{};

  // Well-known tags.
  static constexpr uint32_t tagBeschreibungen = 0;           // UseChannelDescriptions
  static constexpr uint32_t tagBitmap = 1u << 16;            // UseChannelBitmap
  static constexpr uint32_t tagMono = (100u << 16) | 1;
  static constexpr uint32_t tagStereo = (101u << 16) | 2;
  static constexpr uint32_t tagMPEG_3_0_A = 0x710003;
  static constexpr uint32_t tagQuadraphonic = 0x6C0004;
  static constexpr uint32_t tagMPEG_5_0_A = 0x750005;
  static constexpr uint32_t tagMPEG_5_1_A = 0x790006;
  static constexpr uint32_t tagMPEG_6_1_A = 0x7D0007;
  static constexpr uint32_t tagMPEG_7_1_A = 0x7E0008;
  // Layouts of other writers whose channel order is the mask's bit order
  // (surround = back, as in the channel bitmap): L R Cs; L R Ls Rs; L R C
  // Cs; L R LFE; L R LFE Cs; L R LFE Ls Rs; L R C LFE; L R C LFE Cs.
  static constexpr uint32_t tagITU_2_1 = 0x830003;
  static constexpr uint32_t tagITU_2_2 = 0x840004;
  static constexpr uint32_t tagMPEG_4_0_A = 0x730004;
  static constexpr uint32_t tagDVD_4 = 0x850003;
  static constexpr uint32_t tagDVD_5 = 0x860004;
  static constexpr uint32_t tagDVD_6 = 0x870005;
  static constexpr uint32_t tagDVD_10 = 0x880004;
  static constexpr uint32_t tagDVD_11 = 0x890005;

  static Anordnung ausTag(uint32_t tag);
  static Anordnung ausBitmap(uint32_t bitmap);
  // The layout held by a raw record; none unless it is exactly 32 bytes.
  static std::optional<Anordnung> ausRoh(const std::vector<uint8_t>& roh);
  // The 32-byte record.
  std::vector<uint8_t> roh() const;

  // Number of channels the layout describes (0 when it cannot tell).
  int kanalzahl() const;
  // The layout as a WAVE_FORMAT_EXTENSIBLE channel mask, when it can be
  // expressed as one (a bitmap layout, or a tag whose channel order is known).
  std::optional<uint32_t> kanalmaske() const;

  bool operator==(const Anordnung&) const = default;
};

// The standard layout for a channel count (3 ... 8), else none.
std::optional<Anordnung> anordnung(int kanalzahl);

// ---------------------------------------------------------------------------
// Errors of the libraries

// An error of the audio library itself (opening, reading, writing, closing a
// file), passed through where the caller is to see the library's own word.
// what() is a German description.
class Plattformfehler : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace Tondatei
