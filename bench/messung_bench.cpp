// CPU cost of measuring a file's concert pitch, on one core.
//
//   messung-bench probe <out.wav> <seconds>   writes a music-like stereo chunk
//   messung-bench datei <file> [seconds] [runs] measures a file, prints CPU s
//   messung-bench speicher [seconds] [runs]   the estimator alone on audio in memory
//   messung-bench grenzen [file ...]          the known limits of the confidence, as figures
//
// Known limits: the confidence counts the angle sum as fully coherent once
// its length reaches 5 % of the summed weights, so content whose peaks stay
// loosely together for a few seconds can read as sure: synthetic voices,
// linear sweeps, and tones above 2 kHz whose window side lobes form the only
// peaks below 2 kHz. Wanted: voices recognised as speech and not sure, sweeps
// and high tones unsure. Measured when these figures moved here from the
// tests: espeak-ng "de" confidence 0.55 (scatter 22.6 ct), "de+m3" 0.13
// (44.0 ct), "en" 0.33 (3.9 ct); sweep 20 Hz - 2 kHz 0.93; sine 7777 Hz 0.75.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ConverterKern/testhilfe/Klangproben.h"
#include "ConverterKern/umrechnung/Messung.h"
#include "bench/Bankzeit.h"

namespace {

void le(std::ofstream& f, uint32_t wert, int bytes) {
  for (int i = 0; i < bytes; ++i) f.put(static_cast<char>((wert >> (8 * i)) & 0xFF));
}

std::vector<float> musik(double sekunden) {
  Klangproben::Klang k;
  k.a4 = 443.0;
  k.sekunden = sekunden;
  k.obertoene = 8;
  k.abfall = 2.0;
  k.rauschen = 0.003;
  return Klangproben::akkorde(k);
}

int probe(const std::string& pfad, double sekunden) {
  const auto links = musik(sekunden);
  std::ofstream f(pfad, std::ios::binary);
  const uint32_t daten = static_cast<uint32_t>(links.size() * 4);
  f.write("RIFF", 4);
  le(f, 36 + daten, 4);
  f.write("WAVEfmt ", 8);
  le(f, 16, 4);
  le(f, 1, 2);
  le(f, 2, 2);
  le(f, 44100, 4);
  le(f, 44100 * 4, 4);
  le(f, 4, 2);
  le(f, 16, 2);
  f.write("data", 4);
  le(f, daten, 4);
  for (size_t i = 0; i < links.size(); ++i) {
    const auto l = static_cast<int16_t>(links[i] * 30000.0f);
    const auto r = static_cast<int16_t>(links[(i + 4410) % links.size()] * 24000.0f);
    le(f, static_cast<uint16_t>(l), 2);
    le(f, static_cast<uint16_t>(r), 2);
  }
  return f ? 0 : 1;
}

int datei(const std::string& pfad, double sekunden, int laeufe) {
  double bestes = 1e9;
  Messung::Ergebnis e;
  for (int i = 0; i < laeufe; ++i) {
    const double t0 = cpuSekunden();
    e = Messung::miss(pfad, sekunden);
    bestes = std::min(bestes, cpuSekunden() - t0);
  }
  const auto kopf = Tondatei::kopf(pfad);
  std::printf("%s: %.0f s, %d ch, %.0f Hz -> A4 %.2f Hz, confidence %.2f, agreement %.2f, read %.2f; CPU %.3f s (best of %d)\n",
              pfad.c_str(), kopf.laenge / kopf.abtastrate, kopf.kanalzahl, kopf.abtastrate, e.a4Hz, e.sicherheit,
              e.anteilEinig, e.anteilGelesen, bestes, laeufe);
  return 0;
}

int speicher(double sekunden, int laeufe) {
  const auto links = musik(sekunden);
  const Tondatei::Inhalt inhalt({links, links}, 44100, Tondatei::Format::flac, 16);
  double bestes = 1e9;
  Messung::Ergebnis e;
  for (int i = 0; i < laeufe; ++i) {
    const double t0 = cpuSekunden();
    e = Messung::miss(inhalt);
    bestes = std::min(bestes, cpuSekunden() - t0);
  }
  std::printf("in memory: %.0f s stereo 44.1 kHz -> A4 %.2f Hz, confidence %.2f; CPU %.3f s (best of %d)\n", sekunden,
              e.a4Hz, e.sicherheit, bestes, laeufe);
  return 0;
}

const char* lageText(Messung::Ergebnis::Lage l) {
  switch (l) {
    case Messung::Ergebnis::Lage::sicher: return "sure";
    case Messung::Ergebnis::Lage::unsicher: return "unsure";
    case Messung::Ergebnis::Lage::nichts: return "nothing";
  }
  return "?";
}

void zeigeGrenze(const std::string& name, const Messung::Ergebnis& r, const char* gewuenscht) {
  std::printf("%-34s confidence %.2f, scatter %5.1f ct, %-7s speech %-3s (wanted: %s)\n", name.c_str(), r.sicherheit,
              r.streuungCent, lageText(r.lage()), Messung::istWahrscheinlichSprache(r) ? "yes" : "no", gewuenscht);
}

int grenzen(int anzahl, char** dateien) {
  std::vector<float> sweep(6 * 44100);
  for (size_t i = 0; i < sweep.size(); ++i) {
    const double t = static_cast<double>(i) / 44100.0;
    sweep[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * (20 * t + 0.5 * (1980 / 6.0) * t * t)));
  }
  zeigeGrenze("linear sweep 20 Hz - 2 kHz, 6 s", Messung::miss(Tondatei::Inhalt({sweep}, 44100, Tondatei::Format::flac, 16)),
              "unsure");
  zeigeGrenze("sine 7777 Hz, 6 s",
              Messung::miss(Tondatei::Inhalt({Klangproben::sinus(7777, 6)}, 44100, Tondatei::Format::flac, 16)),
              "unsure");
  for (int i = 0; i < anzahl; ++i) zeigeGrenze(dateien[i], Messung::miss(dateien[i], 90), "speech, not sure");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string was = argc > 1 ? argv[1] : "";
  if (was == "probe" && argc > 3) return probe(argv[2], std::atof(argv[3]));
  if (was == "datei" && argc > 2)
    return datei(argv[2], argc > 3 ? std::atof(argv[3]) : 90.0, argc > 4 ? std::atoi(argv[4]) : 3);
  if (was == "speicher") return speicher(argc > 2 ? std::atof(argv[2]) : 90.0, argc > 3 ? std::atoi(argv[3]) : 3);
  if (was == "grenzen") return grenzen(argc - 2, argv + 2);
  std::fprintf(stderr,
               "usage: messung-bench probe <out.wav> <s> | datei <file> [s] [runs] | speicher [s] [runs] | grenzen [file ...]\n");
  return 2;
}
