#pragma once
// Drossel: the throttle of per-item progress during a run. The core's
// workers report the progress of each file far more often than a window can
// show it; only a rise of at least 0.01 over the last value let through (and
// every report of 1.0) goes on to the main thread. One per run, shared by the
// worker threads; its table is guarded by its own lock, held for one step.
#include <mutex>
#include <unordered_map>

#include "ConverterKern/auftrag/Auftrag.h"

class Drossel {
 public:
  Drossel() = default;
  Drossel(const Drossel&) = delete;
  Drossel& operator=(const Drossel&) = delete;

  // Whether the value goes through: always for the first value of an item
  // and for 1.0 and above; otherwise only when it exceeds the last value let
  // through for that item by at least 0.01 (a falling value never does). A
  // value let through is remembered; entries are never removed.
  bool durchlassen(const Auftrag::Kennung& posten, double wert);

 private:
  std::mutex schloss_;
  std::unordered_map<Auftrag::Kennung, double> zuletzt_;
};
