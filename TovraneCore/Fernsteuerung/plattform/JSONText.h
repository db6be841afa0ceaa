#pragma once
// JSON text in the form this system writes and reads: nlohmann-json
// underneath, keys sorted by code point, and a solidus in strings written as
// "\/" (so the text can be embedded in a page's script without closing it).

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace Fernsteuerung::JSONText {

// Nesting deeper than this is not read: a hostile body must not make any
// later walk over the value go arbitrarily deep.
inline constexpr int hoechsteTiefe = 512;

// One line, no spaces. Throws nlohmann::json::exception when a string is no
// valid UTF-8.
std::string kompakt(const nlohmann::json& wert);
// One key per line, indented by two spaces; "/" as is.
std::string eingerueckt(const nlohmann::json& wert);

// Absent for anything that is not exactly one JSON value (strict UTF-8,
// nesting up to hoechsteTiefe).
std::optional<nlohmann::json> lies(std::span<const std::uint8_t> bytes);

}  // namespace Fernsteuerung::JSONText
