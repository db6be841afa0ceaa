/*
 * Checks the JSON a StatusPayload writes, the conversion of its method names, the replacement of
 * non-finite numbers by null, and the two answers a Befehlsantwort can give. Many tests take a
 * fresh sample from beispiel(), change a few fields, and then look at jsonObject() for values or
 * at text() for the exact characters. Comparing the text also pins key order, number format and
 * escaping, which a parsed comparison would let pass.
 */
#include "TovraneCore/Fernsteuerung/StatusPayload.h"
#include "TovraneCore/Fernsteuerung/Stimmungsbefehl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using nlohmann::json;
constexpr double nan_ = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The eleventh argument, `ausgenommen`, is left to its default and appears as null in the expected
// text. The wish is empty too, so the payload reports true, following `aktiv`.
StatusPayload beispiel() {
  return StatusPayload("2.1.0", true, 432.0, 440.6, 0.875, StatusPayload::Method::pitchPreserving, "432", 432.0,
                       std::nullopt, std::nullopt, std::nullopt);
}

std::string text(const StatusPayload& s) {
  auto d = s.jsonData();
  return std::string(d.begin(), d.end());
}

TEST(FernsteuerungStatus, GenauDieZwoelfSchluesselInFesterFolge) {
  // This is compared character by character: keys stand in alphabetical order and whole
  // frequencies keep their ".0".
  EXPECT_EQ(text(beispiel()),
            R"({"aktiv":true,"app":"quenlar-tuner","ausgenommen":null,"gewuenscht":true,"preset":"432",)"
            R"("presetHz":432.0,"quellstimmung":440.6,"verfahren":"pitch-preserving","version":"2.1.0",)"
            R"("vertrauen":0.875,"vertretenVon":null,"zielstimmung":432.0})");

  // An optional holding 0 must stay distinct from an empty one: `ausgenommen` is written as 0
  // here, not null. The empty version likewise stays "" instead of becoming null.
  StatusPayload leer("", false, std::nullopt, std::nullopt, std::nullopt, StatusPayload::Method::resampling,
                     std::nullopt, std::nullopt, "Spieler", std::nullopt, 0);
  EXPECT_EQ(text(leer),
            R"({"aktiv":false,"app":"quenlar-tuner","ausgenommen":0,"gewuenscht":false,"preset":null,)"
            R"("presetHz":null,"quellstimmung":null,"verfahren":"resampling","version":"",)"
            R"("vertrauen":null,"vertretenVon":"Spieler","zielstimmung":null})");
  EXPECT_EQ(beispiel().jsonObject().size(), 12u);
}

// Each row gives a value and its expected JSON after rounding: 432.0005 · 1000 is 432000.5, which
// rounds to 432001 and gives 432.001, while 432.00049 drops back to 432.0. Non-finite and empty
// values become null. The -0.0 row would accept 0.0 as well, since the two compare equal.
TEST(FernsteuerungStatus, DreiNachkommastellen) {
  struct {
    std::optional<double> wert;
    json erwartet;
  } faelle[] = {
      {432.00049, 432.0},
      {432.0005, 432.001},
      {0.0625, 0.063},     // halves away from zero
      {-0.0625, -0.063},
      {0.0624, 0.062},
      {440.6, 440.6},
      {0.0, 0.0},
      {-0.0004, -0.0},
      {1e300, 1e300},      // x * 1000 leaves the double range: kept as it is
      {-1.7e308, -1.7e308},
      {nan_, nullptr},
      {inf, nullptr},
      {-inf, nullptr},
      {std::nullopt, nullptr},
  };
  for (const auto& f : faelle) {
    StatusPayload s = beispiel();
    // One row is put into the four optional numbers at once, so they must share the same rounding
    // rule.
    s.targetA4 = s.sourceA4 = s.confidence = s.presetHz = f.wert;
    json o = s.jsonObject();
    for (const char* k : {"zielstimmung", "quellstimmung", "vertrauen", "presetHz"}) {
      EXPECT_EQ(o[k], f.erwartet) << k << " " << f.wert.value_or(-1);
      EXPECT_EQ(o[k].is_null(), f.erwartet.is_null());
    }
    // What is written reads back as the rounded value, never as a failure.
    json zurueck = json::parse(text(s));
    EXPECT_EQ(zurueck["zielstimmung"], f.erwartet);
  }
}

// json equality treats 432 and 432.0 as the same number, so the number kinds need these explicit
// checks after parsing.
TEST(FernsteuerungStatus, ZahlenartenBleibenGetrennt) {
  StatusPayload s = beispiel();
  s.ausgenommen = std::numeric_limits<std::int32_t>::min();
  json o = json::parse(text(s));
  EXPECT_TRUE(o["ausgenommen"].is_number_integer());
  EXPECT_EQ(o["ausgenommen"].get<std::int64_t>(), std::numeric_limits<std::int32_t>::min());
  EXPECT_TRUE(o["zielstimmung"].is_number_float());
  EXPECT_TRUE(o["aktiv"].is_boolean());
  EXPECT_TRUE(o["gewuenscht"].is_boolean());
  s.ausgenommen = 0;
  // The comma belongs to the search text: without it, "0.0" would match too.
  EXPECT_NE(text(s).find(R"("ausgenommen":0,)"), std::string::npos);
}

TEST(FernsteuerungStatus, GewuenschtFolgtSonstDemZustand) {
  // Returns the wish as the constructor settled it: a given wish wins over `aktiv`, an empty one
  // takes the value of `aktiv`.
  auto mit = [](bool aktiv, std::optional<bool> gewuenscht) {
    return StatusPayload("1", aktiv, std::nullopt, std::nullopt, std::nullopt, StatusPayload::Method::resampling,
                         std::nullopt, std::nullopt, std::nullopt, gewuenscht, std::nullopt)
        .gewuenscht;
  };
  EXPECT_FALSE(mit(false, std::nullopt));
  EXPECT_TRUE(mit(true, std::nullopt));
  EXPECT_TRUE(mit(false, true));
  EXPECT_FALSE(mit(true, false));
}

TEST(FernsteuerungStatus, SchraegstrichUndSonderzeichen) {
  StatusPayload s = beispiel();
  s.presetID = "a/b";
  s.version = "1.0 \"beta\"\n\\ ä";
  s.vertretenVon = "</script>";
  const std::string t = text(s);
  // In a raw literal `\/` is two characters, so the slash must be escaped in the written text.
  // JSON readers turn it back into a plain slash.
  EXPECT_NE(t.find(R"("preset":"a\/b")"), std::string::npos) << t;
  EXPECT_NE(t.find(R"("version":"1.0 \"beta\"\n\\ ä")"), std::string::npos) << t;
  EXPECT_NE(t.find(R"("vertretenVon":"<\/script>")"), std::string::npos) << t;
  EXPECT_EQ(t.find('\n'), std::string::npos);  // one line
  // Any JSON reader gets the original texts back.
  json zurueck = json::parse(t);
  EXPECT_EQ(zurueck["preset"], "a/b");
  EXPECT_EQ(zurueck["version"], s.version);
  EXPECT_EQ(zurueck["vertretenVon"], "</script>");
}

TEST(FernsteuerungStatus, SchreibfehlerWirdGemeldet) {
  StatusPayload s = beispiel();
  // The byte 0xFF never occurs in valid UTF-8, so this string cannot be written as JSON, and the
  // caller must get the payload's own exception type.
  s.version = "\xFF";
  EXPECT_THROW(s.jsonData(), StatusPayload::Schreibfehler);
}

TEST(FernsteuerungStatus, Verfahren) {
  EXPECT_EQ(rawValue(StatusPayload::Method::pitchPreserving), "pitch-preserving");
  EXPECT_EQ(rawValue(StatusPayload::Method::resampling), "resampling");
  EXPECT_EQ(methodAus("resampling"), StatusPayload::Method::resampling);
  EXPECT_EQ(methodAus("pitch-preserving"), StatusPayload::Method::pitchPreserving);
  // Names match exactly: a capital letter, the enumerator's spelling or a trailing space is enough
  // to get no method.
  for (const char* anders : {"", "Resampling", "pitchPreserving", "resampling "})
    EXPECT_EQ(methodAus(anders), std::nullopt) << anders;
}

TEST(FernsteuerungStatus, Bereinigung) {
  // nlohmann reads a braced list as an object when each element is a pair starting with a string,
  // so the "tief"/"gut" part is an object inside an array. The cleaning therefore has to descend
  // through both kinds of container.
  json eingang = {{"liste", {1.5, nan_, {{"tief", inf}, {"gut", 2.5}}, "text", 7, true, nullptr}},
                  {"minus", -inf},
                  {"ganz", -3},
                  {"leer", json::object()}};
  json erwartet = {{"liste", {1.5, nullptr, {{"tief", nullptr}, {"gut", 2.5}}, "text", 7, true, nullptr}},
                   {"minus", nullptr},
                   {"ganz", -3},
                   {"leer", json::object()}};
  json sauber = JSONBereinigung::bereinige(eingang);
  EXPECT_EQ(sauber, erwartet);
  // Checked separately because the comparison above would also accept -3.0.
  EXPECT_TRUE(sauber["ganz"].is_number_integer());
  EXPECT_EQ(JSONBereinigung::bereinige(json(static_cast<double>(std::numeric_limits<float>::quiet_NaN()))), nullptr);
  // 3.25 is exact in float, so widening to double leaves no rounding difference.
  EXPECT_EQ(JSONBereinigung::bereinige(json(3.25f)), 3.25);
  EXPECT_EQ(JSONBereinigung::bereinige(json("NaN")), "NaN");
  EXPECT_EQ(JSONBereinigung::bereinige(json::array()), json::array());
}

TEST(FernsteuerungStatus, Befehlsantwort) {
  Befehlsantwort a = Befehlsantwort::gesetzt(beispiel());
  EXPECT_EQ(a.fall, Befehlsantwort::Fall::gesetzt);
  EXPECT_EQ(a.status, beispiel());
  Befehlsantwort b = Befehlsantwort::unmoeglich("Kein Ausgabegerät.");
  EXPECT_EQ(b.beschreibung(), "Kein Ausgabegerät.");
  EXPECT_NE(a, b);
}

}  // namespace
