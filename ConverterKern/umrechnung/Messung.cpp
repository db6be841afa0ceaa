// Concert-pitch measurement of a file or of audio in memory.
//
// An excerpt is fed block by block (4096 frames, mixed to mono) into two
// analysers: one over the whole excerpt, which gives the result, and one
// that is read and restarted every 12 seconds, whose section results show
// how much the pitch wanders (speech wanders a lot, music hardly at all).
#include "ConverterKern/umrechnung/Messung.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "ConverterKern/audio/Quelldatei.h"
#include "TovraneCore/TuningAnalyzer.h"

namespace Messung {

namespace {

constexpr int blockRahmen = 4096;
constexpr float tonAb = 0.003f;            // mono peak above which a block carries sound
constexpr double abschnittZaehltAb = 0.02; // section confidence above which its value counts
constexpr double imSpeicherSekunden = 90;

Ergebnis neutral() { return Ergebnis(440.0, 0.0, 0.0, 0.0, 0.0); }

// Truncated frame count for a duration; not a number or not above 0 gives 0,
// anything too large to count gives "as many as there are".
int64_t rahmenFuer(double sekunden, double rate) {
  const double x = sekunden * rate;
  if (!(x >= 1.0)) return 0;
  if (x >= 9.0e18) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(x);
}

// The block walk shared by files and memory.
class Auswertung {
 public:
  Auswertung(std::unique_ptr<TuningAnalyzer> ganz, double rate)
      : ganz_(std::move(ganz)), abschnitt_(TuningAnalyzer::create(rate)),
        abschnittLaenge_(rahmenFuer(abschnittSekunden, rate)) {
    ganz_->reset();
  }

  void block(const float* mono, int anzahl) {
    float spitze = 0.0f;
    for (int i = 0; i < anzahl; ++i) spitze = std::max(spitze, std::fabs(mono[i]));
    ganz_->append(mono, anzahl);
    if (abschnitt_) abschnitt_->append(mono, anzahl);
    fuellung_ += anzahl;
    if (abschnitt_ && fuellung_ >= abschnittLaenge_) {
      const auto e = abschnitt_->estimate();
      if (e.confidence > abschnittZaehltAb) werte_.push_back(e.a4Hz);
      abschnitt_->reset();
      fuellung_ = 0;
    }
    ++bloecke_;
    if (spitze > tonAb) ++mitTon_;
  }

  Ergebnis ergebnis() const {
    const auto e = ganz_->estimate();
    return Ergebnis(e.a4Hz, e.centsOffset, e.confidence,
                    bloecke_ > 0 ? static_cast<double>(mitTon_) / static_cast<double>(bloecke_) : 0.0,
                    streuungIn(werte_));
  }

 private:
  std::unique_ptr<TuningAnalyzer> ganz_;
  std::unique_ptr<TuningAnalyzer> abschnitt_;
  int64_t abschnittLaenge_;
  int64_t fuellung_ = 0;
  int64_t bloecke_ = 0;
  int64_t mitTon_ = 0;
  std::vector<double> werte_;
};

// Sum of the channels sample by sample in channel order, divided by the
// channel count.
void mische(const std::vector<std::vector<float>>& kanaele, int anzahl, float* mono) {
  const float c = static_cast<float>(kanaele.size());
  const float* k0 = kanaele[0].data();
  for (int i = 0; i < anzahl; ++i) mono[i] = k0[i];
  for (size_t k = 1; k < kanaele.size(); ++k) {
    const float* kk = kanaele[k].data();
    for (int i = 0; i < anzahl; ++i) mono[i] += kk[i];
  }
  for (int i = 0; i < anzahl; ++i) mono[i] /= c;
}

}  // namespace

const char* rawValue(Ergebnis::Lage lage) {
  switch (lage) {
    case Ergebnis::Lage::sicher: return "sicher";
    case Ergebnis::Lage::unsicher: return "unsicher";
    case Ergebnis::Lage::nichts: return "nichts";
  }
  return "nichts";
}

namespace {

// One excerpt through `leser`, which seeks to its start.
Ergebnis einmal(Tondatei::Leser& leser, double sekunden, std::optional<int64_t> abProbe) {
  const double rate = leser.kopf().abtastrate;
  const int c = leser.kopf().kanalzahl;
  const int64_t l = leser.kopf().laenge;

  auto ganz = TuningAnalyzer::create(rate);
  if (!ganz || c < 1) return neutral();

  const int64_t n = rahmenFuer(sekunden, rate);
  int64_t plan = n;
  if (l >= 1) {
    int64_t start = 0;
    if (!abProbe) {
      if (n < l) start = std::min(l - 1, l / 2 - n / 2);
    } else {
      start = std::min(l - 1, std::max<int64_t>(0, *abProbe));
    }
    leser.springeZu(start);
    plan = std::min(l, n);
  }

  Auswertung auswertung(std::move(ganz), rate);
  int64_t gelesen = 0;
  if (plan >= 1) {
    std::vector<std::vector<float>> kanaele(static_cast<size_t>(c), std::vector<float>(blockRahmen));
    std::vector<float> mono(blockRahmen);
    while (gelesen < plan) {
      const int wunsch = static_cast<int>(std::min<int64_t>(plan - gelesen, blockRahmen));
      const int bekommen = leser.lies(kanaele, wunsch);
      if (bekommen <= 0) break;
      mische(kanaele, bekommen, mono.data());
      auswertung.block(mono.data(), bekommen);
      gelesen += bekommen;
    }
  }

  Ergebnis r = auswertung.ergebnis();
  r.anteilGelesen = plan < 1 ? 1.0 : static_cast<double>(gelesen) / static_cast<double>(plan);
  r.anteilEinig = 0.0;
  return r;
}

// The points of a long file, each read by a reader of its own (which shares
// the source's decoder where that reads exactly as a new one would).
Ergebnis mehrfach(Tondatei::Quelldatei& quelle, const Tondatei::Kopf& kopf, double sekunden) {
  const double rate = kopf.abtastrate;
  const int64_t laenge = kopf.laenge;
  const int stellen = stellenFuer(static_cast<double>(laenge) / rate / 3600.0);
  const double jeStelle = std::max(jeStelleMindestens, sekunden / stellen);
  // An endless excerpt length makes every point start at 0 and read to the end.
  const int64_t halb = rahmenFuer(jeStelle * 0.5, rate);

  std::vector<Ergebnis> punkte;
  punkte.reserve(static_cast<size_t>(stellen));
  for (int i = 0; i < stellen; ++i) {
    const int64_t mitte = rahmenFuer((i + 0.5) / stellen, static_cast<double>(laenge));
    try {
      Tondatei::Leser leser(quelle, blockRahmen);
      punkte.push_back(einmal(leser, jeStelle, mitte > halb ? mitte - halb : 0));
    } catch (const std::exception&) {
      // A point that cannot be measured is left out.
    }
  }
  if (!punkte.empty()) return zusammen(punkte);
  Tondatei::Leser leser(quelle, blockRahmen);
  return einmal(leser, sekunden, std::nullopt);
}

}  // namespace

Ergebnis miss(const std::string& datei, double sekunden) {
  Tondatei::Quelldatei quelle(datei);
  return miss(quelle, sekunden);
}

Ergebnis miss(Tondatei::Quelldatei& quelle, double sekunden) {
  std::optional<Tondatei::Kopf> kopf;
  try {
    kopf = quelle.kopf();
  } catch (...) {
    // A header that cannot be read sends the file to the single measurement,
    // which reports the real reason when it cannot open the file either.
  }
  if (kopf && kopf->abtastrate > 0 && static_cast<double>(kopf->laenge) / kopf->abtastrate > mehrfachAb)
    return mehrfach(quelle, *kopf, sekunden);
  Tondatei::Leser leser(quelle, blockRahmen);
  return einmal(leser, sekunden, std::nullopt);
}

Ergebnis missEinmal(const std::string& pfad, double sekunden, std::optional<int64_t> abProbe) {
  Tondatei::Leser leser(pfad, blockRahmen);
  return einmal(leser, sekunden, abProbe);
}

Ergebnis missMehrfach(const std::string& pfad, const Tondatei::Kopf& kopf, double sekunden) {
  Tondatei::Quelldatei quelle(pfad);
  return mehrfach(quelle, kopf, sekunden);
}

int stellenFuer(double stunden) {
  const double x = std::trunc(stunden * 3.0);
  if (!(x >= 5.0)) return 5;
  if (x > 12.0) return 12;
  return static_cast<int>(x);
}

Ergebnis zusammen(const std::vector<Ergebnis>& ergebnisse) {
  if (ergebnisse.empty()) return neutral();
  size_t besterIndex = 0;
  for (size_t i = 1; i < ergebnisse.size(); ++i)
    if (ergebnisse[i].sicherheit > ergebnisse[besterIndex].sicherheit) besterIndex = i;
  const Ergebnis& bester = ergebnisse[besterIndex];

  std::vector<const Ergebnis*> sicher;
  for (const auto& e : ergebnisse)
    if (e.istSicher()) sicher.push_back(&e);
  const double alle = static_cast<double>(ergebnisse.size());

  if (sicher.size() <= 2) {
    const double einig = static_cast<double>(sicher.size()) / alle;
    Ergebnis r = bester;
    r.sicherheit = bester.sicherheit * einig;
    r.anteilEinig = einig;
    return r;
  }

  std::vector<double> werte;
  werte.reserve(sicher.size());
  for (const auto* e : sicher) werte.push_back(e->a4Hz);
  std::sort(werte.begin(), werte.end());

  // Longest run of values at most einigkeitHz above its first value; the
  // earliest start wins a tie.
  size_t start = 0, groesse = 0;
  for (size_t k = 0; k < werte.size(); ++k) {
    size_t ende = k;
    while (ende + 1 < werte.size() && werte[ende + 1] - werte[k] <= einigkeitHz) ++ende;
    const size_t g = ende - k + 1;
    if (g > groesse) {
      groesse = g;
      start = k;
    }
  }
  // Upper median when the cluster has an even number of values.
  const double median = werte[start + groesse / 2];
  const double einig = static_cast<double>(groesse) / alle;
  double sicherheit;
  if (einig >= 0.5)
    sicherheit = bester.sicherheit;
  else if (groesse <= 2)
    sicherheit = 0.0;
  else
    sicherheit = bester.sicherheit * einig;

  std::vector<double> streuungen;
  for (const auto* e : sicher)
    if (e->a4Hz >= median - einigkeitHz && e->a4Hz <= median + einigkeitHz) streuungen.push_back(e->streuungCent);
  std::sort(streuungen.begin(), streuungen.end());
  const double streuung = streuungen.empty() ? 0.0 : streuungen[streuungen.size() / 2];

  const double verhaeltnis = median / 440.0;
  const double cent = (verhaeltnis > 0 && std::isfinite(verhaeltnis)) ? 1200.0 * std::log2(verhaeltnis) : 0.0;
  Ergebnis r(median, cent, sicherheit, bester.anteilMitTon, streuung);
  r.anteilGelesen = bester.anteilGelesen;
  r.anteilEinig = einig;
  return r;
}

double streuungIn(const std::vector<double>& werteHz) {
  double kleinster = 0, groesster = 0;
  int anzahl = 0;
  for (double w : werteHz) {
    if (!(w > 0) || !std::isfinite(w)) continue;
    if (anzahl == 0) {
      kleinster = groesster = w;
    } else {
      kleinster = std::min(kleinster, w);
      groesster = std::max(groesster, w);
    }
    ++anzahl;
  }
  if (anzahl < 2) return 0.0;
  return 1200.0 * std::log2(groesster / kleinster);
}

bool istWahrscheinlichSprache(const Ergebnis& e) {
  return e.anteilMitTon > 0.5 && e.sicherheit < 0.08 && e.streuungCent >= spracheAbCent;
}

Ergebnis miss(const Tondatei::Inhalt& inhalt) {
  auto ganz = TuningAnalyzer::create(inhalt.abtastrate);
  if (!ganz || inhalt.kanaele.empty() || inhalt.kanaele[0].empty()) return neutral();

  const int64_t l = static_cast<int64_t>(inhalt.kanaele[0].size());
  const int64_t u = rahmenFuer(imSpeicherSekunden, inhalt.abtastrate);
  int64_t von = 0, bis = l;
  if (u < l) {
    von = std::max<int64_t>(0, l / 2 - u / 2);
    bis = std::min(von + u, l);
  }

  // Only the excerpt is mixed; a channel shorter than the first adds nothing
  // beyond its end.
  const float c = static_cast<float>(inhalt.kanaele.size());
  Auswertung auswertung(std::move(ganz), inhalt.abtastrate);
  std::vector<float> mono(blockRahmen);
  for (int64_t ab = von; ab < bis; ab += blockRahmen) {
    const int anzahl = static_cast<int>(std::min<int64_t>(blockRahmen, bis - ab));
    std::fill(mono.begin(), mono.begin() + anzahl, 0.0f);
    for (const auto& kanal : inhalt.kanaele) {
      const int64_t da = std::clamp<int64_t>(static_cast<int64_t>(kanal.size()) - ab, 0, anzahl);
      const float* k = kanal.data() + (da > 0 ? ab : 0);
      for (int64_t i = 0; i < da; ++i) mono[i] += k[i];
    }
    for (int i = 0; i < anzahl; ++i) mono[i] /= c;
    auswertung.block(mono.data(), anzahl);
  }
  return auswertung.ergebnis();
}

}  // namespace Messung
