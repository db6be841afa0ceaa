#pragma once
// Synthetic test signals for the pitch measurement: chord progressions of
// harmonic tones at a chosen concert pitch (overtones, vibrato, noise under
// it), sweeps and noise. Deterministic for a given seed.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace Klangproben {

struct Klang {
  double a4 = 440.0;             // concert pitch the notes are tuned to
  double rate = 44100.0;
  double sekunden = 6.0;
  double akkordSekunden = 1.5;   // length of one chord of the progression
  int obertoene = 6;             // partials per note, fundamental included
  double abfall = 1.5;           // partial k has amplitude 1 / k^abfall
  double vibratoCent = 15.0;     // vibrato depth (peak), cents
  double vibratoHz = 5.0;
  double rauschen = 0.01;        // RMS of white noise under the music
  double pegel = 0.3;            // peak-ish level of the whole mix
  uint32_t saat = 1;
};

// MIDI note numbers of a I-vi-IV-V progression in C (with bass notes).
inline const std::vector<std::vector<int>>& folge() {
  static const std::vector<std::vector<int>> f = {
      {48, 60, 64, 67}, {45, 57, 60, 64}, {41, 57, 60, 65}, {43, 59, 62, 67}};
  return f;
}

inline std::vector<float> akkorde(const Klang& k) {
  const double zweiPi = 6.283185307179586;
  const size_t n = static_cast<size_t>(k.sekunden * k.rate);
  std::vector<double> summe(n, 0.0);
  std::mt19937 zufall(k.saat);
  std::uniform_real_distribution<double> gleich(0.0, 1.0);
  const size_t jeAkkord = static_cast<size_t>(k.akkordSekunden * k.rate);
  const double rampe = 0.02 * k.rate;
  size_t ab = 0;
  for (size_t a = 0; ab < n; ++a, ab += jeAkkord) {
    const auto& noten = folge()[a % folge().size()];
    const size_t bis = std::min(n, ab + jeAkkord);
    for (int note : noten) {
      const double f0 = k.a4 * std::pow(2.0, (note - 69) / 12.0);
      const double vibPhase = zweiPi * gleich(zufall);
      const double notePegel = 0.6 + 0.4 * gleich(zufall);
      // Partial h is sin(h * theta + phi_h) = sin(h theta) cos phi_h + cos(h theta) sin phi_h;
      // sin/cos of h * theta follow from theta by angle addition.
      std::vector<double> ampCos, ampSin;
      for (int h = 1; h <= k.obertoene && f0 * h < 0.45 * k.rate; ++h) {
        const double amp = notePegel / std::pow(h, k.abfall);
        const double phi = zweiPi * gleich(zufall);
        ampCos.push_back(amp * std::cos(phi));
        ampSin.push_back(amp * std::sin(phi));
      }
      const double tiefe = k.vibratoCent / 1200.0 * std::log(2.0);
      double theta = 0.0;
      // Vibrato as a slowly rotating phasor; 2^(depth * sin) by its series
      // (the exponent stays below 0.01).
      const double vs = zweiPi * k.vibratoHz / k.rate;
      const double vc1 = std::cos(vs), vs1 = std::sin(vs);
      const double t0 = static_cast<double>(ab) / k.rate;
      double vc = std::cos(zweiPi * k.vibratoHz * t0 + vibPhase), vsn = std::sin(zweiPi * k.vibratoHz * t0 + vibPhase);
      for (size_t i = ab; i < bis; ++i) {
        const double x = tiefe * vsn;
        const double vib = 1.0 + x * (1.0 + x * (0.5 + x / 6.0));
        const double vcn = vc * vc1 - vsn * vs1;
        vsn = vsn * vc1 + vc * vs1;
        vc = vcn;
        theta += zweiPi * f0 * vib / k.rate;
        const double c1 = std::cos(theta), s1 = std::sin(theta);
        double ch = c1, sh = s1, s = 0.0;
        for (size_t h = 0; h < ampCos.size(); ++h) {
          s += sh * ampCos[h] + ch * ampSin[h];
          const double cn = ch * c1 - sh * s1;
          sh = sh * c1 + ch * s1;
          ch = cn;
        }
        // Short fades at the chord edges, as a played chord would have.
        const double rand = std::min(1.0, std::min(static_cast<double>(i - ab), static_cast<double>(bis - i)) / rampe);
        summe[i] += rand * s;
      }
    }
  }
  double spitze = 0.0;
  for (double s : summe) spitze = std::max(spitze, std::fabs(s));
  std::normal_distribution<double> rausch(0.0, k.rauschen);
  std::vector<float> aus(n);
  for (size_t i = 0; i < n; ++i)
    aus[i] = static_cast<float>((spitze > 0 ? summe[i] / spitze * k.pegel : 0.0) + rausch(zufall));
  return aus;
}

// Steady sine.
inline std::vector<float> sinus(double hz, double sekunden, double rate = 44100.0, double pegel = 0.5) {
  std::vector<float> aus(static_cast<size_t>(sekunden * rate));
  for (size_t i = 0; i < aus.size(); ++i)
    aus[i] = static_cast<float>(pegel * std::sin(6.283185307179586 * hz * static_cast<double>(i) / rate));
  return aus;
}

// Exponential sweep from `von` to `bis` Hz.
inline std::vector<float> sweep(double von, double bis, double sekunden, double rate = 44100.0) {
  std::vector<float> aus(static_cast<size_t>(sekunden * rate));
  const double k = std::log(bis / von) / sekunden;
  for (size_t i = 0; i < aus.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    aus[i] = static_cast<float>(0.5 * std::sin(6.283185307179586 * von * (std::exp(k * t) - 1.0) / k));
  }
  return aus;
}

// White noise.
inline std::vector<float> rauschen(double sekunden, double rate = 44100.0, double rms = 0.2, uint32_t saat = 7) {
  std::mt19937 zufall(saat);
  std::normal_distribution<double> n(0.0, rms);
  std::vector<float> aus(static_cast<size_t>(sekunden * rate));
  for (auto& s : aus) s = static_cast<float>(n(zufall));
  return aus;
}

}  // namespace Klangproben
