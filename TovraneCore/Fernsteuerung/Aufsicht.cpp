#include "TovraneCore/Fernsteuerung/Aufsicht.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Wachhund {

namespace {
constexpr std::int64_t stummeNeuaufbautenBisAufgeben = 3;
}

Schritt entscheide(bool tapLebt, bool zaehlerSteht, std::int64_t verloreneTaps, bool andereSpielen, bool ruht,
                   std::int64_t stummeTicks, std::int64_t stummeNeuaufbauten) {
  if (!tapLebt) return verloreneTaps >= tapVersucheBisAufgeben ? Schritt::aufgeben : Schritt::neuAufbauen;
  if (!zaehlerSteht) return Schritt::weiter;
  // A standing counter only means a broken tap when others are audibly
  // playing; otherwise the system is simply silent.
  if (andereSpielen && !ruht && stummeTicks >= stummeTicksBisNeuaufbau)
    return stummeNeuaufbauten >= stummeNeuaufbautenBisAufgeben ? Schritt::aufgeben : Schritt::neuAufbauen;
  return Schritt::abwarten;
}

}  // namespace Wachhund

namespace Wiederversuch {

double abstand(std::int64_t n) {
  if (n <= 0) return ersterAbstand;
  return std::min(ersterAbstand * std::ldexp(1.0, static_cast<int>(std::min<std::int64_t>(n, 30))), hoechstens);
}

std::int64_t versucheIn(double t) {
  // Start times of the attempts 1 to 6; every further one follows 900 s later.
  static constexpr double starts[] = {30, 90, 210, 450, 930, 1830};
  if (!(t >= starts[0])) return 0;  // NaN and early times
  for (int i = 1; i < 6; ++i)
    if (t < starts[i]) return i;
  const double weitere = std::floor((t - starts[5]) / hoechstens);
  // Beyond 2^63 the count no longer fits; +infinity lands here as well.
  constexpr double grenze = 9223372036854775808.0 - 8192.0;
  if (!(weitere < grenze)) return std::numeric_limits<std::int64_t>::max();
  return 6 + static_cast<std::int64_t>(weitere);
}

}  // namespace Wiederversuch

namespace Analysetakt {

Schritt entscheide(bool ruht, bool rahmenVoran, bool schaetzungGeaendert, std::int64_t ticksSeitMeldung) {
  if (ruht || !rahmenVoran) return {false, langsam};
  return {schaetzungGeaendert || ticksSeitMeldung >= hoechstensTicksOhneMeldung, schnell};
}

}  // namespace Analysetakt

namespace Ruhe {

Schritt entscheide(bool ruht, bool andereSpielen, double stillSeitSekunden) {
  if (ruht) return andereSpielen ? Schritt::aufwachen : Schritt::bleiben;
  return (stillSeitSekunden >= fristSekunden && !andereSpielen) ? Schritt::einschlafen : Schritt::bleiben;
}

}  // namespace Ruhe

namespace Neuaufbau {

std::optional<double> wartezeit(std::int64_t n) {
  if (n < 1 || n > static_cast<std::int64_t>(abstaende.size())) return std::nullopt;
  return abstaende[static_cast<std::size_t>(n - 1)];
}

}  // namespace Neuaufbau

namespace Enginewechsel {

bool darfZuruecksetzen(std::int32_t neu, std::int32_t gewaehlt, std::int32_t aktiv, double sekundenSeitAuswahl) {
  return sekundenSeitAuswahl > sperrfrist && neu != gewaehlt && neu != aktiv;
}

}  // namespace Enginewechsel
