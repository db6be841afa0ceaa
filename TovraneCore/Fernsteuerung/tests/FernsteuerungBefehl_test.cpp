/*
 * Checks how a remote command is admitted and how its JSON body is read. The first test passes
 * method, headers and the on/off switch to Befehlspruefung::pruefe and compares the verdict. The
 * others give raw text to Stimmungsbefehl::aus, mostly through lies and mangelVon, or call
 * mangel() on a record built by hand. Reading reports one defect, found in stages: syntax and
 * depth, unknown fields, field types, then meaning. Rows with several defects therefore fix which
 * stage speaks first. The tests share nothing but constant texts, so they can run in any order.
 */
#include "TovraneCore/Fernsteuerung/Befehlspruefung.h"
#include "TovraneCore/Fernsteuerung/Stimmungsbefehl.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>

namespace {

using Befehlspruefung::Urteil;
using O = std::optional<std::string>;
using Gelesen = Stimmungsbefehl::Gelesen;

// Must stay above kennzeichenText, which is built from it: constants of one source file are
// initialised in the order they are written.
const std::string marke(Befehlspruefung::kennzeichenWert);
// One text serves two refusals, a missing or wrong X-QUENLAR value and an unsuitable content type,
// so the answer does not tell which of the two it was.
const std::string kennzeichenText =
    "Es fehlt X-QUENLAR: " + marke + " oder Content-Type: application/json.";
const std::string herkunftText = "Befehle nur von Programmen auf diesem Rechner.";
const std::string ausText = "Fernsteuerung ist im Tuner ausgeschaltet.";

// The rows fix the order of the checks. OPTIONS is answered even with everything else absent and
// the switch off. For a POST, the origin comes first, then header value and content type, then the
// switch: "Herkunft vor Kennzeichen" fails all of them and gets the origin text. Method names are
// compared exactly, so "post" and "POST " are both the wrong method.
TEST(FernsteuerungBefehl, Zulassung) {
  struct {
    const char* name;
    std::string verfahren;
    // nullopt is a header that was not sent, "" one that was sent empty. The difference matters
    // for the origin: absent passes, while an empty one is refused like any other value. For the
    // other two, absent and empty are refused alike.
    O herkunft, kennzeichen, art;
    // Switched off is told only to a request that passes everything before it; with a wrong
    // content type as well, the sender gets kennzeichenText instead of ausText.
    bool an;
    Urteil erwartet;
  } faelle[] = {
      {"Vorabanfrage vor allem anderen", "OPTIONS", std::nullopt, std::nullopt, std::nullopt, false, Urteil::vorabflug()},
      {"Vorabanfrage mit Origin", "OPTIONS", "https://evil.example", "x", "text/plain", true, Urteil::vorabflug()},
      {"options klein", "options", std::nullopt, marke, "application/json", true, Urteil::falschesVerfahren()},
      {"GET", "GET", std::nullopt, marke, "application/json", true, Urteil::falschesVerfahren()},
      {"post klein", "post", std::nullopt, marke, "application/json", true, Urteil::falschesVerfahren()},
      {"leeres Verfahren", "", std::nullopt, marke, "application/json", true, Urteil::falschesVerfahren()},
      {"POST mit Leerzeichen", "POST ", std::nullopt, marke, "application/json", true, Urteil::falschesVerfahren()},
      {"alles richtig", "POST", std::nullopt, marke, "application/json", true, Urteil::durchgelassen()},
      {"Art mit Zeichensatz", "POST", std::nullopt, marke, "Application/JSON; charset=utf-8", true, Urteil::durchgelassen()},
      {"Art irgendwo enthalten", "POST", std::nullopt, marke, "text/plain, application/json", true, Urteil::durchgelassen()},
      {"fremde Herkunft", "POST", "https://evil.example", marke, "application/json", true, Urteil::abgewiesen(herkunftText)},
      {"Herkunft null", "POST", "null", marke, "application/json", true, Urteil::abgewiesen(herkunftText)},
      {"leere Herkunft", "POST", "", marke, "application/json", true, Urteil::abgewiesen(herkunftText)},
      {"eigene Seite als Herkunft", "POST", "https://quenlar.de", marke, "application/json", true, Urteil::abgewiesen(herkunftText)},
      {"lokale Herkunft", "POST", "http://localhost:8123", marke, "application/json", true, Urteil::abgewiesen(herkunftText)},
      {"Herkunft vor Kennzeichen", "POST", "null", std::nullopt, std::nullopt, false, Urteil::abgewiesen(herkunftText)},
      {"Kennzeichen fehlt", "POST", std::nullopt, std::nullopt, "application/json", true, Urteil::abgewiesen(kennzeichenText)},
      {"Kennzeichen leer", "POST", std::nullopt, "", "application/json", true, Urteil::abgewiesen(kennzeichenText)},
      {"Kennzeichen mit Null davor", "POST", std::nullopt, "Tovrane-01", "application/json", true, Urteil::abgewiesen(kennzeichenText)},
      {"Kennzeichen klein", "POST", std::nullopt, "tovrane-1", "application/json", true, Urteil::abgewiesen(kennzeichenText)},
      {"Kennzeichen mit Leerzeichen innen", "POST", std::nullopt, "Tovrane -1", "application/json", true, Urteil::abgewiesen(kennzeichenText)},
      {"Kennzeichen mit Leerzeichen aussen", "POST", std::nullopt, marke + " ", "application/json", true, Urteil::abgewiesen(kennzeichenText)},
      {"Kennzeichen verlaengert", "POST", std::nullopt, marke + "0", "application/json", true, Urteil::abgewiesen(kennzeichenText)},
      {"Art fehlt", "POST", std::nullopt, marke, std::nullopt, true, Urteil::abgewiesen(kennzeichenText)},
      {"Art leer", "POST", std::nullopt, marke, "", true, Urteil::abgewiesen(kennzeichenText)},
      {"Art Text", "POST", std::nullopt, marke, "text/plain", true, Urteil::abgewiesen(kennzeichenText)},
      {"Art Formular", "POST", std::nullopt, marke, "application/x-www-form-urlencoded", true, Urteil::abgewiesen(kennzeichenText)},
      {"Art verstuemmelt", "POST", std::nullopt, marke, "application/jso", true, Urteil::abgewiesen(kennzeichenText)},
      {"Art mit Leerzeichen innen", "POST", std::nullopt, marke, "application/ json", true, Urteil::abgewiesen(kennzeichenText)},
      {"ausgeschaltet", "POST", std::nullopt, marke, "application/json", false, Urteil::abgewiesen(ausText)},
      {"Kennzeichen fehlt und ausgeschaltet", "POST", std::nullopt, std::nullopt, "application/json", false, Urteil::abgewiesen(kennzeichenText)},
      {"Art falsch und ausgeschaltet", "POST", std::nullopt, marke, "text/plain", false, Urteil::abgewiesen(kennzeichenText)},
  };
  for (const auto& f : faelle) {
    Urteil u = Befehlspruefung::pruefe(f.verfahren, f.herkunft, f.kennzeichen, f.art, f.an);
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch; the row's name says
    // which one failed.
    EXPECT_EQ(u, f.erwartet) << f.name << ": " << u.beschreibung();
  }
  // Ties the copy above to the text the checker hands out. The near-miss values in the table are
  // written out by hand and do not follow marke if the expected value changes.
  EXPECT_EQ(Befehlspruefung::textKennzeichen(), kennzeichenText);
}

// --- the command body ---

Gelesen lies(const std::string& s) { return Stimmungsbefehl::aus(s); }

// Reduces a reading to one string: the defect's text, or the marker "(gelesen)" when there was
// none. A body accepted by mistake then fails its comparison with a readable word, and tests can
// also expect the marker to show that a body was accepted.
std::string mangelVon(const std::string& s) {
  Gelesen g = lies(s);
  if (g.fall != Gelesen::Fall::mangel) return "(gelesen)";
  return g.text;
}

// Covers text that is no JSON at all as well as valid JSON of another kind, such as [1,2], 5 or
// null.
const std::string keinObjekt = "Der Rumpf ist kein JSON-Objekt.";
// vertreten and gewuenscht are missing from this list because they only qualify an: false; a body
// with just these two counts as saying nothing.
const std::string nichts = "Es steht nichts darin: weder preset noch freierA4 noch an noch ausnehmen.";
// Both ends belong to the range: 380 and 500 are accepted, 379.9 and 500.1 are not.
const std::string bereich = "freierA4 muss zwischen 380 und 500 Hz liegen.";
const std::string ganzzahl = "ausnehmen muss eine ganze Zahl sein.";
const std::string nurMitAus = "vertreten gilt nur zusammen mit an: false.";
const std::string steuer = "vertreten enthaelt Steuerzeichen.";
const std::string zuLang = "vertreten ist laenger als 40 Zeichen.";

// The key is put in exactly as received, even when empty or ending in a space. The list of
// permitted names is a second copy in alphabetical order and has to change along with the accepted
// fields.
std::string unbekannt(const std::string& k) {
  return "Unbekanntes Feld „" + k + "“. Erlaubt sind an, ausnehmen, freierA4, gewuenscht, preset, vertreten.";
}

TEST(FernsteuerungBefehl, RumpfMussEinObjektSein) {
  const std::string faelle[] = {
      "", " ", "[1,2]", "5", "\"an\"", "true", "null", "{", "{\"an\":false", "{\"an\":false}}",
      "{\"an\":false} x", "{'an':false}", "{an:false}", "{\"an\":false,}", "{\"an\":False}",
      "{\"an\":false /*x*/}", "{\"freierA4\":NaN}", "{\"freierA4\":Infinity}", "{\"freierA4\":-Infinity}",
      "{\"freierA4\":1e400}",                    // overflows the double range while reading
      "{\"freierA4\":432.}", "{\"freierA4\":.5}", "{\"freierA4\":0432}", "{\"freierA4\":+432}",
      "{\"preset\":\"\xFF\"}",                    // no UTF-8
      "{\"preset\":\"\xC0\xAF\"}",                // overlong
      "{\"preset\":\"\\ud800\"}",                 // lone surrogate escape
      "{\"preset\":\"a\nb\"}",                    // raw control character in a string
      "{\"\xFF\":1}",
  };
  // Each row gives the same text, so a reader that tolerated comments, trailing commas, NaN or
  // leading zeros would show up here.
  for (const std::string& f : faelle) EXPECT_EQ(mangelVon(f), keinObjekt) << f;
  // The length is given because a string made from a plain literal ends at the first NUL. The
  // object is 12 bytes and the NUL the 13th; it counts as stray content after the object, not as
  // the end of the text.
  EXPECT_EQ(mangelVon(std::string("{\"an\":false}\0", 13)), keinObjekt);
}

TEST(FernsteuerungBefehl, TiefeVerschachtelung) {
  // Deep nesting inside a field: read up to the depth limit, refused beyond.
  auto verschachtelt = [](int tiefe) {
    // tiefe counts the arrays only; the object around them adds one level.
    return "{\"preset\":" + std::string(tiefe, '[') + std::string(tiefe, ']') + "}";
  };
  // The message shows how far reading got: a complaint about the type of preset means the nesting
  // was parsed and accepted.
  EXPECT_EQ(mangelVon(verschachtelt(100)), "preset muss eine Zeichenkette sein.");
  // The limit from both sides: 511 arrays plus the object make 512 levels and are read, one array
  // more makes 513 and the body is refused.
  EXPECT_EQ(mangelVon(verschachtelt(511)), "preset muss eine Zeichenkette sein.");
  EXPECT_EQ(mangelVon(verschachtelt(512)), keinObjekt);
  EXPECT_EQ(mangelVon(verschachtelt(100000)), keinObjekt);
  // Unclosed brackets are invalid at any depth. What counts here is that reading returns with a
  // message instead of exhausting the stack through one call per level.
  EXPECT_EQ(mangelVon(std::string(200000, '[')), keinObjekt);
  EXPECT_EQ(mangelVon(std::string(200000, '{')), keinObjekt);
  // Brackets inside strings are not nesting.
  EXPECT_EQ(mangelVon("{\"preset\":\"" + std::string(5000, '[') + "\"}"),
            "Unbekanntes Preset „" + std::string(5000, '[') + "“.");
  // The string begins with an escaped quote. A depth count that took it for the end of the string
  // would see the 5000 braces after it as nesting and refuse the body.
  EXPECT_EQ(mangelVon("{\"preset\":\"\\\"" + std::string(5000, '{') + "\"}"),
            "Unbekanntes Preset „\"" + std::string(5000, '{') + "“.");
}

TEST(FernsteuerungBefehl, UnbekannteFelder) {
  // The remaining fields being valid does not help: one unknown name refuses the whole body, so a
  // misspelt field is never silently dropped.
  EXPECT_EQ(mangelVon(R"({"tempo":1,"an":false})"), unbekannt("tempo"));
  EXPECT_EQ(mangelVon(R"({"zz":1,"Ab":2})"), unbekannt("Ab"));  // upper case sorts first
  EXPECT_EQ(mangelVon(R"({"An":false})"), unbekannt("An"));
  // Names are matched exactly, without trimming or folding case.
  EXPECT_EQ(mangelVon(R"({"an ":false})"), unbekannt("an "));
  EXPECT_EQ(mangelVon(R"({"":0})"), unbekannt(""));
  // ä is U+00E4 and z is U+007A, so z is told although ä stands first in the body; a
  // language-aware sort would put ä first.
  EXPECT_EQ(mangelVon(R"({"ä":0,"z":0})"), unbekannt("z"));      // code-point order
  // An unknown field is told before a wrong type.
  EXPECT_EQ(mangelVon(R"({"preset":5,"x":1})"), unbekannt("x"));
}

// null counts as a wrong type, not as an absent field. Types are checked before fields are weighed
// against each other: gewuenscht: null without vertreten gets the type message. For ausnehmen the
// spelling counts, so 1.0 and 1e2 are refused although whole. Its bounds are those of a 32-bit
// signed integer, and larger values must not wrap: 18446744073709551616 is 2^64 and would
// otherwise turn into a valid 0.
TEST(FernsteuerungBefehl, FeldtypenInReihenfolge) {
  struct {
    const char* rumpf;
    const char* text;
  } faelle[] = {
      {R"({"preset":432})", "preset muss eine Zeichenkette sein."},
      {R"({"preset":null})", "preset muss eine Zeichenkette sein."},
      {R"({"preset":["432"]})", "preset muss eine Zeichenkette sein."},
      {R"({"freierA4":"432"})", "freierA4 muss eine Zahl sein."},
      {R"({"freierA4":null})", "freierA4 muss eine Zahl sein."},
      {R"({"freierA4":{}})", "freierA4 muss eine Zahl sein."},
      {R"({"an":"false"})", "an muss true oder false sein."},
      {R"({"an":0})", "an muss true oder false sein."},
      {R"({"an":null})", "an muss true oder false sein."},
      {R"({"vertreten":1,"an":false})", "vertreten muss eine Zeichenkette sein."},
      {R"({"vertreten":null,"an":false})", "vertreten muss eine Zeichenkette sein."},
      {R"({"gewuenscht":1,"an":false})", "gewuenscht muss true oder false sein."},
      {R"({"gewuenscht":null})", "gewuenscht muss true oder false sein."},
      {R"({"ausnehmen":null})", "ausnehmen muss eine ganze Zahl sein."},
      {R"({"ausnehmen":"7"})", "ausnehmen muss eine ganze Zahl sein."},
      {R"({"ausnehmen":1.5})", "ausnehmen muss eine ganze Zahl sein."},
      {R"({"ausnehmen":1.0})", "ausnehmen muss eine ganze Zahl sein."},
      {R"({"ausnehmen":1e2})", "ausnehmen muss eine ganze Zahl sein."},
      {R"({"ausnehmen":true})", "ausnehmen muss eine ganze Zahl sein."},
      {R"({"ausnehmen":2147483648})", "ausnehmen muss eine ganze Zahl sein."},
      {R"({"ausnehmen":-2147483649})", "ausnehmen muss eine ganze Zahl sein."},
      {R"({"ausnehmen":18446744073709551616})", "ausnehmen muss eine ganze Zahl sein."},
      {R"({"ausnehmen":-9223372036854775809})", "ausnehmen muss eine ganze Zahl sein."},
      // Several wrong types: the first in key order of the table is told.
      {R"({"ausnehmen":"x","an":1,"preset":1})", "preset muss eine Zeichenkette sein."},
      {R"({"ausnehmen":"x","an":1})", "an muss true oder false sein."},
      {R"({"gewuenscht":0,"vertreten":0})", "vertreten muss eine Zeichenkette sein."},
  };
  for (const auto& f : faelle) EXPECT_EQ(mangelVon(f.rumpf), f.text) << f.rumpf;
}

// Types are right in these rows, so the rules of meaning speak, again in a fixed order. With
// ausnehmen -1, an unknown preset and freierA4 1 together, ausnehmen is told; a preset next to
// freierA4 is told before the preset is looked up. vertreten is trimmed before it is judged, so
// line breaks at its edges vanish while a tab in the middle is refused.
TEST(FernsteuerungBefehl, Bedeutung) {
  struct {
    std::string rumpf;
    std::string text;  // empty: valid
  } faelle[] = {
      {"{}", nichts},
      {R"({"vertreten":"Spieler"})", nichts},
      {R"({"gewuenscht":true})", nichts},
      {R"({"vertreten":"Spieler","gewuenscht":true})", nichts},
      {R"({"ausnehmen":0})", ""},
      {R"({"ausnehmen":2147483647})", ""},
      {R"({"ausnehmen":-1})", "ausnehmen muss 0 oder eine Prozessnummer sein."},
      {R"({"ausnehmen":-2147483648})", "ausnehmen muss 0 oder eine Prozessnummer sein."},
      {R"({"ausnehmen":-1,"preset":"nix","freierA4":1})", "ausnehmen muss 0 oder eine Prozessnummer sein."},
      {R"({"preset":"nix","freierA4":432})", "preset und freierA4 zugleich — welches von beiden?"},
      {R"({"preset":"432","freierA4":432})", "preset und freierA4 zugleich — welches von beiden?"},
      {R"({"preset":"nix"})", "Unbekanntes Preset „nix“."},
      {R"({"preset":""})", "Unbekanntes Preset „“."},
      {R"({"preset":"432 "})", "Unbekanntes Preset „432 “."},
      {R"({"preset":"OFF"})", "Unbekanntes Preset „OFF“."},
      {R"({"freierA4":432})", ""},
      {R"({"freierA4":432.5})", ""},
      {R"({"freierA4":4.32e2})", ""},
      {R"({"freierA4":380})", ""},
      {R"({"freierA4":500})", ""},
      {R"({"freierA4":500.0})", ""},
      {R"({"freierA4":379.9})", bereich},
      {R"({"freierA4":500.1})", bereich},
      {R"({"freierA4":-432})", bereich},
      {R"({"freierA4":0})", bereich},
      {R"({"freierA4":true})", bereich},   // read as 1
      {R"({"freierA4":false})", bereich},  // read as 0
      {R"({"freierA4":1e308})", bereich},
      {R"({"freierA4":99999999999999999999999999})", bereich},
      {R"({"an":true})", ""},
      {R"({"an":false})", ""},
      {R"({"an":true,"gewuenscht":true})", "gewuenscht gilt nur zusammen mit vertreten."},
      {R"({"an":false,"gewuenscht":false})", "gewuenscht gilt nur zusammen mit vertreten."},
      {R"({"freierA4":432,"vertreten":"Spieler"})", nurMitAus},
      {R"({"an":true,"vertreten":"Spieler"})", nurMitAus},
      {R"({"an":false,"vertreten":"Spieler"})", ""},
      {R"({"an":false,"vertreten":"Spieler","gewuenscht":false})", ""},
      {R"({"an":false,"vertreten":"   "})", "vertreten ist leer."},
      {R"({"an":false,"vertreten":""})", "vertreten ist leer."},
      {R"({"an":false,"vertreten":" \n\t\r\u00a0\u2028\u3000"})", "vertreten ist leer."},
      {R"({"an":false,"vertreten":"A\tB"})", steuer},
      {R"({"an":false,"vertreten":"A\u0000B"})", steuer},
      {R"({"an":false,"vertreten":"A\u007fB"})", steuer},
      {R"({"an":false,"vertreten":"A\u0085B"})", steuer},
      {R"({"an":false,"vertreten":"A\u200bB"})", steuer},  // zero-width space is a format character
      {R"({"an":false,"vertreten":"A\u202eB"})", steuer},  // right-to-left override
      {R"({"an":false,"vertreten":"A\ufeffB"})", steuer},
      {R"({"an":false,"vertreten":"\u00adAB"})", steuer},  // soft hyphen, not trimmed
      {R"({"an":false,"vertreten":"Zoë Player ♪"})", ""},
  };
  for (const auto& f : faelle) {
    Gelesen g = lies(f.rumpf);
    if (f.text.empty()) {
      EXPECT_EQ(g.fall, Gelesen::Fall::befehl) << f.rumpf << ": " << g.text;
    } else {
      // Case and text are compared separately, so a body wrongly accepted is reported as such
      // besides the differing text.
      EXPECT_EQ(g.fall, Gelesen::Fall::mangel) << f.rumpf;
      EXPECT_EQ(g.text, f.text) << f.rumpf;
    }
  }
}

TEST(FernsteuerungBefehl, BekanntePresets) {
  for (const char* id : {"432", "528", "174", "285", "396", "417", "639", "741", "852", "963", "440", "off"}) {
    Gelesen g = lies(std::string(R"({"preset":")") + id + "\"}");
    // ASSERT, because the next line reaches into befehl, which is meant for a successful reading
    // only.
    ASSERT_EQ(g.fall, Gelesen::Fall::befehl) << id << ": " << g.text;
    EXPECT_EQ(g.befehl->preset, id);  // stored as given; "off" is only looked up as 440
  }
}

TEST(FernsteuerungBefehl, VertretenZaehltZeichenNichtBytes) {
  // dump() escapes quotes, tabs and line breaks in the name. Pasted in raw, they would break the
  // JSON and the length rule would never be reached.
  auto mit = [](const std::string& name) {
    return mangelVon(nlohmann::json{{"an", false}, {"vertreten", name}}.dump());
  };
  // Appends whole sequences, because the string constructor with a count can repeat just a single
  // byte.
  auto wiederholt = [](const std::string& zeichen, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += zeichen;
    return s;
  };
  for (const std::string& zeichen : {std::string("a"), std::string("ä"), std::string("e\xCC\x81"),  // e + combining acute
                                     std::string("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"),                // flag: two scalars
                                     std::string("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"),                // thumb + skin tone
                                     std::string("\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8")}) {    // Hangul syllable in jamo
    // The unit counted is what a reader sees as one character. Forty flags are 80 code points and
    // 320 bytes, forty of the Hangul syllables 120 code points and 360 bytes, and both still count
    // as 40.
    EXPECT_EQ(mit(wiederholt(zeichen, 40)), "(gelesen)") << zeichen;
    EXPECT_EQ(mit(wiederholt(zeichen, 41)), zuLang) << zeichen;
  }
  // A joiner is a format character, so joined emoji are refused as such.
  EXPECT_EQ(mit("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB"), steuer);
  // Trimmed before counting.
  EXPECT_EQ(mit("  " + wiederholt("a", 40) + "\n "), "(gelesen)");
  // Length is checked before control characters.
  EXPECT_EQ(mit(wiederholt("a\t", 21)), zuLang);
  // The last tab is trimmed in both rows: 21 pairs leave 41 characters, over the limit, while 10
  // pairs leave 19, so here the inner tabs are what gets told.
  EXPECT_EQ(mit(wiederholt("a\t", 10)), steuer);
}

TEST(FernsteuerungBefehl, GelesenerBefehl) {
  Gelesen g = lies(R"({"an":false,"vertreten":"  Spieler\n","gewuenscht":false,"ausnehmen":4711})");
  ASSERT_EQ(g.fall, Gelesen::Fall::befehl) << g.text;
  Stimmungsbefehl erwartet;
  erwartet.an = false;
  erwartet.vertreten = "Spieler";
  erwartet.gewuenscht = false;
  erwartet.ausnehmen = 4711;
  // Comparing whole records also covers the fields left unset, so a value that slipped into preset
  // or freierA4 would show.
  EXPECT_EQ(*g.befehl, erwartet);

  Gelesen frei = lies(" \n{\"freierA4\" : 432.125 }\n");
  ASSERT_EQ(frei.fall, Gelesen::Fall::befehl);
  // 432.125 is 432 plus one eighth, which a double holds exactly, so plain equality is right here.
  EXPECT_EQ(frei.befehl->freierA4, 432.125);
  // This asks whether the fields are present, not what they hold: an "an" set to false would count
  // as present and fail the check.
  EXPECT_FALSE(frei.befehl->preset || frei.befehl->an || frei.befehl->vertreten || frei.befehl->gewuenscht ||
               frei.befehl->ausnehmen);

  // Integers and booleans are read as the numbers they stand for.
  Gelesen ganz = lies(R"({"freierA4":440,"ausnehmen":-0})");
  ASSERT_EQ(ganz.fall, Gelesen::Fall::befehl);
  EXPECT_EQ(ganz.befehl->freierA4, 440.0);
  // -0 is written as an integer and equals 0, so it passes both the integer rule and the rule
  // against negative numbers.
  EXPECT_EQ(ganz.befehl->ausnehmen, 0);
}

TEST(FernsteuerungBefehl, JsonHinUndZurueck) {
  // A record written by a client as JSON reads back as the same record,
  // with integers, floats and booleans kept apart.
  Stimmungsbefehl faelle[4];
  faelle[0].preset = "528";
  faelle[0].ausnehmen = 2147483647;
  // 437.77 has no exact double. It survives because the JSON library writes enough digits to get
  // the same double back when read.
  faelle[1].freierA4 = 437.77;
  faelle[1].an = true;
  // false and 0 are real values: this record fails to come back equal if writer or reader takes
  // them for unset.
  faelle[2].an = false;
  faelle[2].vertreten = "Mediaplayer ♫ / „Wohnzimmer“";
  faelle[2].gewuenscht = true;
  faelle[2].ausnehmen = 0;
  // A whole number held as a double, at the lower end of the range; it must come back as the same
  // value.
  faelle[3].freierA4 = 380.0;
  for (const Stimmungsbefehl& b : faelle) {
    // Starting from an object keeps the text an object even for a record with no field set; a
    // default json value would be written as null.
    nlohmann::json j = nlohmann::json::object();
    if (b.preset) j["preset"] = *b.preset;
    if (b.freierA4) j["freierA4"] = *b.freierA4;
    // Tests for presence, so an: false is written too.
    if (b.an) j["an"] = *b.an;
    if (b.vertreten) j["vertreten"] = *b.vertreten;
    if (b.gewuenscht) j["gewuenscht"] = *b.gewuenscht;
    if (b.ausnehmen) j["ausnehmen"] = *b.ausnehmen;
    Gelesen g = lies(j.dump());
    ASSERT_EQ(g.fall, Gelesen::Fall::befehl) << j.dump() << ": " << g.text;
    EXPECT_EQ(*g.befehl, b) << j.dump();
  }
}

TEST(FernsteuerungBefehl, MangelDesGebautenBefehls) {
  Stimmungsbefehl b;
  // NaN and the infinities cannot arrive through JSON, where they are refused while reading, so
  // this rule can be reached only on a record filled in by code.
  b.freierA4 = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(b.mangel(), "freierA4 ist keine Zahl.");
  b.freierA4 = std::numeric_limits<double>::infinity();
  EXPECT_EQ(b.mangel(), "freierA4 ist keine Zahl.");
  // Negative infinity also lies below 380, yet the message about not being a number comes before
  // the one about the range.
  b.freierA4 = -std::numeric_limits<double>::infinity();
  EXPECT_EQ(b.mangel(), "freierA4 ist keine Zahl.");
  // freierA4 still holds the negative infinity set above. The pair rule needs both fields present,
  // whatever their values, and comes before the check of the number.
  b.preset = "432";  // preset and a NaN free A4: the pair is told
  EXPECT_EQ(b.mangel(), "preset und freierA4 zugleich — welches von beiden?");

  Stimmungsbefehl v;
  v.an = false;
  v.vertreten = "  Spieler  ";  // built by hand: trimmed for the tests
  // nullopt means there is no defect: the outer spaces do not count against the name.
  EXPECT_EQ(v.mangel(), std::nullopt);
  v.vertreten = std::string("A\xFF");  // no UTF-8
  // A name that is not valid UTF-8 gets the control character text; there is no message of its own
  // for it.
  EXPECT_EQ(v.mangel(), steuer);
  // The texts zuLang and bereich spell out 40, 380 and 500 by hand, so whoever changes one of
  // these limits has to change the wording as well.
  EXPECT_EQ(Stimmungsbefehl::vertretenHoechstens, 40);
  EXPECT_EQ(Stimmungsbefehl::freierA4Von, 380.0);
  EXPECT_EQ(Stimmungsbefehl::freierA4Bis, 500.0);
}

}  // namespace
