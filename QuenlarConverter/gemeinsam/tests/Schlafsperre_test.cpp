#include "QuenlarConverter/gemeinsam/Schlafsperre.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "QuenlarConverter/gemeinsam/plattform/Ruhesperre.h"

namespace {

// A stand-in system that hands out numbered locks and records every call.
struct Protokoll {
  std::vector<std::string> genommen;
  std::vector<int> freigegeben;
  bool verweigert = false;
  int naechster = 7;
};
Protokoll protokoll;

int nimm(const std::string& grund) {
  if (protokoll.verweigert) return -1;
  protokoll.genommen.push_back(grund);
  return protokoll.naechster++;
}
void gibFrei(int handle) { protokoll.freigegeben.push_back(handle); }

class SchlafsperreTest : public ::testing::Test {
 protected:
  void SetUp() override { protokoll = Protokoll{}; }
  Schlafsperre::Dienst dienst{&nimm, &gibFrei};
};

}  // namespace

TEST_F(SchlafsperreTest, ZweimalAnNimmtEineSperre) {
  Schlafsperre s(dienst);
  EXPECT_FALSE(s.aktiv());
  EXPECT_EQ(s.kennung(), 0u);
  s.an("erster Grund");
  s.an("zweiter Grund");
  EXPECT_TRUE(s.aktiv());
  EXPECT_EQ(s.kennung(), 7u);
  EXPECT_EQ(protokoll.genommen, (std::vector<std::string>{"erster Grund"}));
  s.aus();
  EXPECT_FALSE(s.aktiv());
  EXPECT_EQ(protokoll.freigegeben, (std::vector<int>{7}));
  s.aus();  // idle: nothing
  EXPECT_EQ(protokoll.freigegeben.size(), 1u);
  // The same holder can take it again.
  s.an("wieder");
  EXPECT_TRUE(s.aktiv());
  EXPECT_EQ(s.kennung(), 8u);
}

TEST_F(SchlafsperreTest, EndeGibtDieSperreZurueck) {
  {
    Schlafsperre s(dienst);
    s.an(Schlafsperre::grundKommandozeile);
  }
  EXPECT_EQ(protokoll.genommen, (std::vector<std::string>{"QUENLAR Converter rechnet um (Kommandozeile)"}));
  EXPECT_EQ(protokoll.freigegeben, (std::vector<int>{7}));
  {
    Schlafsperre leer(dienst);  // never taken: nothing to give back
  }
  EXPECT_EQ(protokoll.freigegeben.size(), 1u);
}

TEST_F(SchlafsperreTest, VerweigerteSperreBleibtAus) {
  protokoll.verweigert = true;
  Schlafsperre s(dienst);
  s.an(Schlafsperre::grundFenster);
  EXPECT_FALSE(s.aktiv());
  EXPECT_EQ(s.kennung(), 0u);
  s.aus();
  EXPECT_TRUE(protokoll.freigegeben.empty());
}

// Against the real system: in a container without a system bus nothing is
// taken and nothing is printed; where logind answers, the lock is a real
// open descriptor until it is given back.
TEST(Schlafsperre, SystemOhneAusgabe) {
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  int fd = -1;
  {
    Schlafsperre s;
    s.an(Schlafsperre::grundKommandozeile);
    if (s.aktiv()) {
      fd = static_cast<int>(s.kennung());
      EXPECT_GE(fcntl(fd, F_GETFD), 0);
    }
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  if (fd >= 0) {
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);  // released with its holder
  }
  Ruhesperre::gibFrei(-1);  // ignored
}

TEST(Programmressourcen, EigeneTexte) {
  EXPECT_EQ(QuenlarConverter::lok.paket().modul(), "QuenlarConverter");
  EXPECT_EQ(QuenlarConverter::lok.paket().sprachen(), (std::vector<std::string>{"de", "en"}));
  for (const char* sprache : {"de", "en"}) {
    Texte::setzeSprache(sprache);
    const std::string t = QuenlarConverter::lok("einpflegen.nicht", std::string("Ziel belegt"));
    EXPECT_NE(t.find("Ziel belegt"), std::string::npos) << sprache << ": " << t;
  }
  Texte::setzeSprache("");
  EXPECT_EQ(QuenlarConverter::lok("gibt.esNicht"), "gibt.esNicht");
}
