/*
 * Decides the scanned entries one by one and returns the items in the same order, redrawing the
 * counter after each decision and closing the progress line after the last, so that later output
 * starts on its own line.
 */
#include "QuenlarConverter/kommandozeile/Messreihe.h"

#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "QuenlarConverter/kommandozeile/Ausgabe.h"

namespace Messreihe {

std::vector<Auftrag::Posten> entscheide(const std::vector<Eintrag>& eintraege, const Auftrag::Einstellungen& einstellungen) {
  std::vector<Auftrag::Posten> posten;
  posten.reserve(eintraege.size());
  const int n = static_cast<int>(eintraege.size());
  for (int i = 0; i < n; ++i) {
    posten.push_back(Auftrag::entscheide(eintraege[static_cast<size_t>(i)], einstellungen));
    Ausgabe::stand(Ausgabe::zaehler(QuenlarConverter::lok("zaehler.messen"), i + 1, n));
  }
  Ausgabe::standEnde();
  return posten;
}

}  // namespace Messreihe
