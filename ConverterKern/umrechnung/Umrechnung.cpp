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

// The range of the stretcher's output that a pass emits from its chunk of n
// frames at frame h: the latency D dropped at the start, and exactly L frames
// over the whole pass of L + D frames. No frames: nothing to emit.
struct Bereich {
  int64_t ab = 0;
  int64_t anzahl = 0;
};

Bereich ausgegeben(int64_t h, int n, int64_t L, int64_t D) {
  const int64_t s = D - h;
  if (s >= n) return {};
  const int64_t start = std::max<int64_t>(0, s);
  const int64_t e = std::min<int64_t>(L - std::max<int64_t>(0, h - D), n - start);
  return {start, std::max<int64_t>(0, e)};
}

// The reader, the stretcher and the buffers of one streaming conversion, and
// a pass over the source through the stretcher in chunks of kBlock frames:
// `emit` gets each emitted range (stretcher output buffer, first frame, frame
// count).
class Strecke {
 public:
  Strecke(const std::string& von, double faktor)
      : leser_(von, kBlock),
        quelle_(leser_.kopf()),
        rate_(quelle_.abtastrate),
        C_(quelle_.kanalzahl),
        L_(std::max<int64_t>(0, quelle_.laenge)) {
    stretch_.reset(tn_stretch_create(C_, kBlock, 0, rate_));
    if (!stretch_) throw Fehler::kernNichtAnzulegen();
    tn_stretch_set_factor(stretch_.get(), faktor);
    D_ = tn_stretch_latency_frames(stretch_.get());
    ein_.assign(static_cast<size_t>(C_) * kBlock, 0.0f);
    aus_.assign(static_cast<size_t>(C_) * kBlock, 0.0f);
    lesen_.assign(C_, std::vector<float>(kBlock, 0.0f));
    lesenZeiger_.resize(C_);
    for (int c = 0; c < C_; ++c) lesenZeiger_[c] = lesen_[c].data();
  }

  const Tondatei::Kopf& quelle() const { return quelle_; }
  int64_t latenz() const { return D_; }

  // Missing frames and the reader's error flag of the last pass.
  void fehlendeNach(Ergebnis& ergebnis) const {
    ergebnis.quelleFehlend = std::max<int64_t>(0, L_ - leser_.gelesen());
    ergebnis.quelleFehlendSekunden = static_cast<double>(ergebnis.quelleFehlend) / rate_;
    ergebnis.quelleGestolpert = leser_.gestolpert();
  }

  // From the start of the source, with the stretcher reset.
  template <class Emit>
  void lauf(const Fortschritt& fortschritt, Emit&& emit) {
    leser_.zurueckAnDenAnfang();
    tn_stretch_reset(stretch_.get());
    const int64_t T = L_ + D_;
    const int64_t grenze = static_cast<int64_t>(2.0 * rate_);
    int64_t fehlend = 0;
    for (int64_t h = 0; h < T;) {
      const int n = static_cast<int>(std::min<int64_t>(T - h, kBlock));
      if (h < L_) {
        const int w = static_cast<int>(std::min<int64_t>(L_ - h, n));
        const int r = std::max(0, std::min(w, leser_.lies(lesenZeiger_.data(), w)));
        fehlend = h + w - leser_.gelesen();  // zero-filled here, or silence from the reader
        for (int c = 0; c < C_; ++c) std::fill(lesen_[c].begin() + r, lesen_[c].begin() + n, 0.0f);
      } else {
        for (int c = 0; c < C_; ++c) std::fill(lesen_[c].begin(), lesen_[c].begin() + n, 0.0f);
      }
      if (fehlend > grenze) throw Fehler::zuVielFehlt(static_cast<double>(fehlend) / rate_);

      for (int c = 0; c < C_; ++c) {
        std::copy_n(lesen_[c].data(), n, ein_.data() + static_cast<size_t>(c) * kBlock);
        tn_stretch_set_channel(stretch_.get(), static_cast<uint32_t>(c), ein_.data() + static_cast<size_t>(c) * kBlock,
                               1, aus_.data() + static_cast<size_t>(c) * kBlock, 1);
      }
      if (tn_stretch_process(stretch_.get(), static_cast<uint32_t>(n)) != 0)
        throw Fehler::kernGescheitert(static_cast<double>(std::max<int64_t>(0, h - D_)) / rate_);

      const Bereich b = ausgegeben(h, n, L_, D_);
      if (b.anzahl > 0) emit(static_cast<const float*>(aus_.data()), b.ab, b.anzahl);
      h += n;
      if (fortschritt && h % kMeldeAbstand == 0) fortschritt(static_cast<double>(h) / static_cast<double>(T));
    }
  }

  // The measuring pass: the largest absolute sample the shifted audio
  // reaches; every emitted range also goes to `mitschnitt` when given.
  float messe(const Fortschritt& fortschritt, Mitschnitt* mitschnitt) {
    float P = 0.0f;
    lauf(fortschritt, [&](const float* puffer, int64_t ab, int64_t anzahl) {
      for (int c = 0; c < C_; ++c) {
        const float* p = puffer + static_cast<size_t>(c) * kBlock + ab;
        for (int64_t i = 0; i < anzahl; ++i) P = std::max(P, std::fabs(p[i]));
      }
      if (mitschnitt) mitschnitt->nimm(puffer, kBlock, ab, anzahl);
    });
    return P;
  }

 private:
  Tondatei::Leser leser_;
  Tondatei::Kopf quelle_;
  double rate_;
  int C_;
  int64_t L_;
  Stretch stretch_;
  int64_t D_ = 0;
  std::vector<float> ein_;
  std::vector<float> aus_;
  std::vector<std::vector<float>> lesen_;
  std::vector<float*> lesenZeiger_;
};

// The writing end of a conversion: the target, with the source's header in
// the result's format, behind the limiter at the fixed gain `g`. Takes the
// emitted ranges (channel stride kBlock) in order.
class Schreibende {
 public:
  Schreibende(const std::string& nach, const Tondatei::Kopf& quelle, std::optional<Tondatei::Format> format, float g)
      : C_(quelle.kanalzahl),
        g_(g),
        schreiber_(nach, zielkopf(quelle, format), kBlock),
        begrenzer_(quelle.kanalzahl, quelle.abtastrate, kBlock),
        schreib_([this](const float* block, int kanalabstand, int anzahl) {
          schreiber_.schreibe(block, kanalabstand, C_, 0, anzahl, 1.0f);
        }) {}

  void nimm(const float* puffer, int64_t ab, int64_t anzahl) {
    begrenzer_.verarbeite(puffer, kBlock, ab, anzahl, g_, schreib_);
  }

  // Flushes the limiter and completes the file; the limiter's count.
  int64_t beende() {
    begrenzer_.leere(schreib_);
    schreiber_.beende();
    return begrenzer_.begrenzt();
  }

 private:
  // The source's format, layout, rate, channels, bit depth and length; in
  // another format the layout goes along as its channel mask, which every
  // format can state (a layout without one is left to the format's default).
  static Tondatei::Kopf zielkopf(const Tondatei::Kopf& quelle, std::optional<Tondatei::Format> format) {
    Tondatei::Kopf ziel = quelle;
    if (format && *format != quelle.format) {
      ziel.format = *format;
      const std::optional<Tondatei::Anordnung> a = quelle.anordnung();
      const std::optional<uint32_t> maske = a ? a->kanalmaske() : std::nullopt;
      ziel.anordnungRoh.reset();
      if (maske) ziel.anordnungRoh = Tondatei::Anordnung::ausBitmap(*maske).roh();
    }
    return ziel;
  }

  int C_;
  float g_;
  Tondatei::Schreiber schreiber_;
  Begrenzer begrenzer_;
  Begrenzer::Ausgabe schreib_;
};

}  // namespace

bool faktorUmsetzbar(double faktor) {
  return std::isfinite(faktor) && faktor >= TN_STRETCH_FACTOR_MIN && faktor <= TN_STRETCH_FACTOR_MAX;
}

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
Fehler Fehler::kernGescheitert(double sekunden) {
  return Fehler(Fall::kernGescheitert, sekunden, lok("fehler.kernGescheitert", sekunden));
}

float daempfungFuer(float spitze) { return gainAusSpitze(spitze); }

void pruefeKanaele(const std::vector<std::vector<float>>& kanaele) {
  if (kanaele.empty()) throw Fehler::kanaeleUngleich();
  for (const auto& k : kanaele)
    if (k.size() != kanaele.front().size()) throw Fehler::kanaeleUngleich();
}

Ergebnis rechne(const std::string& von, const std::string& nach, double faktor, std::optional<float> daempfung,
                bool nurMessen, std::optional<Tondatei::Format> format, const Fortschritt& fortschritt) {
  if (!faktorGut(faktor)) throw Fehler::faktorUnzulaessig(faktor);
  Strecke strecke(von, faktor);

  Ergebnis ergebnis;
  float g = 1.0f;
  float P = 0.0f;
  if (daempfung) {
    g = *daempfung;
  } else {
    P = strecke.messe(fortschritt, nullptr);
    g = gainAusSpitze(P);
    strecke.fehlendeNach(ergebnis);
  }
  ergebnis.spitzeNachher = P;
  ergebnis.gedaempftUm = gedaempftAus(g);
  if (nurMessen) return ergebnis;

  Schreibende ende(nach, strecke.quelle(), format, g);
  strecke.lauf(fortschritt, [&](const float* puffer, int64_t ab, int64_t anzahl) { ende.nimm(puffer, ab, anzahl); });
  ergebnis.begrenzt = ende.beende();
  ergebnis.begrenztMs = static_cast<double>(ergebnis.begrenzt) / strecke.quelle().abtastrate * 1000.0;
  strecke.fehlendeNach(ergebnis);
  return ergebnis;
}

Ergebnis miss(const std::string& von, double faktor, Mitschnitt& mitschnitt, const Fortschritt& fortschritt) {
  if (!faktorGut(faktor)) throw Fehler::faktorUnzulaessig(faktor);
  Strecke strecke(von, faktor);
  const bool mit = mitschnitt.beginne(strecke.quelle(), strecke.latenz());
  Ergebnis ergebnis;
  ergebnis.spitzeNachher = strecke.messe(fortschritt, mit ? &mitschnitt : nullptr);
  ergebnis.gedaempftUm = gedaempftAus(gainAusSpitze(ergebnis.spitzeNachher));
  strecke.fehlendeNach(ergebnis);
  return ergebnis;
}

Ergebnis rechneAusSignal(const Vorlage& vorlage, const Wiedergabe& signal, const std::string& nach, float daempfung,
                         std::optional<Tondatei::Format> format, const Fortschritt& fortschritt) {
  const Tondatei::Kopf& quelle = vorlage.quelle;
  const int C = quelle.kanalzahl;
  if (C < 1) throw Fehler::kernNichtAnzulegen();
  const int64_t L = std::max<int64_t>(0, quelle.laenge);
  const int64_t D = std::max<int64_t>(0, vorlage.latenz);

  Schreibende ende(nach, quelle, format, daempfung);
  // The same chunks as the stretching pass, so that the limiter and the
  // writer see the signal in the same pieces.
  std::vector<float> aus(static_cast<size_t>(C) * kBlock, 0.0f);
  const int64_t T = L + D;
  for (int64_t h = 0; h < T;) {
    const int n = static_cast<int>(std::min<int64_t>(T - h, kBlock));
    const Bereich b = ausgegeben(h, n, L, D);
    if (b.anzahl > 0) {
      signal(aus.data() + b.ab, kBlock, b.anzahl);
      ende.nimm(aus.data(), b.ab, b.anzahl);
    }
    h += n;
    if (fortschritt && h % kMeldeAbstand == 0) fortschritt(static_cast<double>(h) / static_cast<double>(T));
  }

  Ergebnis ergebnis;
  ergebnis.gedaempftUm = gedaempftAus(daempfung);
  ergebnis.begrenzt = ende.beende();
  ergebnis.begrenztMs = static_cast<double>(ergebnis.begrenzt) / quelle.abtastrate * 1000.0;
  ergebnis.quelleFehlend = vorlage.quelleFehlend;
  ergebnis.quelleFehlendSekunden = static_cast<double>(vorlage.quelleFehlend) / quelle.abtastrate;
  ergebnis.quelleGestolpert = vorlage.quelleGestolpert;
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
    if (tn_stretch_process(stretch.get(), static_cast<uint32_t>(n)) != 0)
      throw Fehler::kernGescheitert(static_cast<double>(std::max<int64_t>(0, h - D)) / rate);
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
