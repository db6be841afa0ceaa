#include "ConverterKern/allgemein/Schrift.h"

#include <gtest/gtest.h>

#include <vector>

#include "TovraneCore/Utf8.h"

namespace {
const std::string lrm = "\xE2\x80\x8E";
}

TEST(Schrift, RechtsNachLinksNachRichtungsklasse) {
  const struct {
    const char* text;
    bool rtl;
  } faelle[] = {
      {"", false},
      {"Abbey Road.flac", false},
      {"\u05E9\u05DC\u05D5\u05DD.flac", true},            // Hebrew
      {"\u0645\u0648\u0633\u064A\u0642\u0649", true},     // Arabic
      {"Song \u0639 Mix", true},                          // one Arabic letter in the middle
      {"\u0750\u0760\u077F", true},                      // Arabic Supplement
      {"\u0710", true},                                   // Syriac
      {"\u0780", true},                                   // Thaana
      {"\u07CA", true},                                   // NKo
      {"\uFB1D", true},  {"\uFDF2", true},  {"\uFE70", true},  // presentation forms
      {"\U00010800", true},                               // Cypriot, above U+FFFF
      {"\U0001E900", true},                               // Adlam
      {"\u0660\u0661", false},                            // Arabic-Indic digits: not strong
      {"\u05B0", false},                                  // a Hebrew point alone: not strong
      {"\uFEFF", false},                                  // byte order mark
      {"\u058F", false}, {"\u0900", false}, {"\u00E9t\u00E9", false},
      {"\xD7", false},                                    // a cut-off sequence
      {"\xFF\xFE\x05\x90", false},                        // malformed bytes, no strong character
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

TEST(Schrift, SichtbarEineZeileUndGueltigesUtf8) {
  const std::vector<std::pair<std::string, std::string>> faelle = {
      {"", ""},
      {"Abbey Road.flac", "Abbey Road.flac"},
      {"Straße \u00C4 \u6F22 \U0001F3B5", "Straße \u00C4 \u6F22 \U0001F3B5"},  // UTF-8 stays as it is
      {"a\\b", "a\\b"},                                                    // backslash unchanged
      {"Zeile\nZwei", "Zeile\\nZwei"},
      {"a\rb\tc", "a\\rb\\tc"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x1B[31mrot", "\\x1B[31mrot"},
      {"x\x7F", "x\\x7F"},
      {"nel\u0085", "nel\\u0085"},                       // C1 control
      {"a\u2028b\u2029", "a\\u2028b\\u2029"},        // line and paragraph separator
      {"caf\xE9.flac", "caf\\xE9.flac"},                // Latin-1, not UTF-8
      {"\xC3", "\\xC3"},                                 // cut-off sequence
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},              // surrogate
      {"\xC0\xAF", "\\xC0\\xAF"},                        // overlong
  };
  for (const auto& [ein, aus] : faelle) {
    const std::string s = Schrift::sichtbar(ein);
    EXPECT_EQ(s, aus) << ein;
    EXPECT_TRUE(Utf8::gueltig(s)) << ein;
    EXPECT_EQ(s.find('\n'), std::string::npos) << ein;
  }
}
