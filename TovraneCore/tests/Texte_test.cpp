#include "Texte.h"

#include <gtest/gtest.h>

TEST(Texte, FormatiertOhneGebietsschema) {
  EXPECT_EQ(Texte::formatiere("%.1f Hz", 432.04), "432.0 Hz");
  EXPECT_EQ(Texte::formatiere("%@ hat %d", std::string("A"), 3), "A hat 3");
  EXPECT_EQ(Texte::formatiere("100%%"), "100%%");
  EXPECT_EQ(Texte::formatiere("%d%%", 5), "5%");
}

TEST(Texte, FalscheArgumenteGebenDasFormat) {
  EXPECT_EQ(Texte::formatiere("%d und %d", 1), "%d und %d");
}

TEST(Texte, TabelleLiestZeilen) {
  Texttabelle t({{"de", "a\tEins\nb\tZwei\\nZeilen\n# Kommentar\n"}, {"en", "a\tOne\n"}});
  ASSERT_NE(t.text("de", "a"), nullptr);
  EXPECT_EQ(*t.text("de", "b"), "Zwei\nZeilen");
  EXPECT_EQ(t.text("en", "b"), nullptr);
  EXPECT_EQ(t.sprachen(), (std::vector<std::string>{"de", "en"}));
}
