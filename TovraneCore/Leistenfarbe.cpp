/*
 * Computes sRGB luminance and contrast, searches for a readable colour against a background, and
 * chooses the bar's tint from target frequency and state. lesbar() takes its candidates from
 * stufen(), turns each into a colour with rgb() and measures it with luminanz() and kontrast().
 * The tint rules are separate from that search and only share the frequency match in nahe(). The
 * functions keep no state between calls.
 */
#include "TovraneCore/Leistenfarbe.h"

#include <cmath>

namespace Leistenfarbe {

namespace {

double linear(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

constexpr double dunkelBis = 0.3;  // a background of this luminance or less is dark
constexpr double toleranzHz = 0.5;

bool nahe(double hz, double ziel) { return std::fabs(hz - ziel) < toleranzHz; }

}  // namespace

double luminanz(double r, double g, double b) {
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

double kontrast(double l1, double l2) {
  const double hell = std::fmax(l1, l2);
  const double dunkel = std::fmin(l1, l2);
  // The 0.05 on both sides keeps black from dividing by zero: white on black gives 1.05 / 0.05 =
  // 21.
  return (hell + 0.05) / (dunkel + 0.05);
}

RGB rgb(double farbton, double saettigung, double helligkeit) {
  const double v = helligkeit;
  const double s = saettigung;
  if (s <= 0) return {v, v, v};
  // The hue circle is cut into six sectors; `i` is the sector and `f` the position within it. Hue
  // 0.11 gives 0.66, so sector 0 with f = 0.66; at saturation 0.78 and brightness 1 the result is
  // about {1, 0.735, 0.22}.
  const double h6 = 6 * farbton;
  const double i = std::trunc(h6);
  const double f = h6 - i;
  const double p = v * (1 - s);
  const double q = v * (1 - s * f);
  const double t = v * (1 - s * (1 - f));
  // The remainder brings hue 1.0 (sector 6) back to sector 0, the same red as hue 0.
  switch (static_cast<long long>(i) % 6) {
    case 0: return {v, t, p};
    case 1: return {q, v, p};
    case 2: return {p, v, t};
    case 3: return {p, q, v};
    case 4: return {t, p, v};
    default: return {v, p, q};
  }
}

std::vector<double> stufen(double start, double schritt, double ende) {
  std::vector<double> out;
  for (int n = 0;; ++n) {
    // Each value is computed from `n` instead of added to the previous one, so rounding errors do
    // not pile up. `schritt` must not be 0, because passing `ende` is the only way out of the
    // loop.
    const double wert = std::fma(static_cast<double>(n), schritt, start);
    const bool vorbei = schritt < 0 ? wert < ende : wert > ende;
    if (vorbei) break;
    out.push_back(wert);
  }
  return out;
}

Lesbar lesbar(double farbton, double saettigung, double grund, double ziel) {
  const bool hellerGrund = grund > dunkelBis;
  std::vector<double> saettigungen;
  std::vector<double> helligkeiten;
  Lesbar bestes;
  if (hellerGrund) {
    helligkeiten = stufen(1.0, -0.02, 0.1);
    saettigungen = {saettigung};
    bestes = {saettigung, 0.1};
  } else {
    bestes = {saettigung, 1.0};
    // Below 0.2 the list of saturations would be empty, so full brightness is returned without
    // testing the goal.
    if (saettigung < 0.2) return bestes;
    helligkeiten = stufen(0.1, 0.02, 1.0);
    // A saturation of 0.3 gives the candidates 0.3 and 0.24; 0.18 is already past the limit.
    saettigungen = stufen(saettigung, -0.06, 0.2);
  }
  double besterKontrast = 0;
  for (double s : saettigungen) {
    for (double v : helligkeiten) {
      const RGB farbe = rgb(farbton, s, v);
      const double k = kontrast(luminanz(farbe.rot, farbe.gruen, farbe.blau), grund);
      // The first hit is returned, so the order of the lists and the nesting of the loops decide
      // the result: the whole brightness range is tried before saturation drops.
      if (k >= ziel) return {s, v};
      if (k > besterKontrast) {
        besterKontrast = k;
        bestes = {s, v};
      }
    }
  }
  return bestes;
}

double helligkeit(double farbton, double saettigung, double grund, double ziel) {
  return lesbar(farbton, saettigung, grund, ziel).helligkeit;
}

double farbton(std::optional<double> zielHz) {
  if (!zielHz) return neutralton;
  if (nahe(*zielHz, 432)) return goldton;
  for (size_t n = 0; n < solfeggio.size(); ++n) {
    // Index 4 (528 Hz) gives 0.17 + 4 · 0.08625 = 0.515, and the last entry, 963 Hz, gives 0.86.
    if (nahe(*zielHz, solfeggio[n])) return 0.17 + static_cast<double>(n) * 0.08625;
  }
  return neutralton;
}

double farbtonFuerFreiesA4(double a4) { return nahe(a4, 432) ? goldton : neutralton; }

Anweisung anweisung(std::optional<double> zielHz, Zustand zustand) {
  switch (zustand) {
    case Zustand::sicher:
      if (!zielHz) return {neutralton, 0.3, 1.0, false};
      return {farbton(zielHz), 0.78, 1.0, false};
    case Zustand::unsicher: return {farbton(zielHz), 0.68, 0.25, true};
    case Zustand::aus: return {neutralton, 0, 0.25, false};
    case Zustand::fehler: return {0, 0.8, 1.0, false};
  }
  return {neutralton, 0, 0.25, false};
}

Anweisung anweisungFuerFreiesA4(double a4, Zustand zustand) {
  return anweisung(nahe(a4, 432) ? std::optional<double>(432) : std::nullopt, zustand);
}

}  // namespace Leistenfarbe
