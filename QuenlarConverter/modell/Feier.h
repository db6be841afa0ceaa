#pragma once
// Feier: the outcome of one conversion run in the window, as the completion
// screen shows it. The model fills one at the end of every run and publishes
// it in Modell::feier; while that holds a record, the window lays the
// completion screen over its content. The window and the picture renderer
// may also build records of their own.
//
// A plain value, built member-wise in this order (`fehler` and `aufbewahrt`
// may be left out):
//   Feier{stuecke, alben, passtSchon, dauer, zielName, angehalten, bericht, fehler, aufbewahrt}
#include <QString>

#include <cstdint>
#include <optional>

struct Feier {
  int64_t stuecke = 0;     // files converted: items decided umrechnen that have a result
  int64_t alben = 0;       // distinct folders holding those converted files
  int64_t passtSchon = 0;  // items that needed no conversion: decided schonAmZiel,
                           // bereitsUmgestimmt or zielVorhanden (their result
                           // was there already)
  double dauer = 0;        // seconds the run took (0 when its start is unknown)
  QString zielName;        // the target as written in file names ("432")
  bool angehalten = false; // the user's stop left something undone
  std::optional<QString> bericht;  // full path of the report written after the run
  int64_t fehler = 0;      // items that failed in the run (decided fehler), and
                           // replacements, filings and inbox moves that failed
  int64_t aufbewahrt = 0;  // files of an album a stop cut short whose stretch
                           // waits for the next run

  // Field by field; `dauer` compares as a double, `bericht` absent equals
  // only absent. The window animates its content whenever the model's
  // record changes by this equality.
  bool operator==(const Feier&) const = default;
};
