#include "Etiketten/EtikettenSprache.h"

#include <gtest/gtest.h>

TEST(EtikettenSprache, EigeneTabellen) {
  EXPECT_EQ(Etiketten::lok.paket().modul(), "Etiketten");
  EXPECT_EQ(Etiketten::lok.paket().sprachen(), (std::vector<std::string>{"de", "en"}));
  EXPECT_EQ(Etiketten::lok("gibt.esNicht"), "gibt.esNicht");
  EXPECT_EQ(Etiketten::lok("gibt.esNicht", 1, std::string("a")), "gibt.esNicht");
  // The converter core's keys are not the tags module's.
  EXPECT_EQ(Etiketten::lok("ziel.432"), "ziel.432");
}

TEST(EtikettenSprache, SpracheUndFormat) {
  // Keys of the module with one "%@" conversion are filled in both languages.
  const Paket& p = Etiketten::lok.paket();
  for (const char* sprache : {"de", "en"}) {
    Texte::setzeSprache(sprache);
    for (const char* key : {"fehler.blockZuGross", "fehler.neuschrift"}) {
      const std::string* roh = p.text(sprache, key);
      if (!roh) continue;  // checked for every key by the key test of the converter core
      EXPECT_EQ(Etiketten::lok(key, std::string("X")), Texte::formatiere(*roh, std::string("X")));
      EXPECT_NE(Etiketten::lok(key, std::string("X")).find('X'), std::string::npos) << key;
    }
  }
  Texte::setzeSprache("");
}
