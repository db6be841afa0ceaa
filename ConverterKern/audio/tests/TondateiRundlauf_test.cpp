// Round trips through every writable format: length and samples kept
// (bit-exact for integer sources at the same depth), layouts kept, and the
// written files accepted by independent tools.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <optional>

#include "ConverterKern/testhilfe/TonTestHilfe.h"
#include "ConverterKern/audio/Tondatei.h"
#include "Testhilfe/Testhilfe.h"

using namespace Tondatei;
using tontest::TempOrdner;

namespace {

const char* endungFuer(Format f) {
  switch (f) {
    case Format::flac: return "flac";
    case Format::wav: return "wav";
    case Format::aiff: return "aiff";
    case Format::alac: return "m4a";
    case Format::mp3: return "mp3";
  }
  return "";
}

// Independent check of a written file; empty when the tools accept it.
std::string werkzeugUrteil(const std::string& p, Format f, int kanaele, double rate, int64_t rahmen, bool auchFfmpeg) {
  std::string aus;
  const std::string q = tontest::zitiere(p);
  if (f == Format::flac && tontest::fuehreAus("flac -t -s " + q, &aus) != 0) return "flac -t: " + aus;
  if ((f == Format::wav || f == Format::aiff || f == Format::flac) && tontest::werkzeugDa("soxi")) {
    if (tontest::fuehreAus("soxi -s " + q, &aus) != 0) return "soxi: " + aus;
    if (std::stoll(aus) != rahmen) return "soxi Länge " + aus;
  }
  // ffprobe and ffmpeg take a while to start: asked for a spread of cases only.
  const bool breit = (rate == 48000 && (kanaele == 2 || kanaele == 6 || kanaele == 8)) || rate == 96000;
  if (!breit || !auchFfmpeg) return {};
  if (tontest::fuehreAus("ffprobe -v error -select_streams a:0 -show_entries stream=channels,sample_rate -of csv=p=0 " + q,
                         &aus) != 0)
    return "ffprobe: " + aus;
  const std::string erwartet = std::to_string(int(rate)) + "," + std::to_string(kanaele);
  if (aus.find(erwartet) == std::string::npos) return "ffprobe meldet " + aus + " statt " + erwartet;
  if (f == Format::alac && tontest::fuehreAus("ffmpeg -v error -xerror -i " + q + " -f null -", &aus) != 0)
    return "ffmpeg dekodiert nicht: " + aus;
  return {};
}

struct Fall {
  Format format;
  int bits;
  int kanaele;
  double rate;
};

std::vector<Fall> alleFaelle() {
  std::vector<Fall> f;
  for (Format fmt : {Format::flac, Format::wav, Format::aiff, Format::alac})
    for (int bits : {16, 24}) {
      for (int n = 1; n <= 8; ++n) f.push_back({fmt, bits, n, 48000});
      for (double rate : {44100.0, 96000.0}) f.push_back({fmt, bits, 2, rate});
    }
  return f;
}

class Rundlauf : public ::testing::TestWithParam<Fall> {};

TEST_P(Rundlauf, LaengeProbenUndAnordnungBleiben) {
  const Fall f = GetParam();
  TempOrdner o;
  // Not a multiple of any block size, so partial last blocks are exercised.
  const int64_t rahmen = int64_t(f.rate / 20) + 37;
  const auto signal = tontest::signal(f.kanaele, rahmen, f.rate, f.bits);
  const std::string p = o / (std::string("r.") + endungFuer(f.format));

  // Written through the block writer, in blocks of 1000 frames.
  Kopf k(f.rate, f.kanaele, f.format, f.bits, rahmen);
  if (const auto a = anordnung(f.kanaele)) k.anordnungRoh = a->roh();
  {
    Schreiber s(p, k, 1000);
    std::vector<float> block(size_t(1000 * f.kanaele));
    for (int64_t ab = 0; ab < rahmen; ab += 1000) {
      const int m = int(std::min<int64_t>(1000, rahmen - ab));
      for (int c = 0; c < f.kanaele; ++c)
        std::copy_n(signal[size_t(c)].begin() + ab, m, block.begin() + c * 1000);
      s.schreibe(block.data(), 1000, f.kanaele, 0, m, 1.0f);
    }
    s.beende();
  }

  const Kopf z = kopf(p);
  EXPECT_EQ(z.laenge, rahmen);
  EXPECT_EQ(z.kanalzahl, f.kanaele);
  EXPECT_EQ(z.abtastrate, f.rate);
  EXPECT_EQ(z.bitTiefe, f.bits);
  EXPECT_EQ(z.format, f.format);
  if (f.kanaele > 2) {
    ASSERT_TRUE(z.anordnung());
    const auto erwartet = anordnung(f.kanaele)->kanalmaske();
    // ALAC has one layout per channel count; it holds every standard one but
    // the quadraphonic (its 4-channel layout has a back centre instead).
    if (!(f.format == Format::alac && f.kanaele == 4)) {
      EXPECT_EQ(z.anordnung()->kanalmaske(), erwartet);
    }
  } else {
    EXPECT_FALSE(z.anordnung());
  }

  const Inhalt in = lies(p);
  ASSERT_EQ(in.kanaele.size(), size_t(f.kanaele));
  for (int c = 0; c < f.kanaele; ++c) {
    ASSERT_EQ(in.kanaele[size_t(c)].size(), size_t(rahmen));
    size_t abweichungen = 0;
    for (int64_t i = 0; i < rahmen; ++i) abweichungen += in.kanaele[size_t(c)][size_t(i)] != signal[size_t(c)][size_t(i)];
    EXPECT_EQ(abweichungen, 0u) << "Kanal " << c;
  }
  EXPECT_TRUE(endeLesbar(p));
  EXPECT_EQ(werkzeugUrteil(p, f.format, f.kanaele, f.rate, rahmen, f.bits == 24), "");
}

INSTANTIATE_TEST_SUITE_P(AlleFormate, Rundlauf, ::testing::ValuesIn(alleFaelle()), [](const auto& info) {
  const Fall& f = info.param;
  return rawValue(f.format) + std::to_string(f.bits) + "bit" + std::to_string(f.kanaele) + "k" +
         std::to_string(int(f.rate));
});

// Files of independent tools, read by the block reader and written back at
// their depth: the samples come back exactly.
TEST(RundlaufFremd, GanzzahligeQuellenBitgenau) {
  TESTHILFE_BRAUCHT_WERKZEUGE("sox", "flac");
  TempOrdner o;
  const std::string q = tontest::zitiere(o.pfad());
  ASSERT_EQ(tontest::fuehreAus("cd " + q +
                               " && sox -n -r 44100 -b 16 -c 2 a16.wav synth 0.2 pinknoise vol 0.5"
                               " && sox -n -r 96000 -b 24 -c 1 a24.aiff synth 0.1 whitenoise vol 0.7"
                               " && sox -n -r 48000 -b 24 -c 2 q24.wav synth 0.1 whitenoise vol 0.7"
                               " && flac -s -o a24.flac q24.wav"
                               " && sox -n -r 44100 -b 8 -c 1 a8.wav synth 0.1 whitenoise vol 0.7"),
            0);
  for (const char* name : {"a16.wav", "a24.aiff", "a24.flac", "a8.wav"}) {
    const std::string quelle = o / name;
    const Inhalt ein = lies(quelle);
    const Kopf k = kopf(quelle);
    for (Format ziel : {Format::flac, Format::wav, Format::aiff, Format::alac}) {
      if (ziel == Format::alac && k.bitTiefe == 8) continue;  // ALAC has no 8-bit form
      SCOPED_TRACE(std::string(name) + " -> " + rawValue(ziel));
      const std::string p = o / (std::string("aus_") + name + "." + endungFuer(ziel));
      Kopf zk = k;
      zk.format = ziel;
      Leser l(quelle, 4096);
      Schreiber s(p, zk, 4096);
      std::vector<std::vector<float>> puffer(size_t(k.kanalzahl), std::vector<float>(4096));
      std::vector<float> flach(size_t(4096 * k.kanalzahl));
      for (;;) {
        const int m = l.lies(puffer, 4096);
        if (m == 0) break;
        for (int c = 0; c < k.kanalzahl; ++c) std::copy_n(puffer[size_t(c)].begin(), m, flach.begin() + c * 4096);
        s.schreibe(flach.data(), 4096, k.kanalzahl, 0, m, 1.0f);
      }
      EXPECT_FALSE(l.gestolpert());
      EXPECT_EQ(l.fehlend(), 0);
      s.beende();
      const Inhalt aus = lies(p);
      EXPECT_EQ(aus.bitTiefe, k.bitTiefe);
      EXPECT_EQ(aus.kanaele, ein.kanaele);
    }
  }
}

// Sources deeper than integer PCM can hold: a 64-bit float WAV becomes 32-bit
// integer PCM, a 32-bit float one too; lossless codecs store 24 bits.
TEST(RundlaufFremd, FliesskommaQuellen) {
  TESTHILFE_BRAUCHT_WERKZEUGE("sox");
  TempOrdner o;
  const std::string q = tontest::zitiere(o.pfad());
  ASSERT_EQ(tontest::fuehreAus("cd " + q +
                               " && sox -n -r 48000 -c 2 -e floating-point -b 64 d.wav synth 0.1 sine 440 vol 0.5"
                               " && sox -n -r 48000 -c 2 -e floating-point -b 32 f.wav synth 0.1 sine 440 vol 0.5"),
            0);
  struct Fall {
    const char* quelle;
    int quellBits;
    Format ziel;
    int zielBits;
  } faelle[] = {
      {"d.wav", 64, Format::wav, 32},  {"d.wav", 64, Format::aiff, 32}, {"d.wav", 64, Format::flac, 24},
      {"d.wav", 64, Format::alac, 24}, {"f.wav", 32, Format::wav, 32},  {"f.wav", 32, Format::flac, 24},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(std::string(f.quelle) + " -> " + rawValue(f.ziel));
    Inhalt in = lies(o / f.quelle);
    EXPECT_EQ(in.bitTiefe, f.quellBits);
    in.format = f.ziel;
    const std::string p = o / (std::string("aus.") + endungFuer(f.ziel));
    schreibe(in, p);
    EXPECT_EQ(kopf(p).bitTiefe, f.zielBits);
    if (f.ziel == Format::wav && tontest::werkzeugDa("soxi")) {
      std::string aus;
      ASSERT_EQ(tontest::fuehreAus("soxi -e " + tontest::zitiere(p), &aus), 0);
      EXPECT_NE(aus.find("Signed Integer PCM"), std::string::npos) << aus;
    }
    const Inhalt zurueck = lies(p);
    ASSERT_EQ(zurueck.kanaele.size(), in.kanaele.size());
    const double schritt = 1.0 / double(int64_t(1) << (f.zielBits - 1));
    for (size_t c = 0; c < in.kanaele.size(); ++c) {
      ASSERT_EQ(zurueck.kanaele[c].size(), in.kanaele[c].size());
      for (size_t i = 0; i < in.kanaele[c].size(); ++i)
        ASSERT_NEAR(zurueck.kanaele[c][i], in.kanaele[c][i], schritt) << i;
    }
  }
}

TEST(RundlaufFremd, AifcBleibtAifc) {
  TESTHILFE_BRAUCHT_WERKZEUGE("sox", "ffprobe");
  // A result named .aifc is an AIFF-C file (form type AIFC), one named .aiff
  // a plain AIFF; at every depth sox and ffprobe open it as the integer PCM
  // it is, and it reads back sample for sample. 16-bit AIFF-C is stored
  // little-endian ("sowt"), wider AIFF-C big-endian under the standard
  // "NONE" (sox knows neither "in24" nor libsndfile's own "42n1"/"23ni").
  struct Fall {
    const char* name;
    int bits;
    const char* form;
    const char* kompression;  // empty for plain AIFF
    const char* codec;        // ffprobe's codec_name
  } faelle[] = {
      {"a16.aifc", 16, "AIFC", "sowt", "pcm_s16le"}, {"a24.aifc", 24, "AIFC", "NONE", "pcm_s24be"},
      {"a32.AIFC", 32, "AIFC", "NONE", "pcm_s32be"}, {"a24.aiff", 24, "AIFF", "", "pcm_s24be"},
      {"a16.aiff", 16, "AIFF", "", "pcm_s16be"},
  };
  TempOrdner o;
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    const Inhalt in(tontest::signal(2, 3000, 44100, f.bits), 44100, Format::aiff, f.bits);
    const std::string p = o / f.name;
    schreibe(in, p);
    const std::vector<uint8_t> b = tontest::liesBytes(p);
    ASSERT_GE(b.size(), 12u);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 12), f.form);
    const std::string bytes(b.begin(), b.end());
    const size_t comm = bytes.find("COMM");
    ASSERT_NE(comm, std::string::npos);
    if (*f.kompression) {
      EXPECT_EQ(bytes.substr(comm + 8 + 18, 4), f.kompression);
    }
    EXPECT_EQ(kopf(p).bitTiefe, f.bits);
    EXPECT_EQ(lies(p).kanaele, in.kanaele);
    // sox decodes the samples written (to raw little-endian integers).
    std::string aus;
    ASSERT_EQ(tontest::fuehreAus("sox " + tontest::zitiere(p) + " -t raw -e signed -b " + std::to_string(f.bits) +
                                     " -L -",
                                 &aus, false),
              0);
    const size_t breite = size_t(f.bits / 8);
    ASSERT_EQ(aus.size(), 3000 * 2 * breite);
    for (size_t i = 0; i < 3000 * 2; ++i) {
      int64_t v = 0;
      for (size_t k = 0; k < breite; ++k) v |= int64_t(uint8_t(aus[i * breite + k])) << (8 * k);
      if (v >= int64_t(1) << (f.bits - 1)) v -= int64_t(1) << f.bits;
      const double erwartet = double(in.kanaele[i % 2][i / 2]) * double(int64_t(1) << (f.bits - 1));
      ASSERT_EQ(double(v), erwartet) << i;
    }
    EXPECT_EQ(tontest::fuehreAus("ffprobe -v error -show_entries stream=codec_name,channels -of csv=p=0 " +
                                     tontest::zitiere(p),
                                 &aus),
              0);
    EXPECT_EQ(aus, std::string(f.codec) + ",2\n");
  }
}

// Copies a file's audio through the block reader and writer into a file of
// `ziel`'s format, with the source's header (its layout among it).
void kopiereTon(const std::string& quelle, const std::string& ziel, Format format) {
  Kopf k = kopf(quelle);
  k.format = format;
  const Inhalt in = lies(quelle);
  Schreiber s(ziel, k, 4096);
  std::vector<const float*> z;
  for (const auto& c : in.kanaele) z.push_back(c.data());
  s.schreibeKanaele(z.data(), int64_t(in.kanaele[0].size()));
  s.beende();
}

std::string anordnungLautFfprobe(const std::string& p) {
  std::string aus;
  tontest::fuehreAus("ffprobe -v error -show_entries stream=channel_layout -of csv=p=0 " + tontest::zitiere(p), &aus);
  while (!aus.empty() && (aus.back() == '\n' || aus.back() == '\r')) aus.pop_back();
  return aus;
}

// The standard layouts of three to eight channels (as ffmpeg names them),
// with back and with side surrounds, and their channel masks.
struct Standardanordnung {
  const char* name;
  uint32_t maske;
};
constexpr Standardanordnung standardanordnungen[] = {
    {"2.1", 0x00B},        {"3.0", 0x007}, {"3.0(back)", 0x103}, {"3.1", 0x00F},        {"4.0", 0x107},
    {"quad", 0x033},       {"quad(side)", 0x603}, {"4.1", 0x10F}, {"5.0", 0x037},       {"5.0(side)", 0x607},
    {"5.1", 0x03F},        {"5.1(side)", 0x60F},  {"6.1", 0x70F}, {"6.1(back)", 0x13F}, {"7.1", 0x63F},
    {"7.1(wide)", 0x0FF},
};

// A FLAC file that states no mask has the assignment of the FLAC format for
// its channel count (what libFLAC's decoder writes into a WAV it decodes).
uint32_t flacVorgabe(int kanaele) {
  static constexpr uint32_t vorgabe[] = {0, 0x4, 0x3, 0x7, 0x33, 0x607, 0x60F, 0x70F, 0x63F};
  return vorgabe[kanaele];
}

// 24-bit files of the layouts, made by ffmpeg in one run (a different level
// per channel): `endung` wav or aiff; the file of layout i is q<i>.<endung>.
std::vector<std::string> quellenIn(const TempOrdner& o, const std::vector<Standardanordnung>& anordnungen,
                                   const std::string& endung) {
  std::string filter = "[0]asplit=" + std::to_string(anordnungen.size());
  for (size_t i = 0; i < anordnungen.size(); ++i) filter += "[s" + std::to_string(i) + "]";
  std::string ausgaben;
  std::vector<std::string> pfade;
  for (size_t i = 0; i < anordnungen.size(); ++i) {
    const Standardanordnung& a = anordnungen[i];
    filter += ";[s" + std::to_string(i) + "]pan=" + a.name;
    for (int c = 0; c < std::popcount(a.maske); ++c)
      filter += "|c" + std::to_string(c) + "=" + std::to_string(0.1 * (c + 1)) + "*c0";
    filter += "[a" + std::to_string(i) + "]";
    pfade.push_back(o / ("q" + std::to_string(i) + "." + endung));
    ausgaben += " -map [a" + std::to_string(i) + "] -c:a " + (endung == "wav" ? "pcm_s24le " : "pcm_s24be ") +
                tontest::zitiere(pfade.back());
  }
  std::string aus;
  EXPECT_EQ(tontest::fuehreAus("ffmpeg -v error -y -f lavfi -i sine=f=440:d=0.05:sample_rate=48000 -filter_complex \"" +
                                   filter + "\"" + ausgaben,
                               &aus),
            0)
      << aus;
  return pfade;
}

// The channel mask of a WAVE_FORMAT_EXTENSIBLE file, read longhand.
std::optional<uint32_t> wavMaske(const std::string& p) {
  const std::vector<uint8_t> b = tontest::liesBytes(p);
  const std::string text(b.begin(), b.end());
  const size_t fmt = text.find("fmt ");
  if (fmt == std::string::npos || b.size() < fmt + 32 || b[fmt + 8] != 0xFE || b[fmt + 9] != 0xFF) return std::nullopt;
  return uint32_t(b[fmt + 28]) | uint32_t(b[fmt + 29]) << 8 | uint32_t(b[fmt + 30]) << 16 | uint32_t(b[fmt + 31]) << 24;
}

std::string maskenKommentar(const std::string& p) {
  std::string aus;
  tontest::fuehreAus("metaflac --show-tag=WAVEFORMATEXTENSIBLE_CHANNEL_MASK " + tontest::zitiere(p), &aus);
  return aus;
}

std::string maskenZeile(uint32_t maske) {
  char zeile[64];
  std::snprintf(zeile, sizeof zeile, "WAVEFORMATEXTENSIBLE_CHANNEL_MASK=0x%04X\n", unsigned(maske));
  return zeile;
}

// Every standard layout reaches a FLAC result as itself: ffprobe reads it
// there, and the reference decoder writes its mask into the WAV it decodes.
// The channel-mask comment is there exactly where the layout is not the one
// FLAC implies for the channel count.
TEST(RundlaufFremd, JedeStandardanordnungErreichtFlac) {
  TESTHILFE_BRAUCHT_WERKZEUGE("ffmpeg", "ffprobe", "flac", "metaflac");
  TempOrdner o;
  const std::vector<Standardanordnung> alle(std::begin(standardanordnungen), std::end(standardanordnungen));
  const std::vector<std::string> quellen = quellenIn(o, alle, "wav");
  for (size_t i = 0; i < alle.size(); ++i) {
    const Standardanordnung& a = alle[i];
    SCOPED_TRACE(a.name);
    ASSERT_EQ(kopf(quellen[i]).anordnung()->kanalmaske(), a.maske);
    const std::string p = o / "aus.flac";
    kopiereTon(quellen[i], p, Format::flac);

    EXPECT_EQ(anordnungLautFfprobe(p), a.name);
    const std::string wav = o / "flac-d.wav";
    std::string aus;
    ASSERT_EQ(tontest::fuehreAus("flac -s -d -f -o " + tontest::zitiere(wav) + " " + tontest::zitiere(p), &aus), 0)
        << aus;
    EXPECT_EQ(wavMaske(wav), a.maske);
    EXPECT_EQ(maskenKommentar(p), a.maske == flacVorgabe(std::popcount(a.maske)) ? "" : maskenZeile(a.maske));
    const Kopf zurueck = kopf(p);
    ASSERT_TRUE(zurueck.anordnung());
    EXPECT_EQ(zurueck.anordnung()->kanalmaske(), a.maske);
  }
}

// AIFF channel chunks that state 5.1 and 5.0 with back surrounds, by a layout
// tag (as ffmpeg writes them) or by a channel bitmap: the FLAC result states
// its mask, and ffprobe reads it as the back layout.
TEST(RundlaufFremd, AiffKanalstueckHintenErreichtFlac) {
  TESTHILFE_BRAUCHT_WERKZEUGE("ffmpeg", "ffprobe", "metaflac");
  TempOrdner o;
  const std::vector<Standardanordnung> hinten = {{"5.0", 0x037}, {"5.1", 0x03F}};
  const std::vector<std::string> quellen = quellenIn(o, hinten, "aiff");
  for (size_t i = 0; i < hinten.size(); ++i) {
    const Standardanordnung& a = hinten[i];
    const std::vector<uint8_t> roh = tontest::liesBytes(quellen[i]);
    const std::string text(roh.begin(), roh.end());
    const size_t chan = text.find("CHAN");
    ASSERT_NE(chan, std::string::npos);
    const uint32_t tag = uint32_t(roh[chan + 8]) << 24 | uint32_t(roh[chan + 9]) << 16 | uint32_t(roh[chan + 10]) << 8 |
                         roh[chan + 11];
    // ffmpeg names these layouts by the MPEG tags L R C (LFE) Ls Rs.
    ASSERT_EQ(tag, std::popcount(a.maske) == 6 ? Anordnung::tagMPEG_5_1_A : Anordnung::tagMPEG_5_0_A);
    for (const bool bitmap : {false, true}) {
      SCOPED_TRACE(std::string(a.name) + (bitmap ? ", bitmap" : ", layout tag"));
      std::vector<uint8_t> b = roh;
      if (bitmap) {
        const uint8_t feld[8] = {0, 1, 0, 0, 0, 0, 0, uint8_t(a.maske)};  // UseChannelBitmap, the mask
        std::copy(feld, feld + 8, b.begin() + long(chan) + 8);
      }
      const std::string quelle = o / "q.aiff";
      tontest::schreibeBytes(quelle, b);
      ASSERT_EQ(kopf(quelle).anordnung()->kanalmaske(), a.maske);

      const std::string p = o / "aus.flac";
      kopiereTon(quelle, p, Format::flac);
      EXPECT_EQ(anordnungLautFfprobe(p), a.name);
      EXPECT_EQ(maskenKommentar(p), maskenZeile(a.maske));
    }
  }
}

// Layouts beyond the standard ones: a WAV 5.1 with side surrounds keeps its
// mask through FLAC, WAV and AIFF.
TEST(RundlaufFremd, KanalmaskeBleibt) {
  TESTHILFE_BRAUCHT_WERKZEUGE("ffmpeg");
  TempOrdner o;
  const std::string quelle = o / "seite.wav";
  ASSERT_EQ(tontest::fuehreAus("ffmpeg -v error -f lavfi -i sine=f=440:d=0.05:sample_rate=48000 -af "
                               "\"pan=5.1(side)|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0\" -c:a pcm_s16le " +
                               tontest::zitiere(quelle)),
            0);
  const Kopf k = kopf(quelle);
  ASSERT_TRUE(k.anordnung());
  ASSERT_EQ(k.anordnung()->kanalmaske(), 0x60Fu);
  for (Format ziel : {Format::flac, Format::wav, Format::aiff}) {
    SCOPED_TRACE(rawValue(ziel));
    const std::string p = o / (std::string("aus.") + endungFuer(ziel));
    Kopf zk = k;
    zk.format = ziel;
    Schreiber s(p, zk, 4096);
    const Inhalt in = lies(quelle);
    std::vector<const float*> z;
    for (const auto& c : in.kanaele) z.push_back(c.data());
    s.schreibeKanaele(z.data(), int64_t(in.kanaele[0].size()));
    s.beende();
    const Kopf zurueck = kopf(p);
    ASSERT_TRUE(zurueck.anordnung());
    EXPECT_EQ(zurueck.anordnung()->kanalmaske(), 0x60Fu);
    std::string aus;
    tontest::fuehreAus("ffprobe -v error -show_entries stream=channel_layout -of csv=p=0 " + tontest::zitiere(p), &aus);
    if (ziel != Format::aiff) {
      EXPECT_NE(aus.find("5.1(side)"), std::string::npos) << aus;
    }
  }
}

}  // namespace
