#include "Etiketten/M4aKisten.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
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

// The item list at moov/udta/meta/ilst, and its "meta" box.
struct Liste {
  Kiste meta, ilst;
};

std::optional<Liste> postenliste(int fd) {
  const uint64_t ende = dateigroesse(fd);
  const std::optional<Kiste> moov = kind(fd, 0, ende, "moov");
  if (!moov) return std::nullopt;
  const std::optional<Kiste> udta = kind(fd, moov->inhalt, moov->ende, "udta");
  if (!udta) return std::nullopt;
  const std::optional<Kiste> meta = kind(fd, udta->inhalt, udta->ende, "meta");
  if (!meta || meta->ende - meta->inhalt < 4) return std::nullopt;
  const std::optional<Kiste> ilst = kind(fd, meta->inhalt + 4, meta->ende, "ilst");
  if (!ilst) return std::nullopt;
  return Liste{*meta, *ilst};
}

// A box of a 32-bit size around `inhalt`.
std::vector<uint8_t> kiste(const char (&typ)[5], std::span<const uint8_t> inhalt) {
  std::vector<uint8_t> aus;
  aus.reserve(8 + inhalt.size());
  Bytefolge::haengeBe32(aus, static_cast<uint32_t>(8 + inhalt.size()));
  aus.insert(aus.end(), typ, typ + 4);
  aus.insert(aus.end(), inhalt.begin(), inhalt.end());
  return aus;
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
  const std::optional<Liste> liste = postenliste(fd);
  if (!liste) return true;
  const Kiste& ilst = liste->ilst;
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
  return fuellen(ilst.inhalt, ilst.ende, runde, [&](const Kiste& posten) {
    return fuellen(posten.inhalt, posten.ende, runde, [](const Kiste&) { return true; });
  });
}

std::optional<std::vector<uint8_t>> lesbarePostenliste(int fd) {
  const std::optional<Liste> liste = postenliste(fd);
  if (!liste) return std::nullopt;
  // An item list holds tags and covers; a longer one is no list a reader
  // could use.
  constexpr uint64_t hoechstens = uint64_t{64} << 20;
  if (liste->ilst.ende - liste->ilst.inhalt > hoechstens) return std::nullopt;
  const std::optional<std::vector<uint8_t>> roh =
      Bytefolge::genau(fd, liste->ilst.inhalt, static_cast<size_t>(liste->ilst.ende - liste->ilst.inhalt));
  if (!roh) return std::nullopt;

  // The items, each rewritten with a 32-bit size that fits what it holds.
  std::vector<uint8_t> posten;
  const size_t n = roh->size();
  for (size_t pos = 0; n - pos >= 8;) {
    const uint8_t* k = roh->data() + pos;
    uint64_t groesse = Bytefolge::be32(k);
    size_t kopf = 8;
    if (groesse == 1) {
      if (n - pos < 16) break;
      groesse = Bytefolge::be64(k + 8);
      kopf = 16;
      if (groesse < 16) break;
    } else if (groesse == 0) {
      groesse = n - pos;
    } else if (groesse < 8) {
      break;
    }
    const bool passt = groesse <= n - pos;
    if (!passt) groesse = n - pos;
    const std::span<const uint8_t> inhalt(k + kopf, static_cast<size_t>(groesse) - kopf);
    Bytefolge::haengeBe32(posten, static_cast<uint32_t>(8 + inhalt.size()));
    posten.insert(posten.end(), k + 4, k + 8);
    posten.insert(posten.end(), inhalt.begin(), inhalt.end());
    if (!passt) break;
    pos += static_cast<size_t>(groesse);
  }
  if (posten.empty()) return std::nullopt;

  const std::optional<std::vector<uint8_t>> version = Bytefolge::genau(fd, liste->meta.inhalt, 4);
  if (!version) return std::nullopt;
  std::vector<uint8_t> meta = *version;
  // The handler a tagger writes before the list: metadata of Apple's kind.
  static constexpr uint8_t hdlr[25] = {0,   0,   0,   0,   0,   0,   0,   0,   'm', 'd', 'i', 'r', 'a',
                                       'p', 'p', 'l', 0,   0,   0,   0,   0,   0,   0,   0,   0};
  const std::vector<uint8_t> handler = kiste("hdlr", hdlr);
  meta.insert(meta.end(), handler.begin(), handler.end());
  const std::vector<uint8_t> ilst = kiste("ilst", posten);
  meta.insert(meta.end(), ilst.begin(), ilst.end());

  static constexpr uint8_t marke[16] = {'M', '4', 'A', ' ', 0, 0, 0, 0, 'M', '4', 'A', ' ', 'm', 'p', '4', '2'};
  std::vector<uint8_t> aus = kiste("ftyp", marke);
  const std::vector<uint8_t> moov = kiste("moov", kiste("udta", kiste("meta", meta)));
  aus.insert(aus.end(), moov.begin(), moov.end());
  return aus;
}

}  // namespace M4aKisten
