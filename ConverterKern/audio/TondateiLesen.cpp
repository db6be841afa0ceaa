// Reading audio files: whole files, centred excerpts, the block reader and
// the end-readability check.
#include <algorithm>
#include <cmath>
#include <limits>

#include "ConverterKern/allgemein/Sprache.h"
#include "ConverterKern/audio/Tondatei.h"
#include "ConverterKern/audio/Quelldatei.h"
#include "ConverterKern/audio/plattform/Klangdatei.h"

namespace Tondatei {

// Decodes audio files into float arrays, one per channel, either in one go or block by block. The
// whole-file and excerpt reads open a decoder of their own and share one loop that grows its
// arrays, so a stream shorter than its header claims still gives what it holds. The block reader
// keeps a decoder positioned between calls and turns read and seek failures into a flag and a
// frame count, so callers look at gestolpert() and fehlend() instead of catching exceptions. The
// end check seeks to the last second and decodes it.
Inhalt::Inhalt(std::vector<std::vector<float>> kanaele, double abtastrate, Format format, int bitTiefe)
    : kanaele(std::move(kanaele)), abtastrate(abtastrate), format(format), bitTiefe(bitTiefe) {}

double Inhalt::laengeSekunden() const {
  if (kanaele.empty() || abtastrate <= 0) return 0;
  return double(kanaele.front().size()) / abtastrate;
}

// With jeRahmen = 8 (stereo float) the largest accepted length is 536,870,783 frames, a little
// over three hours at 48 kHz.
bool passtInEinenPuffer(int64_t rahmen, int64_t jeRahmen) {
  constexpr int64_t grenze = 4294966270LL;  // 2^32 - 1026
  if (rahmen <= 0) return false;
  if (jeRahmen <= 1) return rahmen <= grenze;
  int64_t bytes = 0;
  // The overflow test has to come before the comparison: a wrapped product could be small or
  // negative and pass the limit.
  if (__builtin_mul_overflow(rahmen, jeRahmen, &bytes)) return false;
  return bytes <= grenze;
}

namespace {

constexpr int64_t leseHappen = 65536;

// Reads up to `anzahl` frames from the current position into fresh channel
// arrays. Grows as it goes instead of trusting the stated length, so a header
// that claims far more than the file holds costs no memory. `fehler` tells a
// decoding failure.
std::vector<std::vector<float>> liesAlles(detail::Quelle& q, int64_t anzahl, bool& fehler) {
  const int n = q.eigenschaften().kanalzahl;
  std::vector<std::vector<float>> k(size_t(std::max(n, 0)));
  // Reserves at most 1,048,576 frames (4 MiB) per channel up front; longer content grows through
  // insert as frames really arrive.
  const int64_t vorab = std::min<int64_t>(anzahl, 1 << 20);
  for (auto& c : k) c.reserve(size_t(std::max<int64_t>(vorab, 0)));
  std::vector<std::vector<float>> happen(k.size(), std::vector<float>(leseHappen));
  std::vector<float*> zeiger(k.size());
  for (size_t c = 0; c < k.size(); ++c) zeiger[c] = happen[c].data();
  int64_t rest = anzahl;
  fehler = false;
  while (rest > 0) {
    // Never asks for more than the scratch arrays hold. 150,000 frames arrive as 65,536 + 65,536 +
    // 18,928 when the decoder fills each request.
    const int64_t m = q.lies(zeiger.data(), std::min(rest, leseHappen));
    if (m < 0) {
      fehler = true;
      break;
    }
    // The stream ended before the stated length. That is not a failure: the frames so far are
    // kept, and without the break the loop would never finish.
    if (m == 0) break;
    for (size_t c = 0; c < k.size(); ++c) k[c].insert(k[c].end(), happen[c].begin(), happen[c].begin() + m);
    rest -= m;
  }
  return k;
}

}  // namespace

Inhalt lies(const std::string& pfad) {
  const std::string endung = endungVon(pfad);
  const auto format = formatVon(endung);
  if (!format) throw Fehler::unbekanntesFormat(endung);
  const std::string name = detail::nameVon(pfad);
  std::unique_ptr<detail::Quelle> q;
  // An exception while opening leaves q null, so both ways of failing end in the same nichtLesbar
  // with a reason from the file system.
  try {
    q = detail::oeffne(pfad, *format);
  } catch (...) {
  }
  if (!q) throw Fehler::nichtLesbar(name, warumNicht(pfad));
  const auto& e = q->eigenschaften();
  if (e.laenge < 1) throw Fehler::leer(name);
  // Bytes per frame over all channels; the lower bound of 1 keeps the factor positive for a header
  // without channels.
  const int64_t jeRahmen = int64_t(sizeof(float)) * std::max(1, e.kanalzahl);
  if (!passtInEinenPuffer(e.laenge, jeRahmen)) {
    const double stunden = e.abtastrate > 0 ? double(e.laenge) / e.abtastrate / 3600.0 : 0.0;
    throw Fehler::nichtLesbar(name, lok("grund.zuLangAmStueck", stunden));
  }
  bool fehler = false;
  std::vector<std::vector<float>> k;
  try {
    k = liesAlles(*q, e.laenge, fehler);
  } catch (const std::bad_alloc&) {
    throw Fehler::nichtLesbar(name, lok("grund.pufferFehlt"));
  }
  // A read that fails before anything came back is a failure of the file;
  // a failure part-way keeps what was decoded (a cut-off download still
  // gives its first part).
  if (fehler && (k.empty() || k.front().empty())) throw Fehler::nichtLesbar(name, warumNicht(pfad));
  // Only a decoder reporting no channels gets here, since liesAlles returns one array per channel
  // even when no frame came.
  if (k.empty()) throw Fehler::nichtLesbar(name, lok("grund.keineFliesskommadaten"));
  // The header promised frames but the decoder delivered none, without reporting a failure.
  if (k.front().empty()) throw Fehler::leer(name);
  return Inhalt(std::move(k), e.abtastrate, *format, e.bitsProKanal == 0 ? 16 : e.bitsProKanal);
}

Inhalt liesAusschnitt(const std::string& pfad, double sekunden) {
  const Kopf k = kopf(pfad);
  const std::string name = detail::nameVon(pfad);
  std::string grund;
  auto q = detail::oeffne(pfad, k.format, &grund);
  if (!q) throw Plattformfehler(lok("fehler.nichtZuOeffnen", name, grund));
  double dd = sekunden * k.abtastrate;
  // Converting NaN or an out-of-range double to int64_t is undefined, so non-finite and negative
  // lengths become 0 and huge ones the largest int64_t.
  if (!std::isfinite(dd) || dd < 0) dd = 0;
  const int64_t d = dd >= 9.0e18 ? std::numeric_limits<int64_t>::max() : int64_t(dd);
  const int64_t L = k.laenge;
  int64_t ab = 0, anzahl = L;
  if (L > d) {
    // 3 s out of 10 s at 44,100 Hz: L = 441,000 and d = 132,300 give ab = 220,500 - 66,150 =
    // 154,350, leaving 154,350 frames on either side.
    ab = L / 2 - d / 2;
    anzahl = d;
  }
  if (ab > 0 && !q->springeZu(ab)) throw Plattformfehler(lok("fehler.lesestelleNichtAnzufahren", name));
  bool fehler = false;
  std::vector<std::vector<float>> kanaele;
  try {
    kanaele = liesAlles(*q, anzahl, fehler);
  } catch (const std::bad_alloc&) {
    throw Fehler::nichtLesbar(name, lok("grund.pufferFehlt"));
  }
  if (fehler && (kanaele.empty() || kanaele.front().empty()) && anzahl > 0)
    throw Plattformfehler(lok("fehler.nichtDekodierbar", name));
  if (kanaele.empty() && k.kanalzahl > 0) throw Fehler::nichtLesbar(name, lok("grund.keineFliesskommadaten"));
  return Inhalt(std::move(kanaele), k.abtastrate, k.format, k.bitTiefe);
}

// Answers true for an unknown extension or a file that does not open; false is kept for a file
// that opens but whose end fails.
bool endeLesbar(const std::string& pfad) {
  const auto format = formatVon(endungVon(pfad));
  if (!format) return true;
  std::unique_ptr<detail::Quelle> q;
  try {
    q = detail::oeffne(pfad, *format);
  } catch (...) {
  }
  // A file whose header cannot be read is refused elsewhere.
  if (!q) return true;
  return detail::endeLesbar(*q, detail::kopfAus(q->eigenschaften(), *format));
}

bool detail::endeLesbar(Quelle& q, const Kopf& k) {
  if (k.laenge <= 0) return true;
  // The upper bound keeps the conversion to int64_t in range. An unusable rate gives 0, and then
  // only the seek to the end decides.
  const int64_t sekunde = k.abtastrate > 0 && k.abtastrate < 1e12 ? int64_t(k.abtastrate) : 0;
  const int64_t m = std::min(k.laenge, sekunde);
  try {
    if (!q.springeZu(k.laenge - m)) return false;
    const int n = std::max(1, q.eigenschaften().kanalzahl);
    std::vector<std::vector<float>> puffer(size_t(n), std::vector<float>(4096));
    std::vector<float*> zeiger(static_cast<size_t>(n));
    for (int c = 0; c < n; ++c) zeiger[size_t(c)] = puffer[size_t(c)].data();
    int64_t gelesen = 0;
    while (gelesen < m) {
      const int64_t r = q.lies(zeiger.data(), std::min<int64_t>(4096, m - gelesen));
      if (r < 0) return false;
      // An early end is not yet a verdict; the tally below decides.
      if (r == 0) break;
      gelesen += r;
    }
    // For m = 44,100 at least 43,659 frames must come back, so up to 441 may be missing.
    return gelesen >= int64_t(double(m) * 0.99);
  } catch (...) {
    return false;
  }
}

// ---------------------------------------------------------------------------
// Block reader

Leser::Leser(const std::string& pfad, int block) {
  // One decoder gives the header and the frames; it fails as kopf() does.
  const std::string endung = endungVon(pfad);
  const auto format = formatVon(endung);
  if (!format) throw Fehler::unbekanntesFormat(endung);
  eigene_ = detail::oeffne(pfad, *format);
  if (!eigene_) throw Fehler::nichtLesbar(detail::nameVon(pfad), warumNicht(pfad));
  kopf_ = detail::kopfAus(eigene_->eigenschaften(), *format);
  if (block < 1) throw Fehler::nichtLesbar(pfad, lok("grund.lesepufferFehlt"));
  richteEin(eigene_.get(), block);
}

Leser::Leser(Quelldatei& quelle, int block) : kopf_(quelle.kopf()) {
  if (block < 1) throw Fehler::nichtLesbar(quelle.pfad(), lok("grund.lesepufferFehlt"));
  // eigene_ stays empty when the source's own decoder serves the reader; datei_ then points to an
  // object this reader does not own, hence the lifetime rule for the source.
  richteEin(quelle.tonFuerLeser(eigene_), block);
}

void Leser::richteEin(detail::Quelle* datei, int block) {
  datei_ = datei;
  block_ = block;
  // The back-ends decode straight into the caller's arrays; no buffer of
  // `block` frames is needed here beyond the pointer table.
  zeiger_.resize(size_t(std::max(1, datei_->eigenschaften().kanalzahl)));
}

Leser::~Leser() = default;

// Reading a passage again after springeZu can push gelesen_ past the file's length; the clamp
// keeps the result from going negative.
int64_t Leser::fehlend() const { return std::max<int64_t>(0, kopf_.laenge - gelesen_); }

int Leser::lies(std::vector<std::vector<float>>& in, int anzahl) {
  const int n = datei_->eigenschaften().kanalzahl;
  if (int(in.size()) < n) {
    gestolpert_ = true;
    return 0;
  }
  // Clamped before the size check, so the arrays need room only for the frames that can really be
  // delivered.
  anzahl = std::min(anzahl, block_);
  if (anzahl < 1) return 0;
  for (int c = 0; c < n; ++c) {
    if (int64_t(in[size_t(c)].size()) < anzahl) {
      gestolpert_ = true;
      return 0;
    }
    // The table is filled anew on each call because the caller's vectors may have moved their
    // storage in the meantime.
    zeiger_[size_t(c)] = in[size_t(c)].data();
  }
  return lies(zeiger_.data(), anzahl);
}

int Leser::lies(float* const* in, int anzahl) {
  anzahl = std::min(anzahl, block_);
  if (anzahl < 1 || in == nullptr) return 0;
  int64_t m = -1;
  // stille() is a running total of the decoder, so only the difference across this call belongs to
  // this block.
  const int64_t stilleVorher = datei_->stille();
  try {
    m = datei_->lies(in, anzahl);
  } catch (...) {
    m = -1;
  }
  if (m < 0) {
    gestolpert_ = true;
    return 0;
  }
  // Silence in place of lost frames keeps the time but counts as missing.
  const int64_t stille = datei_->stille() - stilleVorher;
  if (stille > 0) gestolpert_ = true;
  // If 4,096 frames come back with 1,000 of them silence, the caller gets 4,096, gelesen_ rises by
  // 3,096 and gestolpert_ is set.
  gelesen_ += m - stille;
  return int(m);
}

void Leser::springeZu(int64_t rahmen) {
  try {
    // Negative targets are treated as 0. A successful jump does not clear an earlier gestolpert_.
    if (!datei_->springeZu(std::max<int64_t>(0, rahmen))) gestolpert_ = true;
  } catch (...) {
    gestolpert_ = true;
  }
}

void Leser::zurueckAnDenAnfang() {
  gelesen_ = 0;
  // Cleared before the seek, so that a failed rewind sets the flag again and it stays set.
  gestolpert_ = false;
  try {
    if (!datei_->springeZu(0)) gestolpert_ = true;
  } catch (...) {
    gestolpert_ = true;
  }
}

}  // namespace Tondatei
