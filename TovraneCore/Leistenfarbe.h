#pragma once
// Contrast arithmetic of sRGB colours and the tint rules of the tuner's bar.
// Plain double-precision maths without any toolkit: the styling library
// (TovraneCore/Stil/) builds its readable colours on it, and a front end
// without a window can still use it.
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace Leistenfarbe {

inline constexpr double goldton = 0.11;     // hue (0 to 1) of the target 432 Hz
inline constexpr double neutralton = 0.58;  // hue when no target hue applies
inline constexpr double mindestDeckung = 0.78;
inline constexpr std::array<double, 9> solfeggio{174, 285, 396, 417, 528, 639, 741, 852, 963};
inline constexpr double punktgroesse = 17;
inline constexpr double mindestPunktgroesse = 12;
inline constexpr double mindestKontrast = 4.5;  // the goal of every readable colour
inline constexpr double mindestKontrastLeiste = 7;

enum class Zustand { sicher, unsicher, aus, fehler };

struct Anweisung {
  double farbton = 0;     // hue 0 to 1
  double saettigung = 0;  // saturation 0 to 1
  double staerke = 0;     // strength 0 to 1
  bool blass = false;     // drawn pale

  bool operator==(const Anweisung&) const = default;
};

struct RGB {
  double rot = 0, gruen = 0, blau = 0;
  bool operator==(const RGB&) const = default;
};

struct Lesbar {
  double saettigung = 0;
  double helligkeit = 0;
  bool operator==(const Lesbar&) const = default;
};

// Relative luminance (0 to 1) of gamma-encoded sRGB components 0 to 1
// (linear below 0.03928 inclusive).
double luminanz(double r, double g, double b);
// Contrast ratio (1 to 21) of two luminances, in either order.
double kontrast(double l1, double l2);
// Hue, saturation, brightness (each 0 to 1) to sRGB.
RGB rgb(double farbton, double saettigung, double helligkeit);

// The saturation and brightness of hue `farbton` that reach the contrast
// `ziel` against a background of luminance `grund`: on a light background
// (luminance above 0.3) the brightest colour at `saettigung`, on a dark one
// the darkest, trying lower saturations (down to 0.2) only when no
// brightness reaches the goal. Without any candidate reaching it, the one
// of highest contrast. The hue never changes.
Lesbar lesbar(double farbton, double saettigung, double grund, double ziel);
// lesbar(...).helligkeit alone.
double helligkeit(double farbton, double saettigung, double grund, double ziel);

// Hue for a target frequency: 0.11 for 432 Hz, the solfeggio hues from
// 0.17 in steps of 0.08625, 0.58 otherwise and without a target (each
// frequency matched within 0.5 Hz, exclusive).
double farbton(std::optional<double> zielHz);
// 0.11 for a free A4 within 0.5 Hz of 432, else 0.58.
double farbtonFuerFreiesA4(double a4);

Anweisung anweisung(std::optional<double> zielHz, Zustand zustand);
// A free A4 near 432 counts as the target 432, any other as no target.
Anweisung anweisungFuerFreiesA4(double a4, Zustand zustand);

// The candidate values start + n · schritt (one fused multiply-add each)
// that have not passed `ende`; `ende` itself only when hit exactly.
std::vector<double> stufen(double start, double schritt, double ende);

}  // namespace Leistenfarbe
