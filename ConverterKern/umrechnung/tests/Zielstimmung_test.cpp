/*
 * Checks the fixed list of target tunings, the lookup by id and the A4 frequency computed from a
 * preset. The tests share no fixture; each reads the same static list through
 * Zielstimmung::alle(), so the positions used below (0, 1, 2 and the last) depend on the order
 * that the first test pins down.
 */
#include "ConverterKern/umrechnung/Zielstimmung.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "ConverterKern/allgemein/Sprache.h"

TEST(Zielstimmung, ListeInReihenfolge) {
  const struct {
    const char* id;
    double a4;
    bool hervor;
  } erwartet[] = {
      {"432", 432.0, true},    {"528", 443.993, true},  {"174", 438.453, false}, {"285", 452.409, false},
      {"396", 444.495, false}, {"417", 441.796, false}, {"639", 451.841, false}, {"741", 440.601, false},
      {"852", 451.331, false}, {"963", 428.968, false}, {"440", 440.0, false},
  };
  const auto& alle = Zielstimmung::alle();
  // Must stop the test on a mismatch: the loop runs to alle.size() and uses the same index on
  // erwartet.
  ASSERT_EQ(alle.size(), std::size(erwartet));
  for (size_t i = 0; i < alle.size(); ++i) {
    SCOPED_TRACE(erwartet[i].id);
    EXPECT_EQ(alle[i].id, erwartet[i].id);
    EXPECT_EQ(alle[i].name, erwartet[i].id);
    // The table gives three decimals, so the tolerance is half a unit of the last one.
    EXPECT_NEAR(alle[i].a4Hz, erwartet[i].a4, 5e-4);
    EXPECT_EQ(alle[i].hervorgehoben, erwartet[i].hervor);
    EXPECT_FALSE(alle[i].erklaerung.empty());
    EXPECT_EQ(alle[i].erklaerung.find("ziel."), std::string::npos) << alle[i].erklaerung;
  }
  EXPECT_EQ(alle.front().a4Hz, 432.0);
  EXPECT_EQ(alle.back().a4Hz, 440.0);
  // Computed from the two frequencies, not from the stored factor.
  EXPECT_DOUBLE_EQ(alle[1].a4Hz, 528.0 / 523.251 * 440.0);
  // Two calls must give the same object, not merely equal lists.
  EXPECT_EQ(&Zielstimmung::alle(), &alle);
}

TEST(Zielstimmung, ErklaerungenAusDenTabellen) {
  const auto& alle = Zielstimmung::alle();
  EXPECT_EQ(alle[0].erklaerung, lok("ziel.432"));
  EXPECT_EQ(alle[1].erklaerung, lok("ziel.528", 528.0 / 523.251 * 440.0));
  EXPECT_EQ(alle[2].erklaerung, lok("ziel.solfeggio", 174, std::string("F3"), 174.0 / 174.614 * 440.0));
  EXPECT_EQ(alle.back().erklaerung, lok("ziel.440"));
  // The formats got their arguments: the numbers are in the text, "." as separator.
  EXPECT_NE(alle[1].erklaerung.find("444.0"), std::string::npos) << alle[1].erklaerung;
  EXPECT_NE(alle[2].erklaerung.find("174"), std::string::npos) << alle[2].erklaerung;
  EXPECT_NE(alle[2].erklaerung.find("F3"), std::string::npos) << alle[2].erklaerung;
  // 174.0 / 174.614 * 440.0 is about 438.453, which the text shows with one decimal.
  EXPECT_NE(alle[2].erklaerung.find("438.5"), std::string::npos) << alle[2].erklaerung;
}

TEST(Zielstimmung, SucheNachKennung) {
  // An assertion, because the next line dereferences the result.
  ASSERT_TRUE(Zielstimmung::mitID("528"));
  EXPECT_NEAR(Zielstimmung::mitID("528")->a4Hz, 443.993, 5e-4);
  EXPECT_EQ(Zielstimmung::mitID("440")->a4Hz, 440.0);
  // An id has to match in full: "432 Hz" finds nothing although "432" is in the list.
  for (const char* keine : {"off", "999", "", "432 Hz"}) EXPECT_FALSE(Zielstimmung::mitID(keine)) << keine;
}

TEST(Zielstimmung, A4AusPreset) {
  EXPECT_NEAR(*Zielstimmung::a4Fuer(*TuningPreset::preset("741")), 741.0 / 739.989 * 440.0, 1e-12);
  EXPECT_NEAR(*Zielstimmung::a4Fuer(*TuningPreset::preset("741")), 440.601, 5e-4);
  TuningPreset ohne{"1", "1 Hz", 100.0, std::string("A4"), std::nullopt, 1.0};
  EXPECT_FALSE(Zielstimmung::a4Fuer(ohne));
  ohne.referenceHz = 0.0;
  EXPECT_FALSE(Zielstimmung::a4Fuer(ohne));
  ohne.referenceHz = -3.0;
  EXPECT_FALSE(Zielstimmung::a4Fuer(ohne));
  // With a usable reference again, the missing target alone must give no value.
  ohne.referenceHz = 200.0;
  ohne.targetHz.reset();
  EXPECT_FALSE(Zielstimmung::a4Fuer(ohne));
}

TEST(Zielstimmung, GleichheitUndHash) {
  std::unordered_set<Zielstimmung> menge(Zielstimmung::alle().begin(), Zielstimmung::alle().end());
  EXPECT_EQ(menge.size(), 11u);
  Zielstimmung a = Zielstimmung::alle()[0];
  Zielstimmung b = a;
  EXPECT_EQ(a, b);
  // Entry 0 is highlighted, so clearing the flag makes a difference that equality has to notice.
  b.hervorgehoben = false;
  EXPECT_NE(a, b);
}
