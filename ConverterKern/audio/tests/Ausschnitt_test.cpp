// FLAC snippet builder: frame-header recognition, the written snippet and
// its failures.
#include "ConverterKern/audio/Ausschnitt.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ConverterKern/testhilfe/TonTestHilfe.h"
#include "ConverterKern/audio/Tondatei.h"

using tontest::TempOrdner;

namespace {

// A real FLAC file of our writer, split into head and frames.
struct Quelle {
  std::vector<uint8_t> bytes;
  size_t ersterRahmen = 0;  // offset of the first audio frame
};

// Writes one second of test signal, since the rate also serves as the frame count, and walks the
// metadata blocks to find where audio begins. The defaults (stereo, 44100 Hz, 16 bits) match the
// hand-built headers with 0x19 0x18 further down.
Quelle flacQuelle(const TempOrdner& o, int kanaele = 2, double rate = 44100, int bits = 16) {
  const std::string p = o / "quelle.flac";
  Tondatei::schreibe(
      Tondatei::Inhalt(tontest::signal(kanaele, int64_t(rate), rate, bits), rate, Tondatei::Format::flac, bits), p);
  Quelle q;
  q.bytes = tontest::liesBytes(p);
  // The walk starts behind the four marker bytes "fLaC".
  size_t pos = 4;
  for (;;) {
    // The top bit of a block's first byte marks the last metadata block; audio frames follow
    // directly after it.
    const bool letzter = q.bytes[pos] & 0x80;
    // The length is 24 bits big-endian and leaves out the block's own 4 header bytes. A STREAMINFO
    // of 00 00 22 is 34 bytes, so pos goes from 4 to 4 + 4 + 34 = 42.
    const size_t laenge = size_t(q.bytes[pos + 1]) << 16 | size_t(q.bytes[pos + 2]) << 8 | q.bytes[pos + 3];
    pos += 4 + laenge;
    if (letzter) break;
  }
  q.ersterRahmen = pos;
  return q;
}

// Copies the half-open range [ab, bis). Only bis is clamped to the size, so ab must not lie beyond
// the end.
std::vector<uint8_t> teil(const std::vector<uint8_t>& b, size_t ab, size_t bis) {
  return std::vector<uint8_t>(b.begin() + std::ptrdiff_t(ab), b.begin() + std::ptrdiff_t(std::min(bis, b.size())));
}

// A frame header with a correct CRC-8 over the given bytes.
std::vector<uint8_t> mitCrc(std::vector<uint8_t> kopf) {
  // The CRC is computed before the vector grows, so it covers just the bytes in front of it.
  kopf.push_back(Ausschnitt::crc8(kopf));
  return kopf;
}

TEST(AusschnittCrc, BekannteWerte) {
  EXPECT_EQ(Ausschnitt::crc8(std::vector<uint8_t>{}), 0x00);
  const std::vector<uint8_t> text = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(Ausschnitt::crc8(text), 0xF4);  // CRC-8 (poly 0x07) check value
  EXPECT_EQ(Ausschnitt::crc8(text.data(), 4), Ausschnitt::crc8(std::vector<uint8_t>(text.begin(), text.begin() + 4)));
}

TEST(AusschnittRahmenkopf, LaengenUndAblehnungen) {
  struct Fall {
    const char* was;
    std::vector<uint8_t> bytes;
    // Expected length including the CRC byte; nullopt means the header is rejected. For "Block 7,
    // Rate 13" that is 4 fixed bytes, 1 for the frame number, 2 for the block size (0x0FFF + 1 =
    // 4096), 2 for the rate (0xAC44 = 44100) and 1 CRC, together 10.
    std::optional<size_t> laenge;
  } faelle[] = {
      {"einfach", mitCrc({0xFF, 0xF8, 0x19, 0x18, 0x00}), 6},
      {"variabel", mitCrc({0xFF, 0xF9, 0x19, 0x18, 0x00}), 6},
      {"Rate 12, Block 6", mitCrc({0xFF, 0xF8, 0x6C, 0x18, 0x05, 0x3F, 0x2C}), 8},
      {"Block 7, Rate 13", mitCrc({0xFF, 0xF8, 0x7D, 0x18, 0x05, 0x0F, 0xFF, 0xAC, 0x44}), 10},
      {"Zahl aus zwei Bytes", mitCrc({0xFF, 0xF8, 0x19, 0x18, 0xC2, 0x80}), 7},
      {"Zahl aus sieben Bytes", mitCrc({0xFF, 0xF8, 0x19, 0x18, 0xFE, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}), 12},
      {"falsche CRC", [] { auto b = mitCrc({0xFF, 0xF8, 0x19, 0x18, 0x00}); b.back() ^= 1; return b; }(), std::nullopt},
      {"Sync reserviert", mitCrc({0xFF, 0xFA, 0x19, 0x18, 0x00}), std::nullopt},
      {"Blockcode 0", mitCrc({0xFF, 0xF8, 0x09, 0x18, 0x00}), std::nullopt},
      {"Rate 15", mitCrc({0xFF, 0xF8, 0x6F, 0x18, 0x00}), std::nullopt},
      {"Kanalcode 11", mitCrc({0xFF, 0xF8, 0x19, 0xB8, 0x00}), std::nullopt},
      {"Tiefe 3", mitCrc({0xFF, 0xF8, 0x19, 0x16, 0x00}), std::nullopt},
      {"Tiefe 7", mitCrc({0xFF, 0xF8, 0x19, 0x1E, 0x00}), std::nullopt},
      {"Reservebit", mitCrc({0xFF, 0xF8, 0x19, 0x19, 0x00}), std::nullopt},
      {"Zahl beginnt 10", mitCrc({0xFF, 0xF8, 0x19, 0x18, 0x80}), std::nullopt},
      {"Zahl 0xFF", mitCrc({0xFF, 0xF8, 0x19, 0x18, 0xFF}), std::nullopt},
      {"Folgebyte falsch", mitCrc({0xFF, 0xF8, 0x19, 0x18, 0xC2, 0x40}), std::nullopt},
      {"abgeschnitten", {0xFF, 0xF8, 0x19, 0x18, 0x00}, std::nullopt},
      {"vier Bytes", {0xFF, 0xF8, 0x19, 0x18}, std::nullopt},
  };
  for (const auto& f : faelle) EXPECT_EQ(Ausschnitt::rahmenkopfLaenge(f.bytes, 0), f.laenge) << f.was;
  // Offsets: found after junk, a stray sync with a wrong CRC skipped, a
  // negative start counts as 0.
  auto streu = mitCrc({0xFF, 0xF8, 0x19, 0x18, 0x00});
  streu.back() ^= 0x01;
  // Layout: junk at 0, the header with the wrong CRC at 1 to 6, 0x12 at 7, the valid header at 8
  // to 13, then zeros. A search from 9 has already passed the only valid sync.
  std::vector<uint8_t> b = {0x00};
  b.insert(b.end(), streu.begin(), streu.end());
  b.push_back(0x12);
  const auto gut = mitCrc({0xFF, 0xF8, 0x19, 0x18, 0x00});
  b.insert(b.end(), gut.begin(), gut.end());
  b.insert(b.end(), {0, 0, 0, 0, 0});
  EXPECT_EQ(Ausschnitt::rahmenBeginn(b, 0), 8u);
  EXPECT_EQ(Ausschnitt::rahmenBeginn(b, -7), 8u);
  EXPECT_EQ(Ausschnitt::rahmenBeginn(b, 9), std::nullopt);
  EXPECT_EQ(Ausschnitt::rahmenkopfLaenge(b, 8), 6u);
  EXPECT_EQ(Ausschnitt::rahmenkopfLaenge(b, 1000), std::nullopt);
}

TEST(AusschnittBaue, AusDerMitteEinerEchtenDatei) {
  TESTHILFE_BRAUCHT_WERKZEUGE("flac");
  TempOrdner o;
  const Quelle q = flacQuelle(o, 2, 44100, 24);
  // The surplus frame bytes must not reach the snippet: its own frames have to come from the
  // middle chunk alone.
  const auto kopf = teil(q.bytes, 0, q.ersterRahmen + 100);  // head plus some frame bytes
  // The middle chunk starts inside a frame and ends inside another.
  const size_t ab = q.ersterRahmen + (q.bytes.size() - q.ersterRahmen) / 3 + 17;
  const auto mitte = teil(q.bytes, ab, ab + (q.bytes.size() - q.ersterRahmen) / 3);
  const std::string ziel = o / "schnipsel.flac";
  const auto e = Ausschnitt::baue(kopf, mitte, ziel);

  const auto s = tontest::liesBytes(ziel);
  EXPECT_EQ(e.bytes, int64_t(s.size()));
  // 42 bytes are the marker (4), the block header (4) and STREAMINFO (34). Requiring more means at
  // least one frame byte, and keeps the fixed offsets below inside the vector.
  ASSERT_GT(s.size(), 42u);
  const auto start = Ausschnitt::rahmenBeginn(mitte, 0);
  ASSERT_TRUE(start);
  EXPECT_EQ(e.rahmenAb, int64_t(*start));
  // 0x80 is the last-block flag with type 0 (STREAMINFO), 0x22 the length 34: the snippet carries
  // no other metadata block.
  EXPECT_EQ(std::memcmp(s.data(), "fLaC\x80\x00\x00\x22", 8), 0);
  // STREAMINFO: sizes, rate, channels, depth as in the head; no length, no MD5.
  EXPECT_EQ(std::memcmp(s.data() + 8, q.bytes.data() + 8, 13), 0);
  EXPECT_EQ(s[8 + 13] & 0xF0, q.bytes[8 + 13] & 0xF0);
  // The lower half of byte 13 and bytes 14 to 17 hold the 36-bit sample count, bytes 18 to 33 the
  // MD5. Zero means unknown for both.
  for (int i = 13; i < 34; ++i) EXPECT_EQ(s[size_t(8 + i)] & (i == 13 ? 0x0F : 0xFF), 0) << i;
  // The frames are copied unchanged from the first header on, up to the last
  // header, which is usually cut off.
  EXPECT_EQ(teil(s, 42, s.size()), teil(mitte, *start, *start + (s.size() - 42)));
  // The copy must end exactly where another valid header starts, so no partial frame is left at
  // the end.
  EXPECT_TRUE(Ausschnitt::rahmenkopfLaenge(mitte, *start + (s.size() - 42)));

  const Tondatei::Kopf k = Tondatei::kopf(ziel);
  EXPECT_EQ(k.kanalzahl, 2);
  EXPECT_EQ(k.abtastrate, 44100);
  EXPECT_EQ(k.bitTiefe, 24);
  // STREAMINFO states no length here, so a positive value cannot come from that field.
  EXPECT_GT(k.laenge, 0);
  std::string aus;
  EXPECT_EQ(tontest::fuehreAus("flac -t -s " + tontest::zitiere(ziel), &aus), 0) << aus;
}

TEST(AusschnittBaue, NurEinRahmenbeginnReichtBisZumEnde) {
  TempOrdner o;
  const Quelle q = flacQuelle(o, 1, 8000);
  const auto kopf = teil(q.bytes, 0, q.ersterRahmen);
  // One whole frame: from the first header up to (not including) the second.
  const auto zweiter = Ausschnitt::rahmenBeginn(q.bytes, int64_t(q.ersterRahmen) + 1);
  ASSERT_TRUE(zweiter);
  // Three metadata bytes stay in front of the frame, so the builder has to skip them: rahmenAb is
  // 3, and the size is 42 plus the chunk without those 3.
  auto mitte = teil(q.bytes, q.ersterRahmen - 3, *zweiter);
  const auto e = Ausschnitt::baue(kopf, mitte, o / "einer.flac");
  EXPECT_EQ(e.rahmenAb, 3);
  EXPECT_EQ(e.bytes, int64_t(42 + mitte.size() - 3));
  // The source has 8000 samples; its first frame holds 4096 of them. With no second header to stop
  // at, the copy runs to the chunk's end and keeps this frame whole.
  EXPECT_EQ(Tondatei::kopf(o / "einer.flac").laenge, 4096);
}

TEST(AusschnittBaue, Fehler) {
  TempOrdner o;
  const Quelle q = flacQuelle(o);
  const auto kopf = teil(q.bytes, 0, q.ersterRahmen);
  const auto mitte = teil(q.bytes, q.ersterRahmen, q.bytes.size());
  const std::string ziel = o / "s.flac";
  using F = Ausschnitt::Fehler::Fall;
  struct Fall {
    const char* was;
    // The cut at 8 + 33 = 41 bytes is one short of a complete STREAMINFO.
    std::vector<uint8_t> kopf, mitte;
    F fall;
  } faelle[] = {
      {"drei Bytes", teil(q.bytes, 0, 3), mitte, F::keinFlac},
      {"nur die Marke", teil(q.bytes, 0, 4), mitte, F::ohneStreaminfo},
      {"acht Bytes", teil(q.bytes, 0, 8), mitte, F::ohneStreaminfo},
      {"ID3", [] {
         // 64 bytes are enough for marker and STREAMINFO, so the wrong marker decides, not the
         // length.
         std::vector<uint8_t> b(64, 0);
         std::memcpy(b.data(), "ID3", 3);
         return b;
       }(), mitte, F::keinFlac},
      {"STREAMINFO abgeschnitten", teil(q.bytes, 0, 8 + 33), mitte, F::ohneStreaminfo},
      {"kein Rahmen", kopf, std::vector<uint8_t>(5000, 0x11), F::keinRahmen},
      {"leere Mitte", kopf, {}, F::keinRahmen},
  };
  for (const auto& f : faelle) {
    // An older file lies at the target, so the check for keinRahmen also shows that it is gone
    // after the failure.
    tontest::schreibeBytes(ziel, {1, 2, 3});
    try {
      Ausschnitt::baue(f.kopf, f.mitte, ziel);
      ADD_FAILURE() << f.was;
    } catch (const Ausschnitt::Fehler& e) {
      EXPECT_EQ(e.fall(), f.fall) << f.was;
    }
    if (f.fall == F::keinRahmen) {
      EXPECT_NE(::access(ziel.c_str(), F_OK), 0) << f.was;
    }
  }
  EXPECT_EQ(std::string(Ausschnitt::Fehler(F::keinFlac).what()), "Die Kopfbytes beginnen nicht mit „fLaC“.");
  EXPECT_EQ(std::string(Ausschnitt::Fehler(F::ohneStreaminfo).what()), "Im Kopf steht kein STREAMINFO.");
  EXPECT_EQ(std::string(Ausschnitt::Fehler(F::keinRahmen).what()), "Im Mittelstück ist kein gültiger Rahmen.");
}

// Frame headers that pass every check but carry no decodable audio: the
// builder tries further starts, and when none decodes leaves no file.
TEST(AusschnittBaue, UnbrauchbareRahmenHinterlassenNichts) {
  TempOrdner o;
  const Quelle q = flacQuelle(o);
  const auto kopf = teil(q.bytes, 0, q.ersterRahmen);
  std::vector<uint8_t> mitte;
  for (int i = 0; i < 20; ++i) {
    // Numbers 0 to 19 fit in one byte, and the CRC is computed anew for each, so all twenty
    // headers are valid.
    const auto h = mitCrc({0xFF, 0xF8, 0x19, 0x18, uint8_t(i)});
    mitte.insert(mitte.end(), h.begin(), h.end());
    // The filler contains no 0xFF, so it adds no further sync.
    mitte.insert(mitte.end(), 30, uint8_t(0x55));
  }
  const std::string ziel = o / "s.flac";
  try {
    Ausschnitt::baue(kopf, mitte, ziel);
    ADD_FAILURE();
  } catch (const Ausschnitt::Fehler& e) {
    EXPECT_EQ(e.fall(), Ausschnitt::Fehler::Fall::keinRahmen);
  }
  // Nothing was put at the target beforehand; a file found here would come from one of the failed
  // attempts.
  EXPECT_NE(::access(ziel.c_str(), F_OK), 0);
}

}  // namespace
