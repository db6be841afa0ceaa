/*
 * Checks decisions and arithmetic that work on plain values, then the helpers that read and
 * silence raw audio buffers. The first tests call decision functions with tables of inputs around
 * each threshold, including NaN, infinity and the ends of the 64-bit range, so no clock or sound
 * device is involved. The buffer tests build lists with `Liste`, pass their address, record count
 * and stride to the helpers, and compare the samples afterwards. Samples start as 7 and silence is
 * 0, so a write in the wrong place, even one sample behind a record, shows up.
 */
#include "TovraneCore/Fernsteuerung/Aufsicht.h"
#include "TovraneCore/Fernsteuerung/Ausgabepuffer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <cstring>
#include <vector>

namespace {

// NaN makes every ordered comparison false, so these rows show which way a threshold falls when
// the time is unknown.
constexpr double nan_ = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr std::int64_t groesste = std::numeric_limits<std::int64_t>::max();

// The rows fix an order of precedence. A dead tap comes first: fewer than three losses rebuild,
// three give up, whatever the other values say. With a live tap a moving counter means carry on. A
// standing counter leads to action when something else plays, nothing rests and the silence count
// has reached three; then stummNeu decides between rebuilding (2) and giving up (3).
TEST(FernsteuerungAufsicht, Wachhund) {
  using Wachhund::Schritt;
  struct {
    bool tapLebt, zaehlerSteht;
    std::int64_t verloren;
    bool andere, ruht;
    std::int64_t stumm, stummNeu;
    Schritt erwartet;
  } faelle[] = {
      {false, false, 2, false, false, 0, 0, Schritt::neuAufbauen},
      {false, true, 3, true, true, 9, 9, Schritt::aufgeben},
      {false, false, 0, false, false, 0, 0, Schritt::neuAufbauen},
      {true, false, 9, true, false, 9, 9, Schritt::weiter},
      {true, true, 0, true, false, 2, 0, Schritt::abwarten},
      {true, true, 0, true, false, 3, 2, Schritt::neuAufbauen},
      {true, true, 0, true, false, 3, 3, Schritt::aufgeben},
      {true, true, 0, true, true, 3, 2, Schritt::abwarten},  // resting
      {true, true, 0, true, true, 3, 3, Schritt::abwarten},
      {true, true, 0, false, false, 99, 99, Schritt::abwarten},  // nobody plays
  };
  for (const auto& f : faelle)
    EXPECT_EQ(Wachhund::entscheide(f.tapLebt, f.zaehlerSteht, f.verloren, f.andere, f.ruht, f.stumm, f.stummNeu),
              f.erwartet)
        << f.tapLebt << f.zaehlerSteht << f.verloren << f.andere << f.ruht << f.stumm << f.stummNeu;
}

// The wait starts at 30 and doubles per attempt up to 900: attempt 4 gives 480, attempt 5 would
// give 960 and is capped. Negative numbers count as 0. The rows at 30, 31 and the integer limits
// guard against doubling or shifting by an unbounded count.
TEST(FernsteuerungAufsicht, WiederversuchAbstand) {
  struct {
    std::int64_t n;
    double abstand;
  } faelle[] = {{-1, 30},  {0, 30},   {1, 60},   {2, 120},   {3, 240},  {4, 480},
                {5, 900},  {6, 900},  {30, 900}, {31, 900},  {groesste, 900}, {std::numeric_limits<std::int64_t>::min(), 30}};
  for (const auto& f : faelle) EXPECT_EQ(Wiederversuch::abstand(f.n), f.abstand) << f.n;
}

// versucheIn counts the attempts due up to time t, counting one due exactly at t. They fall at 30,
// 90, 210, 450, 930 and 1830, then every 900: 2730 is the seventh, and 1830 + 900 x 1000 gives
// 1006. NaN and negative times give 0.
TEST(FernsteuerungAufsicht, WiederversuchZeitplan) {
  struct {
    double t;
    std::int64_t versuche;
  } faelle[] = {
      {-1, 0},     {0, 0},      {29.9, 0},   {30, 1},     {89.9, 1},   {90, 2},
      {209.99, 2}, {210, 3},    {450, 4},    {929.9, 4},  {930, 5},    {1829.9, 5},
      {1830, 6},   {2729.9, 6}, {2730, 7},   {3630, 8},   {1830 + 900.0 * 1000, 1006},
      {nan_, 0},   {-inf, 0},   {inf, groesste}, {1e300, groesste}, {std::numeric_limits<double>::max(), groesste},
      {1e19 * 900, groesste}, {9e18 * 900, 6 + 9000000000000000000},
  };
  // Counts beyond 64 bits saturate. 1e19 intervals do not fit, 9e18 do; at that size neighbouring
  // doubles are 1048576 apart, so subtracting 1830 changes nothing and the result is exactly 6 +
  // 9e18.
  for (const auto& f : faelle) EXPECT_EQ(Wiederversuch::versucheIn(f.t), f.versuche) << f.t;

  // The schedule agrees with the waits added up one by one.
  double start = Wiederversuch::ersterAbstand;
  // `start` is the moment of attempt i and moves on by the wait that follows it: 30, then 30 + 60
  // = 90. The sums are whole numbers a double holds exactly, so testing the neighbouring double
  // just below each moment is reliable.
  for (std::int64_t i = 1; i <= 40; ++i) {
    EXPECT_EQ(Wiederversuch::versucheIn(start), i) << start;
    EXPECT_EQ(Wiederversuch::versucheIn(std::nextafter(start, 0.0)), i - 1) << start;
    start += Wiederversuch::abstand(i);
  }
}

TEST(FernsteuerungAufsicht, WiederversuchRechnetGrosseZeitenSofort) {
  // Huge times must not walk the attempts one by one.
  const auto beginn = std::chrono::steady_clock::now();
  std::int64_t summe = 0;
  // The remainder keeps the sum small: two of the times give the largest 64-bit value, and adding
  // those would overflow.
  for (double t : {1e15, 1e18, 1e300, inf, nan_}) summe += Wiederversuch::versucheIn(t) % 7;
  // At 1e18 a walk in steps of 900 would take about 1e15 rounds, so a generous second is enough to
  // tell a loop from a formula.
  EXPECT_LT(std::chrono::steady_clock::now() - beginn, std::chrono::seconds(1));
  EXPECT_GE(summe, 0);
  EXPECT_EQ(Wiederversuch::versucheIn(1830 + 900.0 * 1e12), 6 + 1000000000000);
}

TEST(FernsteuerungAufsicht, AnalysetaktRuheNeuaufbauEngine) {
  using Analysetakt::Schritt;
  // The first two rows sit on both sides of the count threshold of 5; the third flag lifts that
  // threshold. A set first flag or a cleared second one gives no step and the slower 0.5 pace,
  // even with a high count.
  EXPECT_EQ(Analysetakt::entscheide(false, true, false, 4), (Schritt{false, 0.1}));
  EXPECT_EQ(Analysetakt::entscheide(false, true, false, 5), (Schritt{true, 0.1}));
  EXPECT_EQ(Analysetakt::entscheide(false, true, true, 0), (Schritt{true, 0.1}));
  EXPECT_EQ(Analysetakt::entscheide(true, true, true, 9), (Schritt{false, 0.5}));
  EXPECT_EQ(Analysetakt::entscheide(false, false, true, 9), (Schritt{false, 0.5}));

  using R = Ruhe::Schritt;
  // Falling asleep needs 60 or more and a cleared second flag. Waking depends on the flags and
  // takes effect at time 0. NaN leaves the state as it is, while infinity counts as long enough.
  EXPECT_EQ(Ruhe::entscheide(false, false, 60), R::einschlafen);
  EXPECT_EQ(Ruhe::entscheide(false, false, 59.9), R::bleiben);
  EXPECT_EQ(Ruhe::entscheide(false, true, 600), R::bleiben);
  EXPECT_EQ(Ruhe::entscheide(true, true, 0), R::aufwachen);
  EXPECT_EQ(Ruhe::entscheide(true, false, 600), R::bleiben);
  EXPECT_EQ(Ruhe::entscheide(false, false, nan_), R::bleiben);
  EXPECT_EQ(Ruhe::entscheide(false, false, inf), R::einschlafen);

  // Attempts 1 to 4 wait 0.5, 1, 2 and 4, doubling each time. Outside that range there is no wait
  // but an absent value, which the caller must tell apart from waiting 0.
  struct {
    std::int64_t n;
    std::optional<double> warte;
  } neu[] = {{-1, std::nullopt}, {0, std::nullopt}, {1, 0.5}, {2, 1}, {3, 2}, {4, 4}, {5, std::nullopt}, {groesste, std::nullopt}};
  for (const auto& f : neu) EXPECT_EQ(Neuaufbau::wartezeit(f.n), f.warte) << f.n;

  // The time must exceed 0.2, so exactly 0.2 is refused. The first number must also differ from
  // both others; otherwise even a long time does not help.
  EXPECT_FALSE(Enginewechsel::darfZuruecksetzen(3, 1, 2, 0.2));
  EXPECT_TRUE(Enginewechsel::darfZuruecksetzen(3, 1, 2, 0.21));
  EXPECT_FALSE(Enginewechsel::darfZuruecksetzen(2, 1, 2, 0.21));  // already active
  EXPECT_FALSE(Enginewechsel::darfZuruecksetzen(1, 1, 2, 5));     // the chosen one
  EXPECT_FALSE(Enginewechsel::darfZuruecksetzen(3, 1, 2, nan_));
  EXPECT_TRUE(Enginewechsel::darfZuruecksetzen(-1, 0, 0, inf));
}

// --- buffer lists ---

struct Liste {
  // Owns the samples the records point to. When the outer vector grows, the inner vectors are
  // moved and keep their storage, so pointers taken earlier stay valid. A copy of a Liste would
  // still point into the original's samples.
  std::vector<std::vector<float>> daten;
  std::vector<Puffereintrag> eintraege;

  // One record per channel count, with `rahmen` frames each (bytes as given
  // when `bytes` is set).
  Liste(std::vector<std::uint32_t> kanaele, std::int64_t rahmen, std::optional<std::uint32_t> bytes = std::nullopt) {
    for (std::uint32_t c : kanaele) {
      // The guard is not part of the announced size, so a helper that writes past a record changes
      // this 7.
      daten.emplace_back(static_cast<std::size_t>(rahmen * c) + 1, 7.0f);  // one guard sample behind
      // An explicit size changes just what the record announces; the allocation still follows
      // `rahmen`.
      std::uint32_t b = bytes.value_or(static_cast<std::uint32_t>(rahmen * c * 4));
      eintraege.push_back({c, b, daten.back().data()});
    }
  }
  // Records of their own sizes, each with data or with a null data pointer.
  struct Satz {
    std::uint32_t kanaele;
    std::int64_t rahmen;
    bool mitDaten = true;
  };
  explicit Liste(const std::vector<Satz>& saetze) {
    for (const Satz& z : saetze) {
      // Samples are allocated even for a record that gets a null pointer, so the checks can index
      // `daten` alike for every record.
      daten.emplace_back(static_cast<std::size_t>(z.rahmen * z.kanaele) + 1, 7.0f);
      eintraege.push_back({z.kanaele, static_cast<std::uint32_t>(z.rahmen * z.kanaele * 4),
                           z.mitDaten ? daten.back().data() : nullptr});
    }
  }
  // Untyped, because the helpers take a raw address and step through it by the stride.
  void* zeiger() { return eintraege.data(); }
  std::int64_t anzahl() const { return static_cast<std::int64_t>(eintraege.size()); }
};

constexpr std::int64_t stride = sizeof(Puffereintrag);

// Frames are bytes divided by 4 x channels, rounded down: 4095 / 8 is 511. With four arguments the
// smaller of two buffers counts, so 1024 bytes of one channel limit the result to 256. Zero or
// negative sizes and channel counts give 0 instead of a division by zero.
TEST(FernsteuerungAufsicht, Blockmass) {
  EXPECT_EQ(Blockmass::rahmen(4096, 2), 512);
  EXPECT_EQ(Blockmass::rahmen(4095, 2), 511);
  EXPECT_EQ(Blockmass::rahmen(4096, 0), 0);
  EXPECT_EQ(Blockmass::rahmen(0, 2), 0);
  EXPECT_EQ(Blockmass::rahmen(-8, 2), 0);
  EXPECT_EQ(Blockmass::rahmen(4096, -2), 0);
  EXPECT_EQ(Blockmass::rahmen(groesste, groesste), 0);  // 4 x channels would overflow
  // Four times this channel count is three below the largest integer, so it just fits and one
  // frame results.
  EXPECT_EQ(Blockmass::rahmen(groesste, groesste / 4), 1);
  EXPECT_EQ(Blockmass::rahmen(4096, 2, 2048, 1), 512);
  EXPECT_EQ(Blockmass::rahmen(4096, 2, 1024, 1), 256);
  EXPECT_EQ(Blockmass::rahmen(4096, 0, 2048, 1), 0);
  EXPECT_EQ(Blockmass::rahmen(4096, 2, 2048, -1), 0);
  EXPECT_EQ(Blockmass::rahmen(0, 2, 2048, 1), 0);
}

// Channels are numbered across the records: the first record holds channels 0 and 1 interleaved,
// the second holds channel 2. The result is the address of the channel's first sample and the
// distance to its next one.
TEST(FernsteuerungAufsicht, KanalFinden) {
  Liste l({2, 1}, 8);
  auto k0 = Ausgabepuffer::kanal(l.zeiger(), 2, stride, 0);
  auto k1 = Ausgabepuffer::kanal(l.zeiger(), 2, stride, 1);
  auto k2 = Ausgabepuffer::kanal(l.zeiger(), 2, stride, 2);
  ASSERT_TRUE(k0 && k1 && k2);
  EXPECT_EQ(*k0, (Ausgabepuffer::Kanal{l.daten[0].data(), 2}));
  EXPECT_EQ(*k1, (Ausgabepuffer::Kanal{l.daten[0].data() + 1, 2}));
  EXPECT_EQ(*k2, (Ausgabepuffer::Kanal{l.daten[1].data(), 1}));
  EXPECT_EQ(Ausgabepuffer::kanal(l.zeiger(), 2, stride, 3), std::nullopt);
  // With one record announced, the search must stop before the second, though it is there in
  // memory.
  EXPECT_EQ(Ausgabepuffer::kanal(l.zeiger(), 1, stride, 2), std::nullopt);
  EXPECT_EQ(Ausgabepuffer::kanal(l.zeiger(), 2, stride, -1), std::nullopt);
  EXPECT_EQ(Ausgabepuffer::kanal(nullptr, 2, stride, 0), std::nullopt);
  EXPECT_EQ(Ausgabepuffer::kanal(l.zeiger(), 0, stride, 0), std::nullopt);
  EXPECT_EQ(Ausgabepuffer::kanal(l.zeiger(), -3, stride, 0), std::nullopt);
  EXPECT_EQ(Ausgabepuffer::kanal(l.zeiger(), 2, stride - 1, 0), std::nullopt);  // records would overlap
  l.eintraege[1].daten = nullptr;
  EXPECT_EQ(Ausgabepuffer::kanal(l.zeiger(), 2, stride, 2), std::nullopt);

  // Records at a wider stride, at an odd address.
  std::vector<unsigned char> roh(1 + 3 * 24);
  float probe[4] = {};
  Puffereintrag a{0, 0, nullptr}, b{3, 12, probe};
  std::memcpy(roh.data() + 1, &a, sizeof a);
  std::memcpy(roh.data() + 1 + 24, &b, sizeof b);
  auto k = Ausgabepuffer::kanal(roh.data() + 1, 2, 24, 2);
  ASSERT_TRUE(k);
  // The first record has no channels and shifts no numbers, so channel 2 is the third of the
  // second record.
  EXPECT_EQ(*k, (Ausgabepuffer::Kanal{probe + 2, 3}));
}

// The return value tells whether the channel exists with data, not whether anything was written:
// zero or negative frame counts still give true.
TEST(FernsteuerungAufsicht, Verstummen) {
  Liste l({2, 1}, 4);
  EXPECT_TRUE(Ausgabepuffer::verstumme(l.zeiger(), 2, stride, 1, 3));
  // Channel 1 of two sits at indices 1, 3 and 5 for three frames. Index 7 would be the fourth
  // frame, index 8 is the guard.
  EXPECT_EQ(l.daten[0], (std::vector<float>{7, 0, 7, 0, 7, 0, 7, 7, 7}));
  // More frames than the record holds: clamped to its size, the guard stays.
  EXPECT_TRUE(Ausgabepuffer::verstumme(l.zeiger(), 2, stride, 2, 1000000));
  EXPECT_EQ(l.daten[1], (std::vector<float>{0, 0, 0, 0, 7}));
  EXPECT_TRUE(Ausgabepuffer::verstumme(l.zeiger(), 2, stride, 0, -5));  // nothing to do
  EXPECT_EQ(l.daten[0][0], 7);
  EXPECT_FALSE(Ausgabepuffer::verstumme(l.zeiger(), 2, stride, 3, 1));
  l.eintraege[0].daten = nullptr;
  EXPECT_FALSE(Ausgabepuffer::verstumme(l.zeiger(), 2, stride, 0, 1));
  // A record announcing fewer bytes than a frame: nothing is written.
  Liste kurz({2}, 4, 7);
  EXPECT_TRUE(Ausgabepuffer::verstumme(kurz.zeiger(), 1, stride, 1, 4));
  EXPECT_EQ(kurz.daten[0], std::vector<float>(9, 7.0f));
}

// The result is the number of frames that can be copied from input to output. The call also
// silences what the input will not fill, but leaves the part to be copied untouched, since copying
// is the caller's job.
TEST(FernsteuerungAufsicht, RahmenZumKopieren) {
  {
    Liste ein({2}, 256), aus({2}, 512);
    EXPECT_EQ(Ausgabepuffer::rahmen(ein.zeiger(), 1, aus.zeiger(), 1, stride), 256);
    for (std::size_t i = 0; i < 512; ++i) EXPECT_EQ(aus.daten[0][i], 7) << i;  // copied part untouched
    // 256 stereo frames end at sample 512; from there the output must be silent up to its own end
    // at 1024.
    for (std::size_t i = 512; i < 1024; ++i) ASSERT_EQ(aus.daten[0][i], 0) << i;
    EXPECT_EQ(aus.daten[0][1024], 7);  // guard behind the record
  }
  {
    Liste ein({2}, 512), aus({2}, 256);
    EXPECT_EQ(Ausgabepuffer::rahmen(ein.zeiger(), 1, aus.zeiger(), 1, stride), 256);
    // The input is longer, so the output will be filled completely and there is nothing to
    // silence.
    EXPECT_EQ(aus.daten[0], std::vector<float>(513, 7.0f));
  }
  {
    Liste aus({1, 2}, 16);
    // No input at all: nothing to copy, and both output records fall silent from the first sample.
    EXPECT_EQ(Ausgabepuffer::rahmen(nullptr, 0, aus.zeiger(), 2, stride), 0);
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(aus.daten[0][i], 0);
    for (std::size_t i = 0; i < 32; ++i) EXPECT_EQ(aus.daten[1][i], 0);
    EXPECT_EQ(aus.daten[1][32], 7);
  }
  {
    // Input records without channels are skipped; the smallest record counts.
    Liste ein({0, 2, 1}, 100), aus({2, 2}, 64);
    // 40 mono frames, fewer than the 100 of the stereo record, so the input supplies 40.
    ein.eintraege[2].bytes = 4 * 40;
    // 406 bytes: 50 stereo frames make 400, and six bytes are left over, one whole sample and half
    // of the next.
    aus.eintraege[1].bytes = 2 * 4 * 50 + 6;  // not a whole number of frames
    unsigned char* roh = reinterpret_cast<unsigned char*>(aus.daten[1].data());
    // In little-endian order the first two bytes of 7.0f are already zero, so without this pattern
    // the check on bytes 404 and 405 could not fail.
    std::memset(roh + 404, 0xFF, 4);
    EXPECT_EQ(Ausgabepuffer::rahmen(ein.zeiger(), 3, aus.zeiger(), 2, stride), 40);
    // 40 frames of two channels end at sample 80, so 79 is the last one kept.
    EXPECT_EQ(aus.daten[0][79], 7);
    for (std::size_t i = 80; i < 128; ++i) EXPECT_EQ(aus.daten[0][i], 0) << i;
    EXPECT_EQ(aus.daten[0][128], 7);
    EXPECT_EQ(aus.daten[1][79], 7);
    for (std::size_t i = 80; i < 101; ++i) EXPECT_EQ(aus.daten[1][i], 0) << i;
    // The odd trailing bytes are zeroed too, and nothing beyond them.
    EXPECT_EQ(roh[404], 0);
    EXPECT_EQ(roh[405], 0);
    EXPECT_EQ(roh[406], 0xFF);
    EXPECT_EQ(roh[407], 0xFF);
    EXPECT_EQ(aus.daten[1][102], 7);
    // Equal lengths: nothing is written.
    Liste gleich({1}, 64);
    EXPECT_EQ(Ausgabepuffer::rahmen(gleich.zeiger(), 1, aus.zeiger(), 1, stride), 64);
    EXPECT_EQ(aus.daten[0][79], 7);
  }
  {
    // A record with channels but no bytes makes the input empty.
    Liste ein({2}, 0), aus({1}, 8);
    EXPECT_EQ(Ausgabepuffer::rahmen(ein.zeiger(), 1, aus.zeiger(), 1, stride), 0);
    EXPECT_EQ(aus.daten[0][0], 0);
  }
  {
    // Outputs without a place to write: 0, nothing written.
    Liste ein({1}, 4), aus({1}, 8);
    Liste ohne({0}, 8);
    EXPECT_EQ(Ausgabepuffer::rahmen(ein.zeiger(), 1, ohne.zeiger(), 1, stride), 0);
    EXPECT_EQ(Ausgabepuffer::rahmen(ein.zeiger(), 1, aus.zeiger(), 0, stride), 0);
    EXPECT_EQ(Ausgabepuffer::rahmen(ein.zeiger(), 1, nullptr, 1, stride), 0);
    // A stride of 8 is shorter than a record of 16 bytes, so the list is not read.
    EXPECT_EQ(Ausgabepuffer::rahmen(ein.zeiger(), 1, aus.zeiger(), 1, 8), 0);
  }
}

TEST(FernsteuerungAufsicht, RahmenMitSaetzenOhneDaten) {
  // A record without a data pointer counts its frames by its size like any
  // other; it is never touched, and every output record with data is zeroed
  // behind the frames the input fills.
  using Satz = Liste::Satz;
  // Frame numbers start at 0, so -1 cannot be mistaken for one.
  constexpr std::int64_t unberuehrt = -1;
  struct Fall {
    const char* was;
    std::vector<Satz> ein, aus;
    std::int64_t rahmen;
    // Silence starts where the input ends, not at the returned count. With an input of 64 frames
    // and outputs of 16 and 32, the result is 16, yet the longer output stays untouched because
    // the input could fill it. An output record with channels but no bytes gives 0 and nothing is
    // written at all.
    std::vector<std::int64_t> nullAb;  // per output record: first zeroed frame, or unberuehrt
  } faelle[] = {
      {"Ausgabe ohne Daten vor gueltiger, Eingabe kuerzer", {{1, 256}}, {{2, 512, false}, {1, 512}}, 256,
       {unberuehrt, 256}},
      {"Ausgabe ohne Daten hinter gueltiger", {{2, 4}}, {{1, 8}, {1, 8, false}}, 4, {4, unberuehrt}},
      {"Ausgabe ohne Daten, keine Eingabe", {}, {{2, 512, false}, {1, 512}}, 0, {unberuehrt, 0}},
      {"Ausgabe ohne Daten, kuerzer als die gueltige", {{1, 64}}, {{1, 16, false}, {2, 32}}, 16,
       {unberuehrt, unberuehrt}},
      {"nur Ausgabe ohne Daten", {{1, 4}}, {{1, 8, false}}, 4, {unberuehrt}},
      {"Eingabe ohne Daten, gleich lang", {{2, 8, false}}, {{1, 8}}, 8, {unberuehrt}},
      {"Eingabe ohne Daten, kuerzer", {{2, 8, false}}, {{1, 16}}, 8, {8}},
      {"Eingabe ohne Daten ist der kuerzeste Satz", {{1, 16}, {1, 8, false}}, {{2, 16}}, 8, {8}},
      {"Eingabe ohne Daten und ohne Bytes", {{1, 0, false}}, {{1, 8}}, 0, {0}},
      {"Ausgabe ohne Bytes: nichts geschrieben", {{1, 4}}, {{1, 0}, {1, 8}}, 0, {unberuehrt, unberuehrt}},
      {"Saetze ohne Kanaele und ohne Daten zaehlen nicht", {{0, 0, false}, {1, 4}}, {{0, 0, false}, {1, 8}}, 4,
       {unberuehrt, 4}},
  };
  for (auto& f : faelle) {
    // Adds the row's description to each failure below.
    SCOPED_TRACE(f.was);
    Liste ein(f.ein), aus(f.aus);
    ASSERT_EQ(f.nullAb.size(), f.aus.size());
    EXPECT_EQ(Ausgabepuffer::rahmen(ein.zeiger(), ein.anzahl(), aus.zeiger(), aus.anzahl(), stride), f.rahmen);
    for (std::size_t i = 0; i < f.aus.size(); ++i) {
      const std::int64_t c = f.aus[i].kanaele;
      // For an untouched record the border moves to its end, so the comparison below expects 7 in
      // every sample. Otherwise samples before frame `ab` keep 7 and those from it on are 0.
      const std::int64_t ab = f.nullAb[i] == unberuehrt ? f.aus[i].rahmen : f.nullAb[i];
      for (std::int64_t j = 0; j < f.aus[i].rahmen * c; ++j)
        ASSERT_EQ(aus.daten[i][static_cast<std::size_t>(j)], j < ab * c ? 7.0f : 0.0f) << "Satz " << i << ", " << j;
      EXPECT_EQ(aus.daten[i].back(), 7.0f) << "Satz " << i;  // guard behind the record
    }
    // The input is only counted, never written.
    for (const auto& d : ein.daten) EXPECT_EQ(d, std::vector<float>(d.size(), 7.0f));
  }
  // The caller finds no channel in an input record without data and silences
  // the output channel instead.
  Liste ein({{2, 8, false}});
  EXPECT_EQ(Ausgabepuffer::kanal(ein.zeiger(), 1, stride, 1), std::nullopt);
  EXPECT_FALSE(Ausgabepuffer::verstumme(ein.zeiger(), 1, stride, 1, 8));
}

}  // namespace
