// Block reader and writer, whole-file read, excerpt, end readability, the
// writer's refusals and its finishing call.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <atomic>
#include <cstring>
#include <thread>

#include "ConverterKern/allgemein/Sprache.h"
#include "ConverterKern/testhilfe/TonTestHilfe.h"
#include "ConverterKern/audio/Tondatei.h"
#include "ConverterKern/audio/plattform/Ausgabedatei.h"
#include "Testhilfe/Testhilfe.h"
#include "TovraneCore/Pfadteile.h"

using namespace Tondatei;
using tontest::TempOrdner;

namespace {

std::string schreibeSignal(const TempOrdner& o, const std::string& name, Format f, int kanaele, int64_t rahmen,
                           double rate = 44100, int bits = 16) {
  const std::string p = o / name;
  schreibe(Inhalt(tontest::signal(kanaele, rahmen, rate, bits), rate, f, bits), p);
  return p;
}

std::vector<float> ausschnitt(const std::vector<float>& v, int64_t ab, int64_t n) {
  return std::vector<float>(v.begin() + ab, v.begin() + ab + n);
}

struct Grenze {
  explicit Grenze(int64_t bytes) { detail::setzeSchreibgrenzeFuerTests(bytes); }
  ~Grenze() { detail::setzeSchreibgrenzeFuerTests(-1); }
};

TEST(TondateiPuffer, GroessenRegel) {
  struct Fall {
    int64_t rahmen, jeRahmen;
    bool passt;
  } faelle[] = {
      {536870783, 8, true},   {536870784, 8, false}, {0, 8, false},         {-5, 8, false},
      {4294966270, 1, true},  {4294966271, 0, false}, {4294966270, -3, true}, {INT64_MAX, 2, false},
      {INT64_MAX / 2 + 1, 2, false}, {1, 4294966270, true}, {1, 4294966271, false},
  };
  for (const auto& f : faelle) EXPECT_EQ(passtInEinenPuffer(f.rahmen, f.jeRahmen), f.passt) << f.rahmen << "x" << f.jeRahmen;
}

TEST(TondateiInhalt, LaengeInSekunden) {
  EXPECT_EQ(Inhalt().laengeSekunden(), 0);
  EXPECT_DOUBLE_EQ(Inhalt({std::vector<float>(22050), std::vector<float>(22050)}, 44100, Format::wav, 16).laengeSekunden(), 0.5);
}

// Positions after a seek are exact in every format, and the reader's counts
// follow what it delivered.
TEST(TondateiLeser, SpringenIstGenauUndZaehltNicht) {
  TempOrdner o;
  const int64_t L = 20011;
  for (Format f : {Format::flac, Format::wav, Format::aiff, Format::alac}) {
    SCOPED_TRACE(rawValue(f));
    const std::string p = schreibeSignal(o, "s." + std::string(f == Format::alac ? "m4a" : rawValue(f)), f, 2, L);
    const Inhalt ganz = lies(p);
    Leser l(p, 4096);
    EXPECT_EQ(l.kopf().laenge, L);
    EXPECT_EQ(l.fehlend(), L);
    std::vector<std::vector<float>> in(2, std::vector<float>(4096, 9.0f));
    // Only the delivered positions are written.
    l.springeZu(L - 10);
    ASSERT_EQ(l.lies(in, 100), 10);
    EXPECT_EQ(in[0][10], 9.0f);
    l.zurueckAnDenAnfang();
    int64_t summe = 0;
    for (int64_t pos : {int64_t(12345), int64_t(0), int64_t(1), int64_t(4095), int64_t(4096), L - 10}) {
      l.springeZu(pos);
      const int m = l.lies(in, 100);
      summe += m;
      ASSERT_EQ(m, int(std::min<int64_t>(100, L - pos))) << pos;
      for (int c = 0; c < 2; ++c)
        EXPECT_EQ(ausschnitt(in[size_t(c)], 0, m), ausschnitt(ganz.kanaele[size_t(c)], pos, m)) << pos;
    }
    EXPECT_EQ(l.gelesen(), summe);
    EXPECT_FALSE(l.gestolpert());
    EXPECT_EQ(l.lies(in, 100), 0);  // at the end

    l.zurueckAnDenAnfang();
    EXPECT_EQ(l.gelesen(), 0);
    int64_t alle = 0;
    for (int m; (m = l.lies(in, 4096)) > 0;) {
      for (int c = 0; c < 2; ++c) EXPECT_EQ(ausschnitt(in[size_t(c)], 0, m), ausschnitt(ganz.kanaele[size_t(c)], alle, m));
      alle += m;
    }
    EXPECT_EQ(alle, L);
    EXPECT_EQ(l.fehlend(), 0);
    // More than a block is never delivered; too short arrays are refused.
    l.zurueckAnDenAnfang();
    EXPECT_EQ(l.lies(in, 10000), 4096);
    std::vector<std::vector<float>> kurz(2, std::vector<float>(10));
    EXPECT_EQ(l.lies(kurz, 100), 0);
    EXPECT_TRUE(l.gestolpert());
    l.zurueckAnDenAnfang();
    EXPECT_FALSE(l.gestolpert());
  }
}

TEST(TondateiLeser, Mp3SpringenUndGanzeLaenge) {
  TESTHILFE_BRAUCHT_WERKZEUGE("ffmpeg");
  TempOrdner o;
  const std::string p = o / "t.mp3";
  ASSERT_EQ(tontest::fuehreAus("ffmpeg -v error -f lavfi -i sine=f=440:d=1:sample_rate=44100 -c:a libmp3lame -b:a 128k " +
                               tontest::zitiere(p)),
            0);
  const Inhalt ganz = lies(p);
  ASSERT_EQ(ganz.kanaele.size(), 1u);
  EXPECT_EQ(ganz.kanaele[0].size(), 44100u);  // gapless: encoder delay and padding removed
  Leser l(p, 4096);
  std::vector<std::vector<float>> in(1, std::vector<float>(4096));
  l.springeZu(30000);
  ASSERT_EQ(l.lies(in, 1000), 1000);
  for (int i = 0; i < 1000; ++i) ASSERT_NEAR(in[0][size_t(i)], ganz.kanaele[0][size_t(30000 + i)], 1e-3) << i;
  EXPECT_TRUE(endeLesbar(p));
}

TEST(TondateiAusschnitt, MitteOderGanz) {
  TempOrdner o;
  const std::string p = schreibeSignal(o, "a.flac", Format::flac, 2, 16001, 8000);
  const Inhalt ganz = lies(p);
  const Inhalt mitte = liesAusschnitt(p, 0.5);  // d = 4000, start 8000 - 2000
  ASSERT_EQ(mitte.kanaele.size(), 2u);
  EXPECT_EQ(mitte.kanaele[1], ausschnitt(ganz.kanaele[1], 6000, 4000));
  EXPECT_EQ(mitte.abtastrate, 8000);
  EXPECT_EQ(mitte.format, Format::flac);
  const Inhalt alles = liesAusschnitt(p, 90);
  EXPECT_EQ(alles.kanaele, ganz.kanaele);
  EXPECT_THROW(liesAusschnitt(o / "fehlt.flac", 1), Fehler);
}

TEST(TondateiLies, LeereDateiUndFehler) {
  TempOrdner o;
  const std::string p = o / "leer.wav";
  schreibe(Inhalt({{}, {}}, 44100, Format::wav, 16), p);
  EXPECT_EQ(kopf(p).laenge, 0);
  try {
    lies(p);
    FAIL();
  } catch (const Fehler& e) {
    EXPECT_EQ(e.fall(), Fehler::Fall::leer);
    EXPECT_EQ(std::string(e.what()), "leer.wav enthält keine Töne");
  }
  EXPECT_TRUE(endeLesbar(p));
  try {
    lies(o / "x.ogg");
    FAIL();
  } catch (const Fehler& e) {
    EXPECT_EQ(e.fall(), Fehler::Fall::unbekanntesFormat);
  }
  try {
    lies(o / "fehlt.flac");
    FAIL();
  } catch (const Fehler& e) {
    EXPECT_EQ(e.fall(), Fehler::Fall::nichtLesbar);
    EXPECT_EQ(e.text1(), "fehlt.flac");
    EXPECT_EQ(e.text2(), lok("grund.gibtEsNicht"));
  }
}

// A FLAC stream that states no total length is counted by decoding, not
// taken as empty.
TEST(TondateiLies, FlacOhneAngegebeneLaenge) {
  TempOrdner o;
  const std::string p = schreibeSignal(o, "n.flac", Format::flac, 2, 30000);
  auto b = tontest::liesBytes(p);
  ASSERT_GT(b.size(), 42u);
  ASSERT_EQ(b[4] & 0x7F, 0);  // STREAMINFO first
  b[8 + 13] &= 0xF0;
  for (int i = 14; i < 18; ++i) b[size_t(8 + i)] = 0;
  tontest::schreibeBytes(p, b);
  EXPECT_EQ(kopf(p).laenge, 30000);
  EXPECT_EQ(lies(p).kanaele[0].size(), 30000u);
  EXPECT_TRUE(endeLesbar(p));
  Leser l(p, 4096);
  std::vector<std::vector<float>> in(2, std::vector<float>(4096));
  l.springeZu(29000);
  EXPECT_EQ(l.lies(in, 4096), 1000);
}

// Cut-off files: what is there is read, the missing end is told.
TEST(TondateiEnde, AbgeschnitteneDateien) {
  TempOrdner o;
  struct Fall {
    Format format;
    const char* name;
  } faelle[] = {{Format::flac, "c.flac"}, {Format::wav, "c.wav"}, {Format::aiff, "c.aiff"}};
  const int64_t L = 88200;  // 2 s
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    const std::string p = schreibeSignal(o, f.name, f.format, 2, L);
    EXPECT_TRUE(endeLesbar(p));
    auto b = tontest::liesBytes(p);
    b.resize(b.size() * 6 / 10);
    tontest::schreibeBytes(p, b);
    const Kopf k = kopf(p);
    EXPECT_EQ(k.laenge, L);  // the header's claim
    EXPECT_FALSE(endeLesbar(p));
    const Inhalt in = lies(p);
    EXPECT_GT(in.kanaele[0].size(), size_t(L / 2));
    EXPECT_LT(in.kanaele[0].size(), size_t(L * 7 / 10));
    Leser l(p, 4096);
    std::vector<std::vector<float>> puf(2, std::vector<float>(4096));
    for (int runde = 0; runde < 1000 && l.lies(puf, 4096) > 0; ++runde) {
    }
    EXPECT_GT(l.fehlend(), L / 4);
  }
  // A file shorter than a second needs 99 % of all its frames.
  const std::string kurz = schreibeSignal(o, "kurz.wav", Format::wav, 1, 10000);
  EXPECT_TRUE(endeLesbar(kurz));
  auto b = tontest::liesBytes(kurz);
  b.resize(b.size() - 2 * 150);  // 150 of 10000 frames missing
  tontest::schreibeBytes(kurz, b);
  EXPECT_FALSE(endeLesbar(kurz));
  b.resize(b.size() + 2 * 60);  // only 90 missing: 9910 >= 9900
  tontest::schreibeBytes(kurz, b);
  EXPECT_TRUE(endeLesbar(kurz));
  EXPECT_TRUE(endeLesbar(o / "fehlt.flac"));
}

// A damaged frame in the middle: the read that meets it returns 0 and sets
// the flag, the reader goes on afterwards, the rewind clears the flag.
TEST(TondateiLeser, StolpernUndWeiterlesen) {
  TempOrdner o;
  const int64_t L = 100000;
  const std::string p = schreibeSignal(o, "d.flac", Format::flac, 2, L);
  auto b = tontest::liesBytes(p);
  for (size_t i = b.size() / 2; i < b.size() / 2 + 64; ++i) b[i] ^= 0x5A;
  tontest::schreibeBytes(p, b);
  Leser l(p, 4096);
  std::vector<std::vector<float>> in(2, std::vector<float>(4096));
  int nullen = 0, runden = 0;
  bool gestolpert = false;
  for (; runden < 1000; ++runden) {
    const int m = l.lies(in, 4096);
    if (m == 0 && l.gestolpert() && !gestolpert) {
      gestolpert = true;
      continue;
    }
    if (m == 0 && ++nullen > 1) break;
  }
  EXPECT_TRUE(gestolpert);
  EXPECT_TRUE(l.gestolpert());
  EXPECT_GT(l.gelesen(), L / 2);
  l.zurueckAnDenAnfang();
  EXPECT_FALSE(l.gestolpert());
  EXPECT_EQ(l.gelesen(), 0);
  EXPECT_EQ(l.lies(in, 4096), 4096);
}

// Refusals come before anything at the path is touched.
TEST(TondateiSchreiber, AblehnungLoeschtNichts) {
  TempOrdner o;
  const std::vector<uint8_t> alt = {'a', 'l', 't'};
  const std::string mp3 = o / "da.mp3";
  tontest::schreibeBytes(mp3, alt);
  const auto zwei = tontest::signal(2, 100, 44100, 16);
  try {
    schreibe(Inhalt(zwei, 44100, Format::mp3, 16), mp3);
    FAIL();
  } catch (const Fehler& e) {
    EXPECT_EQ(e.fall(), Fehler::Fall::nurLesbar);
    EXPECT_EQ(e.text1(), "MP3");
  }
  try {
    Schreiber s(mp3, Kopf(44100, 2, Format::mp3, 16, 100), 4096);
    FAIL();
  } catch (const Fehler& e) {
    EXPECT_EQ(e.fall(), Fehler::Fall::nurLesbar);
  }
  EXPECT_EQ(tontest::liesBytes(mp3), alt);

  const std::string flac = o / "da.flac";
  tontest::schreibeBytes(flac, alt);
  EXPECT_THROW(Schreiber(flac, Kopf(44100, 9, Format::flac, 16, 100), 4096), Fehler);
  EXPECT_THROW(Schreiber(flac, Kopf(0, 2, Format::flac, 16, 100), 4096), Fehler);
  EXPECT_THROW(schreibe(Inhalt({zwei[0], std::vector<float>(5)}, 44100, Format::flac, 16), flac), Fehler);
  EXPECT_THROW(schreibe(Inhalt({}, 44100, Format::flac, 16), flac), Fehler);
  EXPECT_EQ(tontest::liesBytes(flac), alt);

  // A folder in the way is not removed.
  ::mkdir((o / "ordner.wav").c_str(), 0755);
  EXPECT_THROW(schreibe(Inhalt(zwei, 44100, Format::wav, 16), o / "ordner.wav"), Fehler);
  struct stat st {};
  EXPECT_EQ(::stat((o / "ordner.wav").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST(TondateiSchreiber, WiesoNichtAngelegt) {
  TempOrdner o;
  const auto w = wieso(o / "x.flac", std::string("Plattenfehler"));
  EXPECT_EQ(w.fall(), Fehler::Fall::nichtLesbar);
  EXPECT_EQ(w.text1(), "x.flac");
  EXPECT_EQ(w.text2(), "Plattenfehler");
  const auto n = wieso(o / "fehlt/x.flac", std::string("egal"));
  EXPECT_EQ(n.fall(), Fehler::Fall::nichtSchreibbar);
  EXPECT_EQ(n.text2(), "fehlt");
  try {
    Schreiber s(o / "fehlt/x.flac", Kopf(44100, 2, Format::flac, 16, 0), 4096);
    FAIL();
  } catch (const Fehler& e) {
    EXPECT_EQ(e.fall(), Fehler::Fall::nichtSchreibbar);
    EXPECT_EQ(e.text1(), "x.flac");
  }
  testhilfe::alsNiemand({o.pfad()}, [&] {  // root could write the folder
    ::mkdir((o / "zu").c_str(), 0555);
    try {
      Schreiber s(o / "zu/x.wav", Kopf(44100, 2, Format::wav, 16, 0), 4096);
      FAIL();
    } catch (const Fehler& e) {
      EXPECT_EQ(e.fall(), Fehler::Fall::nichtSchreibbar);
      EXPECT_EQ(e.text2(), "zu");
    }
  });
}

// A full disk while the file is completed (encoder flush, stream header,
// container index) is reported by the finishing call, for every format. The
// text names the folder, never the file (mostly a hidden intermediate).
TEST(TondateiSchreiber, AbschlussMeldetFehler) {
  TempOrdner o;
  // Small enough to stay in the write buffer until the file is completed.
  const auto signal = tontest::signal(2, 10000, 44100, 16);
  std::vector<float> flach(signal[0]);
  flach.insert(flach.end(), signal[1].begin(), signal[1].end());
  for (Format f : {Format::flac, Format::wav, Format::aiff, Format::alac}) {
    SCOPED_TRACE(rawValue(f));
    const std::string p = o / (std::string("voll.") + (f == Format::alac ? "m4a" : rawValue(f).c_str()));
    {
      Grenze g(4000);
      Schreiber s(p, Kopf(44100, 2, f, 16, 10000), 10000);
      s.schreibe(flach.data(), 10000, 2, 0, 10000, 1.0f);
      try {
        s.beende();
        FAIL() << "kein Fehler gemeldet";
      } catch (const Plattformfehler& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("kein Platz"), std::string::npos) << text;
        EXPECT_NE(text.find("\xE2\x80\x9E" + Pfadteile::name(o.pfad()) + "\xE2\x80\x9C"), std::string::npos) << text;
        EXPECT_EQ(text.find("voll."), std::string::npos) << text;
      }
      EXPECT_TRUE(s.beendet());
      s.beende();  // later calls do nothing
    }
    // The whole-file write reports it too, and removes its incomplete file.
    {
      Grenze g(4000);
      EXPECT_THROW(schreibe(Inhalt(signal, 44100, f, 16), p), Plattformfehler);
    }
    EXPECT_NE(::access(p.c_str(), F_OK), 0);
  }
}

// Without the finishing call the destructor still completes the file.
TEST(TondateiSchreiber, AbschlussImDestruktorAlsRueckfall) {
  TempOrdner o;
  const auto signal = tontest::signal(1, 5000, 48000, 24);
  for (Format f : {Format::flac, Format::wav, Format::alac}) {
    const std::string p = o / (std::string("d.") + (f == Format::alac ? "m4a" : rawValue(f).c_str()));
    {
      Schreiber s(p, Kopf(48000, 1, f, 24, 0), 5000);
      s.schreibe(signal[0].data(), 5000, 1, 0, 5000, 1.0f);
    }
    EXPECT_EQ(kopf(p).laenge, 5000) << rawValue(f);
  }
}

TEST(TondateiSchreiber, VerstaerkungUndFehlendeKanaele) {
  TempOrdner o;
  const std::string p = o / "g.wav";
  std::vector<float> daten = {0.5f, -0.25f, 0.125f, 0.0f, 0.0f, 0.0f};  // one channel of 3 frames + spare
  {
    Schreiber s(p, Kopf(8000, 2, Format::wav, 16, 3), 8);
    s.schreibe(daten.data(), 3, 1, 0, 3, 0.5f);  // only the first channel given
    s.schreibe(daten.data(), 3, 1, 1, 0, 1.0f);  // nothing
    s.beende();
  }
  const Inhalt in = lies(p);
  ASSERT_EQ(in.kanaele.size(), 2u);
  EXPECT_EQ(in.kanaele[0], (std::vector<float>{0.25f, -0.125f, 0.0625f}));
  EXPECT_EQ(in.kanaele[1], (std::vector<float>{0.0f, 0.0f, 0.0f}));
}

// Workers read different files at once, as the parallel run does.
TEST(TondateiLeser, GleichzeitigAufVerschiedenenDateien) {
  TESTHILFE_BRAUCHT_WERKZEUGE("ffmpeg");
  TempOrdner o;
  std::vector<std::string> dateien;
  int i = 0;
  for (Format f : {Format::flac, Format::wav, Format::aiff, Format::alac})
    for (int k = 0; k < 2; ++k)
      dateien.push_back(schreibeSignal(o, "p" + std::to_string(i++) + "." + (f == Format::alac ? "m4a" : rawValue(f)),
                                       f, 2, 30000));
  const std::string mp3 = o / "p.mp3";
  ASSERT_EQ(tontest::fuehreAus("ffmpeg -v error -i " + tontest::zitiere(dateien[2]) + " -c:a libmp3lame " +
                               tontest::zitiere(mp3)),
            0);
  dateien.push_back(mp3), dateien.push_back(mp3);
  std::atomic<int> fehler{0};
  std::vector<std::thread> arbeiter;
  for (const auto& d : dateien)
    arbeiter.emplace_back([&fehler, d] {
      try {
        for (int runde = 0; runde < 3; ++runde) {
          Leser l(d, 4096);
          std::vector<std::vector<float>> in(2, std::vector<float>(4096));
          while (l.lies(in, 4096) > 0) {
          }
          if (l.gestolpert() || l.fehlend() != 0 || !endeLesbar(d) || pruefe(d)) ++fehler;
        }
      } catch (...) {
        ++fehler;
      }
    });
  for (auto& t : arbeiter) t.join();
  EXPECT_EQ(fehler.load(), 0);
}

}  // namespace

TEST(TondateiOhneLaenge, EinmalGezaehltSolangeDieDateiBleibt) {
  // A FLAC stream that states no length (0 in STREAMINFO) is counted by
  // decoding it; the count holds for the file while it stays unchanged, and
  // a changed file is counted anew.
  TESTHILFE_BRAUCHT_WERKZEUGE("sox", "flac");
  TempOrdner o;
  auto ohneLaenge = [&](const std::string& name, const std::string& synth) {
    const std::string wav = o / (name + ".wav");
    EXPECT_EQ(tontest::fuehreAus("sox -n -r 8000 -c 1 -b 16 " + tontest::zitiere(wav) + " synth " + synth), 0);
    const std::string p = o / (name + ".flac");
    EXPECT_EQ(tontest::fuehreAus("flac -s -f -o " + tontest::zitiere(p) + " " + tontest::zitiere(wav)), 0);
    std::vector<uint8_t> b = tontest::liesBytes(p);
    // STREAMINFO content from byte 8; the total is the low 36 bits of bytes 13-17.
    b[8 + 13] &= 0xF0;
    std::fill(b.begin() + 8 + 14, b.begin() + 8 + 18, 0);
    tontest::schreibeBytes(p, b);
    return p;
  };
  const std::string a = ohneLaenge("a", "1 whitenoise");
  EXPECT_EQ(kopf(a).laenge, 8000);
  EXPECT_EQ(Leser(a, 1024).kopf().laenge, 8000);

  // Three seconds of silence (fewer bytes), brought to the same size and
  // written over the same file under the same time: still the count of
  // before, so the file was not decoded again.
  struct stat vorher {};
  ASSERT_EQ(::stat(a.c_str(), &vorher), 0);
  std::vector<uint8_t> still = tontest::liesBytes(ohneLaenge("b", "3 sine 0 vol 0"));
  ASSERT_LT(still.size(), static_cast<size_t>(vorher.st_size));
  still.resize(static_cast<size_t>(vorher.st_size), 0);
  {
    const int fd = ::open(a.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, still.data(), still.size(), 0), static_cast<ssize_t>(still.size()));
    const struct timespec zeiten[2] = {vorher.st_atim, vorher.st_mtim};
    ::futimens(fd, zeiten);
    ::close(fd);
  }
  EXPECT_EQ(kopf(a).laenge, 8000);

  // A changed file (another size) is counted again.
  const std::string c = ohneLaenge("c", "2 sine 440");
  std::filesystem::rename(c, a);
  EXPECT_EQ(kopf(a).laenge, 16000);
}
