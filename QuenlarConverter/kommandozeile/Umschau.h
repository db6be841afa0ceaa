#pragma once
// "--umschau": surveys a music folder before any conversion. Files that look
// converted already are left out, the others measured and grouped into
// albums; the albums are ranked by how well they suit a comparison of
// conversions (far from 440 Hz, widely spread, measured with confidence).
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Umschau {

struct Wert {
  std::string name;  // file name
  double hz = 0;     // measured A4
  double sicher = 0; // confidence 0 ... 1
};

struct Album {
  std::string name;          // ALBUM tag, else the holding folder's name
  std::string ordner;        // folder of the first file met
  std::vector<Wert> werte;   // measured titles, in the order met
  long long bytes = 0;       // sum of their sizes
};

// Measuring length per file, and the ranking constants.
inline constexpr double sekunden = 90;
inline constexpr double mindestensTon = 0.05;
inline constexpr size_t mindestensTitel = 4;
inline constexpr double abstandHoechstens = 6;
inline constexpr double spanneGewicht = 3;
inline constexpr size_t hoechstensZeilen = 12;

// One ranked album.
struct Zeile {
  Album a;
  double mittel = 0;   // mean A4
  double spanne = 0;   // highest minus lowest A4
  double sicher = 0;   // mean confidence
  double abstand = 0;  // |mittel - 440|
  double punkte = 0;   // (min(abstand, 6) + 3 * spanne) * sicher
};
// The row of an album with at least four titles; none for fewer.
std::optional<Zeile> zeileFuer(const Album& album);

// Survey of the folder; 0, or 2 when no fresh audio file is there.
int lauf(const std::string& ordner);

}  // namespace Umschau
