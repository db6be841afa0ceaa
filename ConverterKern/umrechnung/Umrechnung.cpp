#include "ConverterKern/umrechnung/Umrechnung.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "ConverterKern/umrechnung/Begrenzer.h"
#include "ConverterKern/allgemein/Sprache.h"
#include "TovraneStretch/TovraneStretch.h"

namespace Umrechnung {

namespace {

constexpr int kBlock = 4096;
constexpr int64_t kMeldeAbstand = 65536;

struct StretchFrei {
  void operator()(TNStretch* h) const { tn_stretch_destroy(h); }
};
using Stretch = std::unique_ptr<TNStretch, StretchFrei>;

bool faktorGut(double faktor) { return std::isfinite(faktor) && faktor > 0; }

float gainAusSpitze(float p) {
  if (!(p > 1.0f)) return 1.0f;
  return std::max(Begrenzer::hoechsteDaempfung, Begrenzer::decke / p);
}

float gedaempftAus(float g) { return g < 1.0f ? 1.0f - g : 0.0f; }

// One pass over the source through the stretcher, in chunks of kBlock frames,
// with the latency dropped at the start and flushed at the end: `emit` gets
// each emitted range (stretcher output buffer, first frame, frame count), so
// that exactly L frames are emitted over the pass.
struct Durchgang {
  Tondatei::Leser& leser;
  TNStretch* stretch;
  int C;
  double rate;
  int64_t L;
  int64_t D;
  std::vector<float>& ein;
  std::vector<float>& aus;
  std::vector<std::vector<float>>& lesen;
  std::vector<float*>& lesenZeiger;
  int64_t fehlend = 0;

  template <class Emit>
  void lauf(const Fortschritt& fortschritt, Emit&& emit) {
    const int64_t T = L + D;
    const int64_t grenze = static_cast<int64_t>(2.0 * rate);
    fehlend = 0;
    for (int64_t h = 0; h < T;) {
      const int n = static_cast<int>(std::min<int64_t>(T - h, kBlock));
      if (h < L) {
        const int w = static_cast<int>(std::min<int64_t>(L - h, n));
        const int r = std::max(0, std::min(w, leser.lies(lesenZeiger.data(), w)));
        if (r < w) fehlend += w - r;
        for (int c = 0; c < C; ++c) std::fill(lesen[c].begin() + r, lesen[c].begin() + n, 0.0f);
      } else {
        for (int c = 0; c < C; ++c) std::fill(lesen[c].begin(), lesen[c].begin() + n, 0.0f);
      }
      if (fehlend > grenze) throw Fehler::zuVielFehlt(static_cast<double>(fehlend) / rate);

      for (int c = 0; c < C; ++c) {
        std::copy_n(lesen[c].data(), n, ein.data() + static_cast<size_t>(c) * kBlock);
        tn_stretch_set_channel(stretch, static_cast<uint32_t>(c), ein.data() + static_cast<size_t>(c) * kBlock, 1,
                               aus.data() + static_cast<size_t>(c) * kBlock, 1);
      }
      tn_stretch_process(stretch, static_cast<uint32_t>(n));

      const int64_t s = D - h;
      if (s < n) {
        const int64_t start = std::max<int64_t>(0, s);
        const int64_t e = std::min<int64_t>(L - std::max<int64_t>(0, h - D), n - start);
        if (e > 0) emit(aus.data(), start, e);
      }
      h += n;
      if (fortschritt && h % kMeldeAbstand == 0) fortschritt(static_cast<double>(h) / static_cast<double>(T));
    }
  }
};

}  // namespace

Fehler::Fehler(Fall fall, double wert, const std::string& beschreibung)
    : std::runtime_error(beschreibung), fall_(fall), wert_(wert) {}

Fehler Fehler::zuVielFehlt(double sekunden) {
  return Fehler(Fall::zuVielFehlt, sekunden, lok("fehler.zuVielFehlt", sekunden));
}
Fehler Fehler::faktorUnzulaessig(double faktor) {
  return Fehler(Fall::faktorUnzulaessig, faktor, lok("fehler.faktorUnzulaessig", faktor));
}
Fehler Fehler::kernNichtAnzulegen() { return Fehler(Fall::kernNichtAnzulegen, 0, lok("fehler.kernAnlegen")); }
Fehler Fehler::kanaeleUngleich() { return Fehler(Fall::kanaeleUngleich, 0, lok("fehler.kanaeleUngleich")); }

float daempfungFuer(float spitze) { return gainAusSpitze(spitze); }

void pruefeKanaele(const std::vector<std::vector<float>>& kanaele) {
  if (kanaele.empty()) throw Fehler::kanaeleUngleich();
  for (const auto& k : kanaele)
    if (k.size() != kanaele.front().size()) throw Fehler::kanaeleUngleich();
}

Ergebnis rechne(const std::string& von, const std::string& nach, double faktor, std::optional<float> daempfung,
                bool nurMessen, std::optional<Tondatei::Format> format, const Fortschritt& fortschritt) {
  if (!faktorGut(faktor)) throw Fehler::faktorUnzulaessig(faktor);

  Tondatei::Leser leser(von, kBlock);
  const Tondatei::Kopf quelle = leser.kopf();
  const double rate = quelle.abtastrate;
  const int C = quelle.kanalzahl;
  const int64_t L = std::max<int64_t>(0, quelle.laenge);

  Stretch stretch(tn_stretch_create(C, kBlock, 0, rate));
  if (!stretch) throw Fehler::kernNichtAnzulegen();
  tn_stretch_set_factor(stretch.get(), faktor);
  const int64_t D = tn_stretch_latency_frames(stretch.get());

  std::vector<float> ein(static_cast<size_t>(C) * kBlock, 0.0f);
  std::vector<float> aus(static_cast<size_t>(C) * kBlock, 0.0f);
  std::vector<std::vector<float>> lesen(C, std::vector<float>(kBlock, 0.0f));
  std::vector<float*> lesenZeiger(C);
  for (int c = 0; c < C; ++c) lesenZeiger[c] = lesen[c].data();

  Durchgang gang{leser, stretch.get(), C, rate, L, D, ein, aus, lesen, lesenZeiger};

  Ergebnis ergebnis;
  float g = 1.0f;
  float P = 0.0f;
  if (daempfung) {
    g = *daempfung;
  } else {
    leser.zurueckAnDenAnfang();
    tn_stretch_reset(stretch.get());
    gang.lauf(fortschritt, [&](const float* puffer, int64_t ab, int64_t anzahl) {
      for (int c = 0; c < C; ++c) {
        const float* p = puffer + static_cast<size_t>(c) * kBlock + ab;
        for (int64_t i = 0; i < anzahl; ++i) P = std::max(P, std::fabs(p[i]));
      }
    });
    g = gainAusSpitze(P);
    ergebnis.quelleFehlend = std::max<int64_t>(0, L - leser.gelesen());
    ergebnis.quelleFehlendSekunden = static_cast<double>(ergebnis.quelleFehlend) / rate;
    ergebnis.quelleGestolpert = leser.gestolpert();
  }
  ergebnis.spitzeNachher = P;
  ergebnis.gedaempftUm = gedaempftAus(g);
  if (nurMessen) return ergebnis;

  Tondatei::Kopf ziel = quelle;
  if (format && *format != quelle.format) {
    ziel.format = *format;
    ziel.anordnungRoh.reset();
  }
  Tondatei::Schreiber schreiber(nach, ziel, kBlock);
  Begrenzer begrenzer(C, rate, kBlock);
  const Begrenzer::Ausgabe schreib = [&](const float* block, int kanalabstand, int anzahl) {
    schreiber.schreibe(block, kanalabstand, C, 0, anzahl, 1.0f);
  };

  leser.zurueckAnDenAnfang();
  tn_stretch_reset(stretch.get());
  gang.lauf(fortschritt, [&](const float* puffer, int64_t ab, int64_t anzahl) {
    begrenzer.verarbeite(puffer, kBlock, ab, anzahl, g, schreib);
  });
  begrenzer.leere(schreib);
  schreiber.beende();

  ergebnis.begrenzt = begrenzer.begrenzt();
  ergebnis.begrenztMs = static_cast<double>(ergebnis.begrenzt) / rate * 1000.0;
  ergebnis.quelleFehlend = std::max<int64_t>(0, L - leser.gelesen());
  ergebnis.quelleFehlendSekunden = static_cast<double>(ergebnis.quelleFehlend) / rate;
  ergebnis.quelleGestolpert = leser.gestolpert();
  return ergebnis;
}

float spitze(const std::string& von, double faktor, const Fortschritt& fortschritt) {
  return rechne(von, std::string(), faktor, std::nullopt, true, std::nullopt, fortschritt).spitzeNachher;
}

Ergebnis rechne(const Tondatei::Inhalt& inhalt, double faktor, const Fortschritt& fortschritt) {
  if (!faktorGut(faktor)) throw Fehler::faktorUnzulaessig(faktor);
  pruefeKanaele(inhalt.kanaele);
  const int C = static_cast<int>(inhalt.kanaele.size());
  const double rate = inhalt.abtastrate;

  Stretch stretch(tn_stretch_create(C, kBlock, 0, rate));
  if (!stretch) throw Fehler::kernNichtAnzulegen();
  tn_stretch_set_factor(stretch.get(), faktor);
  tn_stretch_reset(stretch.get());

  const int64_t L = static_cast<int64_t>(inhalt.kanaele.front().size());
  const int64_t D = tn_stretch_latency_frames(stretch.get());
  const int64_t T = L + D;
  std::vector<float> ein(static_cast<size_t>(C) * T, 0.0f);
  std::vector<float> aus(static_cast<size_t>(C) * T, 0.0f);
  for (int c = 0; c < C; ++c) std::copy(inhalt.kanaele[c].begin(), inhalt.kanaele[c].end(), ein.begin() + c * T);

  for (int64_t h = 0; h < T;) {
    const int n = static_cast<int>(std::min<int64_t>(T - h, kBlock));
    for (int c = 0; c < C; ++c)
      tn_stretch_set_channel(stretch.get(), static_cast<uint32_t>(c), ein.data() + c * T + h, 1,
                             aus.data() + c * T + h, 1);
    tn_stretch_process(stretch.get(), static_cast<uint32_t>(n));
    h += n;
    if (fortschritt && h % kMeldeAbstand == 0) fortschritt(static_cast<double>(h) / static_cast<double>(T));
  }
  ein.clear();
  ein.shrink_to_fit();

  Ergebnis ergebnis;
  ergebnis.kanaele.resize(C);
  float P = 0.0f;
  for (int c = 0; c < C; ++c) {
    const float* anfang = aus.data() + c * T + D;
    ergebnis.kanaele[c].assign(anfang, anfang + L);
    for (float s : ergebnis.kanaele[c]) P = std::max(P, std::fabs(s));
  }
  aus.clear();
  aus.shrink_to_fit();
  ergebnis.spitzeNachher = P;

  if (P > 1.0f) {
    const float g = gainAusSpitze(P);
    // The limiter reads from the channels while its output is written back
    // behind the read position (it lags by its delay), so a copy of the
    // channels in one contiguous buffer keeps reading and writing apart.
    std::vector<float> flach(static_cast<size_t>(C) * L);
    for (int c = 0; c < C; ++c) std::copy(ergebnis.kanaele[c].begin(), ergebnis.kanaele[c].end(), flach.begin() + c * L);
    Begrenzer begrenzer(C, rate, kBlock);
    int64_t geschrieben = 0;
    const Begrenzer::Ausgabe zurueck = [&](const float* block, int kanalabstand, int anzahl) {
      for (int c = 0; c < C; ++c)
        std::copy_n(block + static_cast<size_t>(c) * kanalabstand, anzahl, ergebnis.kanaele[c].begin() + geschrieben);
      geschrieben += anzahl;
    };
    begrenzer.verarbeite(flach.data(), L, 0, L, g, zurueck);
    begrenzer.leere(zurueck);
    ergebnis.gedaempftUm = gedaempftAus(g);
    ergebnis.begrenzt = begrenzer.begrenzt();
    ergebnis.begrenztMs = static_cast<double>(ergebnis.begrenzt) / rate * 1000.0;
  }
  return ergebnis;
}

}  // namespace Umrechnung
