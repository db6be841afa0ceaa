/*
 * Pins down the plain data of the job model: defaults and display of the settings, result names,
 * the list of decisions with their raw values and titles, and the fields and identity of a Posten.
 * No audio file is opened; the values are built in memory, those of Posten mostly through the
 * small helper `posten`.
 */
#include <gtest/gtest.h>

#include <set>

#include "ConverterKern/auftrag/Auftrag.h"
#include "ConverterKern/allgemein/Sprache.h"

namespace {

using namespace Auftrag;

TEST(Einstellungen, VorgabenUndAnzeige) {
  const Einstellungen e;
  EXPECT_EQ(e.zielA4, 432.0);
  EXPECT_EQ(e.toleranzHz, 1.0);
  EXPECT_TRUE(e.ausnehmen.empty());
  EXPECT_FALSE(e.zielName || e.einpflegenNach || e.einpflegenMuster || e.quelleVonHandHz);
  EXPECT_EQ(e.zielAnzeige(), "432");

  // Whole targets appear without decimals, others with as many as they need, up to the four of
  // 439.9999. A given name takes the place of the number.
  const struct {
    double a4;
    std::optional<std::string> name;
    const char* anzeige;
  } faelle[] = {{432.0, {}, "432"},          {444.0, {}, "444"},          {432.4, {}, "432.4"},
                {433.5, {}, "433.5"},        {432.25, {}, "432.25"},      {439.9999, {}, "439.9999"},
                {528.0, "Solfeggio", "Solfeggio"}, {440.0, "", ""}};
  for (const auto& f : faelle) {
    const Einstellungen x(f.a4, 1.0, {}, f.name, std::nullopt);
    EXPECT_EQ(x.zielAnzeige(), f.anzeige) << f.a4;
    EXPECT_FALSE(x.einpflegenNach || x.einpflegenMuster);
  }
}

// Targets that round alike still name their results apart.
TEST(Einstellungen, ZieleTeilenKeinenErgebnisnamen) {
  std::set<std::string> namen;
  // insert reports false for a name already in the set. Rounded to whole hertz, 432.6, 433.0 and
  // 433.4 would all become 433 and their results would share one file name.
  for (double a4 : {432.0, 432.4, 432.6, 433.0, 433.4, 433.5, 432.45})
    EXPECT_TRUE(namen.insert(ergebnisName("Lied", Einstellungen(a4, 1.0, {}, std::nullopt, std::nullopt), "flac")).second)
        << a4;
  EXPECT_EQ(ergebnisName("Lied", Einstellungen(433.5, 1.0, {}, std::nullopt, std::nullopt), "flac"),
            "Lied (433.5 Hz).flac");
}

TEST(Einstellungen, ZielnameImDateinamen) {
  // The check returns something that counts as true when it objects, so false here means that the
  // name is accepted.
  EXPECT_FALSE(pruefeZielName("Solfeggio 528"));
  EXPECT_FALSE(pruefeZielName("..."));  // harmless inside a name
  for (const char* boese : {"a/b", "../../etc", "x\\y", "a\nb"}) EXPECT_TRUE(pruefeZielName(boese)) << boese;
  // The length has to be given; built from the bare literal, the string would end at the NUL and
  // hold just "a".
  EXPECT_TRUE(pruefeZielName(std::string("a\0b", 3)));

  Einstellungen e;
  e.zielName = "../../x";
  // Each slash turns into a hyphen while the dots stay, so the name can no longer lead into
  // another folder.
  EXPECT_EQ(zielAnzeigeImNamen(e), "..-..-x");
  e.zielName = std::string("a\0b", 3);
  EXPECT_EQ(zielAnzeigeImNamen(e), "a-b");
}

TEST(Absicht, RohwerteUndReihenfolge) {
  const char* namen[] = {"umrechnen", "schonAmZiel", "ausgenommen", "sprache", "unsicher",
                         "keinTon", "bereitsUmgestimmt", "formatUnbekannt", "zielVorhanden", "fehler"};
  ASSERT_EQ(alleAbsichten().size(), 10u);
  for (size_t i = 0; i < 10; ++i) {
    // The numeric value must equal the position in the list, so inserting or moving a decision
    // fails here until the table above is adapted.
    EXPECT_EQ(static_cast<size_t>(alleAbsichten()[i]), i);
    EXPECT_EQ(rawValue(alleAbsichten()[i]), namen[i]);
    EXPECT_EQ(absichtAusRawValue(namen[i]), alleAbsichten()[i]);
    // Every decision has a title in both languages.
    const std::string schluessel = std::string("absicht.") + namen[i];
    // A text equal to its own key is taken as a missing translation.
    EXPECT_NE(Sprachen::text(schluessel, "de"), schluessel);
    EXPECT_NE(Sprachen::text(schluessel, "en"), schluessel);
    EXPECT_EQ(titel(alleAbsichten()[i]), lok(schluessel));
  }
  EXPECT_EQ(absichtAusRawValue("zielVorhanden"), Absicht::zielVorhanden);
  // Raw values are matched with regard to case.
  EXPECT_FALSE(absichtAusRawValue("ZielVorhanden"));
  EXPECT_FALSE(absichtAusRawValue(""));
}

// Sets just the fields these tests need; what is left out shows the defaults of Posten.
Posten posten(std::optional<std::string> bemerkung, std::optional<std::string> grund) {
  return Posten{.pfad = "/M/a.flac", .name = "a.flac", .format = "FLAC", .absicht = Absicht::umrechnen,
                .bemerkung = bemerkung, .grundbemerkung = grund};
}

TEST(Posten, GrundbemerkungUndVorgaben) {
  // The record keeps what it is given; the conversion takes the note as
  // the reason when there is none (fuehreAus, see AuftragLauf_test).
  const Posten a = posten("x", std::nullopt);
  EXPECT_FALSE(a.grundbemerkung);
  const Posten b = posten("x", "y");
  EXPECT_EQ(b.bemerkung, "x");
  EXPECT_EQ(b.grundbemerkung, "y");
  EXPECT_FALSE(posten(std::nullopt, std::nullopt).grundbemerkung);
  EXPECT_EQ(a.kanalzahl, 2);
  EXPECT_EQ(a.begrenzt, 0);
  EXPECT_FALSE(a.quelleGesagt || a.quelleVerlustbehaftet || a.album || a.gerechnetAbHz);
}

// Shows the order of precedence: nothing without a measurement, then the measured 440.6, and
// finally 443.0 from gerechnetAbHz, although the measurement is still set.
TEST(Posten, QuelleZumRechnen) {
  Posten p = posten(std::nullopt, std::nullopt);
  EXPECT_FALSE(p.quelleZumRechnen());
  p.gemessenHz = 440.6;
  EXPECT_EQ(p.quelleZumRechnen(), 440.6);
  p.gerechnetAbHz = 443.0;
  EXPECT_EQ(p.quelleZumRechnen(), 443.0);
}

TEST(Posten, JedesHatEigeneKennung) {
  std::set<std::string> texte;
  for (int i = 0; i < 100; ++i) texte.insert(posten(std::nullopt, std::nullopt).id().text());
  EXPECT_EQ(texte.size(), 100u);
  const Posten a = posten(std::nullopt, std::nullopt);
  // A copy keeps the identity of its original; a new one comes with each newly built Posten, as
  // the hundred different texts above show.
  Posten kopie = a;
  EXPECT_EQ(kopie.id(), a.id());
  const std::string t = a.id().text();
  ASSERT_EQ(t.size(), 36u);
  // Position 14 is the first digit of the third group (8 digits, hyphen, 4 digits, hyphen), where
  // a UUID carries its version.
  EXPECT_EQ(t[14], '4');  // random UUID
  // Hex digits are expected in upper case.
  EXPECT_EQ(t.find_first_of("abcdef"), std::string::npos);
}

}  // namespace
