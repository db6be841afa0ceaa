#pragma once
// The trailer of a kept signal: what a signal file must tell a later run
// (or the leftover sweep) before it is used, since the Signalvorrat that made
// it is gone by then. It is written once, after the last sample, when the
// signal is complete; a file without a whole trailer is a signal cut short.
//
// A signal file is the shifted, not yet attenuated signal as 32-bit floats in
// the machine's byte order, channels interleaved (laenge × kanalzahl
// samples), followed by this trailer. All integers of the trailer are
// big-endian (Etiketten/Bytefolge.h); doubles and floats go as the bits of
// their IEEE 754 form:
//
//   Bytes  Field
//   8      "QSIGNAL1" (layout 1)
//   4      0x01020304 in the machine's byte order: samples of another byte
//          order are refused
//   8 × 5  the source as it was stretched: device, inode, size, modification
//          time in seconds and nanoseconds (Dateistand)
//   8      the factor (double)
//   4      the peak of the shifted signal (float): the album pass's result
//   8      sample rate (double)
//   4      channels
//   4      bits per sample as stored
//   8      length in frames
//   4 + n  the source's format (Tondatei::rawValue), length and bytes
//   1      1 when the source states a channel layout, else 0
//   32     the layout record (zeros when none)
//   8      the stretcher's latency in frames
//   8      source frames the pass did not get
//   1      1 when the source's reader stumbled
//   4 + n  the source's path, length and bytes
//   4 + n  the result's path, length and bytes
//   4      the trailer's length in bytes, these four and the last eight too
//   8      "QSIGNAL1"
//
// A trailer is whole when the file ends in its length and the closing mark,
// both marks and the byte order agree, every field is inside it, and the
// samples before it are exactly laenge × kanalzahl × 4 bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ConverterKern/auftrag/Auftrag.h"
#include "ConverterKern/umrechnung/Umrechnung.h"

namespace Auftrag {

struct Signalnachsatz {
  std::string quelle;        // the source's path
  std::string ergebnis;      // the result's path the signal is for
  Dateistand stand;          // the source when it was stretched
  double faktor = 0;
  float spitze = 0;          // the shifted signal's largest absolute sample
  Umrechnung::Vorlage vorlage;  // what the writing pass needs of the pass

  // The trailer's bytes.
  std::vector<uint8_t> bytes() const;
  // The bytes of the samples before the trailer.
  uint64_t signalBytes() const;

  // The whole trailer at the end of the open file `fd`, or none.
  static std::optional<Signalnachsatz> lies(int fd);
};

}  // namespace Auftrag
