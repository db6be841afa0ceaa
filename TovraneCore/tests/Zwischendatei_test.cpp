// Hidden files created locked, removed only when nobody holds them, and the
// hand-over of a lock within the process.
#include "TovraneCore/Zwischendatei.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "TovraneCore/plattform/Deskriptor.h"
#include "Testhilfe/Testhilfe.h"

namespace {

namespace fs = std::filesystem;
using testhilfe::TempOrdner;
using Zwischendatei::Entfernt;

bool frei(const std::string& pfad) {
  Deskriptor fd(::open(pfad.c_str(), O_RDONLY | O_NOFOLLOW));
  return fd.offen() && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
}

struct stat sieh(const std::string& pfad) {
  struct stat st {};
  ::lstat(pfad.c_str(), &st);
  return st;
}

TEST(Zwischendatei, EntferntNurWasNiemandHaelt) {
  TempOrdner t;
  const std::string datei = t / ".a.flac.teil", gehalten = t / ".b.flac.teil", ordner = t / ".P.1a2b3c4d.teil";
  testhilfe::schreibeText(datei, "x");
  testhilfe::schreibeText(gehalten, "x");
  Deskriptor halter(::open(gehalten.c_str(), O_RDONLY));
  ASSERT_EQ(::flock(halter.get(), LOCK_EX), 0);
  fs::create_directories(ordner + "/CD 1");
  testhilfe::schreibeText(ordner + "/CD 1/01.flac", "x");
  testhilfe::schreibeText(t / "ziel", "fremd");
  fs::create_symlink(t / "ziel", t / ".l.flac.teil");
  const struct stat alt = sieh(datei);
  const struct {
    const char* was;
    std::string pfad;
    const struct stat* gesehen;
    Entfernt soll;
  } faelle[] = {
      {"gehalten", gehalten, nullptr, Entfernt::bleibt},
      {"Verweis", t / ".l.flac.teil", nullptr, Entfernt::fort},
      {"Ordner, nicht als solcher gesehen", ordner, nullptr, Entfernt::fort},
      {"fehlt", t / ".c.flac.teil", nullptr, Entfernt::fort},
      {"frei", datei, &alt, Entfernt::ja},
  };
  for (const auto& f : faelle) EXPECT_EQ(Zwischendatei::entferneFrei(f.pfad, f.gesehen), f.soll) << f.was;
  EXPECT_FALSE(fs::exists(datei));
  EXPECT_TRUE(fs::exists(gehalten));
  EXPECT_TRUE(fs::is_symlink(t / ".l.flac.teil"));
  EXPECT_EQ(testhilfe::liesText(t / "ziel"), "fremd");
  EXPECT_TRUE(fs::exists(ordner + "/CD 1/01.flac"));
  // A file put under the name since it was looked at stays (the old one
  // kept alive by a second name, so that its number is not reused).
  const std::string ersetzt = t / ".e.flac.teil";
  testhilfe::schreibeText(ersetzt, "alt");
  const struct stat vorher = sieh(ersetzt);
  fs::create_hard_link(ersetzt, t / "alt");
  fs::remove(ersetzt);
  testhilfe::schreibeText(ersetzt, "neu");
  EXPECT_EQ(Zwischendatei::entferneFrei(ersetzt, &vorher), Entfernt::fort);
  EXPECT_EQ(testhilfe::liesText(ersetzt), "neu");
  const struct stat o = sieh(ordner);
  EXPECT_EQ(Zwischendatei::entferneFrei(ordner, &o), Entfernt::ja);
  EXPECT_FALSE(fs::exists(ordner));
}

TEST(Zwischendatei, AngelegtIstGesperrtUndExklusiv) {
  TempOrdner t;
  const std::string pfad = t / ".a.flac.teil";
  {
    Deskriptor fd(Zwischendatei::legeAn(pfad, O_WRONLY, 0600));
    ASSERT_TRUE(fd.offen());
    EXPECT_FALSE(frei(pfad));
    EXPECT_EQ(Zwischendatei::entferneFrei(pfad), Entfernt::bleibt);
    EXPECT_EQ(Zwischendatei::legeAn(pfad, O_WRONLY, 0600), -1);
    EXPECT_EQ(errno, EEXIST);
  }
  EXPECT_TRUE(frei(pfad));
  fs::remove(pfad);
  fs::create_symlink(t / "ziel", pfad);
  EXPECT_EQ(Zwischendatei::legeAn(pfad, O_WRONLY, 0600), -1);
  EXPECT_FALSE(fs::exists(t / "ziel"));
  Deskriptor ordner(Zwischendatei::legeOrdnerAn(t / ".P.1a2b3c4d.teil", 0700));
  ASSERT_TRUE(ordner.offen());
  EXPECT_FALSE(frei(t / ".P.1a2b3c4d.teil"));
}

// A writer hands the lock of the file it put under a name to the holder of
// that name: the file stays locked after the writer let go of its own
// descriptor, until the holder is done. Without a holder nothing is kept.
TEST(Zwischendatei, UebergabeHaeltDieSperre) {
  TempOrdner t;
  const std::string pfad = t / ".a (432 Hz).teil.flac";
  Zwischendatei::erwarte(pfad);
  {
    Deskriptor schreiber(Zwischendatei::legeAn(pfad, O_RDWR, 0644));
    ASSERT_TRUE(schreiber.offen());
    Zwischendatei::uebergib(pfad, schreiber.get());
  }
  EXPECT_FALSE(frei(pfad));
  Deskriptor halter(Zwischendatei::uebernimm(pfad));
  ASSERT_TRUE(halter.offen());
  EXPECT_EQ(Zwischendatei::uebernimm(pfad), -1);
  EXPECT_FALSE(frei(pfad));
  halter.schliesse();
  EXPECT_TRUE(frei(pfad));
  Zwischendatei::vergiss(pfad);

  const std::string ohne = t / ".b (432 Hz).teil.flac";
  {
    Deskriptor schreiber(Zwischendatei::legeAn(ohne, O_RDWR, 0644));
    Zwischendatei::uebergib(ohne, schreiber.get());
  }
  EXPECT_TRUE(frei(ohne));
  EXPECT_EQ(Zwischendatei::uebernimm(ohne), -1);
}

}  // namespace
