#include "Etiketten/M4aKisten.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "Etiketten/Bytefolge.h"
#include "TovraneCore/Dateien.h"
#include "TovraneCore/plattform/Deskriptor.h"

namespace M4aKisten {
namespace {

struct Kiste {
  char typ[4] = {};
  uint64_t inhalt = 0;  // offset of the content
  uint64_t ende = 0;    // offset past the box
};

// The box at `pos` within [pos, grenze); none when its header or size does
// not fit there. Size 0 runs to `grenze` where `bisZumEnde` allows it.
std::optional<Kiste> kisteBei(int fd, uint64_t pos, uint64_t grenze, bool bisZumEnde = true) {
  if (grenze < pos || grenze - pos < 8) return std::nullopt;
  uint8_t k[16];
  const ssize_t n = Bytefolge::liesAb(fd, pos, k, grenze - pos >= 16 ? 16 : 8);
  if (n < 8) return std::nullopt;
  Kiste aus;
  std::memcpy(aus.typ, k + 4, 4);
  uint64_t groesse = Bytefolge::be32(k);
  aus.inhalt = pos + 8;
  if (groesse == 1) {
    if (n < 16) return std::nullopt;
    groesse = Bytefolge::be64(k + 8);
    if (groesse < 16) return std::nullopt;
    aus.inhalt = pos + 16;
  } else if (groesse == 0) {
    if (!bisZumEnde) return std::nullopt;
    groesse = grenze - pos;
  } else if (groesse < 8) {
    return std::nullopt;
  }
  if (groesse > grenze - pos) return std::nullopt;
  aus.ende = pos + groesse;
  return aus;
}

// The first child of type `typ` among the boxes that fill [ab, grenze).
std::optional<Kiste> kind(int fd, uint64_t ab, uint64_t grenze, std::string_view typ) {
  for (int runde = 0; runde < 4096 && ab < grenze; ++runde) {
    const std::optional<Kiste> k = kisteBei(fd, ab, grenze);
    if (!k) return std::nullopt;
    if (std::string_view(k->typ, 4) == typ) return k;
    ab = k->ende;
  }
  return std::nullopt;
}

uint64_t dateigroesse(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

}  // namespace

bool lueckenlos(const std::string& pfad) {
  const Deskriptor datei(Dateien::oeffneDatei(pfad));
  if (!datei.offen()) return false;
  const uint64_t ende = dateigroesse(datei.get());
  uint64_t pos = 0;
  while (pos < ende) {
    const std::optional<Kiste> k = kisteBei(datei.get(), pos, ende);
    if (!k) return false;
    pos = k->ende;
  }
  return ende > 0;
}

bool postenlisteHeil(int fd) {
  const uint64_t ende = dateigroesse(fd);
  const std::optional<Kiste> moov = kind(fd, 0, ende, "moov");
  if (!moov) return true;
  const std::optional<Kiste> udta = kind(fd, moov->inhalt, moov->ende, "udta");
  if (!udta) return true;
  const std::optional<Kiste> meta = kind(fd, udta->inhalt, udta->ende, "meta");
  if (!meta || meta->ende - meta->inhalt < 4) return true;
  const std::optional<Kiste> ilst = kind(fd, meta->inhalt + 4, meta->ende, "ilst");
  if (!ilst) return true;
  // Only a file's last top-level box may run to the end with size 0 (a
  // reader takes an item of size 0 to run to the end of the file, over the
  // items after it); an item, and each box inside it (its values), states
  // its size.
  const auto fuellen = [fd](uint64_t ab, uint64_t bis, int& runde, auto&& jede) {
    for (uint64_t pos = ab; pos < bis;) {
      if (++runde > 65536) return false;
      const std::optional<Kiste> k = kisteBei(fd, pos, bis, false);
      if (!k || !jede(*k)) return false;
      pos = k->ende;
    }
    return true;
  };
  int runde = 0;
  return fuellen(ilst->inhalt, ilst->ende, runde, [&](const Kiste& posten) {
    return fuellen(posten.inhalt, posten.ende, runde, [](const Kiste&) { return true; });
  });
}

}  // namespace M4aKisten
