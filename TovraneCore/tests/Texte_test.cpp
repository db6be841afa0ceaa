/*
 * Checks the formatting of texts with placeholders, the lookup in tables read from tab-separated
 * lines, and the choice of a language from environment values. A lookup by language and key gives
 * a pointer, null when there is no entry; a lookup by key alone uses the process language and
 * falls back to the key itself. The text found is then passed to the formatter. Process locale and
 * process language are shared by the whole program, so the tests that change one set it again
 * before they end.
 */
#include "TovraneCore/Texte.h"
#include "Testhilfe/Testhilfe.h"

#include <gtest/gtest.h>

TEST(Texte, FormatiertOhneGebietsschema) {
  EXPECT_EQ(Texte::formatiere("%.1f Hz", 432.04), "432.0 Hz");
  EXPECT_EQ(Texte::formatiere("%@ hat %d", std::string("A"), 3), "A hat 3");
  // Without arguments the text comes back as it stands, with both percent signs; once an argument
  // is given, "%%" becomes a single one.
  EXPECT_EQ(Texte::formatiere("100%%"), "100%%");
  EXPECT_EQ(Texte::formatiere("%d%%", 5), "5%");
}

TEST(Texte, FalscheArgumenteGebenDasFormat) {
  // Two placeholders but one argument: the format is returned unformatted, so no missing argument
  // is read.
  EXPECT_EQ(Texte::formatiere("%d und %d", 1), "%d und %d");
}

TEST(Texte, TabelleLiestZeilen) {
  // "\\n" in the literal is a backslash and an n inside the row, which the table turns into a line
  // break; the real "\n" ends the row.
  Texttabelle t({{"de", "a\tEins\nb\tZwei\\nZeilen\n# Kommentar\n"}, {"en", "a\tOne\n"}});
  ASSERT_NE(t.text("de", "a"), nullptr);
  EXPECT_EQ(*t.text("de", "b"), "Zwei\nZeilen");
  EXPECT_EQ(t.text("en", "b"), nullptr);
  EXPECT_EQ(t.sprachen(), (std::vector<std::string>{"de", "en"}));
}

#include <clocale>
#include <locale>
#include <thread>

// A GUI toolkit sets the process locale at start-up; the decimal separator
// of every formatted text must stay ".".
TEST(Texte, DeutschesGebietsschemaAendertNichts) {
  // setlocale returns a pointer to storage that a later call may overwrite, so the name is copied
  // before the locale changes.
  const std::string vorher = std::setlocale(LC_ALL, nullptr);
  const bool deutsch = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  TESTHILFE_BRAUCHT(deutsch, "locale de_DE.UTF-8 is not installed (scripts/install-deps generates it)");
  // Proves that the comma is in force; without that, the checks for "." below would show nothing.
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  // Streams take their format from the C++ locale and printf from the C locale, so both are
  // switched. German digit grouping in a stream would turn 12345 into "12.345".
  std::locale altesCpp = std::locale::global(std::locale("de_DE.UTF-8"));
  EXPECT_EQ(Texte::formatiere("%.1f Hz", 432.04), "432.0 Hz");
  EXPECT_EQ(Texte::formatiere("%.3f|%g|%f", 443.993, 0.5, 1.25), "443.993|0.5|1.250000");
  EXPECT_EQ(Texte::formatiere("%d Dateien", 12345), "12345 Dateien");
  std::locale::global(altesCpp);
  // Comes last because std::locale::global also sets the C locale when the locale it gets has a
  // name.
  std::setlocale(LC_ALL, vorher.c_str());
}

TEST(Texte, SpracheAusDerUmgebung) {
  struct Fall {
    const char* language;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* erwartet;
  };
  // The rows fix the order of precedence. In the row with ":de" the answer "en" comes from LANG:
  // the second entry of LANGUAGE does not count.
  const Fall faelle[] = {
      {nullptr, nullptr, nullptr, nullptr, "de"},          // nothing set: German
      {"", "", "", "", "de"},                              // empty counts as unset
      {nullptr, nullptr, nullptr, "en_US.UTF-8", "en"},
      {nullptr, nullptr, nullptr, "de_AT.UTF-8", "de"},
      {"en_GB:de", nullptr, nullptr, "de_DE.UTF-8", "en"},  // LANGUAGE first, its first entry
      {":de", nullptr, nullptr, "en_US.UTF-8", "en"},       // empty first entry is skipped
      {nullptr, "C.UTF-8", nullptr, "en_US.UTF-8", "en"},   // C / POSIX say nothing
      {nullptr, "POSIX", "de_CH.UTF-8", "en_US", "de"},
      {nullptr, "fr_FR.UTF-8", nullptr, "de_DE.UTF-8", "en"},  // neither German: English
      {nullptr, nullptr, "C", nullptr, "de"},
  };
  for (const auto& f : faelle) {
    // Streaming a null char pointer is undefined, so an unset value is printed as "-".
    EXPECT_EQ(Texte::spracheAus(f.language, f.lcAll, f.lcMessages, f.lang), f.erwartet)
        << (f.language ? f.language : "-") << " " << (f.lcAll ? f.lcAll : "-") << " "
        << (f.lcMessages ? f.lcMessages : "-") << " " << (f.lang ? f.lang : "-");
  }
}

TEST(Texte, FehlenderSchluesselIstDerSchluessel) {
  Texttabelle t({{"de", "a\tEins\n"}, {"en", "a\tOne\n"}});
  Texte::setzeSprache("en");
  EXPECT_EQ(t.text("a"), "One");
  EXPECT_EQ(t.text("gibt.esNicht"), "gibt.esNicht");
  Texte::setzeSprache("de");
  EXPECT_EQ(t.text("a"), "Eins");
  Texte::setzeSprache("");
  // A key is no format of its own: extra arguments leave it as it is.
  EXPECT_EQ(Texte::formatiere("gibt.esNicht", 3, std::string("x")), "gibt.esNicht");
}

TEST(Texte, ZeilenMitFehlerhaftemAufbauWerdenUebergangen) {
  // In order: a row without a tab, a blank row, a row ending in CR LF, a key with an empty text, a
  // text with an empty key, and a last row without a line break.
  Texttabelle t(TexteRoh{{"de", "ohneTab\n\r\nb\tmit CR\r\nc\t\n\tnurText\nd\tEnde ohne Zeilenumbruch"}});
  EXPECT_EQ(t.text("de", "ohneTab"), nullptr);
  ASSERT_NE(t.text("de", "b"), nullptr);
  EXPECT_EQ(*t.text("de", "b"), "mit CR");
  ASSERT_NE(t.text("de", "c"), nullptr);
  // An empty text is still an entry; a null pointer is what marks a missing key.
  EXPECT_EQ(*t.text("de", "c"), "");
  ASSERT_NE(t.text("de", "d"), nullptr);
  EXPECT_EQ(*t.text("de", "d"), "Ende ohne Zeilenumbruch");
  EXPECT_FALSE(t.hatSprache("en"));
}

TEST(Texte, GleichzeitigeNachschlagen) {
  Texttabelle t({{"de", "a\tEins %.1f\n"}, {"en", "a\tOne %.1f\n"}});
  Texte::setzeSprache("de");
  std::vector<std::thread> faeden;
  // Sized before the threads start, so each thread writes to its own element and the vector does
  // not move under them.
  std::vector<std::string> ergebnis(8);
  for (int i = 0; i < 8; ++i) {
    // i is captured by value because the loop goes on changing it while the threads run.
    faeden.emplace_back([&, i] {
      for (int k = 0; k < 500; ++k) ergebnis[i] = Texte::formatiere(t.text("a"), 1.3 + i);
    });
  }
  // The threads must be done before the language changes and the results are read. The last one
  // formats 1.3 + 7, hence "8.3".
  for (auto& f : faeden) f.join();
  Texte::setzeSprache("");
  EXPECT_EQ(ergebnis[0], "Eins 1.3");
  EXPECT_EQ(ergebnis[7], "Eins 8.3");
}
