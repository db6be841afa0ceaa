/*
 * Exercises text lookup by key, number formatting, the language list and first use from several
 * threads. Texte::setzeSprache sets the language that lok and Sprachen::bevorzugt then work with,
 * while Sprachen::text takes its language as an argument. The tests share that setting within one
 * process, so each one that picks a language makes a last setzeSprache call before it ends.
 */
#include "ConverterKern/allgemein/Sprache.h"
#include "Testhilfe/Testhilfe.h"

#include <gtest/gtest.h>

#include <clocale>
#include <set>
#include <thread>

TEST(Sprache, NachschlagenInBeidenSprachen) {
  Texte::setzeSprache("de");
  const std::string de = lok("ziel.432");
  Texte::setzeSprache("en");
  const std::string en = lok("ziel.432");
  Texte::setzeSprache("");
  // A failed lookup returns the key, so a result other than the key proves that the entry was
  // found.
  EXPECT_NE(de, "ziel.432");
  EXPECT_NE(en, "ziel.432");
  EXPECT_NE(de, en);
  EXPECT_EQ(de, Sprachen::text("ziel.432", "de"));
  EXPECT_EQ(en, Sprachen::text("ziel.432", "en"));
}

TEST(Sprache, FehlenderSchluesselIstDerSchluessel) {
  EXPECT_EQ(lok("gibt.esNicht"), "gibt.esNicht");
  // With arguments the key itself is the format, and it has no conversions.
  EXPECT_EQ(lok("gibt.esNicht", 3, 4.5, std::string("x")), "gibt.esNicht");
  EXPECT_EQ(Sprachen::text("gibt.esNicht", "de"), "gibt.esNicht");
  // A language without a table gives the key.
  EXPECT_EQ(Sprachen::text("ziel.432", "fr"), "ziel.432");
  EXPECT_EQ(Sprachen::text("ziel.432", ""), "ziel.432");
}

TEST(Sprache, FormatOhneGebietsschema) {
  // A null locale only queries. The name is copied because a later setlocale call may overwrite
  // the returned buffer.
  const std::string vorher = std::setlocale(LC_ALL, nullptr);
  // On failure setlocale changes nothing, and the loop then runs under the previous locale.
  const bool deutsch = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  for (const char* sprache : {"de", "en"}) {
    Texte::setzeSprache(sprache);
    // "ziel.528" holds one "%.1f".
    const std::string text = lok("ziel.528", 432.04);
    // 432.04 rounds to "432.0" at one decimal; a formatter that followed the German locale would
    // write "432,0".
    EXPECT_NE(text.find("432.0"), std::string::npos) << sprache << ": " << text;
    EXPECT_EQ(text.find("432,0"), std::string::npos) << text;
  }
  Texte::setzeSprache("");
  std::setlocale(LC_ALL, vorher.c_str());
  TESTHILFE_BRAUCHT(deutsch, "locale de_DE.UTF-8 is not installed: checked under " << vorher << " only");
}

TEST(Sprache, SprachenSortiertUndBevorzugt) {
  EXPECT_EQ(Sprachen::vorhanden(), (std::vector<std::string>{"de", "en"}));
  Texte::setzeSprache("en");
  EXPECT_EQ(Sprachen::bevorzugt().front(), "en");
  Texte::setzeSprache("de");
  EXPECT_EQ(Sprachen::bevorzugt().front(), "de");
  Texte::setzeSprache("");
  EXPECT_EQ(&Ressourcen::paket(), &Ressourcen::paket());
  EXPECT_EQ(Ressourcen::paket().modul(), "ConverterKern");
}

TEST(Sprache, ErsterGebrauchAusVielenFaeden) {
  std::vector<std::thread> faeden;
  // Sized up front so that each thread writes its own element, with no reallocation and no lock.
  std::vector<const Paket*> gesehen(8);
  std::vector<std::string> texte(8);
  for (int i = 0; i < 8; ++i) {
    // i is captured by value because the loop goes on changing it; the vectors are captured by
    // reference and outlive the threads, which are joined below.
    faeden.emplace_back([&, i] {
      gesehen[i] = &Ressourcen::paket();
      texte[i] = Sprachen::text("ziel.solfeggio", "de");
    });
  }
  for (auto& f : faeden) f.join();
  EXPECT_EQ(std::set<const Paket*>(gesehen.begin(), gesehen.end()).size(), 1u);
  EXPECT_EQ(std::set<std::string>(texte.begin(), texte.end()).size(), 1u);
}
