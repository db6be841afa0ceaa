// Writing audio files: the whole-file write, the block writer and the cause
// of a failed creation.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "ConverterKern/allgemein/Sprache.h"
#include "ConverterKern/audio/Tondatei.h"
#include "ConverterKern/audio/plattform/Klangdatei.h"
#include "TovraneCore/Pfadteile.h"

namespace Tondatei {

namespace detail {
// Writes float channel arrays to new audio files. The whole-file write builds a header from the
// content and feeds the block writer 65,536 frames at a time. The block writer checks the target
// settings before the encoder creates anything, then passes blocks on until beende() completes the
// file or verwirf() gives it up; after either, non-empty writes throw. A failed creation is
// reported according to whether the folder is writable.
std::string nameVon(const std::string& pfad);
}  // namespace detail

namespace {


// The settings an output gets: refusals come here, before anything at the
// path is touched.
detail::Zielvorgabe vorgabeFuer(const std::string& nach, Format format, double abtastrate, int n, int bitTiefe,
                                std::optional<Anordnung> anordnung, int64_t laenge) {
  const std::string name = detail::nameVon(nach);
  if (!istSchreibbar(format)) throw Fehler::nurLesbar(anzeigename(format));
  if (n < 1 || n > hoechsteKanalzahl) throw Fehler::nichtLesbar(name, lok("grund.zielformatFehlt"));
  // The isfinite test is needed for NaN, which compares false against both limits and would slip
  // through.
  if (!std::isfinite(abtastrate) || abtastrate < 1 || abtastrate > 1'000'000)
    throw Fehler::nichtLesbar(name, lok("grund.zielformatFehlt"));
  detail::Zielvorgabe v;
  v.format = format;
  v.abtastrate = abtastrate;
  v.kanalzahl = n;
  v.bitTiefe = (format == Format::wav || format == Format::aiff) ? pcmBitTiefe(bitTiefe)
                                                                 : verlustfreiBitTiefe(format, bitTiefe);
  // Layouts are stated only for more than two channels, and only when they
  // describe as many channels as there are.
  if (n > 2 && anordnung && anordnung->kanalzahl() == n) v.anordnung = anordnung;
  v.laenge = std::max<int64_t>(0, laenge);
  return v;
}

}  // namespace

Fehler wieso(const std::string& schreiben, const std::string& plattformBeschreibung) {
  const std::string ordner = Pfadteile::ordner(schreiben);
  // Asked after the failure: a writable folder means the cause lies elsewhere, so the library's
  // text is kept; otherwise the folder is named.
  if (::access(ordner.c_str(), W_OK) == 0) return Fehler::nichtLesbar(detail::nameVon(schreiben), plattformBeschreibung);
  return Fehler::nichtSchreibbar(detail::nameVon(schreiben), detail::nameVon(ordner));
}

Fehler wieso(const std::string& schreiben, const std::exception& plattformFehler) {
  return wieso(schreiben, std::string(plattformFehler.what()));
}

void schreibe(const Inhalt& inhalt, const std::string& nach) {
  const std::string name = detail::nameVon(nach);
  const int n = int(inhalt.kanaele.size());
  if (!istSchreibbar(inhalt.format)) throw Fehler::nurLesbar(anzeigename(inhalt.format));
  if (n < 1) throw Fehler::nichtLesbar(name, lok("grund.zielformatFehlt"));
  const size_t rahmen = inhalt.kanaele.front().size();
  // The loop below takes the same number of frames from each channel, so a shorter one would be
  // read past its end.
  for (const auto& k : inhalt.kanaele)
    if (k.size() != rahmen) throw Fehler::nichtLesbar(name, lok("grund.zielformatFehlt"));
  Kopf k(inhalt.abtastrate, n, inhalt.format, inhalt.bitTiefe, int64_t(rahmen));
  if (const auto a = anordnung(n)) k.anordnungRoh = a->roh();
  constexpr int block = 65536;
  // Stands outside the try block, so a refusal by the constructor does not reach the unlink and a
  // file already at the path survives.
  Schreiber s(nach, k, block);
  try {
    std::vector<const float*> z(static_cast<size_t>(n));
    for (size_t ab = 0; ab < rahmen; ab += block) {
      // The last block takes the remainder: 100,000 frames go out as 65,536 and 34,464.
      const int m = int(std::min<size_t>(block, rahmen - ab));
      for (int c = 0; c < n; ++c) z[size_t(c)] = inhalt.kanaele[size_t(c)].data() + ab;
      s.schreibeKanaele(z.data(), m);
    }
    // Inside the try block because completing the file can fail too, and such a file must also be
    // removed.
    s.beende();
  } catch (...) {
    // Lets go of the encoder before the file is removed, and keeps the destructor from trying to
    // finish it.
    s.verwirf();
    ::unlink(nach.c_str());
    throw;
  }
}

// ---------------------------------------------------------------------------
// Block writer

Schreiber::Schreiber(const std::string& nach, const Kopf& kopf, int block) : kopf_(kopf), pfad_(nach) {
  auto layout = kopf.anordnung();
  if (!layout) layout = anordnung(kopf.kanalzahl);
  const auto vorgabe = vorgabeFuer(nach, kopf.format, kopf.abtastrate, kopf.kanalzahl, kopf.bitTiefe, layout, kopf.laenge);
  if (block < 1) throw Fehler::nichtLesbar(nach, lok("grund.schreibpufferFehlt"));
  block_ = block;
  try {
    // One stretch of `block` floats per channel, laid end to end. The channel count was already
    // checked to be 1 to 8.
    puffer_.assign(size_t(block) * size_t(kopf.kanalzahl), 0.0f);
  } catch (const std::bad_alloc&) {
    throw Fehler::nichtLesbar(nach, lok("grund.schreibpufferFehlt"));
  }
  zeiger_.resize(size_t(kopf.kanalzahl));
  try {
    datei_ = detail::erzeuge(nach, vorgabe);
  } catch (const Plattformfehler& e) {
    throw wieso(nach, e);
  }
}

Schreiber::~Schreiber() {
  if (!beendet_ && datei_) {
    // An exception leaving a destructor would end the program.
    try {
      datei_->beende();
    } catch (...) {
    }
  }
}

void Schreiber::schreibeKanaele(const float* const* kanaele, int64_t anzahl) {
  if (anzahl < 1) return;
  // datei_ is null once the writer is finished or given up, so this check also guards the call
  // below.
  if (beendet_) throw Plattformfehler(lok("fehler.schonAbgeschlossen", detail::nameVon(pfad_)));
  datei_->schreibe(kanaele, anzahl);
}

void Schreiber::verwirf() {
  beendet_ = true;
  datei_.reset();
}

void Schreiber::schreibe(const float* daten, int64_t kanalabstand, int kanaele, int64_t ab, int anzahl, float mal) {
  if (anzahl < 1) return;
  if (daten == nullptr) throw Plattformfehler(lok("fehler.keineDatenZumSchreiben", detail::nameVon(pfad_)));
  // Each channel has room for just block_ floats in puffer_; more would run into the next
  // channel's stretch.
  if (anzahl > block_) throw Plattformfehler(lok("fehler.blockZuGross", detail::nameVon(pfad_)));
  const int n = kopf_.kanalzahl;
  for (int c = 0; c < n; ++c) {
    float* ziel = puffer_.data() + size_t(c) * size_t(block_);
    if (c < kanaele) {
      // With ab = 100 and kanalabstand = 1,000, channel 2 starts at daten[2100].
      const float* q = daten + ab + kanalabstand * c;
      if (mal == 1.0f) {
        std::copy(q, q + anzahl, ziel);
      } else {
        for (int i = 0; i < anzahl; ++i) ziel[i] = q[i] * mal;
      }
    } else {
      // Channels the header has but the caller does not supply are written as silence; surplus
      // source channels are ignored.
      std::fill(ziel, ziel + anzahl, 0.0f);
    }
    zeiger_[size_t(c)] = ziel;
  }
  schreibeKanaele(zeiger_.data(), anzahl);
}

void Schreiber::beende() {
  if (beendet_) return;
  // Set before finishing, so a failed attempt is not repeated by a later call or the destructor.
  // The local owner releases the encoder even when its beende() throws.
  beendet_ = true;
  auto d = std::move(datei_);
  if (d) d->beende();
}

}  // namespace Tondatei
