/*
 * Turns the tuner's state into JSON in two steps: jsonObject builds the object, writing absent
 * values as explicit nulls so that the set of keys never varies, and jsonData serialises that
 * object to bytes and turns the JSON library's exceptions into Schreibfehler. The method's text
 * comes from rawValue, and methodAus reads it back. bereinige is independent of the status object
 * and works on any JSON value by recursive copying.
 */
#include "TovraneCore/Fernsteuerung/StatusPayload.h"

#include "TovraneCore/Fernsteuerung/plattform/JSONText.h"

#include <cmath>

using nlohmann::json;

// Inside the initialisers the names in parentheses mean the parameters, so gewuenscht falls back
// to the isActive passed in, not to a member.
StatusPayload::StatusPayload(std::string version, bool isActive, std::optional<double> targetA4,
                             std::optional<double> sourceA4, std::optional<double> confidence, Method method,
                             std::optional<std::string> presetID, std::optional<double> presetHz,
                             std::optional<std::string> vertretenVon, std::optional<bool> gewuenscht,
                             std::optional<std::int32_t> ausgenommen)
    : version(std::move(version)),
      isActive(isActive),
      targetA4(targetA4),
      sourceA4(sourceA4),
      confidence(confidence),
      method(method),
      presetID(std::move(presetID)),
      presetHz(presetHz),
      vertretenVon(std::move(vertretenVon)),
      gewuenscht(gewuenscht.value_or(isActive)),
      ausgenommen(ausgenommen) {}

namespace {

// Three decimals, halves away from zero; absent and non-finite give null.
// Values so large that x * 1000 leaves the double range have no decimals
// left to round and are written as they are.
json dreiStellen(const std::optional<double>& x) {
  if (!x || !std::isfinite(*x)) return nullptr;
  const double mal = *x * 1000.0;
  if (!std::isfinite(mal)) return *x;
  // 440.1236 becomes 440123.6, rounds to 440124 and is returned as 440.124.
  return std::round(mal) / 1000.0;
}

json textOderNull(const std::optional<std::string>& s) {
  if (!s) return nullptr;
  return *s;
}

}  // namespace

json StatusPayload::jsonObject() const {
  json o = json::object();
  o["app"] = "quenlar-tuner";
  o["version"] = version;
  o["aktiv"] = isActive;
  o["zielstimmung"] = dreiStellen(targetA4);
  o["quellstimmung"] = dreiStellen(sourceA4);
  o["vertrauen"] = dreiStellen(confidence);
  o["verfahren"] = std::string(rawValue(method));
  o["preset"] = textOderNull(presetID);
  o["presetHz"] = dreiStellen(presetHz);
  o["vertretenVon"] = textOderNull(vertretenVon);
  o["gewuenscht"] = gewuenscht;
  // Presence decides, not the value: 0 is written as 0, and only an empty optional gives null.
  if (ausgenommen) o["ausgenommen"] = static_cast<std::int64_t>(*ausgenommen);
  else o["ausgenommen"] = nullptr;
  return o;
}

std::vector<std::uint8_t> StatusPayload::jsonData() const {
  // Strings enter the object unchecked, and one that is not UTF-8 is noticed only while writing,
  // so the try has to cover kompakt.
  try {
    const std::string text = Fernsteuerung::JSONText::kompakt(jsonObject());
    return {text.begin(), text.end()};
  } catch (const json::exception& e) {
    throw Schreibfehler(std::string("Der Status lässt sich nicht als JSON schreiben: ") + e.what());
  }
}

std::string_view rawValue(StatusPayload::Method m) {
  // These texts must stay equal to those in methodAus, or a written method no longer reads back.
  return m == StatusPayload::Method::resampling ? "resampling" : "pitch-preserving";
}

std::optional<StatusPayload::Method> methodAus(std::string_view r) {
  if (r == "pitch-preserving") return StatusPayload::Method::pitchPreserving;
  if (r == "resampling") return StatusPayload::Method::resampling;
  return std::nullopt;
}

namespace JSONBereinigung {

// Keys and array positions survive, since a bad number is replaced and not dropped: [1.5, NaN]
// becomes [1.5, null]. Integers, strings and booleans take the default branch and are copied
// unchanged.
json bereinige(const json& wert) {
  switch (wert.type()) {
    case json::value_t::number_float:
      return std::isfinite(wert.get<double>()) ? wert : json(nullptr);
    case json::value_t::object: {
      json o = json::object();
      for (const auto& [k, v] : wert.items()) o[k] = bereinige(v);
      return o;
    }
    case json::value_t::array: {
      json a = json::array();
      for (const auto& v : wert) a.push_back(bereinige(v));
      return a;
    }
    default:
      return wert;
  }
}

}  // namespace JSONBereinigung
