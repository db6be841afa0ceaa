/*
 * Checks the fixed list of tuning presets, the buttons and texts derived from it, and the helpers
 * that convert between A4, factor and cents. The expected list is written out in full and compared
 * by position, so the order of the presets is part of what is tested, and the buttons are compared
 * with the presets by the same index. Texts are found by a key made from preset id and suffix,
 * either in a given language or in the process language.
 */
#include "TovraneCore/TuningPreset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <unordered_set>

#include "TovraneCore/Kerntexte.h"
#include "TovraneCore/Texte.h"

namespace {

struct Zeile {
  const char* id;
  double targetHz;
  const char* note;
  double referenceHz;
  double factor;
};

// A second copy of the values, so a change to a preset has to be made here too. "440" must stay
// last, because kammerton() is expected to be the last element.
const Zeile tabelle[] = {
    {"432", 432.0, "A4", 440.0, 0.981818},    {"528", 528.0, "C5", 523.251, 1.009074},
    {"174", 174.0, "F3", 174.614, 0.996484},  {"285", 285.0, "C#4", 277.183, 1.028206},
    {"396", 396.0, "G4", 391.995, 1.010217},  {"417", 417.0, "G#4", 415.305, 1.004081},
    {"639", 639.0, "D#5", 622.254, 1.026912}, {"741", 741.0, "F#5", 739.989, 1.001366},
    {"852", 852.0, "G#5", 830.609, 1.025752}, {"963", 963.0, "B5", 987.767, 0.974926},
    {"440", 440.0, "A4", 440.0, 1.0},
};

}  // namespace

TEST(TuningPreset, TabelleInReihenfolgeMitGespeichertenFaktoren) {
  const auto& all = TuningPreset::all();
  // Has to hold before the loop, which uses the index of one list to read the other.
  ASSERT_EQ(all.size(), std::size(tabelle));
  for (size_t i = 0; i < all.size(); ++i) {
    const auto& p = all[i];
    const auto& z = tabelle[i];
    SCOPED_TRACE(z.id);
    EXPECT_EQ(p.id, z.id);
    EXPECT_EQ(p.title, std::string(z.id) + " Hz");
    EXPECT_EQ(p.targetHz, z.targetHz);
    EXPECT_EQ(p.referenceNote, std::string(z.note));
    EXPECT_EQ(p.referenceHz, z.referenceHz);
    EXPECT_EQ(p.factor, z.factor);  // stored, exactly
    // The stored factor is the quotient to six decimals, but for three presets.
    const double quotient = std::round(z.targetHz / z.referenceHz * 1e6) / 1e6;
    // For 528 the quotient is 1.009076 while 1.009074 is stored. Recomputing these factors from
    // the frequencies would therefore change them.
    const bool weicht = p.id == "528" || p.id == "285" || p.id == "852";
    EXPECT_EQ(quotient != p.factor, weicht) << quotient;
  }
  EXPECT_EQ(TuningPreset::kammerton().id, "440");
  // Compares addresses: kammerton() must refer to the element in the list, not to a copy.
  EXPECT_EQ(&TuningPreset::kammerton(), &all.back());
}

TEST(TuningPreset, SucheUndKennung) {
  ASSERT_TRUE(TuningPreset::preset("off"));
  // "off" is accepted as another name for "440", and the preset found carries the new id.
  EXPECT_EQ(TuningPreset::preset("off")->id, "440");
  ASSERT_TRUE(TuningPreset::preset("528"));
  EXPECT_EQ(TuningPreset::preset("528")->referenceNote, "C5");
  // An id has to match exactly: neither the title, another case nor a leading space is accepted.
  for (const char* unbekannt : {"432 Hz", "", "OFF", "999", " 432"}) {
    EXPECT_FALSE(TuningPreset::preset(unbekannt)) << '"' << unbekannt << '"';
  }
  EXPECT_EQ(TuningPreset::kennung("off"), "440");
  EXPECT_EQ(TuningPreset::kennung("528"), "528");
  // kennung translates the old id and passes other strings through unchecked, so its result need
  // not name an existing preset.
  EXPECT_EQ(TuningPreset::kennung("irgendwas"), "irgendwas");
  EXPECT_EQ(TuningPreset::alteKennung440, "off");
}

TEST(TuningPreset, GleichheitUndHashUeberAlleFelder) {
  TuningPreset a = *TuningPreset::preset("432");
  TuningPreset b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<TuningPreset>{}(a), std::hash<TuningPreset>{}(b));
  b.factor = 0.98;
  EXPECT_NE(a, b);
  b = a;
  // A missing note must count as different from a set one, not as a wildcard.
  b.referenceNote.reset();
  EXPECT_NE(a, b);
  std::unordered_set<TuningPreset> menge(TuningPreset::all().begin(), TuningPreset::all().end());
  // A set drops equal elements, so 11 entries mean that no two presets are equal.
  EXPECT_EQ(menge.size(), 11u);
}

TEST(TuningPreset, CentsUndBezugsbeschreibung) {
  // The tolerance is tight enough to tell the stored factor from 432 / 440: the two differ by
  // about 0.0003 cents.
  EXPECT_NEAR(TuningPreset::preset("432")->cents(), 1200 * std::log2(0.981818), 1e-9);
  EXPECT_EQ(TuningPreset::kammerton().cents(), 0.0);
  // A negative factor has no logarithm, so cents() has to answer 0 instead of NaN. The three empty
  // fields also make this the case without a reference.
  TuningPreset kaputt{"x", "x Hz", std::nullopt, std::nullopt, std::nullopt, -2.0};
  EXPECT_EQ(kaputt.cents(), 0.0);
  EXPECT_EQ(TuningPreset::preset("432")->referenceDescription(), "A4 = 440.000 Hz");
  EXPECT_EQ(TuningPreset::preset("528")->referenceDescription(), "C5 = 523.251 Hz");
  EXPECT_EQ(kaputt.referenceDescription(), std::nullopt);
  kaputt.referenceNote = "A4";
  EXPECT_EQ(kaputt.referenceDescription(), std::nullopt);  // the frequency is missing too
}

TEST(TuningPreset, KnoepfeNurZweiHervorgehoben) {
  const auto knoepfe = TuningPreset::knoepfe();
  ASSERT_EQ(knoepfe.size(), 11u);
  for (size_t i = 0; i < knoepfe.size(); ++i) {
    const auto& k = knoepfe[i];
    // Button and preset are paired by index, so the buttons must keep the order of the list.
    const auto& p = TuningPreset::all()[i];
    EXPECT_EQ(k.id, p.id);
    EXPECT_EQ(k.name, p.id);
    EXPECT_EQ(k.erklaerung, TuningPreset::localized(p.id, "keyword"));
    EXPECT_EQ(k.hervorgehoben, p.id == "432" || p.id == "528") << p.id;
    EXPECT_TRUE(k.mitHz);
  }
}

TEST(TuningPreset, TexteInBeidenSprachen) {
  EXPECT_EQ(TuningPreset::availableLanguages(), (std::vector<std::string>{"de", "en"}));
  for (const auto& p : TuningPreset::all()) {
    for (const char* suffix : {"keyword", "background"}) {
      const std::string key = "preset." + p.id + "." + suffix;
      for (const char* sprache : {"de", "en"}) {
        const std::string text = TuningPreset::localized(p.id, suffix, std::string(sprache));
        // A missing text comes back as its key, for example "preset.432.keyword", so a result
        // unlike the key shows that the table has an entry.
        EXPECT_NE(text, key) << sprache << ": " << key << " has no text";
        EXPECT_FALSE(text.empty()) << key;
      }
      // Equal texts in both languages would point to an entry that was copied but not translated.
      EXPECT_NE(TuningPreset::localized(p.id, suffix, std::string("de")),
                TuningPreset::localized(p.id, suffix, std::string("en")))
          << key;
    }
  }
  // A language without a table, and a key the tables lack, give the key.
  EXPECT_EQ(TuningPreset::localized("432", "keyword", std::string("fr")), "preset.432.keyword");
  EXPECT_EQ(TuningPreset::localized("999", "keyword", std::string("de")), "preset.999.keyword");
  EXPECT_EQ(TuningPreset::localized("999", "keyword"), "preset.999.keyword");

  Texte::setzeSprache("en");
  // keyword() takes no language, so it must follow the process language at the time of the call;
  // the same preset gives the German text after the switch below.
  EXPECT_EQ(TuningPreset::preset("440")->keyword(), TuningPreset::localized("440", "keyword", std::string("en")));
  EXPECT_EQ(TuningPreset::preset("440")->background(),
            TuningPreset::localized("440", "background", std::string("en")));
  Texte::setzeSprache("de");
  EXPECT_EQ(TuningPreset::preset("440")->keyword(), TuningPreset::localized("440", "keyword", std::string("de")));
  EXPECT_EQ(TovraneCore::kernText("wahl.weitere"), *TovraneCore::Ressourcen::paket().text("de", "wahl.weitere"));
  EXPECT_EQ(TovraneCore::kernText("gibt.esNicht"), "gibt.esNicht");
  Texte::setzeSprache("");
}

TEST(TuningMath, FaktorAusA4) {
  // Values outside 400 to 470 are clamped before the division: 380 counts as 400 and 480 as 470,
  // and the infinities end at the nearer limit.
  const struct {
    double a4, faktor;
  } faelle[] = {
      {432, 432.0 / 440}, {440, 1.0},        {400, 400.0 / 440}, {380, 400.0 / 440},
      {470, 470.0 / 440}, {480, 470.0 / 440}, {-5, 400.0 / 440}, {INFINITY, 470.0 / 440},
      {-INFINITY, 400.0 / 440},
  };
  for (const auto& f : faelle) EXPECT_DOUBLE_EQ(TuningMath::factor(f.a4), f.faktor) << f.a4;
  EXPECT_NEAR(TuningMath::factor(432), 0.981818, 1e-6);
  EXPECT_NEAR(TuningMath::factor(480), 1.068181, 1e-6);
  // NaN has no nearest limit, so it gives the neutral factor 1.
  EXPECT_EQ(TuningMath::factor(NAN), 1.0);
  EXPECT_EQ(TuningMath::standardA4, 440.0);
  // Both ends belong to the range.
  EXPECT_TRUE(TuningMath::freeA4Range.contains(400));
  EXPECT_TRUE(TuningMath::freeA4Range.contains(470));
  EXPECT_FALSE(TuningMath::freeA4Range.contains(470.001));
  EXPECT_FALSE(TuningMath::freeA4Range.contains(399.999));
}

TEST(TuningMath, CentsAusFaktor) {
  // Doubling the frequency is one octave, 1200 cents.
  EXPECT_DOUBLE_EQ(TuningMath::cents(2.0), 1200.0);
  EXPECT_DOUBLE_EQ(TuningMath::cents(1.0), 0.0);
  EXPECT_NEAR(TuningMath::cents(432.0 / 440), -31.7667, 1e-4);
  // Factors without a usable logarithm count as no shift, so callers get a finite number.
  for (double f : {0.0, -1.0, double(INFINITY), -double(INFINITY), double(NAN)}) EXPECT_EQ(TuningMath::cents(f), 0.0) << f;
}

TEST(TuningMath, CentsAlsText) {
  // The sign follows the rounded value: 0.04 becomes 0.0 and gets the plus-minus sign, 0.05
  // becomes +0.1, and 1199.96 carries over to 1200.0. Negative values use the minus character
  // U+2212, not the ASCII hyphen, and NaN reads like zero.
  const struct {
    double cents;
    const char* text;
  } faelle[] = {
      {3.4, "+3.4 ct"},       {-31.77, "\u221231.8 ct"}, {0.0, "\u00B10.0 ct"},
      {0.04, "\u00B10.0 ct"}, {-0.04, "\u00B10.0 ct"},   {0.05, "+0.1 ct"},
      {-0.05, "\u22120.1 ct"}, {-12.345, "\u221212.3 ct"}, {1199.96, "+1200.0 ct"},
      {-0.0, "\u00B10.0 ct"}, {NAN, "\u00B10.0 ct"},
  };
  for (const auto& f : faelle) EXPECT_EQ(TuningMath::formatCents(f.cents), f.text) << f.cents;
}
