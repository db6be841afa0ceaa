// Formats, headers, admission, codec names, content sniffing and reasons.
#include "ConverterKern/audio/Tondatei.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ConverterKern/allgemein/Sprache.h"
#include "ConverterKern/testhilfe/TonTestHilfe.h"
#include "Testhilfe/Testhilfe.h"

using namespace Tondatei;
using tontest::TempOrdner;

namespace {

// Writes a short file with our own writer.
std::string schreibeKurz(const TempOrdner& o, const std::string& name, Format f, int kanaele, int bits = 16,
                         double rate = 44100, int64_t rahmen = 2000) {
  // The file is written at the rate, depth and channel count of its test signal, so a caller knows
  // exactly what a header must report: 2000 frames at 44100 Hz and 16 bits unless told otherwise.
  // The path is returned so that the caller can go straight on to kopf, pruefe or lies.
  const std::string p = o / name;
  schreibe(Inhalt(tontest::signal(kanaele, rahmen, rate, bits), rate, f, bits), p);
  return p;
}

TEST(TondateiFormat, TabelleUndReihenfolge) {
  const auto& alle = alleFormate();
  ASSERT_EQ(alle.size(), 5u);
  // The two name arrays run parallel to alleFormate(), so index i ties position, raw value and
  // display name together. Reordering the formats breaks this test even when each name is still
  // right.
  const char* roh[] = {"flac", "wav", "aiff", "alac", "mp3"};
  const char* anzeige[] = {"FLAC", "WAV", "AIFF", "ALAC", "MP3"};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(rawValue(alle[i]), roh[i]);
    EXPECT_EQ(anzeigename(alle[i]), anzeige[i]);
    EXPECT_EQ(formatAusRawValue(roh[i]), alle[i]);
    EXPECT_EQ(istSchreibbar(alle[i]), alle[i] != Format::mp3);
  }
  // Raw values match exactly and with case, unlike file extensions. "m4a" is an extension that
  // formatVon maps to alac, but it is no raw value.
  EXPECT_EQ(formatAusRawValue("FLAC"), std::nullopt);
  EXPECT_EQ(formatAusRawValue("m4a"), std::nullopt);
  EXPECT_EQ(formatAusRawValue(""), std::nullopt);
}

TEST(TondateiFormat, VonEndung) {
  struct Fall {
    const char* endung;
    // None stands for an extension that names no known format.
    std::optional<Format> format;
  } faelle[] = {
      {"flac", Format::flac}, {"FLAC", Format::flac}, {"wav", Format::wav},   {"Wave", Format::wav},
      {"aif", Format::aiff},  {"AIFF", Format::aiff}, {"aifc", Format::aiff}, {"m4a", Format::alac},
      {"MP4", Format::alac},  {"m4b", Format::alac},  {"mp3", Format::mp3},   {"ogg", std::nullopt},
      {"", std::nullopt},     {"fla", std::nullopt},  {"flac ", std::nullopt}, {"m4a.", std::nullopt},
  };
  // The lookup ignores case but neither trims nor completes: "FLAC" is found, while "flac " with a
  // blank, "m4a." with a dot and the prefix "fla" are not.
  for (const auto& f : faelle) EXPECT_EQ(formatVon(f.endung), f.format) << f.endung;
  EXPECT_EQ(endungVon("/a/Song.FLAC"), "FLAC");
  // A dot in a folder name must not count: "/a.b/ohne" has no extension, although its last dot is
  // followed by text.
  EXPECT_EQ(endungVon("/a.b/ohne"), "");
  EXPECT_EQ(endungVon("x.tar.gz"), "gz");
  // A leading dot marks a hidden file and starts no extension. A further dot does, so a name of
  // the form zwischenpfad builds, such as ".x.teil.flac", is still taken as flac.
  EXPECT_EQ(endungVon("/a/.flac"), "");
  EXPECT_EQ(endungVon("/a/.x.teil.flac"), "flac");
  EXPECT_EQ(endungVon("/a/x."), "");
}

TEST(TondateiKopf, UnbekannteEndungSoWieGeschrieben) {
  // The first path does not exist, so the expected error also shows that the extension is judged
  // before the file system is asked. Otherwise the case would be nichtLesbar.
  for (const char* pfad : {"/gibt/es/nicht/x.OGG", "/tmp/ohneEndung"}) {
    try {
      kopf(pfad);
      FAIL() << pfad;
    } catch (const Fehler& e) {
      EXPECT_EQ(e.fall(), Fehler::Fall::unbekanntesFormat);
      // The message repeats the extension in the case it was written in, "OGG" and not "ogg".
      // Without an extension it ends in the bare dot.
      const std::string erwartet = std::string("Format nicht unterstützt: .") + (std::strstr(pfad, "OGG") ? "OGG" : "");
      EXPECT_EQ(std::string(e.what()), erwartet);
    }
  }
}

TEST(TondateiKennung, Codecnamen) {
  // Packs four characters with the first in the top byte, so "alac" becomes 0x616C6163. The
  // reference to an array of five accepts just four characters and the closing NUL. Going through
  // uint8_t keeps a character above 0x7F from being sign-extended into the higher bytes.
  auto k = [](const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint32_t(uint8_t(s[3]));
  };
  struct Fall {
    uint32_t kennung;
    const char* name;
  } faelle[] = {
      {k("ec-3"), "Dolby Digital Plus"}, {k("ec+3"), "Dolby Digital Plus"}, {k("alac"), "ALAC"},
      {k("flac"), "FLAC"},               {k("lpcm"), "PCM"},                {k("ac-3"), "Dolby Digital"},
      {k("aac "), "AAC"},                {k("aacp"), "AAC"},                {k("mp3 "), "MP3"},
      {k(".mp3"), "MP3"},                {k("opus"), "Opus"},               {k(" ab "), "ab"},
      {k("ima4"), "ima4"},               {0xE4616161u, "?"},                {k("aac\t"), "aac"},
  };
  // Codes outside the table come back as their own text with the outer white space removed: " ab "
  // gives "ab". The match uses the untrimmed code, so "aac " is AAC while "aac" with a tab misses
  // the table and stays lower-case. A byte outside ASCII, as in 0xE4616161, gives "?".
  for (const auto& f : faelle) EXPECT_EQ(kennung(f.kennung), f.name) << std::hex << f.kennung;
}

TEST(TondateiAnordnung, StandardJeKanalzahl) {
  // The low 16 bits of each tag hold its channel count: 0x710003 is for 3 channels, 0x7E0008 for
  // 8. The array starts at three channels, hence the index n - 3.
  const uint32_t tags[] = {0x710003, 0x6C0004, 0x750005, 0x790006, 0x7D0007, 0x7E0008};
  for (int n = 3; n <= 8; ++n) {
    const auto a = anordnung(n);
    ASSERT_TRUE(a) << n;
    EXPECT_EQ(a->tag, tags[n - 3]);
    EXPECT_EQ(a->kanalzahl(), n);
    ASSERT_TRUE(a->kanalmaske());
    // The mask needs one bit per channel, or mask and channel count would contradict each other.
    EXPECT_EQ(__builtin_popcount(*a->kanalmaske()), n);
  }
  // Mono and stereo get no layout, just like counts out of range, so callers must cope with none
  // for ordinary files.
  for (int n : {-1, 0, 1, 2, 9, 16}) EXPECT_FALSE(anordnung(n)) << n;
}

TEST(TondateiAnordnung, RohformHatZweiunddreissigBytesInWirtsfolge) {
  // 0x60F has bits 0 to 3, 9 and 10 set. These six bits are where the channel count of 6 further
  // down comes from.
  Anordnung a = Anordnung::ausBitmap(0x60F);
  // A byte that differs from the default shows that the description survives the round trip. It
  // follows three 32-bit fields and so lands at offset 12 of the raw form.
  a.ersteBeschreibung[0] = 7;
  const auto roh = a.roh();
  ASSERT_EQ(roh.size(), 32u);
  uint32_t feld[3];
  // Copying into native integers reads the fields in host byte order, which is the order the raw
  // form promises.
  std::memcpy(feld, roh.data(), 12);
  EXPECT_EQ(feld[0], Anordnung::tagBitmap);
  EXPECT_EQ(feld[1], 0x60Fu);
  EXPECT_EQ(feld[2], 0u);
  EXPECT_EQ(roh[12], 7);
  EXPECT_EQ(Anordnung::ausRoh(roh), a);
  // One byte short of 32 is refused as a whole; nothing is read from a partial layout.
  EXPECT_FALSE(Anordnung::ausRoh(std::vector<uint8_t>(31)));
  EXPECT_EQ(a.kanalzahl(), 6);
  Kopf k(48000, 6, Format::wav, 24, 10, roh);
  EXPECT_EQ(k.anordnung(), a);
  EXPECT_FALSE(Kopf(48000, 2, Format::wav, 16, 10).anordnung());
}

TEST(TondateiAnhandDerBytes, InhaltGegenEndung) {
  TempOrdner o;
  // Fills the rest with blanks so that the bytes after the signature match nothing by chance. The
  // smaller of the two lengths is copied, so a buffer shorter than the text is not overrun.
  auto mit = [](const char* anfang, size_t n = 16) {
    std::vector<uint8_t> b(n, 0x20);
    std::memcpy(b.data(), anfang, std::min(n, std::strlen(anfang)));
    return b;
  };
  std::vector<uint8_t> sync(16, 0);
  // An MPEG frame starts with eleven set bits. 0xFF 0xFB has them; in 0xFF 0xD0 the third bit of
  // the second byte is clear, so that pair must not pass as MP3.
  sync[0] = 0xFF, sync[1] = 0xFB;
  std::vector<uint8_t> keinSync(16, 0);
  keinSync[0] = 0xFF, keinSync[1] = 0xD0;
  // An ID3v2 tag of 6 bytes, then the FLAC stream marker.
  std::vector<uint8_t> id3Flac = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 'f', 'L', 'a', 'C'};
  // The 10-byte tag header and its 6 bytes of content put the marker at offset 16. Resizing
  // appends zeros behind it and leaves that offset alone.
  id3Flac.resize(32, 0);
  struct Fall {
    const char* name;
    std::vector<uint8_t> bytes;
    // The kind found when it contradicts the extension. None covers two cases: the content fits
    // the extension, or it was not recognised at all.
    std::optional<std::string> art;
  } faelle[] = {
      {"a.mp3", mit("fLaC"), "FLAC"},
      {"a.flac", mit("fLaC"), std::nullopt},
      {"a.FLAC", mit("fLaC"), std::nullopt},
      {"a.aiff", mit("RIFF....WAVE"), "WAV"},
      {"a.wave", mit("RIFF....WAVE"), std::nullopt},
      {"a.wav", mit("RIFF....AVI "), std::nullopt},
      {"a.wav", mit("FORM....AIFC"), "AIFF"},
      {"a.aifc", mit("FORM....AIFF"), std::nullopt},
      {"a.flac", mit("....ftypM4A "), "M4A"},
      {"a.m4b", mit("....ftypM4A "), std::nullopt},
      {"a.flac", mit("OggS"), "Ogg"},
      {"a.opus", mit("OggS"), std::nullopt},
      {"a.wav", mit("ID3"), "MP3"},
      {"a.mp3", mit("ID3"), std::nullopt},
      {"a.flac", id3Flac, std::nullopt},
      {"a.mp3", id3Flac, "FLAC"},
      {"a.m4a", sync, "MP3"},
      {"a.m4a", keinSync, std::nullopt},
      {"a.mp3", mit("fLaC", 11), std::nullopt},  // fewer than 12 bytes
      {"a.wav", mit("hallo welt"), std::nullopt},
  };
  for (const auto& f : faelle) {
    // Names recur in the table, so each case depends on its bytes replacing those of an earlier
    // case.
    const std::string p = o / f.name;
    tontest::schreibeBytes(p, f.bytes);
    EXPECT_EQ(anhandDerBytes(p), f.art) << f.name << " " << std::string(f.bytes.begin(), f.bytes.begin() + 4);
  }
  // A missing file and a folder give none instead of throwing, so none is no proof that a file
  // exists.
  EXPECT_EQ(anhandDerBytes(o / "fehlt.mp3"), std::nullopt);
  EXPECT_EQ(anhandDerBytes(o.pfad()), std::nullopt);
}

TEST(TondateiAnhandDerBytes, FlacHinterId3WirdGelesen) {
  // A FLAC file that a tagger gave an ID3v2 tag in front is still FLAC.
  TempOrdner o;
  const std::string roh = schreibeKurz(o, "roh.flac", Format::flac, 2);
  std::vector<uint8_t> datei = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 20};
  // The tag header gives a size of 20, so with its own 10 bytes the tag ends at 30, where the real
  // stream is appended.
  datei.resize(30, 0);
  const std::vector<uint8_t> flac = tontest::liesBytes(roh);
  datei.insert(datei.end(), flac.begin(), flac.end());
  tontest::schreibeBytes(o / "vorspann.flac", datei);
  const Kopf k = kopf(o / "vorspann.flac");
  EXPECT_EQ(k.laenge, 2000);
  EXPECT_EQ(k.kanalzahl, 2);
  // FLAC is lossless, so the samples must match exactly; a wrongly skipped tag would show here
  // even if the header were right.
  EXPECT_EQ(lies(o / "vorspann.flac").kanaele, lies(roh).kanaele);
}

TEST(TondateiWarumNicht, GruendeAusDemDateisystem) {
  TempOrdner o;
  tontest::schreibeBytes(o / "leer.flac", {});
  // Eleven bytes is one below the twelve that content sniffing needs, so the reason names the size
  // and not the content.
  tontest::schreibeBytes(o / "elf.flac", std::vector<uint8_t>(11, 'x'));
  tontest::schreibeBytes(o / "text.WAV", std::vector<uint8_t>(2048, 'x'));
  std::vector<uint8_t> flac(2048, 0);
  std::memcpy(flac.data(), "fLaC", 4);
  tontest::schreibeBytes(o / "flac.mp3", flac);

  EXPECT_EQ(warumNicht(o / "gibtsnicht.flac"), lok("grund.gibtEsNicht"));
  EXPECT_EQ(warumNicht(o / "leer.flac"), lok("grund.leereDatei"));
  EXPECT_EQ(warumNicht(o / "elf.flac"), lok("grund.nurBytes", 11));
  EXPECT_EQ(warumNicht(o / "text.WAV"), lok("grund.keinTon", std::string("wav")));
  EXPECT_EQ(warumNicht(o / "flac.mp3"), lok("grund.falscheEndung", std::string("mp3"), std::string("FLAC")));
  // With 100 bytes the file is neither empty nor too short, which leaves the missing read
  // permission as the reason to report.
  tontest::schreibeBytes(o / "geheim.flac", std::vector<uint8_t>(100, 'x'));
  ::chmod((o / "geheim.flac").c_str(), 0);
  testhilfe::alsNiemand({o.pfad()}, [&] {  // root could read the file
    EXPECT_EQ(warumNicht(o / "geheim.flac"), lok("grund.keinLeserecht"));
  });

  // The header of such files fails with the file's name and the same reason.
  try {
    kopf(o / "flac.mp3");
    FAIL();
  } catch (const Fehler& e) {
    // "mp3" is a known extension, so the failure is nichtLesbar and not unbekanntesFormat. The
    // first text is the bare file name without its folder.
    EXPECT_EQ(e.fall(), Fehler::Fall::nichtLesbar);
    EXPECT_EQ(e.text1(), "flac.mp3");
    EXPECT_EQ(e.text2(), warumNicht(o / "flac.mp3"));
  }
}

TEST(TondateiTexte, SchluesselInBeidenSprachen) {
  const char* schluessel[] = {"fehler.nichtLesbar", "fehler.nurLesbar",   "fehler.ergebnisUnbrauchbar",
                              "fehler.nichtSchreibbar", "grund.gibtEsNicht", "grund.keinLeserecht",
                              "grund.leereDatei",   "grund.falscheEndung", "grund.keinTon",
                              "grund.nurBytes",     "grund.zuLangAmStueck"};
  for (const char* s : schluessel)
    for (const char* sprache : {"de", "en"}) EXPECT_NE(Sprachen::text(s, sprache), s) << s << " " << sprache;
  // The conversions fit the arguments the texts are given.
  EXPECT_NE(lok("grund.nurBytes", 11).find("11"), std::string::npos);
  EXPECT_NE(lok("grund.zuLangAmStueck", 3.14159).find("3.1"), std::string::npos);
  const std::string zwei = lok("grund.falscheEndung", std::string("mp3"), std::string("FLAC"));
  // The order of the arguments matters: the extension comes first, then the kind found in the
  // content.
  EXPECT_LT(zwei.find("mp3"), zwei.find("FLAC"));
}

TEST(TondateiFehler, Beschreibungen) {
  EXPECT_EQ(std::string(Fehler::leer("a.flac").what()), "a.flac enthält keine Töne");
  EXPECT_EQ(std::string(Fehler::unbekanntesFormat("ogg").what()), "Format nicht unterstützt: .ogg");
  const auto n = Fehler::nichtLesbar("a.flac", "kaputt");
  EXPECT_EQ(std::string(n.what()), lok("fehler.nichtLesbar", std::string("a.flac"), std::string("kaputt")));
  EXPECT_EQ(std::string(Fehler::nurLesbar("MP3").what()), lok("fehler.nurLesbar", std::string("MP3")));
  EXPECT_EQ(std::string(Fehler::ergebnisUnbrauchbar("x.flac").what()),
            lok("fehler.ergebnisUnbrauchbar", std::string("x.flac")));
  const auto s = Fehler::nichtSchreibbar("x.flac", "Musik");
  EXPECT_EQ(s.text1(), "x.flac");
  EXPECT_EQ(s.text2(), "Musik");
  EXPECT_EQ(std::string(s.what()), lok("fehler.nichtSchreibbar", std::string("x.flac"), std::string("Musik")));
  EXPECT_EQ(Fehler::leer("a"), Fehler::leer("a"));
  // Equality covers the texts as well as the case, so errors about different files differ.
  EXPECT_FALSE(Fehler::leer("a") == Fehler::leer("b"));
}

TEST(TondateiPruefe, KanalzahlEinsBisAchtZugelassen) {
  TempOrdner o;
  for (int n = 1; n <= 8; ++n) {
    const std::string p = schreibeKurz(o, "k" + std::to_string(n) + ".wav", Format::wav, n);
    EXPECT_EQ(pruefe(p), std::nullopt) << n;
    EXPECT_EQ(kopf(p).kanalzahl, n);
  }
  // None means no objection, not that the file is usable: a missing file and an unknown extension
  // pass too. Such failures surface in kopf.
  EXPECT_EQ(pruefe(o / "fehlt.flac"), std::nullopt);
  EXPECT_EQ(pruefe(o / "x.ogg"), std::nullopt);
}

TEST(TondateiPruefe, NeunKanaeleAbgelehnt) {
  TESTHILFE_BRAUCHT_WERKZEUGE("sox");
  TempOrdner o;
  const std::string p = o / "neun.wav";
  ASSERT_EQ(tontest::fuehreAus("sox -n -r 8000 -b 16 -c 9 " + tontest::zitiere(p) + " synth 0.05 sine 440"), 0);
  const auto a = pruefe(p);
  ASSERT_TRUE(a);
  EXPECT_EQ(*a, Ablehnung::zuVieleKanaele(9, "PCM"));
  // The limit of eight channels is enforced by pruefe alone; kopf still reads nine, so a caller
  // that skips pruefe gets such a file through.
  EXPECT_EQ(kopf(p).kanalzahl, 9);
}

// Headers and codec facts of files made by independent tools.
TEST(TondateiKopf, FremdeDateien) {
  TESTHILFE_BRAUCHT_WERKZEUGE("sox", "ffmpeg", "flac");
  TempOrdner o;
  const std::string q = tontest::zitiere(o.pfad());
  // The steps are chained with &&, so one failing tool fails the whole command. s.wav has to be
  // made before flac and ffmpeg, which read it.
  ASSERT_EQ(tontest::fuehreAus("cd " + q +
                               " && sox -n -r 96000 -b 24 -c 3 drei.wav synth 0.05 sine 440"
                               " && sox -n -r 48000 -b 16 -c 2 zwei.aiff synth 0.1 sine 440"
                               " && sox -n -r 44100 -b 24 -c 2 c.aifc synth 0.1 sine 440"
                               " && sox -n -r 44100 -b 16 -c 1 -e floating-point -b 32 f32.wav synth 0.1 sine 440"
                               " && sox -n -r 44100 -c 1 -e floating-point -b 64 f64.wav synth 0.1 sine 440"
                               " && sox -n -r 44100 -b 16 -c 2 s.wav synth 0.5 sine 440"
                               " && flac -s -o s.flac s.wav"
                               " && ffmpeg -v error -i s.wav -c:a aac -b:a 96k aac.m4a"
                               " && ffmpeg -v error -i s.wav -c:a alac alac.m4a"
                               " && ffmpeg -v error -i s.wav -c:a libmp3lame -b:a 128k s.mp3"),
            0);
  struct Fall {
    const char* name;
    double rate;
    int kanaele;
    int bits;
    int64_t laenge;  // -1: only roughly known (lossy codecs)
    const char* kern;
    bool verlust;
    // The format follows the container, the codec name the content: aac.m4a counts as
    // Format::alac, yet its codec is AAC and it is lossy.
    Format format;
  } faelle[] = {
      {"drei.wav", 96000, 3, 24, 4800, "PCM", false, Format::wav},
      {"zwei.aiff", 48000, 2, 16, 4800, "PCM", false, Format::aiff},
      {"c.aifc", 44100, 2, 24, 4410, "PCM", false, Format::aiff},
      {"f32.wav", 44100, 1, 32, 4410, "PCM", false, Format::wav},
      {"f64.wav", 44100, 1, 64, 4410, "PCM", false, Format::wav},
      {"s.flac", 44100, 2, 16, 22050, "FLAC", false, Format::flac},
      {"alac.m4a", 44100, 2, 16, 22050, "ALAC", false, Format::alac},
      {"aac.m4a", 44100, 2, 16, -1, "AAC", true, Format::alac},
      {"s.mp3", 44100, 2, 16, 22050, "MP3", true, Format::mp3},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    const std::string p = o / f.name;
    const Kopf k = kopf(p);
    EXPECT_EQ(k.abtastrate, f.rate);
    EXPECT_EQ(k.kanalzahl, f.kanaele);
    EXPECT_EQ(k.bitTiefe, f.bits);
    EXPECT_EQ(k.format, f.format);
    // Exact lengths are rate times duration: 96000 * 0.05 = 4800 and 44100 * 0.5 = 22050. The MP3
    // must hit 22050 too, so padding added by its encoder may not be counted; for AAC a margin of
    // 2100 frames is allowed.
    if (f.laenge >= 0) EXPECT_EQ(k.laenge, f.laenge);
    else EXPECT_NEAR(double(k.laenge), 22050.0, 2100.0);
    EXPECT_EQ(echterKern(p), f.kern);
    EXPECT_EQ(istVerlustbehaftet(p), f.verlust);
    EXPECT_EQ(pruefe(p), std::nullopt);
    EXPECT_FALSE(k.anordnung() && f.kanaele <= 2);
  }
  EXPECT_EQ(echterKern(o / "fehlt.flac"), std::nullopt);
  // False also covers a file that cannot be examined, so it does not prove a lossless source.
  EXPECT_FALSE(istVerlustbehaftet(o / "fehlt.m4a"));
}

}  // namespace
