#pragma once
// The VORBIS_COMMENT body (FLAC form, no framing bit; lengths 32-bit
// little-endian): vendor length, vendor, comment count, then per comment its
// length and its "NAME=value" bytes. Internal to the tags module.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Etiketten/flac/FlacKopf.h"

namespace Metadaten {

// Vendor of comments written by the comment replacement.
inline constexpr std::string_view ersetzerVendor = "QUENLAR Converter";

// The unsigned 32-bit little-endian value at `pos`, advancing `pos` by 4; none
// when fewer than 4 bytes remain.
std::optional<uint32_t> lies32(BytesSicht bytes, size_t& pos);
// Appends the low 32 bits of `wert`, least significant byte first.
void schreibe32(Bytes& ziel, uint64_t wert);

// The comments of a body, as their bytes, in body order. Stops at the first
// comment that does not fit and keeps what came before; a truncated body gives
// what could be read (often nothing).
std::vector<Bytes> kommentare(BytesSicht koerper);

// The vendor string of a body when it is present and valid UTF-8.
std::optional<std::string> vendorVon(BytesSicht koerper);

// Writes a body from a vendor and comments.
Bytes kommentarKoerper(std::string_view vendor, const std::vector<Bytes>& kommentare);

// True when a carried comment is left out: earlier provenance markers and
// loudness fields. A comment without "=" stays.
bool bleibtDraussen(BytesSicht kommentar);

// Carries an old body over (vendor kept when valid UTF-8, else
// Hersteller::kennung; markers and loudness fields dropped, comments copied as
// bytes) and appends the marker, and the data when present and not empty.
Bytes kommentareMitHerkunft(std::optional<BytesSicht> alt, std::string_view herkunft,
                            const std::optional<std::string>& daten);

// A body from foreign tags: entries in name order (less markers), one
// comment per value (a name in `mehrfach` with each of its values, in their
// order), then the marker; vendor Hersteller::kennung.
Bytes kommentareAus(const std::map<std::string, std::string>& etiketten, std::string_view herkunft,
                    const std::optional<std::string>& daten,
                    const std::map<std::string, std::vector<std::string>>& mehrfach = {});

// `koerper` stating the channel mask the result's own encoder wrote into its
// comment block (the result's head `ziel`): a carried mask comment gives
// way to it, and it stands before the marker. `koerper` unchanged when the
// result states none.
Bytes mitKanalmaske(const std::vector<Block>& ziel, Bytes koerper);

// A comment body that fits a block. `koerper` itself when it does; otherwise
// the longest carried comments are dropped, one at a time, until the rest and
// the marker fit (their upper-cased names in `weggelassen`, in the order they
// went), and `gekuerzt` is set. None only when even the marker alone does not
// fit.
struct PassenderKommentar {
  std::optional<Bytes> inhalt;
  bool gekuerzt = false;
  std::vector<std::string> weggelassen;
};
PassenderKommentar kommentarDerPasst(Bytes koerper, std::string_view herkunft,
                                     const std::optional<std::string>& daten);
// The note for a body that had to give way: the fields left out by name, or
// that the carried comments went; none when nothing went.
std::optional<std::string> kuerzungsHinweis(const PassenderKommentar& passend);

// Names in ascending order of Unicode scalar values after canonical
// composition (plain byte order for ASCII names); a stable order.
std::vector<std::string> namenGeordnet(std::vector<std::string> namen);

}  // namespace Metadaten
