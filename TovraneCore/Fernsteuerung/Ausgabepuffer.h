#pragma once
// Frame arithmetic over lists of 32-bit float audio buffers, for the
// real-time thread: nothing allocates, nothing locks. Records are read at
// byte offsets 0 (channels), 4 (bytes) and 8 (data pointer) every `abstand`
// bytes from `puffer` (see plattform/Pufferliste.h). A null list, a negative
// count or a stride shorter than one record counts as no records. A record's
// frames follow from its channels and data size, with or without a data
// pointer; a null data pointer is never read or written, and nothing is read
// or written past a record's data size.

#include "TovraneCore/Fernsteuerung/plattform/Pufferliste.h"

#include <cstdint>
#include <optional>

namespace Blockmass {
// Frames in `bytes` of interleaved float samples with `kanaele` channels.
std::int64_t rahmen(std::int64_t bytes, std::int64_t kanaele);
// Frames that fit both the input and the output.
std::int64_t rahmen(std::int64_t bytesEin, std::int64_t kanaeleEin, std::int64_t bytesAus,
                    std::int64_t kanaeleAus);
}  // namespace Blockmass

namespace Ausgabepuffer {

struct Kanal {
  float* zeiger;        // the channel's first sample
  std::int64_t abstand; // samples from one frame to the next
  bool operator==(const Kanal&) const = default;
};

// Channels are numbered across the list: those of the first record first.
std::optional<Kanal> kanal(const void* puffer, std::int64_t anzahl, std::int64_t abstand,
                           std::int64_t kanal);
// Writes zeros into `rahmen` frames of the channel (at most as many as its
// record holds); false when the channel is missing or has no data.
bool verstumme(void* puffer, std::int64_t anzahl, std::int64_t abstand, std::int64_t kanal,
               std::int64_t rahmen);
// Frames to copy from the input list to the output list; when the input is
// shorter, every output buffer with data is zeroed behind those frames. An
// input record without data stands for silence: `kanal` finds nothing there,
// and the caller silences the output channels it would have filled.
std::int64_t rahmen(const void* ein, std::int64_t einAnzahl, void* aus, std::int64_t ausAnzahl,
                    std::int64_t abstand);

}  // namespace Ausgabepuffer
