// A result whose tags cannot be written fails its item in every format, with
// a German cause that names the user's file and never the hidden copy.
#include "ConverterKern/audio/Etikettenuebertragung.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "ConverterKern/audio/Tondatei.h"
#include "ConverterKern/testhilfe/AblageTestHilfe.h"
#include "Testhilfe/Testhilfe.h"
#include "TovraneCore/Texte.h"

using namespace testhilfe::kurz;

namespace {

void muss(const std::string& befehl) {
  int rc = 0;
  const std::string aus = sh(befehl + " 2>&1", &rc);
  ASSERT_EQ(rc, 0) << befehl << "\n" << aus;
}

// Fills the file system of `ordner` to the last byte.
void fuelle(const std::string& ordner) {
  const int fd = ::open((ordner + "/fuellung").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const std::vector<char> stueck(64 * 1024, 'f');
  for (size_t n = stueck.size(); n > 0;)
    if (::write(fd, stueck.data(), n) < 0) n /= 2;
  ::close(fd);
}

}  // namespace

TEST(Etikettenuebertragung, VollerDatentraegerLaesstDasStueckScheitern) {
  TESTHILFE_BRAUCHT_WERKZEUGE("sox", "ffmpeg", "flac");
  ABLAGE_BRAUCHT(::geteuid() == 0);
  Texte::setzeSprache("de");
  Ordner o;
  ablagetest::Tmpfs platte(o.pfad(), "4m");
  ASSERT_TRUE(platte.bereit());
  muss("sox -n -r 44100 -c 2 -b 16 " + q(o / "a.wav") + " synth 3 sine 440");
  muss("ffmpeg -v error -i " + q(o / "a.wav") + " -c:a libmp3lame -metadata title=Titel " + q(o / "Lied.mp3"));
  muss("flac -s -o " + q(platte / "r.flac") + " " + q(o / "a.wav"));
  muss("ffmpeg -v error -i " + q(o / "a.wav") + " -c:a alac " + q(platte / "r.m4a"));
  muss("sox " + q(o / "a.wav") + " " + q(platte / "r.aifc"));
  fuelle(platte.pfad());

  for (const char* ergebnis : {"r.flac", "r.m4a", "r.aifc"}) {
    const Bytes vorher = lies(platte / ergebnis);
    try {
      // A marker longer than a page: an append cannot hide in the slack of
      // the file's last page.
      Tondatei::uebertrageEtiketten(o / "Lied.mp3", platte / ergebnis, std::string(9000, 'M'), std::nullopt);
      ADD_FAILURE() << ergebnis << ": reported as written";
    } catch (const Tondatei::Fehler& e) {
      const std::string text = e.what();
      EXPECT_EQ(e.fall(), Tondatei::Fehler::Fall::etikettenNichtGeschrieben);
      EXPECT_NE(text.find("„Lied.mp3“"), std::string::npos) << text;
      EXPECT_NE(text.find("kein Platz mehr"), std::string::npos) << text;
      EXPECT_EQ(text.find("No space"), std::string::npos) << text;
      EXPECT_EQ(text.find(platte.pfad()), std::string::npos) << text;
      // An append needs no second copy; a rewrite does and says so.
      EXPECT_EQ(text.find("zweite Kopie") != std::string::npos, std::string(ergebnis) != "r.aifc") << text;
    }
    EXPECT_EQ(lies(platte / ergebnis), vorher) << ergebnis;
  }
  const auto namen = testhilfe::TempOrdner::namenIn(platte.pfad());
  EXPECT_EQ(namen, (std::vector<std::string>{"fuellung", "r.aifc", "r.flac", "r.m4a"}));
}

TEST(Etikettenuebertragung, GelungeneUebertragungGibtDasErgebnis) {
  TESTHILFE_BRAUCHT_WERKZEUGE("sox", "ffmpeg");
  Ordner o;
  muss("sox -n -r 44100 -c 2 -b 16 " + q(o / "a.wav") + " synth 0.2 sine 440");
  muss("ffmpeg -v error -i " + q(o / "a.wav") + " -c:a libmp3lame -metadata title=Titel " + q(o / "Lied.mp3"));
  muss("sox " + q(o / "a.wav") + " " + q(o / "r.aiff"));
  const Metadaten::Uebernahme u = Tondatei::uebertrageEtiketten(o / "Lied.mp3", o / "r.aiff", "Marke", std::nullopt);
  EXPECT_TRUE(u.tagsUebernommen);
  EXPECT_EQ(Metadaten::herkunft(o / "r.aiff"), "Marke");
}
