// Accuracy of the measured concert pitch against exact truth, and its
// consistency on real music.
//
//   stimmung-bench wahrheit                 generated sounds of known tuning (below); checks the targets
//   stimmung-bench midi <out.mid>           a General MIDI piece for several instruments, to render
//   stimmung-bench verhaeltnis <kopie> <original> <v> ...  a copy of a recording sped up by v:
//                                           the readings must keep that ratio; checks the targets
//
// Exact truth: additive synthesis with exactly harmonic partials (six
// timbres, melodies over three octaves with two- and three-voice chords, 48
// sounds at tunings from 432 to 449 Hz), chords of sawtooth and square tones
// at 432, 440 and 446 Hz, and pure tones. Targets: median error at most
// 0.1 Hz and worst 0.3 Hz on the additive set, chords within 0.15 Hz, pure
// tones within 0.1 Hz, no reading a semitone off. On real music the reading
// of a copy sped up by v must be v times the original's: median deviation at
// most 0.06 Hz, worst 0.15 Hz, over the recordings whose reading is sure.
// Measured: additive median 0.028 Hz, worst 0.11 Hz; chords within 0.08 Hz;
// pure tones within 0.09 Hz; no semitone mistakes; ratio on the rendered
// piece and ten orchestral recordings median 0.052 Hz, worst 0.147 Hz
// (see stimmung.sh for what limits the last).
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ConverterKern/audio/Tondatei.h"
#include "ConverterKern/umrechnung/Messung.h"

namespace {

constexpr double rate = 44100.0;

// Amplitude of partial h of a timbre.
using Klangfarbe = double (*)(int h);

double saege(int h) { return 1.0 / h; }
double rechteck(int h) { return h % 2 ? 1.0 / h : 0.0; }
double dreieck(int h) { return h % 2 ? 1.0 / (h * h) : 0.0; }
double blech(int h) { return 1.0 / h * (1.0 + 3.0 * std::exp(-std::pow((h - 6.0) / 3.0, 2))); }
double klarinette(int h) { return h % 2 ? 1.0 / h : 0.15 / h; }
double streicher(int h) { return std::pow(h, -0.8) * (0.6 + 0.4 * std::cos(1.7 * h)); }

struct Farbe {
  const char* name;
  Klangfarbe teil;
};
const Farbe farben[] = {{"Saege", saege},           {"Rechteck", rechteck},     {"Dreieck", dreieck},
                        {"Blech", blech},           {"Klarinette", klarinette}, {"Streicher", streicher}};

// Notes as semitones from A4; a tone sounds all its partials below 16 kHz
// at once, each with a rotating phasor (no drift over a long sound).
struct Stimme {
  double hz;
  double pegel;
};

void klinge(std::vector<float>& aus, size_t ab, size_t anzahl, const std::vector<Stimme>& stimmen, Klangfarbe farbe,
            std::mt19937& zufall) {
  std::uniform_real_distribution<double> phase(0, 2 * M_PI);
  for (const Stimme& s : stimmen) {
    for (int h = 1; s.hz * h < 16000; ++h) {
      const double a = farbe(h) * s.pegel;
      if (a <= 0) continue;
      std::complex<double> z = std::polar(a, phase(zufall));
      const std::complex<double> dreh = std::polar(1.0, 2 * M_PI * s.hz * h / rate);
      for (size_t i = 0; i < anzahl && ab + i < aus.size(); ++i) {
        // A short fade at both ends keeps note changes free of clicks.
        const double rampe = std::min({1.0, i / 441.0, (anzahl - i) / 441.0});
        aus[ab + i] += static_cast<float>(z.imag() * rampe);
        z *= dreh;
        if ((i & 1023) == 0) z *= a / std::abs(z);
      }
    }
  }
}

double ton(double a4, double halbtoene) { return a4 * std::exp2(halbtoene / 12.0); }

// A melody with chords over A2 ... A5, tempered on `a4`.
std::vector<float> stueck(double a4, Klangfarbe farbe, unsigned saat, double sekunden) {
  std::vector<float> v(static_cast<size_t>(sekunden * rate), 0.0f);
  std::mt19937 zufall(saat);
  const int tonleiter[] = {0, 2, 3, 5, 7, 8, 10, 12};
  const size_t schritt = static_cast<size_t>(0.5 * rate);
  for (size_t ab = 0; ab < v.size(); ab += schritt) {
    const int grund = tonleiter[zufall() % 8] - 12 * static_cast<int>(zufall() % 3);  // A2 ... A4 region
    std::vector<Stimme> stimmen = {{ton(a4, grund - 12), 0.4}, {ton(a4, grund + 3 + (zufall() % 2)), 0.3}};
    if (zufall() % 2) stimmen.push_back({ton(a4, grund + 7), 0.25});
    stimmen.push_back({ton(a4, tonleiter[zufall() % 8] + 12 * static_cast<int>(zufall() % 2)), 0.35});  // melody
    klinge(v, ab, schritt, stimmen, farbe, zufall);
  }
  float spitze = 0;
  for (float x : v) spitze = std::max(spitze, std::fabs(x));
  for (float& x : v) x *= 0.5f / spitze;
  return v;
}

std::vector<float> akkord(double a4, const std::vector<int>& halbtoene, Klangfarbe farbe, double sekunden) {
  std::vector<float> v(static_cast<size_t>(sekunden * rate), 0.0f);
  std::mt19937 zufall(7);
  std::vector<Stimme> stimmen;
  for (int h : halbtoene) stimmen.push_back({ton(a4, h), 0.5 / halbtoene.size()});
  klinge(v, 0, v.size(), stimmen, farbe, zufall);
  return v;
}

double miss(const std::vector<float>& mono) {
  const Tondatei::Inhalt inhalt({mono}, rate, Tondatei::Format::wav, 16);
  return Messung::miss(inhalt).a4Hz;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

double groesster(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

bool pruefe(const char* was, double wert, double grenze) {
  const bool gut = wert <= grenze;
  std::printf("  %-44s %6.3f Hz  (Ziel <= %.2f)  %s\n", was, wert, grenze, gut ? "ok" : "VERFEHLT");
  return gut;
}

int wahrheit() {
  bool gut = true;
  int halbtonFehler = 0;
  const auto zaehle = [&](double gemessen, double wahr) {
    if (std::fabs(1200 * std::log2(gemessen / wahr)) > 50) ++halbtonFehler;
    return std::fabs(gemessen - wahr);
  };

  std::printf("Additive Klänge (exakt harmonisch), 48 Stücke:\n");
  const double stimmungen[] = {432.0, 434.5, 437.0, 439.0, 441.5, 443.0, 446.0, 449.0};
  std::vector<double> fehler;
  for (const Farbe& f : farben) {
    std::printf("  %-10s", f.name);
    for (size_t i = 0; i < std::size(stimmungen); ++i) {
      const double a4 = stimmungen[i];
      const double m = miss(stueck(a4, f.teil, 100 + i, 20.0));
      fehler.push_back(zaehle(m, a4));
      std::printf(" %+6.2f", m - a4);
    }
    std::printf("\n");
  }
  gut &= pruefe("Median der Abweichung", median(fehler), 0.1);
  gut &= pruefe("groesste Abweichung", groesster(fehler), 0.3);

  std::printf("Akkorde aus Saege- und Rechtecktoenen:\n");
  const std::vector<std::vector<int>> akkorde = {{-12, -5}, {-9, -5, -2}, {-24, -8, -5}, {0, 7}, {-12, 4}};
  std::vector<double> akkordFehler;
  for (const double a4 : {432.0, 440.0, 446.0}) {
    for (const Farbe& f : {farben[0], farben[1]}) {
      std::printf("  %5.1f Hz %-9s", a4, f.name);
      for (const auto& a : akkorde) {
        const double m = miss(akkord(a4, a, f.teil, 12.0));
        akkordFehler.push_back(zaehle(m, a4));
        std::printf(" %+6.2f", m - a4);
      }
      std::printf("\n");
    }
  }
  gut &= pruefe("groesste Abweichung der Akkorde", groesster(akkordFehler), 0.15);

  std::printf("Reine Sinustoene:\n");
  std::vector<double> reinFehler;
  for (const double a4 : {432.0, 440.0, 446.0}) {
    std::printf("  %5.1f Hz          ", a4);
    for (const int h : {0, -12, 3, 7}) {
      std::vector<float> v(static_cast<size_t>(12 * rate));
      for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(0.4 * std::sin(2 * M_PI * ton(a4, h) * i / rate));
      const double m = miss(v);
      reinFehler.push_back(zaehle(m, a4));
      std::printf(" %+6.2f", m - a4);
    }
    std::printf("\n");
  }
  gut &= pruefe("groesste Abweichung der Sinustoene", groesster(reinFehler), 0.1);
  std::printf("  %-44s %6d     (Ziel 0)  %s\n", "Halbtonfehler", halbtonFehler, halbtonFehler ? "VERFEHLT" : "ok");
  gut &= halbtonFehler == 0;
  return gut ? 0 : 1;
}

// ---------------------------------------------------------------------------
// A General MIDI piece: strings, piano, brass, flute, choir and bass over a
// chord progression, for rendering with a soundfont.

void be(std::string& s, uint32_t wert, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) s.push_back(static_cast<char>((wert >> (8 * i)) & 0xFF));
}

void laenge(std::string& s, uint32_t wert) {
  char teile[5];
  int n = 0;
  do {
    teile[n++] = static_cast<char>(wert & 0x7F);
    wert >>= 7;
  } while (wert);
  while (n-- > 0) s.push_back(static_cast<char>(teile[n] | (n ? 0x80 : 0)));
}

int midi(const std::string& pfad) {
  struct Ereignis {
    uint32_t zeit;
    std::string daten;
  };
  std::vector<Ereignis> e;
  const int programme[] = {48, 0, 61, 73, 52, 32};  // strings, piano, brass, flute, choir, bass
  for (int k = 0; k < 6; ++k) e.push_back({0, {static_cast<char>(0xC0 | k), static_cast<char>(programme[k])}});
  const int folge[][3] = {{57, 60, 64}, {53, 57, 60}, {55, 59, 62}, {52, 55, 59}, {50, 53, 57}, {52, 56, 59}};
  const uint32_t takt = 960;  // ticks per chord, 2 s at 480 ticks per beat and 120 bpm
  std::mt19937 zufall(3);
  for (uint32_t t = 0, i = 0; t < takt * 45; t += takt, ++i) {
    const int* a = folge[i % 6];
    const auto note = [&](int kanal, int ton, uint32_t ab, uint32_t dauer, int staerke) {
      e.push_back({ab, {static_cast<char>(0x90 | kanal), static_cast<char>(ton), static_cast<char>(staerke)}});
      e.push_back({ab + dauer, {static_cast<char>(0x80 | kanal), static_cast<char>(ton), 0}});
    };
    for (int s = 0; s < 3; ++s) note(0, a[s], t, takt, 70);
    for (int s = 0; s < 3; ++s) note(4, a[s] + 12, t, takt, 50);
    note(5, a[0] - 24, t, takt, 90);
    for (uint32_t b = 0; b < 4; ++b) note(1, a[zufall() % 3] + 12, t + b * takt / 4, takt / 4, 80);
    if (i % 2) note(2, a[1], t, takt / 2, 75);
    note(3, a[zufall() % 3] + 24, t + takt / 2, takt / 2, 70);
  }
  std::stable_sort(e.begin(), e.end(), [](const Ereignis& x, const Ereignis& y) { return x.zeit < y.zeit; });
  std::string spur;
  uint32_t jetzt = 0;
  for (const auto& ev : e) {
    laenge(spur, ev.zeit - jetzt);
    jetzt = ev.zeit;
    spur += ev.daten;
  }
  spur += std::string("\x00\xFF\x2F\x00", 4);
  std::string datei = "MThd";
  be(datei, 6, 4);
  be(datei, 0, 2);
  be(datei, 1, 2);
  be(datei, 480, 2);
  datei += "MTrk";
  be(datei, static_cast<uint32_t>(spur.size()), 4);
  datei += spur;
  std::ofstream(pfad, std::ios::binary) << datei;
  return 0;
}

// ---------------------------------------------------------------------------

int verhaeltnis(int argc, char** argv) {
  std::vector<double> fehler;
  for (int i = 0; i + 2 < argc; i += 3) {
    const std::string name = argv[i];
    // Whole files: the copies end on the same music as their original, and
    // the faded sums weigh the last seconds most.
    const Messung::Ergebnis o = Messung::miss(argv[i + 1], 1e4);
    const double original = o.a4Hz;
    const double v = std::atof(argv[i + 2]);
    const double kopie = Messung::miss(argv[i], 1e4).a4Hz;
    const double soll = original * v;
    // Only a sure reading is a promise; an unsure one is shown, not counted.
    if (o.istSicher()) fehler.push_back(std::fabs(kopie - soll));
    std::printf("  %-28s %7.2f Hz (%3.0f %% sicher) x %.5f = %7.2f, gemessen %7.2f  (%+.3f)%s\n",
                name.substr(name.find_last_of('/') + 1).c_str(), original, o.sicherheit * 100, v, soll, kopie,
                kopie - soll, o.istSicher() ? "" : "  unsicher, nicht gezaehlt");
  }
  bool gut = true;
  gut &= pruefe("Median der Abweichung vom Verhaeltnis", median(fehler), 0.06);
  gut &= pruefe("groesste Abweichung vom Verhaeltnis", groesster(fehler), 0.15);
  return gut ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string art = argc > 1 ? argv[1] : "";
  if (art == "wahrheit") return wahrheit();
  if (art == "midi" && argc > 2) return midi(argv[2]);
  if (art == "verhaeltnis" && argc > 4) return verhaeltnis(argc - 2, argv + 2);
  std::fprintf(stderr, "Aufruf: stimmung-bench wahrheit | midi <aus.mid> | verhaeltnis <kopie> <original> <v> ...\n");
  return 2;
}
