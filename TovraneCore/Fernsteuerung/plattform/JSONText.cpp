#include "TovraneCore/Fernsteuerung/plattform/JSONText.h"

namespace Fernsteuerung::JSONText {

namespace {

// The deepest nesting of arrays and objects, looking past strings.
int tiefe(std::span<const std::uint8_t> b) {
  int jetzt = 0, tiefste = 0;
  bool inText = false, maskiert = false;
  for (std::uint8_t c : b) {
    if (inText) {
      if (maskiert) maskiert = false;
      else if (c == '\\') maskiert = true;
      else if (c == '"') inText = false;
      continue;
    }
    if (c == '"') inText = true;
    else if (c == '[' || c == '{') tiefste = std::max(tiefste, ++jetzt);
    else if (c == ']' || c == '}') --jetzt;
  }
  return tiefste;
}

}  // namespace

std::string kompakt(const nlohmann::json& wert) {
  const std::string roh = wert.dump();
  // Outside strings JSON text has no solidus, so every one stands in a string.
  std::string out;
  out.reserve(roh.size() + 8);
  for (char c : roh) {
    if (c == '/') out += '\\';
    out += c;
  }
  return out;
}

std::string eingerueckt(const nlohmann::json& wert) { return wert.dump(2); }

std::optional<nlohmann::json> lies(std::span<const std::uint8_t> bytes) {
  // JSON text never holds a NUL byte (inside strings it must be escaped); the
  // parser underneath would take one as the end of the input.
  for (std::uint8_t c : bytes)
    if (c == 0) return std::nullopt;
  if (tiefe(bytes) > hoechsteTiefe) return std::nullopt;
  nlohmann::json wert = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
  if (wert.is_discarded()) return std::nullopt;
  return wert;
}

}  // namespace Fernsteuerung::JSONText
