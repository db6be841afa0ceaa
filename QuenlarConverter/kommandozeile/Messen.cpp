#include "QuenlarConverter/kommandozeile/Messen.h"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "QuenlarConverter/kommandozeile/Ausgabe.h"
#include "ConverterKern/umrechnung/Messung.h"
#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/audio/Tondatei.h"
#include "ConverterKern/allgemein/Schrift.h"
#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "TovraneCore/Dateien.h"

namespace Messvergleich {

std::optional<std::string> sekundenFehler(double sekunden) {
  if (std::isfinite(sekunden) && sekunden > 0) return std::nullopt;
  return QuenlarConverter::lok("messen.sekunden", fmt::format("{}", sekunden));
}

bool ohneTon(const Messung::Ergebnis& m) {
  const bool unberuehrt = m.a4Hz == 440.0 && m.cent == 0.0 && !(m.sicherheit > 0);
  return m.lage() == Messung::Ergebnis::Lage::nichts || unberuehrt;
}

int lauf(const std::string& datei, double sekunden) {
  using Ausgabe::ausZeile;
  if (auto fehler = sekundenFehler(sekunden)) {
    ausZeile("✘ " + *fehler);
    return 2;
  }
  ausZeile("Datei: " + Schrift::sichtbar(Pfadteile::name(datei)));
  if (!Dateien::gibtEs(datei) || Dateien::istOrdner(datei)) {
    ausZeile("✘ " + QuenlarConverter::lok(Dateien::gibtEs(datei) ? "messen.istOrdner" : "messen.gibtEsNicht",
                                         Schrift::sichtbar(datei)));
    return 2;
  }
  Tondatei::Kopf kopf;
  try {
    kopf = Tondatei::kopf(datei);
  } catch (const std::exception& e) {
    ausZeile(std::string("✘ ") + Schrift::sichtbar(e.what()));
    return 2;
  }
  const double dauer = kopf.abtastrate > 0 ? static_cast<double>(kopf.laenge) / kopf.abtastrate : 0.0;
  ausZeile(fmt::sprintf("  %d Hz, %d Kanaele, %d Bit, %.1f s", static_cast<long long>(kopf.abtastrate),
                        kopf.kanalzahl, kopf.bitTiefe, dauer));
  ausZeile("");

  std::vector<Messung::Ergebnis> antworten;
  int gelesen = 0;
  const char* const format = "%7.2f Hz  %3.0f %% sicher  %3.0f %% mit Ton";
  // Counts a way that read; true when it also found a tone, which alone
  // makes it an answer to compare. Its line names what it heard.
  const auto nimm = [&](const Messung::Ergebnis& m, const std::string& name, const std::string& rest) {
    ++gelesen;
    if (ohneTon(m)) {
      ausZeile(name + QuenlarConverter::lok("messen.keinTon"));
      return false;
    }
    antworten.push_back(m);
    ausZeile(name + fmt::sprintf(format, m.a4Hz, m.sicherheit * 100, m.anteilMitTon * 100) + rest);
    return true;
  };
  try {
    nimm(Messung::miss(Tondatei::lies(datei)), "  ganz gelesen      ", "");
  } catch (const std::exception&) {
    ausZeile("  ganz gelesen      — nicht lesbar (die anderen Wege oft doch)");
  }
  try {
    nimm(Messung::miss(Tondatei::liesAusschnitt(datei, sekunden)), "  Ausschnitt        ", "");
  } catch (const std::exception&) {
    ausZeile("  Ausschnitt        — nicht lesbar");
  }
  try {
    const Messung::Ergebnis m = Messung::miss(datei, sekunden);
    if (nimm(m, "  stroemend         ", fmt::sprintf("  %5.0f Cent Streuung", m.streuungCent))) {
      if (m.anteilEinig > 0)
        ausZeile(fmt::sprintf("                    %3.0f %% des Stücks sind sich über die Stimmung einig",
                              m.anteilEinig * 100));
    }
    if (m.anteilGelesen < 0.99)
      ausZeile(fmt::sprintf("                    ! nur %.1f %% des Ausschnitts gelesen — der Leser brach ab",
                            m.anteilGelesen * 100));
  } catch (const std::exception&) {
    ausZeile("  stroemend         — nicht lesbar");
  }
  ausZeile("");

  if (antworten.empty() && gelesen >= 2) {
    ausZeile("✘ " + QuenlarConverter::lok("messen.nirgendsTon"));
    return 2;
  }
  if (antworten.size() < 2) {
    ausZeile("✘ Weniger als zwei Wege haben geantwortet — nichts zu vergleichen");
    return 2;
  }
  const auto [lo, hi] = std::minmax_element(antworten.begin(), antworten.end(),
                                            [](const auto& x, const auto& y) { return x.a4Hz < y.a4Hz; });
  const double spanne = hi->a4Hz - lo->a4Hz;
  if (spanne < einigUnter) {
    ausZeile(std::string("✔ ") + (antworten.size() == 3 ? "Die drei Wege" : "Beide Wege") +
             fmt::sprintf(" sind sich einig (%.2f Hz Spanne)", spanne));
    return 0;
  }
  ausZeile(fmt::sprintf("✘ Die Wege weichen um %.2f Hz voneinander ab", spanne));
  return 1;
}

}  // namespace Messvergleich
