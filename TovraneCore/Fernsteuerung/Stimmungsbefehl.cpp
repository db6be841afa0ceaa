/*
 * Reads a command from a JSON body and yields either the complete command or one sentence naming
 * the first fault found. aus checks the form: an object, known keys, the right type for each
 * field. It then hands the filled command to mangel, which checks values and how fields combine.
 * Fields that were not sent stay empty optionals, which is how mangel tells them from fields sent
 * as false or 0.
 */
#include "TovraneCore/Fernsteuerung/Stimmungsbefehl.h"

#include "TovraneCore/Fernsteuerung/Presetwahl.h"
#include "TovraneCore/Fernsteuerung/Zeichen.h"
#include "TovraneCore/Utf8.h"
#include "TovraneCore/Fernsteuerung/plattform/JSONText.h"

#include <cmath>
#include <limits>

namespace Z = Fernsteuerung::Zeichen;
using nlohmann::json;

namespace {

// Built on first use and then kept; C++ guarantees that concurrent first callers wait for the one
// initialisation.
const std::string& erlaubteSchluessel() {
  static const std::string s = [] {
    std::string t;
    for (std::string_view k : Stimmungsbefehl::schluessel) {
      if (!t.empty()) t += ", ";
      t += k;
    }
    return t;
  }();
  return s;
}

bool istSchluessel(const std::string& k) {
  for (std::string_view s : Stimmungsbefehl::schluessel)
    if (k == s) return true;
  return false;
}

}  // namespace

Stimmungsbefehl::Gelesen Stimmungsbefehl::aus(std::string_view rumpf) {
  return aus(std::span(reinterpret_cast<const std::uint8_t*>(rumpf.data()), rumpf.size()));
}

Stimmungsbefehl::Gelesen Stimmungsbefehl::aus(std::span<const std::uint8_t> rumpf) {
  std::optional<json> gelesen = Fernsteuerung::JSONText::lies(rumpf);
  if (!gelesen || !gelesen->is_object()) return Gelesen::alsMangel("Der Rumpf ist kein JSON-Objekt.");
  const json& o = *gelesen;

  // The object's keys come in code-point order, so the first stranger is the
  // smallest one.
  for (const auto& [k, _] : o.items()) {
    // One unknown key fails the whole command, so a misspelt field is reported instead of silently
    // having no effect.
    if (!istSchluessel(k))
      return Gelesen::alsMangel("Unbekanntes Feld „" + k + "“. Erlaubt sind " + erlaubteSchluessel() + ".");
  }

  Stimmungsbefehl b;
  if (auto it = o.find("preset"); it != o.end()) {
    // A key sent as null counts as present and fails its type check, here and for the fields
    // below; a field is left unset only by leaving it out.
    if (!it->is_string()) return Gelesen::alsMangel("preset muss eine Zeichenkette sein.");
    b.preset = it->get<std::string>();
  }
  if (auto it = o.find("freierA4"); it != o.end()) {
    // true and false count as 1 and 0, as numbers do in the tuner's own reader.
    if (it->is_boolean()) b.freierA4 = it->get<bool>() ? 1.0 : 0.0;
    else if (it->is_number()) b.freierA4 = it->get<double>();
    else return Gelesen::alsMangel("freierA4 muss eine Zahl sein.");
  }
  if (auto it = o.find("an"); it != o.end()) {
    if (!it->is_boolean()) return Gelesen::alsMangel("an muss true oder false sein.");
    b.an = it->get<bool>();
  }
  if (auto it = o.find("vertreten"); it != o.end()) {
    if (!it->is_string()) return Gelesen::alsMangel("vertreten muss eine Zeichenkette sein.");
    // Copied into its own string, because the view points into the parsed JSON, which is gone once
    // this function returns.
    b.vertreten = std::string(Z::ohneLeerraumUndUmbruch(it->get_ref<const std::string&>()));
  }
  if (auto it = o.find("gewuenscht"); it != o.end()) {
    if (!it->is_boolean()) return Gelesen::alsMangel("gewuenscht muss true oder false sein.");
    b.gewuenscht = it->get<bool>();
  }
  if (auto it = o.find("ausnehmen"); it != o.end()) {
    // Only numbers written without fraction or exponent are integers here.
    constexpr auto unten = std::numeric_limits<std::int32_t>::min();
    constexpr auto oben = std::numeric_limits<std::int32_t>::max();
    // Must come before is_number_integer, which is also true for unsigned values:
    // 18446744073709551615 read as a signed 64-bit number would turn into -1 and pass the range
    // check below.
    if (it->is_number_unsigned()) {
      auto v = it->get<std::uint64_t>();
      if (v > static_cast<std::uint64_t>(oben)) return Gelesen::alsMangel("ausnehmen muss eine ganze Zahl sein.");
      b.ausnehmen = static_cast<std::int32_t>(v);
    } else if (it->is_number_integer()) {
      auto v = it->get<std::int64_t>();
      // Negative numbers that fit 32 bits pass here; mangel refuses them with a message of its
      // own, so -5 is reported as out of range and not as no integer.
      if (v < unten || v > oben) return Gelesen::alsMangel("ausnehmen muss eine ganze Zahl sein.");
      b.ausnehmen = static_cast<std::int32_t>(v);
    } else {
      return Gelesen::alsMangel("ausnehmen muss eine ganze Zahl sein.");
    }
  }

  if (auto m = b.mangel()) return Gelesen::alsMangel(std::move(*m));
  return Gelesen::alsBefehl(std::move(b));
}

// The order of the tests decides which fault is reported. vertreten and gewuenscht are missing
// from the first test because they only qualify a command: sent without any other field they count
// as nothing.
std::optional<std::string> Stimmungsbefehl::mangel() const {
  if (!preset && !freierA4 && !an && !ausnehmen)
    return "Es steht nichts darin: weder preset noch freierA4 noch an noch ausnehmen.";
  if (ausnehmen && *ausnehmen < 0) return "ausnehmen muss 0 oder eine Prozessnummer sein.";
  if (preset) {
    if (freierA4) return "preset und freierA4 zugleich — welches von beiden?";
    if (!Fernsteuerung::presetBekannt(*preset)) return "Unbekanntes Preset „" + *preset + "“.";
  } else if (freierA4) {
    // NaN would slip through the range test that follows, as both of its comparisons are false for
    // it.
    if (!std::isfinite(*freierA4)) return "freierA4 ist keine Zahl.";
    if (*freierA4 < freierA4Von || *freierA4 > freierA4Bis) return "freierA4 muss zwischen 380 und 500 Hz liegen.";
  }
  if (!vertreten) {
    // Presence is what counts, so gewuenscht: false without vertreten is refused too.
    if (gewuenscht) return "gewuenscht gilt nur zusammen mit vertreten.";
    return std::nullopt;
  }
  // A missing an is refused just like true; switching off has to be stated.
  if (!an || *an) return "vertreten gilt nur zusammen mit an: false.";
  const std::string_view name = Z::ohneLeerraumUndUmbruch(*vertreten);
  if (name.empty()) return "vertreten ist leer.";
  // Counts graphemes, not bytes, so a letter with a combining accent is one character. The
  // boundaries include both ends: 40 characters give 41 boundaries and pass, 42 boundaries do not.
  if (static_cast<std::int64_t>(Utf8::graphemGrenzen(name).size()) - 1 > vertretenHoechstens) return "vertreten ist laenger als 40 Zeichen.";
  if (Z::hatSteuerzeichen(name)) return "vertreten enthaelt Steuerzeichen.";
  return std::nullopt;
}

std::string Stimmungsbefehl::Gelesen::beschreibung() const {
  return fall == Fall::mangel ? text : "Befehl gelesen";
}

// Every case other than unmoeglich reads as set.
std::string Befehlsantwort::beschreibung() const {
  return fall == Fall::unmoeglich ? grund : "gesetzt";
}
