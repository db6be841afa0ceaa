// Bad input: empty, random, cut-off and mislabelled files, headers that claim
// more than the file holds, broken MP3 frames. Nothing crashes or hangs, only
// Tondatei's own errors come out, and what can be read is read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "ConverterKern/testhilfe/TonTestHilfe.h"
#include "ConverterKern/audio/Tondatei.h"
#include "Testhilfe/Testhilfe.h"
#include "TovraneCore/Utf8.h"
#include "ConverterKern/allgemein/Sprache.h"

using namespace Tondatei;
using tontest::TempOrdner;

namespace {

std::vector<uint8_t> zufall(size_t n, unsigned saat, const char* anfang = nullptr) {
  std::mt19937 z(saat);
  std::vector<uint8_t> b(n);
  for (auto& x : b) x = uint8_t(z());
  if (anfang) std::memcpy(b.data(), anfang, std::strlen(anfang));
  return b;
}

bool endlich(const std::vector<float>& k) {
  return std::all_of(k.begin(), k.end(), [](float v) { return std::isfinite(v); });
}

// Every operation on the file; fails the test on a foreign exception, an
// endless read, or a result out of range: a header with a positive rate and
// 1 ... 255 channels, texts of valid UTF-8, channels of one length with
// finite samples, reads that never hand out more frames than asked for.
void allesDurch(const std::string& p) {
  SCOPED_TRACE(p);
  EXPECT_FALSE(warumNicht(p).empty());
  if (const auto a = pruefe(p)) {
    EXPECT_TRUE(Utf8::gueltig(a->kern));
    if (a->fall == Ablehnung::Fall::zuVieleKanaele) {
      EXPECT_GT(a->anzahl, 8);
    }
  }
  if (const auto k = echterKern(p)) {
    EXPECT_FALSE(k->empty());
    EXPECT_TRUE(Utf8::gueltig(*k));
  }
  (void)istVerlustbehaftet(p);  // any answer will do; it must only come back
  if (const auto art = anhandDerBytes(p)) {
    const std::vector<std::string> arten = {"FLAC", "WAV", "AIFF", "M4A", "MP3", "Ogg"};
    EXPECT_NE(std::find(arten.begin(), arten.end(), *art), arten.end()) << *art;
  }
  (void)endeLesbar(p);
  std::optional<Kopf> k;
  try {
    k = kopf(p);
    EXPECT_GE(k->laenge, 0);
    EXPECT_GT(k->abtastrate, 0);
    EXPECT_GE(k->kanalzahl, 1);
    EXPECT_LE(k->kanalzahl, 255);
  } catch (const Fehler&) {
  }
  try {
    const Inhalt in = lies(p);
    ASSERT_FALSE(in.kanaele.empty());
    EXPECT_GT(in.abtastrate, 0);
    for (const auto& c : in.kanaele) {
      ASSERT_EQ(c.size(), in.kanaele[0].size());
      EXPECT_TRUE(endlich(c));
    }
  } catch (const Fehler&) {
  }
  try {
    const Inhalt in = liesAusschnitt(p, 0.01);
    for (const auto& c : in.kanaele) {
      ASSERT_EQ(c.size(), in.kanaele[0].size());
      EXPECT_TRUE(endlich(c));
    }
  } catch (const Fehler&) {
  } catch (const Plattformfehler&) {
  }
  try {
    Leser l(p, 4096);
    std::vector<std::vector<float>> in(size_t(std::max(1, l.kopf().kanalzahl)), std::vector<float>(4096));
    int leer = 0;
    for (int runde = 0; runde < 100000; ++runde) {
      const int n = l.lies(in, 4096);
      ASSERT_GE(n, 0);
      ASSERT_LE(n, 4096);
      for (const auto& c : in) ASSERT_TRUE(endlich(std::vector<float>(c.begin(), c.begin() + n)));
      if (n == 0 && ++leer > 3) break;
      ASSERT_LT(runde, 99999) << "Lesen endet nicht";
    }
    l.springeZu(l.kopf().laenge / 2);
    EXPECT_LE(l.lies(in, 4096), 4096);
    l.springeZu(l.kopf().laenge + 1000);
    EXPECT_LE(l.lies(in, 4096), 4096);
  } catch (const Fehler&) {
  } catch (const Plattformfehler&) {
  }
}

struct Gute {
  std::string flac, wav, aiff, m4a, mp3;
};

// With `mitMp3` also an MP3 made by ffmpeg (the test asks for the tool).
Gute guteDateien(const TempOrdner& o, bool mitMp3 = false) {
  Gute g;
  const auto s = tontest::signal(2, 30000, 44100, 16);
  g.flac = o / "gut.flac";
  g.wav = o / "gut.wav";
  g.aiff = o / "gut.aiff";
  g.m4a = o / "gut.m4a";
  schreibe(Inhalt(s, 44100, Format::flac, 16), g.flac);
  schreibe(Inhalt(s, 44100, Format::wav, 16), g.wav);
  schreibe(Inhalt(s, 44100, Format::aiff, 16), g.aiff);
  schreibe(Inhalt(s, 44100, Format::alac, 16), g.m4a);
  g.mp3 = o / "gut.mp3";
  if (mitMp3) {
    EXPECT_EQ(tontest::fuehreAus("ffmpeg -v error -i " + tontest::zitiere(g.wav) + " -c:a libmp3lame -b:a 128k " +
                                 tontest::zitiere(g.mp3)),
              0);
  }
  return g;
}

TEST(TondateiKaputt, NichtsStuerztAbNichtsHaengt) {
  TESTHILFE_BRAUCHT_WERKZEUGE("ffmpeg");
  TempOrdner o;
  const Gute g = guteDateien(o, true);
  std::vector<std::pair<std::string, std::vector<uint8_t>>> faelle;
  unsigned saat = 1;
  for (const char* e : {"flac", "wav", "aiff", "m4a", "mp3"}) {
    faelle.push_back({std::string("leer.") + e, {}});
    faelle.push_back({std::string("zufall.") + e, zufall(5000, saat++)});
    faelle.push_back({std::string("zufall_gross.") + e, zufall(200000, saat++)});
  }
  // Random bytes behind a believable start.
  faelle.push_back({"fl.flac", zufall(5000, saat++, "fLaC\x00\x00\x00\x22")});
  faelle.push_back({"riff.wav", zufall(5000, saat++, "RIFF\xff\xff\xff\x7f" "WAVEfmt ")});
  faelle.push_back({"form.aiff", zufall(5000, saat++, "FORM\x7f\xff\xff\xff" "AIFFCOMM")});
  faelle.push_back({"ftyp.m4a", zufall(5000, saat++, "\x00\x00\x00\x18" "ftypM4A ")});
  faelle.push_back({"id3.mp3", zufall(5000, saat++, "ID3\x04\x00\x00\x7f\x7f\x7f\x7f")});
  faelle.push_back({"sync.mp3", zufall(5000, saat++, "\xff\xfb\x90\x64")});
  // Good files cut inside the header and in the middle.
  for (const std::string& p : {g.flac, g.wav, g.aiff, g.m4a, g.mp3}) {
    const auto b = tontest::liesBytes(p);
    ASSERT_FALSE(b.empty()) << p;
    const std::string e = endungVon(p);
    faelle.push_back({"kopf30." + e, std::vector<uint8_t>(b.begin(), b.begin() + 30)});
    faelle.push_back({"halb." + e, std::vector<uint8_t>(b.begin(), b.begin() + std::ptrdiff_t(b.size() / 2))});
    // Damaged in the middle.
    auto d = b;
    const auto z = zufall(2000, saat++);
    std::copy(z.begin(), z.end(), d.begin() + std::ptrdiff_t(d.size() / 2));
    faelle.push_back({"beschaedigt." + e, d});
  }
  for (const auto& [name, bytes] : faelle) {
    const std::string p = o / name;
    tontest::schreibeBytes(p, bytes);
    allesDurch(p);
    if (name.rfind("zufall", 0) == 0 || name.rfind("leer", 0) == 0) {
      EXPECT_THROW(kopf(p), Fehler) << name;
      EXPECT_EQ(pruefe(p), std::nullopt);
    }
  }
}

// Content under a wrong extension does not open; the reason names both.
TEST(TondateiKaputt, FalscheEndung) {
  TempOrdner o;
  const Gute g = guteDateien(o);
  struct Fall {
    std::string quelle;
    const char* name;
    const char* art;
  } faelle[] = {
      {g.flac, "flac.mp3", "FLAC"}, {g.flac, "flac.wav", "FLAC"}, {g.wav, "wav.flac", "WAV"},
      {g.m4a, "m4a.mp3", "M4A"},    {g.wav, "wav.m4a", "WAV"},    {g.flac, "flac.m4a", "FLAC"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    const std::string p = o / f.name;
    tontest::schreibeBytes(p, tontest::liesBytes(f.quelle));
    EXPECT_EQ(anhandDerBytes(p), f.art);
    try {
      kopf(p);
      ADD_FAILURE() << "öffnet";
    } catch (const Fehler& e) {
      EXPECT_EQ(e.fall(), Fehler::Fall::nichtLesbar);
      EXPECT_EQ(e.text2(), warumNicht(p));
      EXPECT_NE(e.text2().find(f.art), std::string::npos) << e.text2();
    }
    EXPECT_EQ(pruefe(p), std::nullopt);
    EXPECT_FALSE(istVerlustbehaftet(p));
    allesDurch(p);
  }
  // WAV and AIFF content share their library: an AIFF named .wav still reads.
  const std::string a = o / "aiff.wav";
  tontest::schreibeBytes(a, tontest::liesBytes(g.aiff));
  EXPECT_EQ(kopf(a).laenge, 30000);
}

// A header that claims far more frames than the file holds: the claim is the
// header's length, what is there is read, memory stays small, the cut-off end
// is told.
TEST(TondateiKaputt, KopfBehauptetZuViel) {
  TempOrdner o;
  const Gute g = guteDateien(o);
  auto wav = tontest::liesBytes(g.wav);
  size_t daten = 12;
  while (std::memcmp(wav.data() + daten, "data", 4) != 0) daten += 8 + (wav[daten + 4] | wav[daten + 5] << 8);
  // More than the whole-file read takes in one piece: refused there, while
  // the block reader reads what there is.
  const uint32_t riesig = 0x7FFFFFF0u;
  std::memcpy(wav.data() + daten + 4, &riesig, 4);
  const std::string p = o / "riesig.wav";
  tontest::schreibeBytes(p, wav);
  EXPECT_EQ(kopf(p).laenge, int64_t(riesig / 4));
  EXPECT_FALSE(endeLesbar(p));
  try {
    lies(p);
    ADD_FAILURE();
  } catch (const Fehler& e) {
    EXPECT_EQ(e.fall(), Fehler::Fall::nichtLesbar);
    EXPECT_NE(e.text2().find("3.4"), std::string::npos) << e.text2();
  }
  auto maessig = wav;
  const uint32_t etwas = 0x01000000u;
  std::memcpy(maessig.data() + daten + 4, &etwas, 4);
  tontest::schreibeBytes(o / "viel.wav", maessig);
  EXPECT_EQ(lies(o / "viel.wav").kanaele[0].size(), 30000u);
  Leser l(p, 4096);
  std::vector<std::vector<float>> in(2, std::vector<float>(4096));
  while (l.lies(in, 4096) > 0) {
  }
  EXPECT_EQ(l.gelesen(), 30000);
  EXPECT_EQ(l.fehlend(), int64_t(riesig / 4) - 30000);

  // AIFF: the frame count of the COMM chunk.
  auto aiff = tontest::liesBytes(g.aiff);
  ASSERT_EQ(std::memcmp(aiff.data() + 12, "COMM", 4), 0);
  const uint8_t viel[4] = {0x01, 0x00, 0x00, 0x00};
  std::memcpy(aiff.data() + 12 + 8 + 2, viel, 4);
  const std::string pa = o / "riesig.aiff";
  tontest::schreibeBytes(pa, aiff);
  EXPECT_EQ(kopf(pa).laenge, 0x01000000);
  EXPECT_FALSE(endeLesbar(pa));
  EXPECT_EQ(lies(pa).kanaele[0].size(), 30000u);
}

TEST(TondateiKaputt, FlacLueckeBleibtAnIhremPlatz) {
  // Zeros over a stretch in the middle of a FLAC stream: the frames there are
  // lost. They come out as silence at their own place; what follows keeps its
  // time sample for sample, and the lost frames count as missing.
  TESTHILFE_BRAUCHT_WERKZEUGE("sox", "flac");
  TempOrdner o;
  ASSERT_EQ(tontest::fuehreAus("sox -n -r 44100 -c 1 -b 16 " + tontest::zitiere(o / "a.wav") +
                               " synth 3 sine 300-3000 gain -3"),
            0);
  ASSERT_EQ(tontest::fuehreAus("flac -s --blocksize=4096 -o " + tontest::zitiere(o / "heil.flac") + " " +
                               tontest::zitiere(o / "a.wav")),
            0);
  std::vector<uint8_t> b = tontest::liesBytes(o / "heil.flac");
  std::fill(b.begin() + long(b.size() * 2 / 5), b.begin() + long(b.size() / 2), 0);
  tontest::schreibeBytes(o / "kaputt.flac", b);

  const Inhalt heil = lies(o / "heil.flac");
  Leser leser(o / "kaputt.flac", 4096);
  const int64_t laenge = leser.kopf().laenge;
  ASSERT_EQ(laenge, int64_t(heil.kanaele[0].size()));
  std::vector<float> kaputt;
  std::vector<std::vector<float>> puffer(1, std::vector<float>(4096));
  while (int64_t(kaputt.size()) < laenge) {
    const int r = leser.lies(puffer, 4096);
    if (r <= 0) break;
    kaputt.insert(kaputt.end(), puffer[0].begin(), puffer[0].begin() + r);
  }
  ASSERT_EQ(int64_t(kaputt.size()), laenge);
  const int64_t fehlt = leser.fehlend();
  EXPECT_GT(fehlt, 4096);
  EXPECT_LT(fehlt, laenge / 5);
  EXPECT_TRUE(leser.gestolpert());
  // The last second is the undamaged one, at the same positions.
  const int64_t ab = laenge - 44100;
  EXPECT_TRUE(std::equal(kaputt.begin() + ab, kaputt.end(), heil.kanaele[0].begin() + ab));
  // The lost frames are silence: as many zero samples as frames went missing.
  EXPECT_GE(std::count(kaputt.begin(), kaputt.end(), 0.0f), fehlt);
}

// MP3 with broken frames in the middle: read to the end, nothing hangs.
TEST(TondateiKaputt, Mp3MitKaputtenRahmen) {
  TESTHILFE_BRAUCHT_WERKZEUGE("ffmpeg");
  TempOrdner o;
  const Gute g = guteDateien(o, true);
  auto b = tontest::liesBytes(g.mp3);
  ASSERT_FALSE(b.empty());
  for (size_t i = b.size() / 3; i < b.size() / 3 + 1500; i += 7) b[i] = 0xFF;
  const std::string p = o / "kaputt.mp3";
  tontest::schreibeBytes(p, b);
  const Inhalt in = lies(p);
  EXPECT_GT(in.kanaele[0].size(), 20000u);
  EXPECT_LT(in.kanaele[0].size(), 40000u);
  allesDurch(p);
}

// A FIFO and links to devices named like audio files: refused at once, on
// the descriptor opened without blocking, with the reason that says so.
TEST(TondateiKaputt, KeineGewoehnlicheDatei) {
  TempOrdner o;
  std::vector<std::string> pfade;
  for (const char* e : {"flac", "wav", "aiff", "m4a", "mp3"}) {
    const std::string fifo = o / (std::string("fifo.") + e);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string null = o / (std::string("null.") + e);
    std::filesystem::create_symlink("/dev/zero", null);
    pfade.insert(pfade.end(), {fifo, null});
  }
  for (const std::string& p : pfade) {
    SCOPED_TRACE(p);
    try {
      kopf(p);
      ADD_FAILURE() << "öffnet";
    } catch (const Fehler& f) {
      EXPECT_EQ(f.fall(), Fehler::Fall::nichtLesbar);
      EXPECT_EQ(f.text2(), lok("grund.keineDatei"));
    }
    EXPECT_EQ(warumNicht(p), lok("grund.keineDatei"));
    EXPECT_EQ(pruefe(p), std::nullopt);
    EXPECT_TRUE(endeLesbar(p));
    EXPECT_THROW(lies(p), Fehler);
    EXPECT_ANY_THROW(Leser(p, 4096));
    allesDurch(p);
  }
}

// An MP3 whose middle is zeroed (64 KiB) or whose end is cut off, against
// the Xing/Info frame that states its length: the header keeps the stated
// length, everything that decodes is read (past the damage too), and the
// end tells that the file is short -- as for a cut-off WAV or FLAC file.
// Without such a frame nothing states more than what decodes.
TEST(TondateiKaputt, Mp3KuerzerAlsSeinInfoRahmen) {
  TESTHILFE_BRAUCHT_WERKZEUGE("ffmpeg");
  TempOrdner o;
  const std::string wav = o / "ton.wav";
  schreibe(Inhalt(tontest::signal(2, 441000, 44100, 16), 44100, Format::wav, 16), wav);
  for (const bool mitInfo : {true, false}) {
    SCOPED_TRACE(mitInfo ? "with Info frame" : "without Info frame");
    const std::string mp3 = o / (mitInfo ? "mit.mp3" : "ohne.mp3");
    ASSERT_EQ(tontest::fuehreAus("ffmpeg -v error -i " + tontest::zitiere(wav) + " -c:a libmp3lame -b:a 128k " +
                                 (mitInfo ? "" : "-write_xing 0 ") + tontest::zitiere(mp3)),
              0);
    const int64_t ganz = kopf(mp3).laenge;
    ASSERT_NEAR(double(ganz), 441000.0, 2000.0);
    EXPECT_TRUE(endeLesbar(mp3));

    auto b = tontest::liesBytes(mp3);
    ASSERT_GT(b.size(), 2u * 65536);
    std::fill_n(b.begin() + std::ptrdiff_t(b.size() / 2 - 32768), 65536, uint8_t(0));
    const std::string genullt = o / (mitInfo ? "genullt-mit.mp3" : "genullt-ohne.mp3");
    tontest::schreibeBytes(genullt, b);
    const int64_t gelesen = int64_t(lies(genullt).kanaele[0].size());
    EXPECT_GT(gelesen, ganz * 55 / 100);  // decoded on after the zeroed stretch
    EXPECT_LT(gelesen, ganz * 90 / 100);
    EXPECT_EQ(kopf(genullt).laenge, mitInfo ? ganz : gelesen);
    EXPECT_EQ(endeLesbar(genullt), !mitInfo);

    const auto voll = tontest::liesBytes(mp3);
    const std::string kurz = o / (mitInfo ? "kurz-mit.mp3" : "kurz-ohne.mp3");
    tontest::schreibeBytes(kurz, std::vector<uint8_t>(voll.begin(), voll.begin() + std::ptrdiff_t(voll.size() / 2)));
    EXPECT_EQ(endeLesbar(kurz), !mitInfo);
    Leser l(kurz, 4096);
    std::vector<std::vector<float>> in(2, std::vector<float>(4096));
    while (l.lies(in, 4096) > 0) {
    }
    EXPECT_EQ(l.fehlend() > 0, mitInfo);  // the missing end is counted
  }
}

}  // namespace
