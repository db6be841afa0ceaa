/*
 * Range checks that return the first bound a value breaks as the reason. Each function tests for
 * NaN and infinity first, because every comparison with NaN is false and would let it through as
 * in order.
 */
#include "TovraneCore/Fernsteuerung/Plausibel.h"

#include <cmath>

namespace Plausibel {

Befund verspaetung(double ms) {
  if (!std::isfinite(ms)) return Befund::unmoeglich("kein Wert");
  if (ms < 0) return Befund::unmoeglich("unter null");
  // A wrapped-around counter shows up as a delay of about 4295 seconds.
  if (ms > 4294000) return Befund::unmoeglich("Zähler übergelaufen");
  // Has to follow the counter test, since 4295000 ms exceeds both limits and would otherwise get
  // the wrong reason. Exactly 1000 ms still passes.
  if (ms > hoechsteVerspaetungMillis) return Befund::unmoeglich("länger als eine Sekunde");
  return Befund::inOrdnung();
}

Befund pegel(double wert) {
  if (!std::isfinite(wert)) return Befund::unmoeglich("kein Wert");
  // 1.00005 still passes, 1.001 does not.
  if (wert < 0 || wert > 1.0001) return Befund::unmoeglich("außerhalb 0 bis 1");
  return Befund::inOrdnung();
}

Befund lastProzent(double prozent) {
  if (!std::isfinite(prozent)) return Befund::unmoeglich("kein Wert");
  if (prozent < 0) return Befund::unmoeglich("unter null");
  if (prozent > 100.5) return Befund::unmoeglich("über 100 % eines Kerns");
  return Befund::inOrdnung();
}

Befund stimmung(double a4Hz) {
  if (!std::isfinite(a4Hz)) return Befund::unmoeglich("kein Wert");
  if (a4Hz < 300 || a4Hz > 600) return Befund::unmoeglich("kein A4-Bereich");
  return Befund::inOrdnung();
}

}  // namespace Plausibel
