#pragma once
// The tuner's state as reported to local callers, and its fixed JSON form.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct StatusPayload {
  enum class Method { pitchPreserving, resampling };

  // Raised when the JSON writer itself fails (a string that is no UTF-8).
  struct Schreibfehler : std::runtime_error {
    using std::runtime_error::runtime_error;
  };

  std::string version;
  bool isActive = false;
  std::optional<double> targetA4;
  std::optional<double> sourceA4;
  std::optional<double> confidence;
  Method method = Method::pitchPreserving;
  std::optional<std::string> presetID;
  std::optional<double> presetHz;
  std::optional<std::string> vertretenVon;
  bool gewuenscht = false;
  std::optional<std::int32_t> ausgenommen;

  StatusPayload() = default;
  // Without `gewuenscht` the tuner comes back in the state it is in now.
  StatusPayload(std::string version, bool isActive, std::optional<double> targetA4,
                std::optional<double> sourceA4, std::optional<double> confidence, Method method,
                std::optional<std::string> presetID, std::optional<double> presetHz,
                std::optional<std::string> vertretenVon, std::optional<bool> gewuenscht,
                std::optional<std::int32_t> ausgenommen);

  // Exactly the twelve keys of the status object; numbers rounded to three
  // decimals, absent or non-finite numbers as null.
  nlohmann::json jsonObject() const;
  // One line, sorted keys, "/" written as "\/". Throws Schreibfehler.
  std::vector<std::uint8_t> jsonData() const;

  bool operator==(const StatusPayload&) const = default;
};

std::string_view rawValue(StatusPayload::Method m);
// Absent for any other text than the two raw values.
std::optional<StatusPayload::Method> methodAus(std::string_view rawValue);

namespace JSONBereinigung {
// A copy of `wert` in which every NaN or infinite number is null, at any depth.
nlohmann::json bereinige(const nlohmann::json& wert);
}  // namespace JSONBereinigung
