// FLAC snippet builder: recognises frame headers (sync, reserved bits, coded
// number, CRC-8) without decoding audio, and writes "fLaC" + a STREAMINFO
// that states no length and no checksum + whole frames of the middle chunk.
#include "ConverterKern/allgemein/Sprache.h"
#include "ConverterKern/audio/Ausschnitt.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

#include "ConverterKern/audio/Tondatei.h"
#include "ConverterKern/audio/plattform/Klangdatei.h"
#include "ConverterKern/allgemein/Systemfehler.h"
#include "Etiketten/Bytefolge.h"
#include "Etiketten/flac/FlacKopf.h"

namespace Ausschnitt {

namespace {

std::string beschreibungVon(Fehler::Fall f) {
  switch (f) {
    case Fehler::Fall::keinFlac: return lok("ausschnitt.keinFlac");
    case Fehler::Fall::ohneStreaminfo: return lok("ausschnitt.ohneStreaminfo");
    case Fehler::Fall::keinRahmen: return lok("ausschnitt.keinRahmen");
  }
  return {};
}

// Plain write, replacing a file of that name.
void schreibeDatei(const std::string& pfad, const std::vector<uint8_t>& bytes) {
  // The mode 0644 applies only to a newly created file and is narrowed by the umask.
  const int fd = ::open(pfad.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw Tondatei::Plattformfehler(Systemfehler::text(errno));
  size_t geschrieben = 0;
  while (geschrieben < bytes.size()) {
    const ssize_t r = ::write(fd, bytes.data() + geschrieben, bytes.size() - geschrieben);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      // The cause is saved before close, which may overwrite errno. A write that returns 0 sets no
      // errno, so it is reported as a full disk.
      const int e = r < 0 ? errno : ENOSPC;
      ::close(fd);
      throw Tondatei::Plattformfehler(Systemfehler::text(e));
    }
    // write may accept fewer bytes than asked; the next round goes on behind them.
    geschrieben += size_t(r);
  }
  // Some file systems report a failed write only at close, so its result counts as well.
  if (::close(fd) != 0) throw Tondatei::Plattformfehler(Systemfehler::text(errno));
}

}  // namespace

Fehler::Fehler(Fall fall) : std::runtime_error(beschreibungVon(fall)), fall_(fall) {}

// Works through a table built once, on first use: entry i is the remainder of byte i after eight
// shifts. For i = 1, seven shifts give 0x80, and the eighth drops the top bit and xors in 0x07, so
// the entry is 0x07. No bytes at all give 0.
uint8_t crc8(const uint8_t* daten, size_t anzahl) {
  static const auto tabelle = [] {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
      uint8_t c = uint8_t(i);
      for (int b = 0; b < 8; ++b) c = uint8_t((c & 0x80) ? (c << 1) ^ 0x07 : c << 1);
      t[size_t(i)] = c;
    }
    return t;
  }();
  uint8_t crc = 0;
  for (size_t i = 0; i < anzahl; ++i) crc = tabelle[crc ^ daten[i]];
  return crc;
}

uint8_t crc8(const std::vector<uint8_t>& bytes) { return crc8(bytes.data(), bytes.size()); }

// Walks the header field by field, with q on the next unread byte, and accepts it only if the
// CRC-8 fits. FF F8 C9 18 00 has a one-byte number and no extra fields, so q stops at p + 5, where
// the CRC must be, and the length is 6.
std::optional<size_t> rahmenkopfLaenge(const std::vector<uint8_t>& b, size_t p) {
  const size_t n = b.size();
  // The five bytes up to p + 4 are indexed without further checks. Testing p >= n first keeps the
  // unsigned n - p from wrapping.
  if (p >= n || n - p < 5) return std::nullopt;
  if (b[p] != 0xFF || (b[p + 1] != 0xF8 && b[p + 1] != 0xF9)) return std::nullopt;
  const int blockCode = b[p + 2] >> 4;
  const int rateCode = b[p + 2] & 0x0F;
  if (blockCode == 0 || rateCode == 15) return std::nullopt;
  const uint8_t kb = b[p + 3];
  // Refuses channel codes above 10, sample size codes 3 and 7 (both have these two bits set) and a
  // set reserved last bit.
  if (kb > 0xAF || (kb & 0x06) == 0x06 || (kb & 0x01)) return std::nullopt;
  // The frame or sample number is coded like UTF-8, extended to seven bytes: the leading one bits
  // of the first byte give the total length, so 0xC2 means two bytes. 0x80 to 0xBF are
  // continuation bytes and cannot start a number.
  const uint8_t erstes = b[p + 4];
  size_t zahlLaenge;
  if (erstes < 0x80) zahlLaenge = 1;
  else if ((erstes & 0xE0) == 0xC0) zahlLaenge = 2;
  else if ((erstes & 0xF0) == 0xE0) zahlLaenge = 3;
  else if ((erstes & 0xF8) == 0xF0) zahlLaenge = 4;
  else if ((erstes & 0xFC) == 0xF8) zahlLaenge = 5;
  else if ((erstes & 0xFE) == 0xFC) zahlLaenge = 6;
  else if (erstes == 0xFE) zahlLaenge = 7;
  else return std::nullopt;
  size_t q = p + 5;
  for (size_t i = 1; i < zahlLaenge; ++i, ++q) {
    if (q >= n || (b[q] & 0xC0) != 0x80) return std::nullopt;
  }
  // Block size codes 6 and 7 put the size behind the number, in one or two bytes; rate codes 12 to
  // 14 do the same for the sample rate. Only their lengths matter here.
  if (blockCode == 7) q += 2;
  else if (blockCode == 6) q += 1;
  if (rateCode == 13 || rateCode == 14) q += 2;
  else if (rateCode == 12) q += 1;
  // The skips above are unchecked, so q may lie past the end by now.
  if (q >= n) return std::nullopt;
  if (b[q] != crc8(b.data() + p, q - p)) return std::nullopt;
  return q - p + 1;
}

// Moves on byte by byte, since a chunk cut anywhere gives no alignment to rely on. An `ab` behind
// the end finds nothing. The two sync bytes are compared first, so that the full header check runs
// only on candidates.
std::optional<size_t> rahmenBeginn(const std::vector<uint8_t>& b, int64_t ab) {
  size_t p = ab < 0 ? 0 : size_t(ab);
  for (; p < b.size() && b.size() - p >= 5; ++p) {
    if (b[p] != 0xFF) continue;
    const uint8_t s = b[p + 1];
    if (s != 0xF8 && s != 0xF9) continue;
    if (rahmenkopfLaenge(b, p)) return p;
  }
  return std::nullopt;
}

Ergebnis baue(const std::vector<uint8_t>& kopf, const std::vector<uint8_t>& mitte, const std::string& nach) {
  // A head that begins with the marker but stops before a whole block
  // header lacks its STREAMINFO, not its marker.
  if (kopf.size() < 4 || std::memcmp(kopf.data(), "fLaC", 4) != 0) throw Fehler(Fehler::Fall::keinFlac);

  // The head may be cut off behind its STREAMINFO: the blocks are walked
  // as far as they are there.
  std::optional<Metadaten::Bytes> streaminfo;
  // Each block header is four bytes: the last-block flag and the type share the first, and a
  // 24-bit length follows.
  size_t pos = 4;
  while (pos + 4 <= kopf.size()) {
    const bool letzter = kopf[pos] & 0x80;
    const int typ = kopf[pos] & 0x7F;
    const size_t laenge = Bytefolge::be24(kopf.data() + pos + 1);
    const size_t rumpf = pos + 4;
    // A block that runs past the head ends the walk; a STREAMINFO found before it stays valid.
    if (rumpf + laenge > kopf.size()) break;
    if (typ == 0 && laenge == Metadaten::streaminfoLaenge)
      streaminfo = Metadaten::ohneGesamtUndPruefsumme(Metadaten::BytesSicht(kopf).subspan(rumpf, laenge));
    pos = rumpf + laenge;
    if (letzter) break;
  }
  if (!streaminfo) throw Fehler(Fehler::Fall::ohneStreaminfo);
  const Metadaten::Bytes& si = *streaminfo;

  std::exception_ptr letzterFehler;
  auto start = rahmenBeginn(mitte, 0);
  // Audio data can look like a header and pass an 8-bit checksum by chance, so a start is only a
  // guess until the decoder confirms it. The limit of twelve bounds the cost, as each try writes
  // and decodes a file.
  for (int versuch = 0; start && versuch < 12; ++versuch) {
    const size_t s = *start;
    size_t e = mitte.size();
    if (mitte.size() >= 5) {
      // Searches backwards for the last header behind s and cuts there, because the frame it opens
      // may be incomplete. With q > s the start itself is never chosen; if no other header turns
      // up, e stays at the end of the chunk.
      for (size_t q = mitte.size() - 5; q > s; --q) {
        if (mitte[q] == 0xFF && rahmenkopfLaenge(mitte, q)) {
          e = q;
          break;
        }
      }
    }
    std::vector<uint8_t> schnipsel;
    // 42 = 4 bytes of marker + 4 of block header + 34 of STREAMINFO.
    schnipsel.reserve(42 + (e - s));
    // 0x80 marks the block as the last one and as type 0; 0x22 is its length, 34.
    const uint8_t marke[8] = {'f', 'L', 'a', 'C', 0x80, 0x00, 0x00, 0x22};
    schnipsel.insert(schnipsel.end(), marke, marke + 8);
    schnipsel.insert(schnipsel.end(), si.begin(), si.end());
    schnipsel.insert(schnipsel.end(), mitte.begin() + std::ptrdiff_t(s), mitte.begin() + std::ptrdiff_t(e));
    // Outside the try block: a failed write ends the search at once instead of using up a try.
    schreibeDatei(nach, schnipsel);
    try {
      const Tondatei::Kopf k = Tondatei::kopf(nach);
      // A snippet whose frames do not decode counts as no snippet: its length
      // (counted by decoding, since it states none) must be positive.
      if (k.kanalzahl >= 1 && k.laenge > 0) return Ergebnis{int64_t(s), int64_t(schnipsel.size())};
    } catch (...) {
      letzterFehler = std::current_exception();
    }
    // Goes on one byte behind the rejected start, not behind its header, since the true header may
    // begin inside the false one.
    start = rahmenBeginn(mitte, int64_t(s) + 1);
  }
  ::unlink(nach.c_str());
  // A decoder error says more than "no frame" and takes precedence, even when a later try ended
  // without an exception.
  if (letzterFehler) std::rethrow_exception(letzterFehler);
  throw Fehler(Fehler::Fall::keinRahmen);
}

}  // namespace Ausschnitt
