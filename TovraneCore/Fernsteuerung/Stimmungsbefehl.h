#pragma once
// The tuning command that a local program sends in the body of an admitted
// command request, read from JSON and checked for its meaning.

#include "TovraneCore/Fernsteuerung/StatusPayload.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct Stimmungsbefehl {
  struct Gelesen;

  std::optional<std::string> preset;     // id of a tuning preset
  std::optional<double> freierA4;        // a free A4 in Hz
  std::optional<bool> an;                // switch the tuner on or off
  std::optional<std::string> vertreten;  // program that takes over while off (trimmed)
  std::optional<bool> gewuenscht;        // come back on when the hand-over ends
  std::optional<std::int32_t> ausnehmen; // 0, or a process to exclude

  static constexpr std::int64_t vertretenHoechstens = 40;  // user-perceived characters
  static constexpr double freierA4Von = 380.0;
  static constexpr double freierA4Bis = 500.0;

  // The six keys of the body, in ascending code-point order.
  static constexpr std::string_view schluessel[] = {"an",     "ausnehmen", "freierA4",
                                                    "gewuenscht", "preset", "vertreten"};

  // Reads a request body; every refusal is one German sentence.
  static Gelesen aus(std::span<const std::uint8_t> rumpf);
  static Gelesen aus(std::string_view rumpf);

  // Absent when the command makes sense, else the text of its first fault.
  std::optional<std::string> mangel() const;

  bool operator==(const Stimmungsbefehl&) const = default;
};

struct Stimmungsbefehl::Gelesen {
  enum class Fall { befehl, mangel };
  Fall fall = Fall::mangel;
  std::optional<Stimmungsbefehl> befehl;  // with `befehl`
  std::string text;                       // with `mangel`

  static Gelesen alsBefehl(Stimmungsbefehl b) { return {Fall::befehl, std::move(b), {}}; }
  static Gelesen alsMangel(std::string t) { return {Fall::mangel, std::nullopt, std::move(t)}; }

  std::string beschreibung() const;
  bool operator==(const Gelesen&) const = default;
};

// The answer to a command.
struct Befehlsantwort {
  enum class Fall { gesetzt, unmoeglich };
  Fall fall = Fall::unmoeglich;
  std::optional<StatusPayload> status;  // with `gesetzt`: the state afterwards
  std::string grund;                    // with `unmoeglich`

  static Befehlsantwort gesetzt(StatusPayload s) { return {Fall::gesetzt, std::move(s), {}}; }
  static Befehlsantwort unmoeglich(std::string g) { return {Fall::unmoeglich, std::nullopt, std::move(g)}; }

  std::string beschreibung() const;
  bool operator==(const Befehlsantwort&) const = default;
};
