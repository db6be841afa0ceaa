/*
 * Checks the measurement that estimates a recording's concert pitch together with a confidence,
 * from the small classification rules up to whole files. Synthetic signals of known tuning go in
 * as memory buffers or as WAV and FLAC files in a temporary folder, and the figures that come out
 * are compared with that tuning. Tests of the combining step skip audio and feed hand-made
 * results, so cluster, median and agreement can be worked out on paper. The long-file tests share
 * two generated WAV files whose segments differ in tuning, so the measured pitch reveals which
 * part was read.
 */
#include "ConverterKern/umrechnung/Messung.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>
#include <vector>

#include "ConverterKern/audio/Quelldatei.h"
#include "ConverterKern/testhilfe/Klangproben.h"
#include "ConverterKern/testhilfe/Quellproben.h"
#include "TovraneCore/Texte.h"
#include "Testhilfe/Testhilfe.h"

namespace {

using Messung::Ergebnis;
using Lage = Messung::Ergebnis::Lage;

// ---------------------------------------------------------------------------
// Fixtures

struct Ordner : testhilfe::TempOrdner {
  Ordner() : TempOrdner("messung-test") {}
};

// Writes the lowest `bytes` bytes of the value, least significant first, as WAV headers require
// whatever the machine's own byte order: 16 in four bytes becomes 10 00 00 00 in hex.
void le(std::ofstream& f, uint32_t wert, int bytes) {
  for (int i = 0; i < bytes; ++i) f.put(static_cast<char>((wert >> (8 * i)) & 0xFF));
}

// 16-bit PCM WAV, one array per channel (all of the first one's length).
void schreibeWav(const std::string& pfad, const std::vector<std::vector<float>>& kanaele, int rate) {
  std::ofstream f(pfad, std::ios::binary);
  const uint32_t c = static_cast<uint32_t>(kanaele.size());
  // The first channel sets the frame count, so the list must hold at least one channel.
  const uint32_t rahmen = static_cast<uint32_t>(kanaele[0].size());
  const uint32_t daten = rahmen * c * 2;
  f.write("RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: of the 44 header bytes 36 remain, plus the
  // samples.
  le(f, 36 + daten, 4);
  f.write("WAVEfmt ", 8);
  le(f, 16, 4);
  le(f, 1, 2);
  le(f, c, 2);
  le(f, static_cast<uint32_t>(rate), 4);
  le(f, static_cast<uint32_t>(rate) * c * 2, 4);
  le(f, c * 2, 2);
  le(f, 16, 2);
  f.write("data", 4);
  le(f, daten, 4);
  std::vector<char> puffer;
  puffer.reserve(daten);
  // Samples are interleaved: the outer loop runs over frames, the inner one over the channels of a
  // frame.
  for (uint32_t i = 0; i < rahmen; ++i)
    for (uint32_t k = 0; k < c; ++k) {
      // Without the clamp a sample beyond full scale would not fit into 16 bits; -1 and 1 become
      // -32767 and 32767.
      const float x = std::clamp(kanaele[k][i], -1.0f, 1.0f);
      const auto s = static_cast<int16_t>(std::lrint(x * 32767.0f));
      puffer.push_back(static_cast<char>(s & 0xFF));
      puffer.push_back(static_cast<char>((s >> 8) & 0xFF));
    }
  f.write(puffer.data(), static_cast<std::streamsize>(puffer.size()));
}

bool fuehreAus(const std::string& befehl) { return testhilfe::fuehreAus(befehl) == 0; }

// A WAV turned into FLAC with the flac tool.
void schreibeFlac(const std::string& pfad, const std::vector<std::vector<float>>& kanaele, int rate) {
  const std::string wav = pfad + ".wav";
  schreibeWav(wav, kanaele, rate);
  // A failing ASSERT leaves only this helper, not the calling test, and needs a function returning
  // void. The paths stand in single quotes, so they must not contain one. The WAV is complete by
  // now because the stream in schreibeWav closed when that function returned.
  ASSERT_TRUE(fuehreAus("flac -s -f -o '" + pfad + "' '" + wav + "'"));
  std::filesystem::remove(wav);
}

struct Abschnitt {
  double sekunden, hz;
};

// Mono sine segments one after another.
std::vector<float> stuecke(const std::vector<Abschnitt>& teile, double rate) {
  std::vector<float> v;
  // The phase runs on across segment borders, so the frequency changes without a jump in the
  // waveform that would add a click of its own.
  double phase = 0;
  for (const auto& t : teile) {
    // Each segment is rounded to whole frames by itself: 120.1 s at 4000 Hz gives 480400.
    const size_t n = static_cast<size_t>(std::llround(t.sekunden * rate));
    for (size_t i = 0; i < n; ++i) {
      v.push_back(static_cast<float>(0.4 * std::sin(phase)));
      phase += 2 * M_PI * t.hz / rate;
    }
  }
  return v;
}

Tondatei::Inhalt inhalt(std::vector<std::vector<float>> kanaele, double rate) {
  return Tondatei::Inhalt(std::move(kanaele), rate, Tondatei::Format::flac, 16);
}

// Builds a measuring point by hand, with cent derived from a4. The argument order differs from the
// constructor's: here the scatter comes before the share with tone, there after it. The share read
// has no constructor argument and is set afterwards.
Ergebnis mit(double a4, double sicherheit, double streuung = 0, double mitTon = 1, double gelesen = 1) {
  Ergebnis e(a4, 1200 * std::log2(a4 / 440), sicherheit, mitTon, streuung);
  e.anteilGelesen = gelesen;
  return e;
}

// ---------------------------------------------------------------------------
// The record and the small rules

TEST(Messung, ErgebnisGrundwerteUndLage) {
  const Ergebnis e(432, -31.77, 0.5, 0.9, 12);
  EXPECT_EQ(e.anteilGelesen, 1.0);
  EXPECT_EQ(e.anteilEinig, 0.0);
  EXPECT_EQ(e.streuungCent, 12.0);
  struct Fall {
    double mitTon, sicherheit;
    Lage lage;
  };
  // The share with tone decides first: at 0 even full confidence is `nichts`. Both limits belong
  // to the better side, so 0.05 with 0.35 is already `sicher`, while 0.3499 is not.
  for (const Fall& f : {Fall{0.0, 1.0, Lage::nichts}, Fall{0.0499, 0.9, Lage::nichts}, Fall{0.05, 0.35, Lage::sicher},
                        Fall{0.05, 0.3499, Lage::unsicher}, Fall{1.0, 0.0, Lage::unsicher}}) {
    const Ergebnis r(440, 0, f.sicherheit, f.mitTon, 0);
    EXPECT_EQ(r.lage(), f.lage) << f.mitTon << " / " << f.sicherheit;
    EXPECT_EQ(r.istSicher(), f.sicherheit >= 0.35);
  }
  // The enumerators are ordered from best to worst, so reordering them fails here.
  EXPECT_LT(Lage::sicher, Lage::unsicher);
  EXPECT_LT(Lage::unsicher, Lage::nichts);
  EXPECT_STREQ(Messung::rawValue(Lage::unsicher), "unsicher");
}

TEST(Messung, StellenFuerStunden) {
  struct Fall {
    double stunden;
    int stellen;
  };
  // The figures fit three points per hour, rounded down and held within 5 ... 12: 3.9 h gives 11.7
  // and so 11, 1.99 h gives 5.97 and so 5. Negative and NaN durations get the minimum, an infinite
  // one the maximum.
  for (const Fall& f : {Fall{0.0, 5}, Fall{0.5, 5}, Fall{1.99, 5}, Fall{2.0, 6}, Fall{3.9, 11}, Fall{4.0, 12},
                        Fall{10, 12}, Fall{-1, 5}, Fall{std::nan(""), 5},
                        Fall{std::numeric_limits<double>::infinity(), 12}}) {
    EXPECT_EQ(Messung::stellenFuer(f.stunden), f.stellen) << f.stunden;
  }
}

TEST(Messung, StreuungIn) {
  struct Fall {
    std::vector<double> werte;
    double cent;
  };
  // The scatter is the distance in cents from the lowest to the highest value, whatever their
  // order. Zero and negative values are ignored, and with fewer than two values left it is 0.
  for (const Fall& f : {Fall{{440, 0, 445}, 1200 * std::log2(445.0 / 440)}, Fall{{440}, 0}, Fall{{}, 0},
                        Fall{{0, -3, 440}, 0}, Fall{{432, 440, 436}, 1200 * std::log2(440.0 / 432)}}) {
    EXPECT_NEAR(Messung::streuungIn(f.werte), f.cent, 1e-9);
  }
  EXPECT_NEAR(Messung::streuungIn({440, 0, 445}), 19.6, 0.05);
}

TEST(Messung, SpracheVerdacht) {
  struct Fall {
    double mitTon, sicherheit, streuung;
    bool sprache;
  };
  // All three conditions must hold: share with tone above 0.5, confidence below 0.08, scatter of
  // at least 50 cents. The rows sit just on either side of these limits; only the scatter limit
  // itself counts as met.
  for (const Fall& f : {Fall{0.9, 0.02, 50.0, true}, Fall{0.9, 0.02, 49.99, false}, Fall{0.5, 0.02, 80, false},
                        Fall{0.51, 0.0, 80, true}, Fall{0.9, 0.08, 80, false}, Fall{0.9, 0.0799, 80, true}}) {
    EXPECT_EQ(Messung::istWahrscheinlichSprache(Ergebnis(440, 0, f.sicherheit, f.mitTon, f.streuung)), f.sprache)
        << f.mitTon << " " << f.sicherheit << " " << f.streuung;
  }
}

// ---------------------------------------------------------------------------
// Combining measuring points

TEST(MessungZusammen, GroessterHaufenUndSeinMedian) {
  // Five sure, one unsure: 440.1 ... 441.0 is the largest cluster.
  const std::vector<Ergebnis> punkte = {mit(443.5, 0.6, 30), mit(440.6, 0.5, 10), mit(440.1, 0.9, 20, 0.8, 0.95),
                                        mit(432.0, 0.1), mit(441.0, 0.4, 40), mit(444.0, 0.7)};
  // Sorted, the sure points are 440.1, 440.6, 441.0, 443.5 and 444.0. The first three lie within 2
  // Hz of 440.1 and form the cluster, with 440.6 in its middle.
  const Ergebnis r = Messung::zusammen(punkte);
  EXPECT_DOUBLE_EQ(r.a4Hz, 440.6);
  EXPECT_NEAR(r.cent, 1200 * std::log2(440.6 / 440), 1e-9);
  // The unsure point counts in the denominator: 3 of 6 points agree, not 3 of 5.
  EXPECT_DOUBLE_EQ(r.anteilEinig, 0.5);
  EXPECT_DOUBLE_EQ(r.sicherheit, 0.9);  // agreement 0.5 keeps the best confidence
  // The shares with tone and read are the lowest among the points, not their mean.
  EXPECT_DOUBLE_EQ(r.anteilMitTon, 0.8);
  EXPECT_DOUBLE_EQ(r.anteilGelesen, 0.95);
  // Scatters of the sure points within 2 Hz of 440.6: 10, 20, 40 -> 20.
  EXPECT_DOUBLE_EQ(r.streuungCent, 20);
}

TEST(MessungZusammen, FaelleDerEinigkeit) {
  struct Fall {
    const char* name;
    std::vector<Ergebnis> punkte;
    double a4, sicherheit, einig, streuung;
  };
  // The last four numbers are the expected pitch, confidence, agreement and scatter. In the even
  // cluster 440.0, 440.5, 441.0, 441.5 the median is element 4 / 2 = 2, counted from 0, which is
  // 441.0; the scatters 1, 2, 3, 4 give 3 the same way. With three of seven agreeing, 3 / 7 is
  // below one half and the best confidence 0.8 shrinks to about 0.343. In the last row 442.9 is
  // 2.5 Hz and 437.5 is 2.9 Hz from the median 440.4, so the scatters 100 and 200 drop out.
  const std::vector<Fall> faelle = {
      {"no two within 2 Hz: first cluster, confidence 0",
       {mit(440, 0.5), mit(436, 0.6), mit(432, 0.4), mit(444, 0.8)}, 432.0, 0.0, 0.25, 0},
      {"even cluster gives the upper median",
       {mit(441.5, 0.5, 4), mit(440.0, 0.5, 1), mit(441.0, 0.5, 3), mit(440.5, 0.5, 2)}, 441.0, 0.5, 1.0, 3},
      {"three of seven agree: confidence scaled by agreement",
       {mit(440.1, 0.4), mit(440.5, 0.8), mit(441.0, 0.5), mit(446, 0.6), mit(430, 0.1), mit(430, 0.1), mit(430, 0.1)},
       440.5, 0.8 * 3 / 7, 3.0 / 7, 0},
      {"ties between clusters go to the lower start",
       {mit(445, 0.5), mit(446, 0.5), mit(440, 0.5), mit(441, 0.5)}, 441.0, 0.5, 0.5, 0},
      {"the cluster edge at exactly 2 Hz belongs to it",
       {mit(440, 0.5), mit(442, 0.5), mit(442.5, 0.5)}, 442.0, 0.5, 2.0 / 3, 0},
      {"scatter only from points within 2 Hz of the median",
       {mit(440, 0.5, 5), mit(440.4, 0.5, 7), mit(441, 0.5, 9), mit(442.9, 0.5, 100), mit(437.5, 0.5, 200)},
       440.4, 0.5, 0.6, 7},
  };
  for (const auto& f : faelle) {
    const Ergebnis r = Messung::zusammen(f.punkte);
    EXPECT_DOUBLE_EQ(r.a4Hz, f.a4) << f.name;
    // Confidence and agreement come from divisions such as 3 / 7, hence a tiny tolerance.
    EXPECT_NEAR(r.sicherheit, f.sicherheit, 1e-12) << f.name;
    EXPECT_NEAR(r.anteilEinig, f.einig, 1e-12) << f.name;
    EXPECT_DOUBLE_EQ(r.streuungCent, f.streuung) << f.name;
  }
}

TEST(MessungZusammen, HoechstensZweiSichereNehmenDenBesten) {
  // The best is the first of equally high confidences.
  const std::vector<Ergebnis> punkte = {mit(436, 0.2, 5, 0.7), mit(441, 0.6, 11, 0.9, 0.8), mit(449, 0.6, 13),
                                        mit(430, 0.1)};
  // Only 441 and 449 reach the confidence limit of 0.35, too few to look for a cluster.
  const Ergebnis r = Messung::zusammen(punkte);
  EXPECT_DOUBLE_EQ(r.a4Hz, 441);
  EXPECT_DOUBLE_EQ(r.cent, 1200 * std::log2(441.0 / 440));
  // Two of the four points are sure, so the confidence 0.6 is multiplied by 0.5 and ends at 0.3.
  EXPECT_DOUBLE_EQ(r.sicherheit, 0.6 * 0.5);
  EXPECT_DOUBLE_EQ(r.anteilEinig, 0.5);
  EXPECT_DOUBLE_EQ(r.streuungCent, 11);
  // The shares are those of the chosen point itself; the 0.7 of the unsure point at 436 does not
  // pull them down.
  EXPECT_DOUBLE_EQ(r.anteilMitTon, 0.9);
  EXPECT_DOUBLE_EQ(r.anteilGelesen, 0.8);

  // With no sure point the most confident one still supplies the pitch, but 0 of 2 are sure, so
  // the confidence becomes 0.
  const Ergebnis keiner = Messung::zusammen({mit(436, 0.1), mit(441, 0.3)});
  EXPECT_DOUBLE_EQ(keiner.a4Hz, 441);
  EXPECT_EQ(keiner.sicherheit, 0.0);
  EXPECT_EQ(keiner.anteilEinig, 0.0);

  // No points at all must give the neutral 440 Hz, not a failure.
  const Ergebnis leer = Messung::zusammen({});
  EXPECT_EQ(leer.a4Hz, 440.0);
  EXPECT_EQ(leer.sicherheit, 0.0);
}

// ---------------------------------------------------------------------------
// Audio in memory

TEST(MessungImSpeicher, OhneBrauchbareDatenNeutral) {
  // In turn: no channel, an empty channel, an empty first channel beside a filled second one, a
  // rate of 0 and a rate of NaN. The last two carry a real tone, so the rate alone must lead to
  // the neutral result.
  const std::vector<Tondatei::Inhalt> faelle = {
      inhalt({}, 44100), inhalt({{}}, 44100), inhalt({{}, {0.5f, 0.5f}}, 44100),
      inhalt({Klangproben::sinus(432, 1)}, 0), inhalt({Klangproben::sinus(432, 1)}, std::nan(""))};
  for (const auto& f : faelle) {
    const Ergebnis r = Messung::miss(f);
    EXPECT_EQ(r, Ergebnis(440, 0, 0, 0, 0));
  }
}

TEST(MessungImSpeicher, StilleIstNichts) {
  // Unlike the cases above, this input is valid and gets analysed; it is the missing tone that
  // yields `nichts`.
  const Ergebnis r = Messung::miss(inhalt({std::vector<float>(5 * 44100, 0.0f), std::vector<float>(5 * 44100, 0.0f)}, 44100));
  EXPECT_EQ(r.a4Hz, 440.0);
  EXPECT_EQ(r.sicherheit, 0.0);
  EXPECT_EQ(r.anteilMitTon, 0.0);
  EXPECT_EQ(r.lage(), Lage::nichts);
}

// Chord progressions of harmonic tones with vibrato and noise, in stereo
// with the channels at different levels.
TEST(MessungImSpeicher, AkkordeTreffenIhreStimmung) {
  // All these tunings lie within half a semitone of 440 Hz, about 427.5 ... 452.9, where the
  // reading is unambiguous.
  for (double a4 : {430.0, 432.0, 436.7, 440.0, 443.2, 447.0, 450.0}) {
    Klangproben::Klang k;
    k.a4 = a4;
    k.abfall = 2.5;
    k.obertoene = 6;
    k.vibratoCent = 8;
    k.saat = static_cast<uint32_t>(a4 * 10);
    const auto links = Klangproben::akkorde(k);
    auto rechts = links;
    // Scaling changes the level but not the pitch, so unequal channels must not move the result.
    for (auto& s : rechts) s *= 0.6f;
    const Ergebnis r = Messung::miss(inhalt({links, rechts}, k.rate));
    EXPECT_NEAR(r.a4Hz, a4, 0.3) << a4;
    EXPECT_NEAR(r.cent, 1200 * std::log2(r.a4Hz / 440), 1e-6);
    EXPECT_EQ(r.lage(), Lage::sicher) << a4 << ": " << r.sicherheit;
    EXPECT_GT(r.anteilMitTon, 0.95);
    EXPECT_EQ(r.anteilGelesen, 1.0);
  }
}

// Only the position within the semitone is measured: a tuning more than half
// a semitone away from 440 Hz reads as its neighbour a semitone up or down.
TEST(MessungImSpeicher, JenseitsEinesHalbenHalbtonsDerNachbar) {
  for (double a4 : {425.0, 455.0}) {
    Klangproben::Klang k;
    k.a4 = a4;
    k.abfall = 2.5;
    const Ergebnis r = Messung::miss(inhalt({Klangproben::akkorde(k)}, k.rate));
    // 425 Hz is 60 cents below 440 and reads a semitone higher, as about 450.3 Hz or +40 cents;
    // 455 Hz is 58 cents above and reads as about 429.5 Hz or -42 cents.
    const double nachbar = a4 < 440 ? a4 * std::exp2(1.0 / 12) : a4 / std::exp2(1.0 / 12);
    EXPECT_NEAR(r.a4Hz, nachbar, 0.3) << a4;
    // The range is half open: -50 is a possible reading, +50 is not.
    EXPECT_GE(r.cent, -50);
    EXPECT_LT(r.cent, 50);
  }
}

TEST(MessungImSpeicher, SweepUndRauschenSindUnsicher) {
  const std::vector<std::pair<const char*, std::vector<float>>> faelle = {
      {"log sweep 20 Hz - 20 kHz, 8 s", Klangproben::sweep(20, 20000, 8)},
      {"log sweep 20 Hz - 20 kHz, 10 s", Klangproben::sweep(20, 20000, 10)},
      {"log sweep 50 Hz - 1 kHz, 6 s", Klangproben::sweep(50, 1000, 6)},
      {"noise 6 s", Klangproben::rauschen(6, 44100, 0.2, 2)},
      {"noise 8 s", Klangproben::rauschen(8, 44100, 0.2, 5)},
  };
  for (const auto& [name, signal] : faelle) {
    const Ergebnis r = Messung::miss(inhalt({signal}, 44100));
    EXPECT_EQ(r.lage(), Lage::unsicher) << name << ": " << r.sicherheit;
    // The high share with tone shows that `unsicher` comes from low confidence; too little tone
    // would have given `nichts`.
    EXPECT_GT(r.anteilMitTon, 0.9) << name;
  }
}

// The in-memory measurement takes 90 seconds from the middle. Shorter
// channels add nothing past their end.
TEST(MessungImSpeicher, NeunzigSekundenAusDerMitte) {
  const double rate = 4000;
  // Of 190 s the middle 90 are 50 ... 140 s, wholly inside the 445 Hz segment at 40 ... 150 s.
  // Reading from the start would meet 432 Hz instead.
  const auto mono = stuecke({{40, 432}, {110, 445}, {40, 432}}, rate);
  const Ergebnis r = Messung::miss(inhalt({mono}, rate));
  EXPECT_NEAR(r.a4Hz, 445, 0.2);
  EXPECT_TRUE(r.istSicher());

  auto kurz = mono;
  // A third of the length ends at about 63.3 s, so this channel stops in the middle of the
  // measured range.
  kurz.resize(mono.size() / 3);
  const Ergebnis zwei = Messung::miss(inhalt({mono, kurz}, rate));
  EXPECT_NEAR(zwei.a4Hz, 445, 0.2);
}

// ---------------------------------------------------------------------------
// Files

TEST(MessungDatei, KurzeDateiWirdGanzVonVorneGelesen) {
  Ordner o;
  const double rate = 8000;
  Klangproben::Klang k;
  k.rate = rate;
  k.a4 = 438;
  k.sekunden = 6;
  k.abfall = 2.5;
  auto mono = Klangproben::akkorde(k);
  mono.resize(static_cast<size_t>(30 * rate), 0.0f);  // 6 s of music, then 24 s of silence
  const std::string pfad = o / "kurz.flac";
  schreibeFlac(pfad, {mono, mono}, static_cast<int>(rate));
  // The file is shorter than the 90 s asked for. All 30 s are read, and the 6 s of music make up a
  // share of 0.2.
  const Ergebnis r = Messung::miss(pfad, 90);
  EXPECT_EQ(r.anteilGelesen, 1.0);
  EXPECT_NEAR(r.anteilMitTon, 6.0 / 30, 0.03);
  EXPECT_NEAR(r.a4Hz, 438, 0.3);

  // An endless excerpt reads the whole file, once or at every point.
  const Ergebnis ganz = Messung::miss(pfad, std::numeric_limits<double>::infinity());
  EXPECT_EQ(ganz, r);
  Tondatei::Kopf kopf = Tondatei::kopf(pfad);
  // At 30 s this path is not taken by itself, so it is called directly. Each point asks for an
  // endless excerpt and gets the whole file, which keeps the share with tone at 0.2.
  const Ergebnis punkte = Messung::missMehrfach(pfad, kopf, std::numeric_limits<double>::infinity());
  EXPECT_EQ(punkte.anteilGelesen, 1.0);
  EXPECT_NEAR(punkte.anteilMitTon, 6.0 / 30, 0.03);
}

TEST(MessungDatei, KopfVersprichtMehrAlsDieDateiHat) {
  Ordner o;
  const std::string pfad = o / "abgeschnitten.flac";
  schreibeFlac(pfad, {Klangproben::sinus(436, 20, 8000)}, 8000);
  // The header at the front survives the cut and still promises 20 s. The bounds below are wide
  // because compressed bytes do not map evenly to time.
  std::filesystem::resize_file(pfad, std::filesystem::file_size(pfad) / 2);
  const Ergebnis r = Messung::miss(pfad, 90);
  EXPECT_GT(r.anteilGelesen, 0.2);
  EXPECT_LT(r.anteilGelesen, 0.8);
}

TEST(MessungDatei, NichtLesbareDateienWerfen) {
  Ordner o;
  const std::string text = o / "kein-ton.flac";
  // The temporary stream closes at the end of the statement, so the text is on disk before it is
  // read.
  std::ofstream(text) << "Das ist kein Ton.";
  // Two of these paths do not exist, one of them with an unknown extension; the third exists but
  // holds no audio.
  for (const std::string& pfad : {o / "fehlt.flac", text, o / "unbekannt.xyz"}) {
    EXPECT_THROW(Messung::miss(pfad, 90), std::runtime_error) << pfad;
    EXPECT_THROW(Messung::missEinmal(pfad, 90), std::runtime_error) << pfad;
  }
}

// The measurement as readers of their own give it, one for each excerpt:
// from the middle, or at the points of a long file.
Ergebnis ausEigenenLesern(const std::string& pfad, double sekunden) {
  const Tondatei::Kopf k = Tondatei::kopf(pfad);
  const double dauer = static_cast<double>(k.laenge) / k.abtastrate;
  // A rate of 0 makes the duration infinite or NaN, so the rate is tested first and such a file
  // takes the single excerpt.
  if (!(k.abtastrate > 0 && dauer > Messung::mehrfachAb)) return Messung::missEinmal(pfad, sekunden);
  const int stellen = Messung::stellenFuer(dauer / 3600.0);
  // The requested seconds are shared among the points, 90 over 5 being 18 each, but no point gets
  // less than the minimum.
  const double jeStelle = std::max(Messung::jeStelleMindestens, sekunden / stellen);
  const auto halb = static_cast<int64_t>(jeStelle * 0.5 * k.abtastrate);
  std::vector<Ergebnis> punkte;
  for (int i = 0; i < stellen; ++i) {
    // Each point sits in the middle of its equal part of the file: with five points at 10, 30, 50,
    // 70 and 90 percent.
    const auto mitte = static_cast<int64_t>((i + 0.5) / stellen * static_cast<double>(k.laenge));
    // An excerpt reaching back before the start of the file begins at frame 0 instead.
    punkte.push_back(Messung::missEinmal(pfad, jeStelle, mitte > halb ? mitte - halb : 0));
  }
  return Messung::zusammen(punkte);
}

// A measurement, or the text of its error.
template <class F>
std::string ergebnisOderFehler(F&& miss) {
  // Turning errors into text lets files that cannot be measured be compared as well: both ways
  // must then fail with the same message. Seventeen significant digits tell any two different
  // doubles apart, so equal strings mean equal figures.
  try {
    const Ergebnis r = miss();
    return Texte::formatiere("%.17g %.17g %.17g %.17g %.17g %.17g %.17g", r.a4Hz, r.cent, r.sicherheit, r.anteilMitTon,
                             r.anteilGelesen, r.anteilEinig, r.streuungCent);
  } catch (const std::exception& e) {
    return e.what();
  }
}

TEST(MessungDatei, EinmalGeoeffnetWieMitEigenenLesern) {
  // Through a source opened once, after the checks the decision makes on it
  // first (tags, header, end): the very figures of readers of their own,
  // to the last bit, in every format (lossy decoders carry state from what
  // they read before). So does the measurement of a path.
  TESTHILFE_BRAUCHT_WERKZEUGE("sox", "ffmpeg");
  Ordner o;
  for (const quellproben::Quellprobe& q : quellproben::alle(o.pfad())) {
    const std::string erwartet = ergebnisOderFehler([&] { return ausEigenenLesern(q.pfad, 90); });
    EXPECT_EQ(ergebnisOderFehler([&] { return Messung::miss(q.pfad, 90); }), erwartet) << q.was;
    Tondatei::Quelldatei quelle(q.pfad);
    // These results are not used; the calls are here to move the source's reading state before the
    // measurement starts.
    quelle.etiketten();
    quelle.pruefe();
    // A probe may have an unreadable header. The exception is dropped here so that the comparison
    // below still runs and checks the error the measurement itself reports.
    try {
      quelle.kopf();
    } catch (const std::exception&) {
    }
    quelle.endeLesbar();
    EXPECT_EQ(ergebnisOderFehler([&] { return Messung::miss(quelle, 90); }), erwartet) << q.was;
  }
}

// Up to 600 s one excerpt from the middle; beyond that 5 points whose results
// are clustered. Segments of different tunings show which parts were read.
class MessungLang : public ::testing::Test {
 protected:
  // The low rate keeps ten minutes of 16-bit mono at 4.8 MB, and all tones used lie far below its
  // 2000 Hz limit.
  static constexpr double rate = 4000;
  // Runs once for all tests of the suite. GoogleTest creates a new fixture object for each test,
  // so the folder hangs on a static pointer instead of a member.
  static void SetUpTestSuite() {
    ordner_ = new Ordner;
    // Points of a 600.1 s file are centred at 60, 180, 300, 420, 540 s.
    auto teile = std::vector<Abschnitt>{{120, 441}, {120, 446}, {120, 430}, {120, 440.5}, {120, 440}};
    schreibeWav(*ordner_ / "600.wav", {stuecke(teile, rate)}, static_cast<int>(rate));
    // 0.1 s adds 400 frames, just enough to pass the 600 s limit and switch to several points.
    teile.back().sekunden += 0.1;
    schreibeWav(*ordner_ / "600.1.wav", {stuecke(teile, rate)}, static_cast<int>(rate));
  }
  static void TearDownTestSuite() { delete ordner_; }
  static Ordner* ordner_;
};
Ordner* MessungLang::ordner_ = nullptr;

TEST_F(MessungLang, GenauZehnMinutenEinmalAusDerMitte) {
  const Ergebnis r = Messung::miss(*ordner_ / "600.wav", 90);
  // The middle 90 s are 255 ... 345 s, inside the 430 Hz segment at 240 ... 360 s. The agreement
  // of 0 shows that no points were combined.
  EXPECT_NEAR(r.a4Hz, 430, 0.2);
  EXPECT_EQ(r.anteilEinig, 0.0);
  EXPECT_EQ(r.anteilGelesen, 1.0);
  EXPECT_TRUE(r.istSicher());
}

TEST_F(MessungLang, LaengerAnFuenfStellen) {
  const Ergebnis r = Messung::miss(*ordner_ / "600.1.wav", 90);
  // Sure points 441, 446, 430, 440.5, 440: the cluster 440 ... 441, median 440.5.
  EXPECT_NEAR(r.a4Hz, 440.5, 0.2);
  // Three of five points lie in the cluster; 446 and 430 are sure but outside it.
  EXPECT_DOUBLE_EQ(r.anteilEinig, 0.6);
  EXPECT_TRUE(r.istSicher());
  EXPECT_EQ(r.anteilGelesen, 1.0);
  EXPECT_EQ(r, Messung::missMehrfach(*ordner_ / "600.1.wav", Tondatei::kopf(*ordner_ / "600.1.wav"), 90));
}

TEST_F(MessungLang, AbEinerStartprobe) {
  const std::string pfad = *ordner_ / "600.wav";
  // 130 ... 150 s lies inside the second segment, 120 ... 240 s, which is tuned to 446 Hz.
  const Ergebnis r = Messung::missEinmal(pfad, 20, static_cast<int64_t>(130 * rate));
  EXPECT_NEAR(r.a4Hz, 446, 0.2);
  EXPECT_EQ(r.anteilGelesen, 1.0);
  // A start past the end reads the last frame only.
  const Ergebnis ende = Messung::missEinmal(pfad, 20, static_cast<int64_t>(10000 * rate));
  // One frame of the 80000 planned is a share of 0.0000125.
  EXPECT_LT(ende.anteilGelesen, 0.001);
  EXPECT_EQ(ende.sicherheit, 0.0);
  // No length plans nothing.
  const Ergebnis nichts = Messung::missEinmal(pfad, 0);
  EXPECT_EQ(nichts, Ergebnis(440, 0, 0, 0, 0));
  // A NaN length must behave like 0 and not reach the frame arithmetic as a number.
  EXPECT_EQ(Messung::missEinmal(pfad, std::nan("")), nichts);
}

// Workers measure files at once; every result equals the one measured alone.
TEST_F(MessungLang, GleichzeitigWieEinzeln) {
  const std::vector<std::string> pfade = {*ordner_ / "600.1.wav", *ordner_ / "600.wav", *ordner_ / "600.1.wav",
                                          *ordner_ / "600.wav"};
  // `parallel` gets its full size before any thread starts, so each thread writes to its own
  // element and nothing is reallocated meanwhile.
  std::vector<Ergebnis> einzeln, parallel(pfade.size());
  for (const auto& p : pfade) einzeln.push_back(Messung::miss(p, 90));
  std::vector<std::thread> faeden;
  // i is captured by value because the loop changes it while threads run. Each file appears twice
  // in the list, so two threads may read the same one at once.
  for (size_t i = 0; i < pfade.size(); ++i) faeden.emplace_back([&, i] { parallel[i] = Messung::miss(pfade[i], 90); });
  // Joining all threads first makes their results complete and visible to the comparison.
  for (auto& f : faeden) f.join();
  for (size_t i = 0; i < pfade.size(); ++i) EXPECT_EQ(parallel[i], einzeln[i]) << pfade[i];
}

}  // namespace
