#pragma once
// Ausschnitt: a small playable FLAC file built from two byte ranges of a large
// FLAC file that is never read whole: its head (the "fLaC" marker and the
// STREAMINFO block) and a chunk from the middle (audio frames cut at arbitrary
// byte positions). Only frame headers are recognised; no audio is decoded.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Ausschnitt {

struct Ergebnis {
  int64_t rahmenAb = 0;  // offset in the middle chunk where the first copied frame starts
  int64_t bytes = 0;     // size of the written snippet
  bool operator==(const Ergebnis&) const = default;
};

class Fehler : public std::runtime_error {
 public:
  enum class Fall { keinFlac, ohneStreaminfo, keinRahmen };
  explicit Fehler(Fall fall);
  Fall fall() const { return fall_; }
  std::string beschreibung() const { return what(); }
  bool operator==(const Fehler& o) const { return fall_ == o.fall_; }

 private:
  Fall fall_;
};

// Writes the snippet to `nach` and checks it with Tondatei::kopf. Throws
// Ausschnitt::Fehler, the Tondatei::Fehler of the last failed check, or
// Tondatei::Plattformfehler when writing fails. After a failed search no file
// is left at `nach`.
Ergebnis baue(const std::vector<uint8_t>& kopf, const std::vector<uint8_t>& mitte, const std::string& nach);

// Offset of the first valid frame header at or after `ab` (negative counts as 0).
std::optional<size_t> rahmenBeginn(const std::vector<uint8_t>& bytes, int64_t ab);
// Length of the valid frame header starting at `p`, including its CRC-8 byte.
std::optional<size_t> rahmenkopfLaenge(const std::vector<uint8_t>& bytes, size_t p);
// FLAC frame-header CRC-8 (polynomial 0x07, initial 0, MSB first).
uint8_t crc8(const uint8_t* daten, size_t anzahl);
uint8_t crc8(const std::vector<uint8_t>& bytes);

}  // namespace Ausschnitt
