#pragma once
// Messung: measures the concert pitch (A4) of an audio file, or of audio in
// memory, with a confidence and the figures the per-file decision needs: how
// much of it carried sound, how much could be read, how well the measuring
// points agreed and how much the pitch wandered between 12-second sections.
//
// A file up to 10 minutes is measured once over an excerpt from its middle;
// a longer one at 5 to 12 points spread over its length, the point results
// combined by clustering. Only excerpts are read, never a whole long file.
//
// Stateless: calls may run on several threads at once.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ConverterKern/audio/Tondatei.h"

namespace Messung {

struct Ergebnis {
  double a4Hz = 440.0;        // measured A4 in Hz (440 when nothing could be measured)
  double cent = 0.0;          // the same as an offset from 440 Hz in cents
  double sicherheit = 0.0;    // confidence 0 ... 1
  double anteilMitTon = 0.0;  // share of the read 4096-frame blocks with a mono peak above 0.003
  double anteilGelesen = 1.0; // frames read / frames planned
  double anteilEinig = 0.0;   // share of the measuring points that agree (several points only)
  double streuungCent = 0.0;  // scatter of the 12-second section results, in cents

  enum class Lage { sicher, unsicher, nichts };

  Ergebnis() = default;
  // anteilGelesen 1, anteilEinig 0.
  Ergebnis(double a4Hz, double cent, double sicherheit, double anteilMitTon, double streuungCent)
      : a4Hz(a4Hz), cent(cent), sicherheit(sicherheit), anteilMitTon(anteilMitTon), streuungCent(streuungCent) {}

  // Confident from 0.35 on.
  bool istSicher() const { return sicherheit >= 0.35; }
  // nichts below 5 % of blocks with sound, else sicher when istSicher, else unsicher.
  Lage lage() const {
    if (anteilMitTon < 0.05) return Lage::nichts;
    return istSicher() ? Lage::sicher : Lage::unsicher;
  }

  bool operator==(const Ergebnis&) const = default;
};

// "sicher", "unsicher", "nichts".
const char* rawValue(Ergebnis::Lage lage);

// Section length in seconds for the scatter.
inline constexpr double abschnittSekunden = 12;
// Scatter from which speech is suspected, in cents.
inline constexpr double spracheAbCent = 50;
// Files longer than this many seconds are measured at several points.
inline constexpr double mehrfachAb = 600;
// Minimum seconds per measuring point.
inline constexpr double jeStelleMindestens = 48;
// Width in Hz of an agreement cluster.
inline constexpr double einigkeitHz = 2;

// Entry point for all callers: reads the header (a failure there counts as no
// header); longer than mehrfachAb seconds -> missMehrfach, else missEinmal
// from the middle. Throws the reader's error when the file cannot be opened.
Ergebnis miss(const std::string& datei, double sekunden = 90);
// The same of a source opened once (Tondatei::Quelldatei), which the
// path-based one opens: the excerpts are read as Tondatei::Leser on it reads
// them, each as a new reader of the file would.
Ergebnis miss(Tondatei::Quelldatei& quelle, double sekunden = 90);

// One excerpt of `sekunden` seconds: centred without `abProbe`, else starting
// at that frame. Throws when the file cannot be opened.
Ergebnis missEinmal(const std::string& pfad, double sekunden, std::optional<int64_t> abProbe = std::nullopt);

// Several points (stellenFuer) of at least jeStelleMindestens seconds each,
// combined with zusammen. Points that fail are left out; when all fail, the
// single measurement from the middle is tried and its error propagates.
Ergebnis missMehrfach(const std::string& pfad, const Tondatei::Kopf& kopf, double sekunden);

// Measuring points for a duration in hours: truncated hours * 3, held to 5 ... 12.
int stellenFuer(double stunden);

// Combines the point results (in point order) into one; an empty array gives
// the neutral result.
Ergebnis zusammen(const std::vector<Ergebnis>& ergebnisse);

// Scatter in cents of Hz values: values not above 0 are dropped; fewer than
// 2 left -> 0, else 1200 * log2(largest / smallest).
double streuungIn(const std::vector<double>& werteHz);

// Plenty of sound (> 0.5), no stable tuning (confidence < 0.08) and sections
// at least spracheAbCent apart.
bool istWahrscheinlichSprache(const Ergebnis& ergebnis);

// A whole file in memory: a 90-second excerpt from the middle. Never throws.
Ergebnis miss(const Tondatei::Inhalt& inhalt);

}  // namespace Messung
