#pragma once
// How often each file is opened while an Oeffnungen lives: every reader of
// audio and tags opens through Dateien::oeffneDatei, whose counter this sets
// (one Oeffnungen at a time; opens from every thread count).
#include <map>
#include <mutex>
#include <string>

#include "TovraneCore/Dateien.h"

namespace oeffnungen {

class Oeffnungen {
 public:
  Oeffnungen() {
    vergiss();
    Dateien::setzeOeffnungszaehlerFuerTests(&zaehle);
  }
  ~Oeffnungen() { Dateien::setzeOeffnungszaehlerFuerTests(nullptr); }
  Oeffnungen(const Oeffnungen&) = delete;
  Oeffnungen& operator=(const Oeffnungen&) = delete;

  // Opens of `pfad` (as the opener named it) so far.
  int von(const std::string& pfad) const {
    const std::lock_guard<std::mutex> g(schloss());
    const auto it = gezaehlt().find(pfad);
    return it == gezaehlt().end() ? 0 : it->second;
  }
  // Opens of any file so far.
  int alle() const {
    const std::lock_guard<std::mutex> g(schloss());
    int n = 0;
    for (const auto& [pfad, zahl] : gezaehlt()) n += zahl;
    return n;
  }
  void vergiss() {
    const std::lock_guard<std::mutex> g(schloss());
    gezaehlt().clear();
  }

 private:
  static std::mutex& schloss() {
    static std::mutex s;
    return s;
  }
  static std::map<std::string, int>& gezaehlt() {
    static std::map<std::string, int> m;
    return m;
  }
  static void zaehle(const std::string& pfad) {
    const std::lock_guard<std::mutex> g(schloss());
    ++gezaehlt()[pfad];
  }
};

}  // namespace oeffnungen
