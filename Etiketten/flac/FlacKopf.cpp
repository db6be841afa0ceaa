/*
 * Walks the metadata blocks at the start of a FLAC file, in a buffer or straight from the file.
 * kopfbereich reads growing stretches until bloecke finds a complete head in them; liesKopf lets
 * stromAnfang find the signature and then reads block by block. The lookups further down work on
 * the resulting lists. Block::ende counts from the start of the buffer in bloecke, but from the
 * start of the file in liesKopf, including a tag in front.
 */
#include "Etiketten/flac/FlacKopf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "Etiketten/Bytefolge.h"
#include "TovraneCore/Dateien.h"
#include "TovraneCore/plattform/Deskriptor.h"
#include "TovraneCore/Pfadteile.h"

namespace Metadaten {

std::optional<Blocktyp> blocktypVon(uint8_t roh) {
  // The last-block flag must be masked off first: 0x84 gives none, 0x04 gives type 4.
  if (roh <= 6) return static_cast<Blocktyp>(roh);
  return std::nullopt;
}

std::array<uint8_t, 4> kopf(Blocktyp typ, int64_t laenge, bool letzter) {
  const uint64_t l = static_cast<uint64_t>(laenge);
  // The flag shares the first byte with the type, and the length keeps its low 24 bits: type 4,
  // length 300, last gives 84 00 01 2C.
  return {static_cast<uint8_t>(rawValue(typ) | (letzter ? 0x80 : 0x00)), static_cast<uint8_t>((l >> 16) & 0xFF),
          static_cast<uint8_t>((l >> 8) & 0xFF), static_cast<uint8_t>(l & 0xFF)};
}

std::optional<std::vector<Block>> bloecke(BytesSicht bytes) {
  const uint64_t n = bytes.size();
  // 9 bytes are the signature, one block header and one byte of content.
  if (n < 9 || std::memcmp(bytes.data(), "fLaC", 4) != 0) return std::nullopt;
  std::vector<Block> liste;
  uint64_t p = 4;
  for (;;) {
    // A head cut short gives none, even if earlier blocks were whole; kopfbereich takes that as
    // the sign to read further.
    if (p + 4 > n) return std::nullopt;
    const uint8_t b0 = bytes[p];
    const bool letzter = (b0 & 0x80) != 0;
    const uint8_t typ = b0 & 0x7F;
    const uint64_t laenge = Bytefolge::be24(bytes.data() + p + 1);
    const uint64_t e = p + 4 + laenge;  // at most n + 2^24: no overflow
    if (e > n) return std::nullopt;
    Block b;
    b.typ = typ;
    b.inhalt.assign(bytes.begin() + static_cast<std::ptrdiff_t>(p + 4), bytes.begin() + static_cast<std::ptrdiff_t>(e));
    b.ende = static_cast<int64_t>(e);
    liste.push_back(std::move(b));
    if (letzter) return liste;
    p = e;
  }
}

namespace {

// Reads into `puffer` from offset `ab` until it holds `bis` bytes or the file
// ends. False on a read error.
bool liesBis(int fd, Bytes& puffer, size_t bis) {
  const size_t da = puffer.size();
  puffer.resize(bis);
  const ssize_t r = Bytefolge::liesAb(fd, da, puffer.data() + da, bis - da);
  // Shrunk to what really arrived, so the size shows the caller whether the file ended.
  puffer.resize(r < 0 ? da : da + static_cast<size_t>(r));
  return r >= 0;
}

}  // namespace

std::optional<Bytes> kopfbereich(const std::string& pfad) {
  // Only regular files: a FIFO or device named like a music file must not
  // block or feed the reader endlessly.
  const int fd = Dateien::oeffneDatei(pfad);
  if (fd < 0) return std::nullopt;
  std::optional<Bytes> ergebnis;
  Bytes puffer;
  size_t n = 65536;
  for (;;) {
    // Every pass asks for the first n bytes; what an earlier pass read is
    // kept and only the rest is fetched.
    const size_t vorher = puffer.size();
    if (!liesBis(fd, puffer, n) || puffer.empty() || puffer.size() == vorher) {
      // A read error or no new data ends with what the previous pass held.
      if (vorher > 0) {
        puffer.resize(vorher);
        ergebnis = std::move(puffer);
      }
      break;
    }
    if (bloecke(puffer)) {
      ergebnis = std::move(puffer);
      break;
    }
    // A full buffer may have cut the head, so the stretch grows fourfold from 65536 up to 67108864
    // bytes. A shorter one means the file ended; it is returned although it does not parse, so a
    // result is no proof of a complete head.
    if (puffer.size() == n && n <= 16777216) {
      n *= 4;
      continue;
    }
    ergebnis = std::move(puffer);
    break;
  }
  ::close(fd);
  return ergebnis;
}

std::optional<uint64_t> stromAnfang(int fd) {
  uint8_t k[10];
  const ssize_t n = Bytefolge::liesAb(fd, 0, k, sizeof k);
  if (n < 4) return std::nullopt;
  uint64_t ab = 0;
  // An ID3v2 header takes 10 bytes; a shorter file can only start with the signature at 0.
  if (n == 10) {
    if (const std::optional<uint64_t> tag = Bytefolge::id3v2Laenge(Bytefolge::Sicht(k, 10))) ab = *tag;
  }
  uint8_t marke[4];
  if (Bytefolge::liesAb(fd, ab, marke, 4) != 4 || std::memcmp(marke, "fLaC", 4) != 0) return std::nullopt;
  return ab;
}

std::optional<std::vector<Block>> liesKopf(const std::string& pfad) {
  const Deskriptor datei(Dateien::oeffneDatei(pfad));
  if (!datei.offen()) return std::nullopt;
  return liesKopf(datei.get());
}

// The descriptor stays open and belongs to the caller. Each pass moves at least 4 bytes on and
// must stay within the file size, so the walk ends even without a last-block flag.
std::optional<std::vector<Block>> liesKopf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  const auto groesse = static_cast<uint64_t>(st.st_size);
  const std::optional<uint64_t> anfang = stromAnfang(fd);
  if (!anfang) return std::nullopt;
  std::vector<Block> liste;
  int64_t behalten = 0;
  uint64_t p = *anfang + 4;
  // Block after block, each read on its own: a head of any size is walked,
  // and what is kept stays within hoechsterKopfinhalt.
  for (;;) {
    uint8_t h[4];
    if (Bytefolge::liesAb(fd, p, h, 4) != 4) return std::nullopt;
    const uint64_t laenge = Bytefolge::be24(h + 1);
    const uint64_t e = p + 4 + laenge;
    if (e > groesse) return std::nullopt;
    Block b;
    b.typ = h[0] & 0x7F;
    b.ende = static_cast<int64_t>(e);
    // A block left out adds nothing to `behalten`, so a smaller one after it can still be kept.
    // Its `ende` is right either way.
    if (behalten + static_cast<int64_t>(laenge) <= hoechsterKopfinhalt) {
      std::optional<Bytes> inhalt = Bytefolge::genau(fd, p + 4, static_cast<size_t>(laenge));
      if (!inhalt) return std::nullopt;
      b.inhalt = std::move(*inhalt);
      behalten += static_cast<int64_t>(laenge);
    } else {
      b.ausgelassen = true;
    }
    liste.push_back(std::move(b));
    if (h[0] & 0x80) return liste;
    p = e;
  }
}

std::optional<int64_t> gesamtSamples(BytesSicht b) {
  if (b.size() < 18) return std::nullopt;
  // A 36-bit number: the low half of byte 13 on top of bytes 14 to 17. With 1 there and zeros
  // after it, the total is 4294967296. Zero means unknown in FLAC and gives none.
  const int64_t gesamt = (int64_t{b[13] & 0x0F} << 32) | int64_t{Bytefolge::be32(b.data() + 14)};
  if (gesamt == 0) return std::nullopt;
  return gesamt;
}

Bytes ohneGesamtUndPruefsumme(BytesSicht b) {
  Bytes aus(b.begin(), b.end());
  // Only the low half belongs to the total; the high half holds bits of the sample depth and
  // stays. The loop then clears the rest of the total and the MD5 sum.
  if (aus.size() > 13) aus[13] &= 0xF0;
  for (size_t i = 14; i < aus.size() && i < streaminfoLaenge; ++i) aus[i] = 0;
  return aus;
}

const Block* ersterBlock(const std::vector<Block>& liste, Blocktyp typ) {
  // The pointer leads into `liste` and holds only until that list changes.
  for (const Block& b : liste)
    if (b.typ == rawValue(typ)) return &b;
  return nullptr;
}

bool unvollstaendig(const std::vector<Block>& kopf) {
  // A block left out has an empty `inhalt` and looks like a truly empty one; only this flag tells
  // them apart.
  return std::any_of(kopf.begin(), kopf.end(), [](const Block& b) { return b.ausgelassen; });
}

void mitSuchtabelle(const std::vector<Block>& ziel, std::vector<Block>& auswahl) {
  // A copy goes to the front of `auswahl`; without a seek table in `ziel` nothing changes.
  if (const Block* st = ersterBlock(ziel, Blocktyp::seektable)) auswahl.insert(auswahl.begin(), *st);
}

bool endetAufFlac(const std::string& pfad) { return Pfadteile::endetAuf(pfad, ".flac"); }

}  // namespace Metadaten
