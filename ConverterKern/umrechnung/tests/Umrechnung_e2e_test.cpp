// Quality of the conversion as a listener hears it: the pitch lands on the
// target, and onsets stay where they were. (Several seconds of audio each;
// not repeated under the sanitizers.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConverterKern/umrechnung/Messung.h"
#include "TovraneCore/Texte.h"
#include "ConverterKern/audio/Tondatei.h"
#include "ConverterKern/umrechnung/Umrechnung.h"
#include "ConverterKern/testhilfe/UmrechnungHilfe.h"

namespace {

using namespace umrechnungtest;

class UmrechnungQualitaet : public ::testing::Test {
 protected:
  void SetUp() override { Texte::setzeSprache("de"); }
  void TearDown() override { Texte::setzeSprache(""); }
  Ordner ordner_;
};

TEST_F(UmrechnungQualitaet, GeschobenerTonLiestSich432) {
  const double rate = 44100;
  const size_t n = static_cast<size_t>(6 * rate);
  const std::string q = ordner_ / "a440.wav";
  const std::string z = ordner_ / "a432.wav";

  // Octave partials: the measurement reads the source as 440 exactly, and
  // the result as 432.
  schreibeWav(q, {teiltoene(n, rate, 440, {1, 2, 4, 8}, 0.5)}, static_cast<int>(rate));
  ASSERT_NEAR(Messung::miss(q).a4Hz, 440.0, 0.05);
  Umrechnung::rechne(q, z, 432.0 / 440.0, 1.0f, false, std::nullopt);
  const Messung::Ergebnis nachher = Messung::miss(z);
  EXPECT_NEAR(nachher.a4Hz, 432.0, 0.05);
  EXPECT_TRUE(nachher.istSicher());
  EXPECT_EQ(Tondatei::kopf(z).laenge, static_cast<int64_t>(n));

  // A full harmonic series (whose fifths and thirds sit off the tempered
  // grid, so the source reads a little above 440): the reading moves by
  // exactly the factor.
  schreibeWav(q, {teiltoene(n, rate, 440, {1, 2, 3, 4, 5, 6}, 0.5)}, static_cast<int>(rate));
  const double vorher = Messung::miss(q).a4Hz;
  Umrechnung::rechne(q, z, 432.0 / 440.0, 1.0f, false, std::nullopt);
  EXPECT_NEAR(Messung::miss(z).a4Hz, vorher * 432.0 / 440.0, 0.05);
}

TEST_F(UmrechnungQualitaet, AnfangUndEndeStehenAnIhremPlatz) {
  // Silence, a struck tone, silence, another strike near the end: both
  // onsets of the result stand within 5 ms of the source's.
  const double rate = 44100;
  const size_t n = static_cast<size_t>(2.0 * rate);
  const size_t einsatz1 = static_cast<size_t>(0.4 * rate), einsatz2 = static_cast<size_t>(1.7 * rate);
  std::vector<float> x(n, 0.0f);
  for (size_t e : {einsatz1, einsatz2}) {
    const std::vector<float> schlag = harmonisch(static_cast<size_t>(0.25 * rate), rate, 330, 0.7);
    for (size_t i = 0; i < schlag.size() && e + i < n; ++i)
      x[e + i] = schlag[i] * static_cast<float>(std::exp(-static_cast<double>(i) / (0.08 * rate)));
  }
  const std::string q = ordner_ / "schlag.wav";
  const std::string z = ordner_ / "schlag-aus.wav";
  schreibeWav(q, {x, x}, static_cast<int>(rate));
  Umrechnung::rechne(q, z, 432.0 / 440.0, std::nullopt, false, std::nullopt);
  const Kanaele aus = Tondatei::lies(z).kanaele;
  ASSERT_EQ(aus[0].size(), n);
  const Kanaele ein = Tondatei::lies(q).kanaele;
  const float schwelle = 0.05f;
  const int64_t a = ersterEinsatz(aus, schwelle), b = ersterEinsatz(ein, schwelle);
  ASSERT_GE(a, 0);
  EXPECT_NEAR(static_cast<double>(a - b) / rate, 0.0, 0.005);
  const int64_t mitte = static_cast<int64_t>(1.5 * rate);
  const int64_t a2 = ersterEinsatz(aus, schwelle, mitte), b2 = ersterEinsatz(ein, schwelle, mitte);
  ASSERT_GE(a2, 0);
  EXPECT_NEAR(static_cast<double>(a2 - b2) / rate, 0.0, 0.005);
}

}  // namespace
