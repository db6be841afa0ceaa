#pragma once
// Vergleich: checks converted files after the fact. Every audio file of a
// source folder is paired with its converted counterpart in a result folder
// (by a key made from the file names), both are measured, and lengths, the
// result's peak, tag counts and picture counts are compared. The text lays
// out, per result folder, how far the results lie from the target pitch and
// which files lost something on the way.
//
// Stateless; runs sequentially on the calling thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ConverterKern/auftrag/Datenquelle.h"

namespace Vergleich {

// One compared pair.
struct Befund {
  std::string name;                  // file name of the source
  std::optional<double> quelleHz;    // measured A4 of the source; none when measuring failed
  std::optional<double> ergebnisHz;  // measured A4 of the result; none when measuring failed
  int64_t quelleLaenge = 0;          // frames; 0 when the header could not be read
  int64_t ergebnisLaenge = 0;        // frames; 0 when the header could not be read
  float spitze = 0;                  // largest absolute sample of the result (1.0 full scale)
  int etiketten = 0;                 // FLAC tags of the result (0 for other files)
  int bilder = 0;                    // FLAC pictures of the result (0 for other files)
  int quellEtiketten = 0;            // the same for the source
  int quellBilder = 0;

  // 1200 * log2(ergebnisHz / zielHz) when ergebnisHz is present and both are
  // above 0; else none.
  std::optional<double> centVomZiel(double zielHz) const;

  bool operator==(const Befund&) const = default;
};

// The outcome of one comparison run.
struct Ausgang {
  std::vector<Befund> befunde;               // in scan order of the source entries
  std::vector<std::string> ohneGegenstueck;  // source audio files without a result, in scan order

  bool operator==(const Ausgang&) const = default;
};

// One group of the text: a result folder's display name and its findings.
struct Gruppe {
  std::string name;
  std::vector<Befund> befunde;
  std::vector<std::string> fehlen;  // sources without a result

  bool operator==(const Gruppe&) const = default;
};

// Progress: (current, total), called once per source entry.
using Fortschritt = std::function<void(int, int)>;

// Pairs the source folder's audio files with those of the result folder and
// compares every pair. Never fails; failed measurements show as empty fields.
Ausgang fuehreAus(const std::string& quellordner, const std::string& ergebnisordner, const Datenquelle& quelle,
                  const Fortschritt& fortschritt = {});

// The complete text, lines ended by a line feed.
std::string text(const std::vector<Gruppe>& gruppen, double zielHz, const std::string& zielName);

// Pairing key of a file name: without extension, lower case, without trailing
// parenthesised groups and a trailing 4xx pitch number, letters and digits
// only. "01 Song.flac" and "01 Song (432 Hz).flac" both give "01song".
std::string kennung(std::string_view name);

// Largest absolute sample value over all channels; 0 when the file cannot be
// opened; a read error ends the scan with the value found so far.
float spitze(const std::string& von);

}  // namespace Vergleich
