/*
 * Writes a signal's trailer as one byte block and reads it back from the end of an open file.
 * bytes() appends the fields in a fixed order and lies() takes them in the same order, so a change
 * to one must be made in the other. lies() starts with the last twelve bytes, which give the
 * trailer's length, then parses the block before them through Leser. A failed read sticks in
 * Leser, so it is asked only once, after the last field. Value ranges and the sample size are
 * checked after that.
 */
#include "ConverterKern/lauf/Signalnachsatz.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "ConverterKern/audio/Tondatei.h"
#include "Etiketten/Bytefolge.h"

namespace Auftrag {

namespace {

constexpr char kMarke[8] = {'Q', 'S', 'I', 'G', 'N', 'A', 'L', '1'};
constexpr uint32_t kReihenfolge = 0x01020304;
constexpr size_t kAnordnung = 32;
// The length field and the closing mark.
constexpr size_t kSchluss = 4 + sizeof kMarke;
// Longer than any path or format name the trailer holds.
constexpr uint32_t kHoechstensText = 1 << 16;

// `p` must not point into `b`, since the resize may move its storage.
void haengeBytes(std::vector<uint8_t>& b, const void* p, size_t n) {
  const size_t ab = b.size();
  b.resize(ab + n);
  if (n > 0) std::memcpy(b.data() + ab, p, n);
}

// "abc" becomes seven bytes: 00 00 00 03, then the three letters.
void haengeText(std::vector<uint8_t>& b, const std::string& s) {
  Bytefolge::haengeBe32(b, static_cast<uint32_t>(s.size()));
  haengeBytes(b, s.data(), s.size());
}

// Reads the fields in order; once one does not fit, every later one fails too.
class Leser {
 public:
  // Holds only a reference: the bytes must outlive the reader.
  explicit Leser(const std::vector<uint8_t>& d) : d_(d) {}
  bool gut() const { return gut_; }
  size_t stelle() const { return ab_; }

  // ab_ never passes the end, so the subtraction cannot wrap, whereas ab_ + n could with a huge n.
  // A refused read leaves the position where it was.
  const uint8_t* nimm(size_t n) {
    if (!gut_ || d_.size() - ab_ < n) {
      gut_ = false;
      return nullptr;
    }
    const uint8_t* p = d_.data() + ab_;
    ab_ += n;
    return p;
  }
  // A failed read gives 0, the same as a stored 0; only gut() tells them apart.
  uint64_t u64() {
    const uint8_t* p = nimm(8);
    return p ? Bytefolge::be64(p) : 0;
  }
  uint32_t u32() {
    const uint8_t* p = nimm(4);
    return p ? Bytefolge::be32(p) : 0;
  }
  uint8_t u8() {
    const uint8_t* p = nimm(1);
    return p ? *p : 0;
  }
  double f64() { return std::bit_cast<double>(u64()); }
  float f32() { return std::bit_cast<float>(u32()); }
  std::string text() {
    const uint32_t n = u32();
    // Failing here makes the next nimm refuse, so a damaged length never leads to a large string.
    if (n > kHoechstensText) gut_ = false;
    const uint8_t* p = nimm(n);
    return p ? std::string(reinterpret_cast<const char*>(p), n) : std::string();
  }

 private:
  const std::vector<uint8_t>& d_;
  size_t ab_ = 0;
  bool gut_ = true;
};

}  // namespace

// Negative counts are taken as 0, and the product is formed in 64 bits: 44100 frames in 2 channels
// give 352800 bytes.
uint64_t Signalnachsatz::signalBytes() const {
  const Tondatei::Kopf& k = vorlage.quelle;
  return static_cast<uint64_t>(std::max<int64_t>(0, k.laenge)) * static_cast<uint64_t>(std::max(0, k.kanalzahl)) *
         sizeof(float);
}

std::vector<uint8_t> Signalnachsatz::bytes() const {
  const Tondatei::Kopf& k = vorlage.quelle;
  std::vector<uint8_t> b;
  haengeBytes(b, kMarke, sizeof kMarke);
  // Copied as it lies in memory, not through haengeBe32: a little-endian machine writes 04 03 02
  // 01.
  haengeBytes(b, &kReihenfolge, 4);
  Bytefolge::haengeBe64(b, stand.geraet);
  Bytefolge::haengeBe64(b, stand.knoten);
  Bytefolge::haengeBe64(b, static_cast<uint64_t>(stand.groesse));
  Bytefolge::haengeBe64(b, static_cast<uint64_t>(stand.sekunden));
  Bytefolge::haengeBe64(b, static_cast<uint64_t>(stand.nano));
  // Kept bit for bit, because Signalvorrat::uebernimm compares the factor exactly.
  Bytefolge::haengeBe64(b, std::bit_cast<uint64_t>(faktor));
  Bytefolge::haengeBe32(b, std::bit_cast<uint32_t>(spitze));
  Bytefolge::haengeBe64(b, std::bit_cast<uint64_t>(k.abtastrate));
  Bytefolge::haengeBe32(b, static_cast<uint32_t>(k.kanalzahl));
  Bytefolge::haengeBe32(b, static_cast<uint32_t>(k.bitTiefe));
  Bytefolge::haengeBe64(b, static_cast<uint64_t>(k.laenge));
  haengeText(b, Tondatei::rawValue(k.format));
  // A record of another size is written as none; the zeros keep the field's width.
  const bool mitAnordnung = k.anordnungRoh && k.anordnungRoh->size() == kAnordnung;
  b.push_back(mitAnordnung ? 1 : 0);
  if (mitAnordnung) {
    haengeBytes(b, k.anordnungRoh->data(), kAnordnung);
  } else {
    b.resize(b.size() + kAnordnung, 0);
  }
  Bytefolge::haengeBe64(b, static_cast<uint64_t>(vorlage.latenz));
  Bytefolge::haengeBe64(b, static_cast<uint64_t>(vorlage.quelleFehlend));
  b.push_back(vorlage.quelleGestolpert ? 1 : 0);
  haengeText(b, quelle);
  haengeText(b, ergebnis);
  // b does not yet hold the length field and closing mark, so their 12 bytes are added: 200 bytes
  // so far store 212.
  Bytefolge::haengeBe32(b, static_cast<uint32_t>(b.size() + kSchluss));
  haengeBytes(b, kMarke, sizeof kMarke);
  return b;
}

std::optional<Signalnachsatz> Signalnachsatz::lies(int fd) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < static_cast<off_t>(kSchluss))
    return std::nullopt;
  const uint64_t groesse = static_cast<uint64_t>(st.st_size);
  const std::optional<std::vector<uint8_t>> schluss = Bytefolge::genau(fd, groesse - kSchluss, kSchluss);
  if (!schluss || std::memcmp(schluss->data() + 4, kMarke, sizeof kMarke) != 0) return std::nullopt;
  const uint32_t laenge = Bytefolge::be32(schluss->data());
  // The lower bound leaves room for the opening mark, the second keeps groesse - laenge from
  // wrapping, and the last limits the buffer to 262144 bytes.
  if (laenge < kSchluss + sizeof kMarke || laenge > groesse || laenge > 4 * kHoechstensText) return std::nullopt;
  const std::optional<std::vector<uint8_t>> d = Bytefolge::genau(fd, groesse - laenge, laenge - kSchluss);
  if (!d) return std::nullopt;

  Leser l(*d);
  const uint8_t* marke = l.nimm(sizeof kMarke);
  const uint8_t* reihenfolge = l.nimm(4);
  if (!marke || std::memcmp(marke, kMarke, sizeof kMarke) != 0 || !reihenfolge ||
      std::memcmp(reihenfolge, &kReihenfolge, 4) != 0)
    return std::nullopt;
  Signalnachsatz n;
  n.stand.geraet = l.u64();
  n.stand.knoten = l.u64();
  n.stand.groesse = static_cast<int64_t>(l.u64());
  n.stand.sekunden = static_cast<int64_t>(l.u64());
  n.stand.nano = static_cast<int64_t>(l.u64());
  n.faktor = l.f64();
  n.spitze = l.f32();
  Tondatei::Kopf& k = n.vorlage.quelle;
  k.abtastrate = l.f64();
  k.kanalzahl = static_cast<int>(l.u32());
  k.bitTiefe = static_cast<int>(l.u32());
  k.laenge = static_cast<int64_t>(l.u64());
  const std::optional<Tondatei::Format> format = Tondatei::formatAusRawValue(l.text());
  const bool mitAnordnung = l.u8() == 1;
  // The 32 bytes are taken even without a layout, or the later fields would be read from the wrong
  // place.
  if (const uint8_t* a = l.nimm(kAnordnung); a && mitAnordnung) k.anordnungRoh = std::vector<uint8_t>(a, a + kAnordnung);
  n.vorlage.latenz = static_cast<int64_t>(l.u64());
  n.vorlage.quelleFehlend = static_cast<int64_t>(l.u64());
  n.vorlage.quelleGestolpert = l.u8() == 1;
  n.quelle = l.text();
  n.ergebnis = l.text();
  // Bytes left over are refused as much as missing ones.
  if (!l.gut() || l.stelle() != d->size() || !format) return std::nullopt;
  k.format = *format;
  // Written as a negation so that a NaN rate is refused too.
  if (!(k.abtastrate > 0) || k.kanalzahl < 1 || k.kanalzahl > 64 || k.laenge < 0 || k.laenge > static_cast<int64_t>(groesse) ||
      n.vorlage.latenz < 0)
    return std::nullopt;
  if (n.signalBytes() != groesse - laenge) return std::nullopt;
  return n;
}

}  // namespace Auftrag
