#pragma once
// Builds one complete ID3v2.4 tag (UTF-8 texts, no padding, no
// unsynchronisation) from a tag dictionary keyed by Vorbis names, an optional
// cover and the provenance marker. Pure: no file access, no failure.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Etiketten/FremdeEtiketten.h"

namespace ID3Schreiber {

// Vorbis name -> frame id; names outside this table are not written.
extern const std::map<std::string, std::string> rahmennamen;

// Largest frame payload or frame area a synchsafe size can state (2^28 - 1).
inline constexpr int64_t hoechsteLaenge = (int64_t{1} << 28) - 1;

// The tag: mapped tags in ascending name order, then TSSE and TXXX with the
// marker, TXXX with the data (when given and not empty), APIC (when a picture
// is given and the tag still fits). Of the picture only `mime` and `daten`
// are used; it is always written as front cover. A name in `mehrfach` gets
// a text frame with each of its values, separated by a zero byte as ID3v2.4
// has it (a comment keeps the one value of `etiketten`).
std::vector<uint8_t> block(const std::map<std::string, std::string>& etiketten,
                           const std::optional<FremdeEtiketten::Bild>& bild, std::string_view herkunft,
                           const std::optional<std::string>& daten, const FremdeEtiketten::Mehrfach& mehrfach = {});

// As block(), and whether the picture went in: a frame or tag that would
// reach 2^28 bytes cannot be stated in ID3, so such a frame is left out.
struct Gebaut {
  std::vector<uint8_t> bytes;
  bool mitBild = false;
};
Gebaut baue(const std::map<std::string, std::string>& etiketten, const std::optional<FremdeEtiketten::Bild>& bild,
            std::string_view herkunft, const std::optional<std::string>& daten,
            const FremdeEtiketten::Mehrfach& mehrfach = {});

// Synchsafe form: 7 bits per byte, most significant first; bits above 27 dropped.
std::array<uint8_t, 4> siebenBit(int64_t wert);

}  // namespace ID3Schreiber
