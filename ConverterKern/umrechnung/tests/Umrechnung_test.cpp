// The conversion pipeline: exact length, attenuation and limiting, missing
// source frames, measure-only, progress, errors, the in-memory variant, and
// writing from the signal a measuring pass handed on.
#include "ConverterKern/umrechnung/Umrechnung.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "ConverterKern/umrechnung/Begrenzer.h"
#include "TovraneCore/Texte.h"
#include "ConverterKern/audio/Tondatei.h"
#include "TovraneStretch/TovraneStretch.h"
#include "ConverterKern/testhilfe/UmrechnungHilfe.h"

namespace {

using namespace umrechnungtest;

class UmrechnungTest : public ::testing::Test {
 protected:
  void SetUp() override { Texte::setzeSprache("de"); }
  void TearDown() override { Texte::setzeSprache(""); }
  Ordner ordner_;
};

TEST(UmrechnungGrundregeln, DaempfungFuerEinenSpitzenwert) {
  struct Fall {
    float spitze, gain;
  };
  const Fall faelle[] = {
      {0.5f, 1.0f},
      {1.0f, 1.0f},
      {std::numeric_limits<float>::quiet_NaN(), 1.0f},
      {0.0f, 1.0f},
      {1.1f, 0.999f / 1.1f},
      {1.2f, 0.999f / 1.2f},
      {2.0f, Begrenzer::hoechsteDaempfung},
      {10.0f, Begrenzer::hoechsteDaempfung},
      {std::numeric_limits<float>::infinity(), Begrenzer::hoechsteDaempfung},
  };
  for (const Fall& f : faelle) EXPECT_FLOAT_EQ(Umrechnung::daempfungFuer(f.spitze), f.gain) << f.spitze;
  EXPECT_NEAR(Umrechnung::daempfungFuer(1.2f), 0.8325f, 1e-4f);
}

TEST(UmrechnungGrundregeln, PruefeKanaele) {
  const Kanaele schlecht[] = {{{1, 2}, {3}}, {}, {{1, 2}, {3, 4, 5}}};
  for (const Kanaele& k : schlecht) {
    try {
      Umrechnung::pruefeKanaele(k);
      ADD_FAILURE() << "kein Fehler bei " << k.size() << " Kanälen";
    } catch (const Umrechnung::Fehler& e) {
      EXPECT_EQ(e.fall(), Umrechnung::Fehler::Fall::kanaeleUngleich);
    }
  }
  EXPECT_NO_THROW(Umrechnung::pruefeKanaele({{1, 2}, {3, 4}}));
  EXPECT_NO_THROW(Umrechnung::pruefeKanaele({{}}));
}

TEST_F(UmrechnungTest, UnzulaessigeFaktorenScheiternVorDemOeffnen) {
  const double faktoren[] = {0.0, -1.0, std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
  const Tondatei::Inhalt inhalt({{0.1f, 0.2f}}, 44100, Tondatei::Format::wav, 16);
  for (double f : faktoren) {
    // The source does not exist: the factor is refused before it is opened.
    try {
      Umrechnung::rechne(ordner_ / "gibtEsNicht.wav", ordner_ / "aus.wav", f, std::nullopt, false, std::nullopt);
      ADD_FAILURE() << f;
    } catch (const Umrechnung::Fehler& e) {
      EXPECT_EQ(e.fall(), Umrechnung::Fehler::Fall::faktorUnzulaessig) << f;
      EXPECT_TRUE(std::isnan(f) ? std::isnan(e.wert()) : e.wert() == f);
      EXPECT_NE(e.beschreibung(), "fehler.faktorUnzulaessig");
    }
    try {
      Umrechnung::rechne(inhalt, f);
      ADD_FAILURE() << f;
    } catch (const Umrechnung::Fehler& e) {
      EXPECT_EQ(e.fall(), Umrechnung::Fehler::Fall::faktorUnzulaessig) << f;
    }
  }
  try {
    Umrechnung::rechne(ordner_ / "q.wav", "", -2.5, 1.0f, true, std::nullopt);
  } catch (const Umrechnung::Fehler& e) {
    EXPECT_NE(e.beschreibung().find("-2.5"), std::string::npos) << e.beschreibung();
  }
  EXPECT_THROW(Umrechnung::spitze(ordner_ / "q.wav", 0.0), Umrechnung::Fehler);
  EXPECT_FALSE(std::filesystem::exists(ordner_ / "aus.wav"));
}

TEST_F(UmrechnungTest, NichtUnterstuetzteKanalzahlenUndQuellfehler) {
  const std::string neun = ordner_ / "neun.wav";
  schreibeWav(neun, Kanaele(9, sinus(2000, 44100, 440, 0.3)), 44100);
  try {
    Umrechnung::rechne(neun, ordner_ / "neun-aus.wav", 0.98, std::nullopt, false, std::nullopt);
    ADD_FAILURE();
  } catch (const Umrechnung::Fehler& e) {
    EXPECT_EQ(e.fall(), Umrechnung::Fehler::Fall::kernNichtAnzulegen);
    EXPECT_NE(e.beschreibung(), "fehler.kernAnlegen");
  }
  EXPECT_FALSE(std::filesystem::exists(ordner_ / "neun-aus.wav"));

  // In memory: nine channels, no channels, unequal channels, no usable rate.
  const Tondatei::Inhalt faelle[] = {
      Tondatei::Inhalt(Kanaele(9, std::vector<float>(100, 0.1f)), 44100, Tondatei::Format::wav, 16),
      Tondatei::Inhalt({}, 44100, Tondatei::Format::wav, 16),
      Tondatei::Inhalt({{0.1f, 0.2f}, {0.3f}}, 44100, Tondatei::Format::wav, 16),
      Tondatei::Inhalt({{0.1f, 0.2f}}, 0, Tondatei::Format::wav, 16),
  };
  const Umrechnung::Fehler::Fall erwartet[] = {
      Umrechnung::Fehler::Fall::kernNichtAnzulegen, Umrechnung::Fehler::Fall::kanaeleUngleich,
      Umrechnung::Fehler::Fall::kanaeleUngleich, Umrechnung::Fehler::Fall::kernNichtAnzulegen};
  for (size_t i = 0; i < std::size(faelle); ++i) {
    try {
      Umrechnung::rechne(faelle[i], 0.98);
      ADD_FAILURE() << i;
    } catch (const Umrechnung::Fehler& e) {
      EXPECT_EQ(e.fall(), erwartet[i]) << i;
    }
  }

  // The reader's and the writer's errors pass through unchanged.
  EXPECT_THROW(Umrechnung::rechne(ordner_ / "fehlt.wav", ordner_ / "x.wav", 0.98, 1.0f, false, std::nullopt),
               Tondatei::Fehler);
  const std::string gut = ordner_ / "gut.wav";
  schreibeWav(gut, {sinus(3000, 44100, 440, 0.3)}, 44100);
  EXPECT_THROW(
      Umrechnung::rechne(gut, ordner_ / "kein/ordner/x.wav", 0.98, 1.0f, false, std::nullopt), std::exception);
  EXPECT_THROW(Umrechnung::rechne(gut, ordner_ / "x.mp3", 0.98, 1.0f, false, Tondatei::Format::mp3),
               Tondatei::Fehler);
}

TEST_F(UmrechnungTest, ErgebnisHatGenauDieLaengeDerQuelleFuerJedenFaktor) {
  const double rate = 22050;
  const size_t laengen[] = {0, 1, 777, 12000};
  const double faktoren[] = {0.1, 432.0 / 440.0, 1.0, 1.3, 5.0};
  for (size_t L : laengen) {
    const std::string q = ordner_ / ("q" + std::to_string(L) + ".wav");
    schreibeWav(q, {sinus(L, rate, 440, 0.5), sinus(L, rate, 660, 0.4)}, static_cast<int>(rate));
    ASSERT_EQ(Tondatei::kopf(q).laenge, static_cast<int64_t>(L));
    for (double f : faktoren) {
      const std::string z = ordner_ / "z.flac";
      const Umrechnung::Ergebnis e = Umrechnung::rechne(q, z, f, 1.0f, false, Tondatei::Format::flac);
      const Tondatei::Kopf k = Tondatei::kopf(z);
      EXPECT_EQ(k.laenge, static_cast<int64_t>(L)) << "Faktor " << f << ", " << L << " Rahmen";
      EXPECT_EQ(k.kanalzahl, 2);
      EXPECT_EQ(k.abtastrate, rate);
      EXPECT_EQ(k.format, Tondatei::Format::flac);
      EXPECT_EQ(e.quelleFehlend, 0);
      EXPECT_FALSE(e.quelleUnvollstaendig());
      EXPECT_TRUE(e.kanaele.empty());
    }
  }
}

TEST_F(UmrechnungTest, FaktorAusserhalbDesBereichsWirdGeklemmt) {
  // 5 is used as 4: the same result as asking for 4.
  const double rate = 16000;
  const std::string q = ordner_ / "q.wav";
  schreibeWav(q, {sinus(8000, rate, 300, 0.5)}, static_cast<int>(rate));
  Umrechnung::rechne(q, ordner_ / "fuenf.wav", 5.0, 1.0f, false, std::nullopt);
  Umrechnung::rechne(q, ordner_ / "vier.wav", 4.0, 1.0f, false, std::nullopt);
  EXPECT_EQ(Tondatei::lies(ordner_ / "fuenf.wav").kanaele, Tondatei::lies(ordner_ / "vier.wav").kanaele);
}

TEST_F(UmrechnungTest, LautesErgebnisWirdGedaempftUndBegrenzt) {
  // A float source beyond full scale: the measuring pass finds the shifted
  // peak, the fixed attenuation stops at 3 dB and the limiter takes the
  // rest; nothing in the result reaches full scale.
  const double rate = 44100;
  const std::string q = ordner_ / "laut.wav";
  const std::string z = ordner_ / "laut-aus.wav";
  const size_t n = static_cast<size_t>(1.5 * rate);
  schreibeWav(q, {harmonisch(n, rate, 220, 2.0), sinus(n, rate, 440, 1.2)}, static_cast<int>(rate), true);
  ASSERT_GT(spitzeVon(Tondatei::lies(q).kanaele), 1.9f);

  std::vector<double> meldungen;
  const Umrechnung::Ergebnis e = Umrechnung::rechne(q, z, 432.0 / 440.0, std::nullopt, false, std::nullopt,
                                                    [&](double p) { meldungen.push_back(p); });
  EXPECT_GT(e.spitzeNachher, 1.5f);
  const float g = Umrechnung::daempfungFuer(e.spitzeNachher);
  EXPECT_FLOAT_EQ(g, Begrenzer::hoechsteDaempfung);
  EXPECT_FLOAT_EQ(e.gedaempftUm, 1.0f - g);
  EXPECT_GT(e.begrenzt, 0);
  EXPECT_DOUBLE_EQ(e.begrenztMs, static_cast<double>(e.begrenzt) / rate * 1000.0);
  const Kanaele aus = Tondatei::lies(z).kanaele;
  ASSERT_EQ(aus[0].size(), n);
  EXPECT_LT(spitzeVon(aus), 1.0f);
  EXPECT_LE(spitzeVon(aus), Begrenzer::decke + 1e-6f);

  // Measuring pass and writing pass each report once (T = L + latency is
  // between 65536 and 131072 frames).
  TNStretch* s = tn_stretch_create(2, 4096, 0, rate);
  const double T = static_cast<double>(n + tn_stretch_latency_frames(s));
  tn_stretch_destroy(s);
  ASSERT_LT(T, 131072.0);
  EXPECT_EQ(meldungen, (std::vector<double>{65536 / T, 65536 / T}));

  // The measure-only pass reports the same peak and writes nothing.
  const Umrechnung::Ergebnis m = Umrechnung::rechne(q, "", 432.0 / 440.0, std::nullopt, true, std::nullopt);
  EXPECT_EQ(m.spitzeNachher, e.spitzeNachher);
  EXPECT_FLOAT_EQ(m.gedaempftUm, e.gedaempftUm);
  EXPECT_EQ(m.begrenzt, 0);
  EXPECT_EQ(Umrechnung::spitze(q, 432.0 / 440.0), e.spitzeNachher);
}

TEST_F(UmrechnungTest, MaessigLautesErgebnisBrauchtNurDieFesteDaempfung) {
  // A shifted peak a little above 1 is brought under the ceiling by the
  // attenuation alone: the gain is 0.999 / peak.
  const double rate = 22050;
  const std::string q = ordner_ / "etwas.wav";
  const size_t n = static_cast<size_t>(1.0 * rate);
  schreibeWav(q, {sinus(n, rate, 500, 1.2)}, static_cast<int>(rate), true);
  const Umrechnung::Ergebnis e = Umrechnung::rechne(q, ordner_ / "etwas-aus.wav", 0.99, std::nullopt, false,
                                                    std::nullopt);
  ASSERT_GT(e.spitzeNachher, 1.1f);
  ASSERT_LT(e.spitzeNachher, 1.3f);
  EXPECT_FLOAT_EQ(e.gedaempftUm, 1.0f - 0.999f / e.spitzeNachher);
  EXPECT_LE(spitzeVon(Tondatei::lies(ordner_ / "etwas-aus.wav").kanaele), Begrenzer::decke + 1e-6f);
}

TEST_F(UmrechnungTest, GegebeneDaempfungSpartDenMessdurchgang) {
  const double rate = 44100;
  const std::string q = ordner_ / "q.wav";
  const size_t n = static_cast<size_t>(3.0 * rate);
  schreibeWav(q, {sinus(n, rate, 440, 0.5)}, static_cast<int>(rate));
  std::vector<double> meldungen;
  const Umrechnung::Ergebnis e = Umrechnung::rechne(q, ordner_ / "z.wav", 0.98, 0.5f, false, std::nullopt,
                                                    [&](double p) { meldungen.push_back(p); });
  EXPECT_EQ(e.spitzeNachher, 0.0f);
  EXPECT_FLOAT_EQ(e.gedaempftUm, 0.5f);
  EXPECT_EQ(e.begrenzt, 0);
  // One pass, reporting every 65536 frames of its T = L + latency frames.
  TNStretch* s = tn_stretch_create(1, 4096, 0, rate);
  const double T = static_cast<double>(n + tn_stretch_latency_frames(s));
  tn_stretch_destroy(s);
  EXPECT_EQ(meldungen, (std::vector<double>{65536 / T, 131072 / T}));
  // The gain is applied: the result's level is half the source's.
  const float aus = spitzeVon(Tondatei::lies(ordner_ / "z.wav").kanaele);
  EXPECT_NEAR(aus, 0.25f, 0.02f);
  // A gain of 1 leaves nothing reported as attenuation.
  EXPECT_EQ(Umrechnung::rechne(q, ordner_ / "z1.wav", 0.98, 1.0f, false, std::nullopt).gedaempftUm, 0.0f);
}

// A stretcher that fails part-way fails the conversion, in the measuring
// pass, the writing pass and in memory alike, with the place of the gap the
// result would have had.
TEST_F(UmrechnungTest, GescheiterterKernIstEinFehler) {
  struct Entschaerfen {
    ~Entschaerfen() { tn_stretch_probe_fail_piece(-1); }
  } entschaerfen;
  const double rate = 44100;
  const std::string q = ordner_ / "q.wav";
  const size_t n = static_cast<size_t>(3.0 * rate);
  schreibeWav(q, {sinus(n, rate, 440, 0.5)}, static_cast<int>(rate));
  TNStretch* s = tn_stretch_create(1, 4096, 0, rate);
  const int64_t D = tn_stretch_latency_frames(s);
  tn_stretch_destroy(s);
  const double stelle = static_cast<double>(20 * 4096 - D) / rate;  // the 21st piece of 4096 frames
  ASSERT_GT(stelle, 0.0);
  struct Fall {
    const char* name;
    std::optional<float> daempfung;
    bool imSpeicher;
  } faelle[] = {{"Messdurchgang", std::nullopt, false}, {"Schreibdurchgang", 1.0f, false}, {"im Speicher", 1.0f, true}};
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    tn_stretch_probe_fail_piece(20);
    try {
      if (f.imSpeicher) {
        Umrechnung::rechne(Tondatei::Inhalt({sinus(n, rate, 440, 0.5)}, rate, Tondatei::Format::wav, 16), 0.98);
      } else {
        Umrechnung::rechne(q, ordner_ / "z.wav", 0.98, f.daempfung, false, std::nullopt);
      }
      ADD_FAILURE() << "kein Fehler";
    } catch (const Umrechnung::Fehler& e) {
      EXPECT_EQ(e.fall(), Umrechnung::Fehler::Fall::kernGescheitert);
      EXPECT_DOUBLE_EQ(e.wert(), stelle);
      EXPECT_EQ(e.beschreibung(), Umrechnung::Fehler::kernGescheitert(stelle).beschreibung());
      EXPECT_NE(e.beschreibung().find("Lücke"), std::string::npos) << e.beschreibung();
    }
  }
  // The failure was one piece's: the next conversion is whole.
  EXPECT_NO_THROW(Umrechnung::rechne(q, ordner_ / "z.wav", 0.98, 1.0f, false, std::nullopt));
  EXPECT_EQ(Tondatei::kopf(ordner_ / "z.wav").laenge, static_cast<int64_t>(n));
}

TEST_F(UmrechnungTest, FehlendeQuellrahmen) {
  const double rate = 22050;
  const size_t n = static_cast<size_t>(1.2 * rate);
  const Kanaele k = {sinus(n, rate, 440, 0.5)};

  // One second missing: replaced by silence and reported, with a given
  // attenuation and with the measuring pass.
  const std::string eins = ordner_ / "eins.wav";
  schreibeWav(eins, k, static_cast<int>(rate));
  behaupteMehr(eins, static_cast<uint32_t>(rate));
  ASSERT_EQ(Tondatei::kopf(eins).laenge, static_cast<int64_t>(n + rate));
  for (std::optional<float> d : {std::optional<float>(1.0f), std::optional<float>()}) {
    const std::string z = ordner_ / "eins-aus.wav";
    const Umrechnung::Ergebnis e = Umrechnung::rechne(eins, z, 0.98, d, false, std::nullopt);
    EXPECT_EQ(e.quelleFehlend, static_cast<int64_t>(rate));
    EXPECT_DOUBLE_EQ(e.quelleFehlendSekunden, 1.0);
    EXPECT_TRUE(e.quelleUnvollstaendig());
    const Kanaele aus = Tondatei::lies(z).kanaele;
    ASSERT_EQ(aus[0].size(), n + static_cast<size_t>(rate));
    // The missing second is silence (apart from the shifted tone's decay).
    float rest = 0;
    for (size_t i = n + static_cast<size_t>(0.3 * rate); i < aus[0].size(); ++i) rest = std::max(rest, std::fabs(aus[0][i]));
    EXPECT_LT(rest, 1e-3f);
  }
  const Umrechnung::Ergebnis m = Umrechnung::rechne(eins, "", 0.98, std::nullopt, true, std::nullopt);
  EXPECT_EQ(m.quelleFehlend, static_cast<int64_t>(rate));

  // Three seconds missing: given up in the chunk where more than two seconds
  // are missing, in every mode.
  const std::string drei = ordner_ / "drei.wav";
  schreibeWav(drei, k, static_cast<int>(rate));
  behaupteMehr(drei, static_cast<uint32_t>(3 * rate));
  struct Modus {
    std::optional<float> daempfung;
    bool nurMessen;
  };
  for (const Modus& mo : {Modus{1.0f, false}, Modus{std::nullopt, false}, Modus{std::nullopt, true}}) {
    try {
      Umrechnung::rechne(drei, ordner_ / "drei-aus.wav", 0.98, mo.daempfung, mo.nurMessen, std::nullopt);
      ADD_FAILURE();
    } catch (const Umrechnung::Fehler& e) {
      EXPECT_EQ(e.fall(), Umrechnung::Fehler::Fall::zuVielFehlt);
      EXPECT_GT(e.wert(), 2.0);
      EXPECT_LE(e.wert(), 2.0 + 4096 / rate);
      EXPECT_NE(e.beschreibung().find("2.1"), std::string::npos) << e.beschreibung();
    }
  }
}

TEST_F(UmrechnungTest, AnderesZielformatUndLayout) {
  const double rate = 48000;
  const std::string q = ordner_ / "q.wav";
  schreibeWav(q, {sinus(10000, rate, 440, 0.4), sinus(10000, rate, 330, 0.4)}, static_cast<int>(rate));
  const std::string z = ordner_ / "z.aiff";
  Umrechnung::rechne(q, z, 0.98, 1.0f, false, Tondatei::Format::aiff);
  const Tondatei::Kopf k = Tondatei::kopf(z);
  EXPECT_EQ(k.format, Tondatei::Format::aiff);
  EXPECT_EQ(k.laenge, 10000);
  EXPECT_EQ(k.bitTiefe, 16);
  EXPECT_EQ(k.abtastrate, rate);
}

TEST_F(UmrechnungTest, ImSpeicherWieBeimStreamen) {
  // The in-memory conversion shifts exactly like the streaming one (same
  // stretcher, same latency arithmetic); a result within full scale is not
  // limited.
  const double rate = 44100;
  const size_t n = 50000;
  const Kanaele k = {harmonisch(n, rate, 440, 0.6), harmonisch(n, rate, 550, 0.5)};
  const std::string q = ordner_ / "q.wav";
  const std::string z = ordner_ / "z.wav";
  schreibeWav(q, k, static_cast<int>(rate), true);
  const Tondatei::Inhalt inhalt = Tondatei::lies(q);
  const Umrechnung::Ergebnis e = Umrechnung::rechne(inhalt, 432.0 / 440.0);
  ASSERT_EQ(e.kanaele.size(), 2u);
  ASSERT_EQ(e.kanaele[0].size(), n);
  ASSERT_EQ(e.kanaele[1].size(), n);
  EXPECT_LE(e.spitzeNachher, 1.0f);
  EXPECT_EQ(e.spitzeNachher, spitzeVon(e.kanaele));
  EXPECT_EQ(e.begrenzt, 0);
  EXPECT_EQ(e.gedaempftUm, 0.0f);
  EXPECT_EQ(e.quelleFehlend, 0);

  Umrechnung::rechne(q, z, 432.0 / 440.0, 1.0f, false, std::nullopt);
  const Kanaele gestreamt = Tondatei::lies(z).kanaele;
  // The result is 32-bit integer PCM: equal within its quantisation.
  for (size_t c = 0; c < 2; ++c)
    for (size_t i = 0; i < n; ++i) ASSERT_NEAR(gestreamt[c][i], e.kanaele[c][i], 1e-6f) << c << " " << i;
}

TEST_F(UmrechnungTest, ImSpeicherLautWirdBegrenzt) {
  const double rate = 44100;
  const size_t n = 30000;
  const Tondatei::Inhalt inhalt({harmonisch(n, rate, 220, 1.8)}, rate, Tondatei::Format::wav, 32);
  const Umrechnung::Ergebnis e = Umrechnung::rechne(inhalt, 0.98);
  ASSERT_EQ(e.kanaele.size(), 1u);
  ASSERT_EQ(e.kanaele[0].size(), n);
  EXPECT_GT(e.spitzeNachher, 1.0f);
  EXPECT_FLOAT_EQ(e.gedaempftUm, 1.0f - Umrechnung::daempfungFuer(e.spitzeNachher));
  EXPECT_GT(e.begrenzt, 0);
  EXPECT_LE(spitzeVon(e.kanaele), Begrenzer::decke);
  // The limiter's delay is compensated: the tone still starts at frame 0's
  // neighbourhood and fills the whole length.
  EXPECT_GT(std::fabs(e.kanaele[0][n - 100]), 0.0f);
}

// Collects the shifted signal a measuring pass hands on.
struct Sammler : Umrechnung::Mitschnitt {
  bool nehmen = true;
  Tondatei::Kopf kopf;
  int64_t latenz = -1;
  Kanaele k;
  int bloecke = 0;
  bool beginne(const Tondatei::Kopf& quelle, int64_t l) override {
    kopf = quelle;
    latenz = l;
    k.assign(static_cast<size_t>(quelle.kanalzahl), {});
    return nehmen;
  }
  void nimm(const float* puffer, int64_t kanalabstand, int64_t ab, int64_t anzahl) override {
    ++bloecke;
    for (size_t c = 0; c < k.size(); ++c) {
      const float* p = puffer + static_cast<int64_t>(c) * kanalabstand + ab;
      k[c].insert(k[c].end(), p, p + anzahl);
    }
  }
};

TEST_F(UmrechnungTest, AusDemMitschnittGeschriebenWieNeuGestreckt) {
  // The measuring pass hands its shifted signal on; writing from it gives
  // sample for sample the file a fresh stretch with the same gain writes,
  // with the same figures and progress, and so does the file's own rule
  // (measuring and writing on one stretcher).
  struct Fall {
    const char* name;
    double rate;
    double pegel;  // peak of the source; above 1 needs attenuation and the limiter
    std::optional<Tondatei::Format> format;
    const char* endung;  // of the results
    uint32_t fehlend;    // frames the header claims beyond what the file holds
  };
  const Fall faelle[] = {
      {"leise", 44100, 0.5, std::nullopt, ".wav", 0},
      {"laut", 44100, 1.8, Tondatei::Format::flac, ".flac", 0},
      {"etwas", 48000, 1.1, Tondatei::Format::aiff, ".aiff", 0},
      {"fehlend", 22050, 0.6, std::nullopt, ".wav", 11025},
  };
  const double faktor = 432.0 / 440.6;
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    const size_t n = static_cast<size_t>(1.6 * f.rate);
    const std::string q = ordner_ / (std::string(f.name) + ".wav");
    schreibeWav(q, {harmonisch(n, f.rate, 220, f.pegel), harmonisch(n, f.rate, 330, f.pegel * 0.8)},
                static_cast<int>(f.rate), f.fehlend == 0);
    if (f.fehlend) behaupteMehr(q, f.fehlend);
    const int64_t L = static_cast<int64_t>(n + f.fehlend);

    Sammler s;
    std::vector<double> messMeldungen;
    const Umrechnung::Ergebnis e = Umrechnung::miss(q, faktor, s, [&](double p) { messMeldungen.push_back(p); });
    const Umrechnung::Ergebnis m = Umrechnung::rechne(q, "", faktor, std::nullopt, true, std::nullopt);
    EXPECT_EQ(e.spitzeNachher, m.spitzeNachher);
    EXPECT_EQ(e.gedaempftUm, m.gedaempftUm);
    EXPECT_EQ(e.quelleFehlend, static_cast<int64_t>(f.fehlend));
    EXPECT_EQ(e.quelleGestolpert, m.quelleGestolpert);
    EXPECT_EQ(s.kopf.laenge, L);
    ASSERT_EQ(s.k.size(), 2u);
    ASSERT_EQ(s.k[0].size(), static_cast<size_t>(L));
    EXPECT_EQ(spitzeVon(s.k), e.spitzeNachher);

    const float g = Umrechnung::daempfungFuer(e.spitzeNachher);
    const std::string neu = ordner_ / (std::string(f.name) + "-neu" + f.endung);
    const std::string mit = ordner_ / (std::string(f.name) + "-mit" + f.endung);
    std::vector<double> neuMeldungen, mitMeldungen;
    const Umrechnung::Ergebnis zwei =
        Umrechnung::rechne(q, neu, faktor, g, false, f.format, [&](double p) { neuMeldungen.push_back(p); });
    size_t gelesen = 0;
    const Umrechnung::Wiedergabe signal = [&](float* puffer, int64_t kanalabstand, int64_t anzahl) {
      ASSERT_LE(gelesen + static_cast<size_t>(anzahl), s.k[0].size());
      for (size_t c = 0; c < 2; ++c)
        std::copy_n(s.k[c].begin() + static_cast<int64_t>(gelesen), anzahl, puffer + static_cast<int64_t>(c) * kanalabstand);
      gelesen += static_cast<size_t>(anzahl);
    };
    const Umrechnung::Ergebnis eins =
        Umrechnung::rechneAusSignal({s.kopf, s.latenz, e.quelleFehlend, e.quelleGestolpert}, signal, mit, g,
                                    f.format, [&](double p) { mitMeldungen.push_back(p); });
    EXPECT_EQ(gelesen, static_cast<size_t>(L));

    const Tondatei::Inhalt a = Tondatei::lies(neu), b = Tondatei::lies(mit);
    EXPECT_EQ(Tondatei::kopf(mit).format, f.format.value_or(Tondatei::Format::wav));
    EXPECT_EQ(a.abtastrate, b.abtastrate);
    EXPECT_EQ(a.bitTiefe, b.bitTiefe);
    ASSERT_EQ(b.kanaele[0].size(), static_cast<size_t>(L));
    EXPECT_TRUE(a.kanaele == b.kanaele);
    EXPECT_EQ(eins.spitzeNachher, 0.0f);
    EXPECT_EQ(eins.gedaempftUm, zwei.gedaempftUm);
    EXPECT_EQ(eins.begrenzt, zwei.begrenzt);
    EXPECT_EQ(eins.begrenztMs, zwei.begrenztMs);
    EXPECT_EQ(eins.quelleFehlend, zwei.quelleFehlend);
    EXPECT_EQ(eins.quelleFehlendSekunden, zwei.quelleFehlendSekunden);
    EXPECT_EQ(eins.quelleGestolpert, zwei.quelleGestolpert);
    EXPECT_EQ(mitMeldungen, neuMeldungen);
    EXPECT_EQ(messMeldungen, neuMeldungen);
    if (f.pegel > 1.5) {
      EXPECT_GT(eins.begrenzt, 0);  // the limiter took part
    }

    // Measuring and writing on one stretcher write the same.
    const std::string eigen = ordner_ / (std::string(f.name) + "-eigen" + f.endung);
    const Umrechnung::Ergebnis r = Umrechnung::rechne(q, eigen, faktor, std::nullopt, false, f.format);
    EXPECT_EQ(r.spitzeNachher, e.spitzeNachher);
    EXPECT_TRUE(Tondatei::lies(eigen).kanaele == a.kanaele);

    // A Mitschnitt that declines gets nothing; the peak is the same.
    Sammler nein;
    nein.nehmen = false;
    EXPECT_EQ(Umrechnung::miss(q, faktor, nein).spitzeNachher, e.spitzeNachher);
    EXPECT_EQ(nein.bloecke, 0);
  }
}

}  // namespace
