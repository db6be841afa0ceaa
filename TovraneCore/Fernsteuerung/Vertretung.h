#pragma once
// Hand-over: another program switched the tuner off on its own behalf. The
// hand-over lasts while that program shows signs of life; after more than
// `frist` seconds of silence the tuner returns to the state the user wishes.

#include "TovraneCore/Fernsteuerung/Stimmungsbefehl.h"

#include <chrono>
#include <optional>
#include <string>

struct Vertretung {
  using Zeit = std::chrono::system_clock::time_point;

  enum class Verfall { nichts, aus, wiederAn };

  static constexpr double frist = 60.0;

  std::optional<std::string> von;  // absent: no hand-over active
  bool gewuenscht = true;

  Vertretung() = default;

  void nimm(const Stimmungsbefehl& befehl, Zeit am);
  void wunsch(bool gewuenscht);
  void eingeschaltet();
  void programmHatGefragt(Zeit am);
  Verfall verfall(Zeit am);
  bool pruefe(Zeit am);

  bool operator==(const Vertretung&) const = default;

 private:
  // The earliest representable time: no sign of life yet.
  Zeit lebenszeichen_ = Zeit::min();

  bool abgelaufen(Zeit am) const;
};
