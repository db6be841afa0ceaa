#include "ConverterKern/allgemein/Schrift.h"

#include <gtest/gtest.h>

namespace {
const std::string lrm = "\xE2\x80\x8E";
}

TEST(Schrift, RechtsNachLinksNachBlock) {
  const struct {
    const char* text;
    bool rtl;
  } faelle[] = {
      {"", false},
      {"Abbey Road.flac", false},
      {"\u05E9\u05DC\u05D5\u05DD.flac", true},            // Hebrew
      {"\u0645\u0648\u0633\u064A\u0642\u0649", true},     // Arabic
      {"Song \u0639 Mix", true},                          // one Arabic letter in the middle
      {"\u0750\u0760\u077F", false},                      // Arabic Supplement: not listed
      {"\u0860\u089F", false},                            // not listed either
      {"\u0590", true},  {"\u074F", true},  {"\u0780", true},  {"\u085F", true},
      {"\u08A0", true},  {"\u08FF", true},  {"\uFB1D", true},  {"\uFDFF", true},
      {"\uFE70", true},  {"\uFEFF", true},  {"\uFB1C", false}, {"\uFE6F", false},
      {"\u058F", false}, {"\u0900", false},
      {"\U00010800\U0001E900", false},                    // above U+FFFF never counts
      {"\xD7", false},                                    // a cut-off sequence
      {"\xFF\xFE\x05\x90", false},                        // malformed bytes, no scalar in a block
      {"\xFF\xD7\xA9", true},                             // malformed byte, then Hebrew
  };
  for (const auto& f : faelle) {
    EXPECT_EQ(Schrift::laeuftRechtsNachLinks(f.text), f.rtl) << f.text;
  }
}

TEST(Schrift, MarkeGenauEinmalVorne) {
  EXPECT_EQ(Schrift::fuerAnzeige(""), "");
  EXPECT_EQ(Schrift::fuerAnzeige("Abbey Road"), "Abbey Road");
  const std::string hebraeisch = "\u05E9\u05DC\u05D5\u05DD.flac";
  const std::string einmal = Schrift::fuerAnzeige(hebraeisch);
  EXPECT_EQ(einmal, lrm + hebraeisch);
  EXPECT_EQ(Schrift::fuerAnzeige(einmal), einmal);
  EXPECT_EQ(Schrift::fuerAnzeige("Song \u0639 Mix"), lrm + "Song \u0639 Mix");
  // A mark elsewhere than in front does not count as present.
  EXPECT_EQ(Schrift::fuerAnzeige("x" + lrm + "\u0639"), lrm + "x" + lrm + "\u0639");
  EXPECT_EQ(Schrift::linksNachRechtsMarke, lrm);
}
