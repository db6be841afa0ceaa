// A result in another format than its source keeps the source's channel
// layout: a WAV in 3.0 with the centre at the back does not come out as a
// file that says its third channel is at the front.
#include <gtest/gtest.h>

#include "ConverterKern/audio/Tondatei.h"
#include "ConverterKern/umrechnung/Umrechnung.h"
#include "Testhilfe/Testhilfe.h"

using namespace testhilfe::kurz;

TEST(Kanalanordnung, MaskeGehtInJedesZielformat) {
  TESTHILFE_BRAUCHT_WERKZEUGE("ffmpeg");
  Ordner o;
  int rc = 0;
  const std::string log = sh("ffmpeg -v error -f lavfi -i sine=f=440:d=0.3 -af \"pan=3.0(back)|c0=c0|c1=c0|c2=c0\" "
                             "-c:a pcm_s16le " + q(o / "hinten.wav") + " 2>&1",
                             &rc);
  ASSERT_EQ(rc, 0) << log;
  const Tondatei::Kopf quelle = Tondatei::kopf(o / "hinten.wav");
  ASSERT_EQ(quelle.kanalzahl, 3);
  ASSERT_TRUE(quelle.anordnung());
  const uint32_t maske = 0x103;  // front left, front right, back centre
  ASSERT_EQ(quelle.anordnung()->kanalmaske(), maske);

  struct Fall {
    Tondatei::Format format;
    const char* endung;
  };
  for (const Fall& f : {Fall{Tondatei::Format::flac, "flac"}, Fall{Tondatei::Format::aiff, "aiff"}}) {
    const std::string ziel = o / (std::string("ziel.") + f.endung);
    Umrechnung::rechne(o / "hinten.wav", ziel, 432.0 / 440.0, 1.0f, false, f.format);
    const Tondatei::Kopf k = Tondatei::kopf(ziel);
    ASSERT_TRUE(k.anordnung()) << f.endung;
    EXPECT_EQ(k.anordnung()->kanalmaske(), maske) << f.endung;
  }
  // Other readers see it too.
  const std::string probe = sh("ffprobe -v error -show_entries stream=channel_layout -of csv=p=0 " +
                               q(o / "ziel.flac") + " 2>&1");
  EXPECT_EQ(probe, "3.0(back)\n");
}
