// Rewriting a FLAC head through a temporary file beside the target.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <system_error>

#include "Etiketten/tests/FlacTestHilfe.h"
#include "Etiketten/Metadaten.h"
#include "Etiketten/flac/FlacKopf.h"
#include "Etiketten/flac/FlacNeuschrift.h"
#include "Etiketten/flac/FlacText.h"
#include "Testhilfe/Testhilfe.h"

using namespace Metadaten;
using flactest::Bytes;

namespace {

// True when any entry of the folder looks like a temporary rewrite file.
bool zwischendateiDa(const flactest::Ordner& o) {
  for (const std::string& n : o.namen())
    if (n.find(".teil.") != std::string::npos) return true;
  return false;
}

Block streaminfoBlock() {
  Block b;
  b.typ = 0;
  b.inhalt = Bytes(34, 0x22);
  return b;
}

mode_t modus(const std::string& pfad) {
  struct stat st {};
  ::stat(pfad.c_str(), &st);
  return st.st_mode & 07777;
}

}  // namespace

TEST(FlacNeuschrift, Zwischenname) {
  const std::regex muster(R"(^\.Song\.flac\.teil\.[0-9A-F]{8}$)");
  const std::string a = zwischenname("Song.flac");
  EXPECT_TRUE(std::regex_match(a, muster)) << a;
  EXPECT_NE(a, zwischenname("Song.flac"));  // fresh every time
  // The sweep of leftover intermediates knows names that begin with "." and
  // hold ".teil." after it.
  EXPECT_EQ(a.front(), '.');
  EXPECT_NE(a.find(".teil.", 1), std::string::npos);

  // 250 bytes of name: the first 240 stay, 255 bytes in all.
  const std::string lang(250, 'n');
  const std::string z = zwischenname(lang);
  EXPECT_EQ(z.size(), 255u);
  EXPECT_EQ(z.substr(1, 241), std::string(240, 'n') + ".");

  struct Fall {
    const char* name;
    std::string zeichen;
    size_t anzahl;
    size_t behalten;  // bytes of the name kept
  } faelle[] = {
      {"zwei Bytes je Zeichen", "\xC3\xA4", 125, 240},
      {"drei Bytes je Zeichen", "\xE2\x82\xAC", 90, 240},
      {"vier Bytes je Zeichen", "\xF0\x9F\x8E\xB5", 70, 240},
      {"e mit kombinierendem Akzent (3 Bytes, ein Zeichen)", "e\xCC\x81", 84, 240},
      {"Zeichen aus 5 Bytes (a + zwei Akzente)", "a\xCC\x81\xCC\x88", 60, 240},
      {"kurz", "x", 10, 10},
  };
  for (const Fall& f : faelle) {
    std::string name;
    for (size_t i = 0; i < f.anzahl; ++i) name += f.zeichen;
    const std::string n = zwischenname(name);
    EXPECT_LE(n.size(), 255u) << f.name;
    EXPECT_EQ(n.size(), 1 + f.behalten + 14) << f.name;
    EXPECT_EQ(n.substr(1, f.behalten), name.substr(0, f.behalten)) << f.name;
    EXPECT_TRUE(istUtf8(n)) << f.name;
  }
  // A name that is one single character of 301 bytes leaves nothing of it.
  std::string einZeichen = "a";
  for (int i = 0; i < 150; ++i) einZeichen += "\xCC\x81";
  EXPECT_EQ(zwischenname(einZeichen).size(), 15u);
}

TEST(FlacNeuschrift, KopfAufbau) {
  Block cue;
  cue.typ = 5;
  cue.inhalt = Bytes(10, 0x55);
  Block fremd;
  fremd.typ = 9;
  fremd.inhalt = Bytes(3, 0x99);
  const Bytes k = neuerKopf(streaminfoBlock(), {cue, fremd});
  ASSERT_EQ(k.size(), 4u + 4 + 34 + 4 + 10 + 4 + 8192);
  const auto bloecke = flactest::rohBloecke(k);
  ASSERT_EQ(bloecke.size(), 3u);  // the type-9 block is left out
  EXPECT_EQ(bloecke[0].typ, 0);
  EXPECT_FALSE(bloecke[0].letzter);
  EXPECT_EQ(bloecke[1].typ, 5);
  EXPECT_FALSE(bloecke[1].letzter);
  EXPECT_EQ(bloecke[2].typ, 1);
  EXPECT_TRUE(bloecke[2].letzter);
  EXPECT_EQ(bloecke[2].inhalt, Bytes(8192, 0));
}

TEST(FlacNeuschrift, TonUnveraendertRechteBleibenKeineReste) {
  flactest::Ordner o;
  const std::string ziel = o / "Lied.flac";
  // An old head, then "audio" bytes that are not a multiple of the 4 MiB
  // copy piece.
  Bytes ton(4 * 1024 * 1024 + 12345);
  for (size_t i = 0; i < ton.size(); ++i) ton[i] = static_cast<uint8_t>(i * 131 + (i >> 13));
  const std::vector<flactest::RohBlock> alt{{0, false, 0, Bytes(34, 0x22)}, {1, true, 0, Bytes(65536, 0)}};
  flactest::schreibe(ziel, flactest::baueDatei(alt, ton));
  ASSERT_EQ(::chmod(ziel.c_str(), 0640), 0);
  const int64_t tonAb = 4 + 4 + 34 + 4 + 65536;

  const Bytes kopf = neuerKopf(streaminfoBlock(), {});
  haengeAn(kopf, ziel, tonAb, ziel);

  const Bytes neu = flactest::lies(ziel);
  ASSERT_EQ(neu.size(), kopf.size() + ton.size());
  EXPECT_EQ(Bytes(neu.begin(), neu.begin() + static_cast<long>(kopf.size())), kopf);
  EXPECT_TRUE(std::equal(ton.begin(), ton.end(), neu.begin() + static_cast<long>(kopf.size())));
  // A padding of 65,536 bytes became 8,192: 57,344 bytes shorter.
  EXPECT_EQ(static_cast<int64_t>(neu.size()), tonAb + static_cast<int64_t>(ton.size()) - 57344);
  EXPECT_EQ(modus(ziel), 0640u);
  EXPECT_EQ(o.namen(), (std::vector<std::string>{"Lied.flac"}));

  // A relative path with no folder part works in the current folder.
  const std::string vorher = std::filesystem::current_path();
  std::filesystem::current_path(o.pfad());
  EXPECT_NO_THROW(haengeAn(kopf, "Lied.flac", static_cast<int64_t>(kopf.size()), "Lied.flac"));
  std::filesystem::current_path(vorher);
  EXPECT_EQ(flactest::lies(ziel), neu);
  EXPECT_EQ(o.namen(), (std::vector<std::string>{"Lied.flac"}));
}

TEST(FlacNeuschrift, OeffnenScheitertMitNichtZuSchreiben) {
  flactest::Ordner o;
  const std::string ziel = o / "Lied.flac";
  const Bytes inhalt = flactest::text("fLaC alt");
  flactest::schreibe(ziel, inhalt);
  const Bytes kopf = neuerKopf(streaminfoBlock(), {});

  struct Fall {
    const char* name;
    std::string ton;
    std::string nach;
  } faelle[] = {
      {"Tonquelle fehlt", o / "fehlt.flac", ziel},
      {"Ordner des Ziels fehlt", ziel, o / "nicht/da.flac"},
  };
  for (const Fall& f : faelle) {
    try {
      haengeAn(kopf, f.ton, 0, f.nach);
      ADD_FAILURE() << f.name << ": no error";
    } catch (const Fehler& e) {
      EXPECT_EQ(e.fall(), Fehler::Fall::nichtZuSchreiben) << f.name;
      EXPECT_EQ(e.pfad(), f.nach) << f.name;
      EXPECT_EQ(std::string(e.what()), "Nicht zu schreiben: " + f.nach) << f.name;
    }
    EXPECT_EQ(flactest::lies(ziel), inhalt) << f.name;
    EXPECT_FALSE(zwischendateiDa(o)) << f.name;
  }

  // A folder that is not writable (to an ordinary user; root could write it).
  testhilfe::alsNiemand({o.pfad()}, [&] {
    ASSERT_EQ(::chmod(o.pfad().c_str(), 0500), 0);
    EXPECT_THROW(haengeAn(kopf, ziel, 0, ziel), Fehler);
    ::chmod(o.pfad().c_str(), 0700);
  });
  EXPECT_EQ(flactest::lies(ziel), inhalt);
  EXPECT_FALSE(zwischendateiDa(o));
}

TEST(FlacNeuschrift, ErsetzenScheitertZielBleibt) {
  flactest::Ordner o;
  // The target is a folder that is not empty: the final rename fails.
  const std::string ziel = o / "Ordner.flac";
  std::filesystem::create_directory(ziel);
  flactest::schreibe(ziel + "/drin", flactest::text("x"));
  const std::string ton = o / "ton.flac";
  flactest::schreibe(ton, Bytes(1000, 7));
  EXPECT_THROW(haengeAn(neuerKopf(streaminfoBlock(), {}), ton, 0, ziel), std::system_error);
  EXPECT_EQ(o.namen(), (std::vector<std::string>{"Ordner.flac", "ton.flac"}));
  EXPECT_EQ(flactest::lies(ziel + "/drin"), flactest::text("x"));
}

TEST(FlacNeuschrift, SchreibfehlerMittendrinZielBleibt) {
  flactest::Ordner o;
  const std::string ziel = o / "Lied.flac";
  const Bytes alt = flactest::baueDatei({{0, true, 0, Bytes(34, 1)}}, Bytes(300 * 1024, 9));
  flactest::schreibe(ziel, alt);

  // Files may grow to 64 KiB only: the copy fails part-way.
  struct sigaction ignorieren {}, vorher {};
  ignorieren.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignorieren, &vorher);
  rlimit alteGrenze{};
  ::getrlimit(RLIMIT_FSIZE, &alteGrenze);
  rlimit grenze = alteGrenze;
  grenze.rlim_cur = 64 * 1024;
  ::setrlimit(RLIMIT_FSIZE, &grenze);
  bool geworfen = false;
  try {
    haengeAn(neuerKopf(streaminfoBlock(), {}), ziel, 42, ziel);
  } catch (const std::system_error& e) {
    geworfen = true;
    EXPECT_NE(std::string(e.what()).find(ziel), std::string::npos) << e.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &alteGrenze);
  ::sigaction(SIGXFSZ, &vorher, nullptr);

  EXPECT_TRUE(geworfen);
  EXPECT_EQ(flactest::lies(ziel), alt);
  EXPECT_EQ(o.namen(), (std::vector<std::string>{"Lied.flac"}));
}
