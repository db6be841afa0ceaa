#pragma once
// Writes the source's tags, its cover and the provenance marker into an M4A
// result as iTunes items. The result is copied under a hidden name in its
// folder, the copy gets the new item list (the audio data is left byte for
// byte), and the copy then takes the result's place.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Etiketten/FremdeEtiketten.h"
#include "Etiketten/Grundlagen.h"

namespace NachM4A {

// Vorbis name -> item identifier (atom name, "©" as in the file's Latin-1
// four-character code). TRACKNUMBER and DISCNUMBER are handled apart.
extern const std::map<std::string, std::string> kennungen;

inline constexpr std::string_view kennungTrack = "trkn";
inline constexpr std::string_view kennungDisc = "disk";
inline constexpr std::string_view kennungCover = "covr";
inline constexpr std::string_view kennungWerkzeug = "\xC2\xA9too";  // ©too
// Freeform identifiers are this prefix + the field name.
inline constexpr std::string_view freiformPraefix = "itlk/com.apple.iTunes.";

// Data types of byte items.
inline constexpr int datentypRoh = 0;
inline constexpr int datentypGIF = 12;
inline constexpr int datentypJPEG = 13;
inline constexpr int datentypPNG = 14;
inline constexpr int datentypBMP = 27;

// One item to be written.
struct Posten {
  std::string kennung;                                     // see kennungen, or freiformPraefix + name
  // text, bytes, or several texts (one data atom each)
  std::variant<std::string, std::vector<uint8_t>, std::vector<std::string>> wert;
  std::optional<int> datentyp;                             // set for byte values
};

// Result path -> outcome. Throws Metadaten::Fehler::nichtZuSchreiben when the
// result does not read as MPEG-4, std::system_error for a failed copy, write
// or move (the result then stays as it was, no copy is left); what the format
// cannot hold is a note.
Metadaten::Uebernahme hefteAn(const std::string& quelle, const std::string& ziel, const std::string& herkunft,
                              const std::optional<std::string>& daten);

// "n" or "n/t" -> 00 00, n, t (0 when none or unusable), 00 00; none unless
// 1 <= n <= 65535.
std::optional<std::array<uint8_t, 8>> zaehlwerkBytes(std::string_view text);

// Freeform text item "itlk/com.apple.iTunes." + name.
Posten freiform(const std::string& name, const std::string& wert);

// Names that M4A cannot take here, in ascending order (marker fields,
// TRACKNUMBER and DISCNUMBER excepted).
std::vector<std::string> nichtAbbildbar(const std::map<std::string, std::string>& etiketten);

// The item list for a read source: mapped tags in name order (a name in
// `mehrfach` with each of its values), track and disc, the cover, the
// encoding tool, the marker, its data. `bildVerworfen` is set when a cover in
// a format M4A cannot label (WebP) was left out.
struct Liste {
  std::vector<Posten> posten;
  bool mitBild = false;
  std::optional<std::string> bildVerworfen;  // MIME type of the cover left out
};
Liste postenFuer(const std::map<std::string, std::string>& etiketten,
                 const std::optional<FremdeEtiketten::Bild>& bild, const std::string& herkunft,
                 const std::optional<std::string>& daten, const FremdeEtiketten::Mehrfach& mehrfach = {});

}  // namespace NachM4A
