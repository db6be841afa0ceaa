/*
 * Takes an A4 reading of one file by three routes and turns the gap between the readings into the
 * exit code. The seconds, the path and the header are checked first, in that order, and a failure
 * of one ends the run with 2 before anything is measured. Each route then has its own try block,
 * so one that throws leaves the others to answer. The lambda in lauf feeds two tallies, the routes
 * that returned and the readings with a tone, and the verdict at the end rests on these alone.
 */
#include "QuenlarConverter/kommandozeile/Messen.h"

#include <fmt/format.h>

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
  // Infinity would pass the comparison with 0, so finiteness is tested as well; NaN, 0 and
  // negative lengths are refused too.
  if (std::isfinite(sekunden) && sekunden > 0) return std::nullopt;
  return QuenlarConverter::lok("messen.sekunden", fmt::format("{}", sekunden));
}

bool ohneTon(const Messung::Ergebnis& m) {
  // The equality is exact: a reading of 440.01 Hz is not untouched, nor is 440 Hz with a
  // confidence above 0. Writing !(x > 0) lets a NaN confidence count as none.
  const bool unberuehrt = m.a4Hz == 440.0 && m.cent == 0.0 && !(m.sicherheit > 0);
  return m.lage() == Messung::Ergebnis::Lage::nichts || unberuehrt;
}

namespace {
// A way's name at the start of its line, in a column of its own.
std::string weg(const char* schluessel) { return fmt::format("  {:<18}", QuenlarConverter::lok(schluessel)); }
// The indent of a way's further lines, under its values.
const std::string einzug(20, ' ');
}  // namespace

int lauf(const std::string& datei, double sekunden) {
  using Ausgabe::ausZeile;
  if (auto fehler = sekundenFehler(sekunden)) {
    ausZeile("✘ " + *fehler);
    return 2;
  }
  ausZeile(QuenlarConverter::lok("messen.datei", Schrift::sichtbar(Pfadteile::name(datei))));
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
  // 441000 frames at 44100 give 10.0 seconds; a rate of 0 gives 0.0 instead of a division by zero.
  const double dauer = kopf.abtastrate > 0 ? static_cast<double>(kopf.laenge) / kopf.abtastrate : 0.0;
  ausZeile(QuenlarConverter::lok("messen.kopf", static_cast<long long>(kopf.abtastrate), kopf.kanalzahl, kopf.bitTiefe,
                                 dauer));
  ausZeile("");

  std::vector<Messung::Ergebnis> antworten;
  int gelesen = 0;
  // Counts a way that read; true when it also found a tone, which alone
  // makes it an answer to compare. Its line names what it heard.
  const auto nimm = [&](const Messung::Ergebnis& m, const std::string& name, const std::string& rest) {
    ++gelesen;
    if (ohneTon(m)) {
      ausZeile(name + QuenlarConverter::lok("messen.keinTon"));
      return false;
    }
    antworten.push_back(m);
    ausZeile(name + QuenlarConverter::lok("messen.werte", m.a4Hz, m.sicherheit * 100, m.anteilMitTon * 100) + rest);
    return true;
  };
  try {
    // Reading and measuring run before nimm is entered, so a throw from either leaves gelesen and
    // antworten as they were.
    nimm(Messung::miss(Tondatei::lies(datei)), weg("messen.weg.ganz"), "");
  } catch (const std::exception&) {
    ausZeile(weg("messen.weg.ganz") + QuenlarConverter::lok("messen.ganzUnlesbar"));
  }
  try {
    nimm(Messung::miss(Tondatei::liesAusschnitt(datei, sekunden)), weg("messen.weg.ausschnitt"), "");
  } catch (const std::exception&) {
    ausZeile(weg("messen.weg.ausschnitt") + QuenlarConverter::lok("messen.unlesbar"));
  }
  try {
    const Messung::Ergebnis m = Messung::miss(datei, sekunden);
    if (nimm(m, weg("messen.weg.stroemend"), QuenlarConverter::lok("messen.streuung", m.streuungCent))) {
      if (m.anteilEinig > 0)
        ausZeile(einzug + QuenlarConverter::lok("messen.anteilEinig", m.anteilEinig * 100));
    }
    // Stands outside the branch above, so a stream that was left early is reported even when it
    // held no tone.
    if (m.anteilGelesen < 0.99)
      ausZeile(einzug + QuenlarConverter::lok("messen.abgebrochen", m.anteilGelesen * 100));
  } catch (const std::exception&) {
    ausZeile(weg("messen.weg.stroemend") + QuenlarConverter::lok("messen.unlesbar"));
  }
  ausZeile("");

  // Must come before the next test, which would also catch an empty list: two silent readings end
  // here, while one silent reading and two failed routes fall through to the other message.
  if (antworten.empty() && gelesen >= 2) {
    ausZeile("✘ " + QuenlarConverter::lok("messen.nirgendsTon"));
    return 2;
  }
  if (antworten.size() < 2) {
    ausZeile("✘ " + QuenlarConverter::lok("messen.zuWenige"));
    return 2;
  }
  // At least two answers are present here, so both iterators can be dereferenced. Readings of
  // 440.1, 440.3 and 440.5 span about 0.4 and agree; 440.0 and 440.5 span exactly 0.5 and do not,
  // as the comparison is strict.
  const auto [lo, hi] = std::minmax_element(antworten.begin(), antworten.end(),
                                            [](const auto& x, const auto& y) { return x.a4Hz < y.a4Hz; });
  const double spanne = hi->a4Hz - lo->a4Hz;
  if (spanne < einigUnter) {
    ausZeile("✔ " + QuenlarConverter::lok(antworten.size() == 3 ? "messen.einigDrei" : "messen.einigZwei", spanne));
    return 0;
  }
  ausZeile("✘ " + QuenlarConverter::lok("messen.abweichung", spanne));
  return 1;
}

}  // namespace Messvergleich
