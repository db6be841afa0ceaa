/*
 * Lookup, comparison and update share one lock, so concurrent reports of one item are judged in
 * turn.
 */
#include "QuenlarConverter/modell/Drossel.h"

bool Drossel::durchlassen(const Auftrag::Kennung& posten, double wert) {
  std::lock_guard<std::mutex> h(schloss_);
  const auto it = zuletzt_.find(posten);
  if (it != zuletzt_.end() && wert < 1.0 && wert - it->second < 0.01) return false;
  zuletzt_[posten] = wert;
  return true;
}
