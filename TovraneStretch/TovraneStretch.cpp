// tn_stretch_ on Rubber Band.
//
// The engine runs in real-time mode and stretches time only: its time ratio
// is the factor, its pitch scale stays 1. A resampler behind it (`runter`)
// plays the stretched signal back at the factor's speed, which moves the
// pitch and restores the length; below 44.1 kHz a second one (`hoch`) takes
// the input up to the engine's rate first, and `runter` comes back to the
// caller's rate in the same step. The engine's own pitch resampler never
// runs: the factor of a pass is constant, and the outside resampler is both
// cheaper and cleaner. Output does not come in lockstep with the input: it
// comes in bursts of analysis hops and resampler blocks, and its delay
// depends on the factor. The wrapper therefore
//   - feeds the engine's preferred start pad of silence after every reset and
//     drops its start delay from the output, so that the engine's output
//     stream lines up with the input;
//   - keeps that stream in per-channel output queues (allocated at creation)
//     that start each pass holding `latenz` frames of silence, and hands out
//     exactly as many frames per call as came in. `latenz` is the largest lag
//     the engine can show for any factor in 0.25 ... 4 plus a margin, so the
//     queues never run dry; it depends only on the creation arguments, and a
//     pass of L + latenz frames in yields the input's L frames at
//     offset latenz.
// The engine is fed in pieces of at most kZufuhr frames whatever the caller's
// block, so its own buffers and the queues stay small.
// The engine's own reset does not promise to clear everything, so a reset
// after real audio replaces the engine by a new one brought up like a new
// handle's, and clears the resamplers: every pass after a reset gives the
// same samples for the same input, which lets the conversion keep what one
// pass stretched instead of stretching again.
//
// The engine picks its own analysis windows: the block and interval lengths
// of the creation arguments are validated and kept, but not handed on, and
// it has no tonality limit. "Cheaper" selects its short single window.
// Each pass starts with the resampler at the fixed ratio of its factor. A
// factor glide within a pass moves the engine's time ratio and the
// resampler's speed together: the resampler hands on what it holds and a
// variable-ratio one takes over for the rest of the pass (the fixed ratio
// keeps transients cleaner). The engine's start delay lines the output up
// with the input over the whole factor range. Channels are analysed
// together, which keeps the stereo image; the engine's standard windows keep
// transients single (its short window halves the cost but smears them).
// The warm-up runs four calls of at most kAufwaermen frames: the engine's
// buffers depend on the feed size only, not on the caller's maximum block.

#include "TovraneStretch/TovraneStretch.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "TovraneStretch/TovraneStretchProbe.h"
#include "TovraneStretch/Umtaster.h"

namespace {

using RubberBand::RubberBandStretcher;

constexpr double kMinRate = 8000.0;
constexpr double kMaxRate = 768000.0;
constexpr unsigned kMaxKanaele = 8;
constexpr unsigned kMaxBlock = 4194304;
constexpr double kMinFaktor = TN_STRETCH_FACTOR_MIN;
constexpr double kMaxFaktor = TN_STRETCH_FACTOR_MAX;
// Factors at which the largest lags are probed (largest at the ends).
constexpr double kFaktorProben[] = {kMinFaktor, 0.5, 1.0, 2.0, kMaxFaktor};
// Largest piece handed to the engine in one process() call.
constexpr unsigned kZufuhr = 1024;
// Largest piece taken from the engine in one retrieve() call.
constexpr unsigned kHolen = 4096;
// Frames per warm-up call (the engine's buffers depend on kZufuhr only).
constexpr unsigned kAufwaermen = 4096;
// Below this rate the engine's windows get too short in frequency for clean
// tones: the signal is resampled up to 44.1 kHz when the rate divides it,
// else to 48 kHz (the engine's figures at rates between those and 88.2 kHz
// are no better, at 64 kHz worse), stretched there and resampled back.
constexpr double kKernMindestrate = 44100.0;
constexpr double kKernAusweichrate = 48000.0;
// Room the queues keep for what the down-resampler releases at once on top
// of its share of the engine's output.
constexpr size_t kRunterRand = 4096;

// A factor as the engine and the resamplers take it: in single precision.
double einfach(double f) { return static_cast<double>(static_cast<float>(f)); }

double kernrateFuer(double rate) {
  if (rate >= kKernMindestrate) return rate;
  const double teile = kKernMindestrate / rate;
  return teile == std::floor(teile) ? kKernMindestrate : kKernAusweichrate;
}

// The most frames the resampler holds back (in its output's frames) while
// silence goes in, out/in rate ratio `verhaeltnis`: it hands out by blocks
// that depend on counts only, never on the samples. Measured between pieces
// of kStueck frames, so one piece's worth is added for what may be held in
// between. Leaves the resampler cleared.
size_t rueckstand(TovraneStretch::Umtaster& u, unsigned kanaele, double verhaeltnis) {
  constexpr size_t kStueck = 256;
  std::vector<float> ein(kStueck, 0.0f), aus(static_cast<size_t>(kStueck * verhaeltnis) + 65536);
  std::vector<const float*> einZeiger(kanaele, ein.data());
  std::vector<float*> ausZeiger(kanaele, aus.data());
  size_t hinein = 0, heraus = 0, groesste = 0;
  while (hinein < 32768) {
    const TovraneStretch::Umtaster::Schritt s = u.verarbeite(einZeiger.data(), kStueck, ausZeiger.data(), aus.size());
    if (s.genommen == 0 && s.gegeben == 0) break;
    hinein += s.genommen;
    heraus += s.gegeben;
    const size_t erwartet = static_cast<size_t>(std::floor(static_cast<double>(hinein) * verhaeltnis));
    if (erwartet > heraus) groesste = std::max(groesste, erwartet - heraus);
  }
  u.leere();
  return groesste + static_cast<size_t>(std::ceil(kStueck * verhaeltnis));
}

// The engine reports unsupported settings (rates above 192 kHz, which it runs
// with its 192 kHz parameters) on standard error; a library must not.
struct StillerLogger : RubberBandStretcher::Logger {
  void log(const char*) override {}
  void log(const char*, double) override {}
  void log(const char*, double, double) override {}
};

float sauber(float v) { return std::isfinite(v) ? v : 0.0f; }

// The piece of engine work that fails for a test (tn_stretch_probe_fail_piece):
// counts down to 0, fires once, then stays negative.
std::atomic<int64_t> probeFehlerIn{-1};

bool probeFehler() {
  int64_t jetzt = probeFehlerIn.load(std::memory_order_relaxed);
  while (jetzt >= 0 && !probeFehlerIn.compare_exchange_weak(jetzt, jetzt - 1, std::memory_order_relaxed)) {
  }
  return jetzt == 0;
}

}  // namespace

struct TNStretch {
  struct Slot {
    const float* ein = nullptr;
    uint32_t einAbstand = 1;
    float* aus = nullptr;
    uint32_t ausAbstand = 1;
  };

  unsigned kanaele = 0;
  unsigned maxBlock = 0;
  double rate = 0;
  std::vector<float> einScratch;
  std::vector<float> ausScratch;
  std::vector<float*> einZeiger;
  std::vector<float*> ausZeiger;
  Slot slots[kMaxKanaele];
  double ziel = 1.0;
  double geglaettet = 1.0;
  double angewandt = 1.0;

  uint32_t blockFrames = 0;
  uint32_t intervallFrames = 0;
  bool billig = false;
  // Real audio went through the engine since it was built.
  bool benutzt = false;
  // The engine failed since the last reset that succeeded.
  bool gestoert = false;

  std::unique_ptr<RubberBandStretcher> kern;
  unsigned latenz = 0;

  // Largest piece handed to the engine at once, in its frames.
  size_t kernZufuhr() const { return static_cast<size_t>(std::ceil(kZufuhr * verhaeltnis)); }

  // Rate change around the engine (none when kernrate == rate): the engine
  // runs at kernrate; `hoch` takes the input up, `runter` the engine's
  // output back down. Both keep the signal's timing, so the engine's start
  // delay (in its own frames) is what is dropped. `verhaeltnis` is
  // kernrate / rate.
  double kernrate = 0;
  double verhaeltnis = 1.0;
  std::unique_ptr<TovraneStretch::Umtaster> hoch;
  std::unique_ptr<TovraneStretch::Umtaster> runter;
  // The factor `runter` was made for (it runs at a fixed ratio, which keeps
  // transients cleaner than the variable one), and the variable-ratio stage
  // a glide within a pass switches to.
  double runterFaktor = 0;
  std::unique_ptr<TovraneStretch::Umtaster> gleiter;
  bool gleitend = false;
  TovraneStretch::Umtaster& ausgang() { return gleitend ? *gleiter : *runter; }
  size_t hochPlatz = 0;  // frames per channel of hochPuffer
  std::vector<float> hochPuffer;
  std::vector<float*> hochZeiger;
  size_t runterPlatz = 0;  // frames per channel of runterPuffer
  std::vector<float> runterPuffer;
  std::vector<float*> runterZeiger;

  // Output queues: one ring of `kapazitaet` frames per channel (channel c at
  // c * kapazitaet), sharing head and fill.
  std::vector<float> schlange;
  size_t kapazitaet = 0;
  size_t kopf = 0;
  size_t fuellung = 0;
  size_t spitze = 0;
  uint64_t unterlaeufe = 0;
  uint64_t voll = 0;
  // Engine output still to drop (its start delay).
  size_t verwerfen = 0;

  std::vector<float> holPuffer;  // channels x kHolen
  std::vector<float*> holZeiger;
  std::vector<float> stille;  // kZufuhr zeros, fed as the start pad
  std::vector<const float*> stilleZeiger;

  uint64_t kernAufrufe = 0;
  uint32_t letzteStuecke[4] = {0, 0, 0, 0};

  // Moves what the engine has ready into the queues, dropping its start
  // delay first. What does not fit stays in the engine for the next call.
  void hole() {
    for (;;) {
      const int bereit = kern->available();
      if (bereit <= 0) return;
      // Frames still to drop need no room in the queues; behind the
      // resampler a frame of the engine's takes 1 / (factor * verhaeltnis)
      // of one, plus what the resampler releases at once.
      size_t mehr = std::min<size_t>(static_cast<size_t>(bereit), kHolen);
      const size_t frei = kapazitaet - fuellung;
      const double proFrame = einfach(angewandt) * verhaeltnis;
      mehr = std::min(mehr, verwerfen + (frei > kRunterRand
                                             ? static_cast<size_t>(static_cast<double>(frei - kRunterRand) * proFrame)
                                             : 0));
      if (mehr == 0) {
        ++voll;
        return;
      }
      const size_t r = kern->retrieve(holZeiger.data(), mehr);
      if (r == 0) return;
      const size_t ab = std::min(verwerfen, r);
      verwerfen -= ab;
      const float* zeiger[kMaxKanaele];
      for (size_t genommen = ab; genommen < r;) {
        for (unsigned c = 0; c < kanaele; ++c) zeiger[c] = holZeiger[c] + genommen;
        const TovraneStretch::Umtaster::Schritt schritt =
            ausgang().verarbeite(zeiger, r - genommen, runterZeiger.data(), runterPlatz);
        stelleEin(runterPuffer.data(), runterPlatz, schritt.gegeben);
        if (schritt.genommen == 0 && schritt.gegeben == 0) break;
        genommen += schritt.genommen;
      }
    }
  }

  // Appends n frames (channel c at quelle[c * abstand]) to the queues.
  void stelleEin(const float* quelle, size_t abstand, size_t n) {
    if (n > kapazitaet - fuellung) {
      // Cannot happen with the room hole() keeps; counted, never overwritten.
      ++unterlaeufe;
      n = kapazitaet - fuellung;
    }
    for (size_t i = 0; i < n;) {
      const size_t pos = (kopf + fuellung + i) % kapazitaet;
      const size_t stueck = std::min(n - i, kapazitaet - pos);
      for (unsigned c = 0; c < kanaele; ++c)
        std::memcpy(&schlange[c * kapazitaet + pos], quelle + c * abstand + i, stueck * sizeof(float));
      i += stueck;
    }
    fuellung += n;
    spitze = std::max(spitze, fuellung);
  }

  // Hands m frames at the engine's rate (channel c at zeiger[c]) to the
  // engine, in pieces it accepts, collecting its output after each.
  void fuettereKern(const float* const* zeiger, size_t m) {
    const size_t stueckMax = kernZufuhr();
    const float* teil[kMaxKanaele];
    for (size_t ab = 0; ab < m;) {
      const size_t stueck = std::min(m - ab, stueckMax);
      for (unsigned c = 0; c < kanaele; ++c) teil[c] = zeiger[c] + ab;
      kern->process(teil, stueck, false);
      hole();
      ab += stueck;
    }
  }

  // Takes n frames from the queues into the output scratch at offset `ab`.
  void gib(size_t ab, size_t n) {
    const size_t da = std::min(n, fuellung);
    if (da < n) ++unterlaeufe;
    for (size_t i = 0; i < da;) {
      const size_t stueck = std::min(da - i, kapazitaet - kopf);
      for (unsigned c = 0; c < kanaele; ++c)
        std::memcpy(&ausScratch[c * maxBlock + ab + i], &schlange[c * kapazitaet + kopf], stueck * sizeof(float));
      kopf = (kopf + stueck) % kapazitaet;
      i += stueck;
    }
    fuellung -= da;
    for (unsigned c = 0; c < kanaele; ++c)
      std::fill_n(&ausScratch[c * maxBlock + ab + da], n - da, 0.0f);
  }

  // Runs n frames of the input scratch through the engine into the output
  // scratch, in lockstep.
  void verarbeiteScratch(size_t n) {
    const float* zeiger[kMaxKanaele];
    for (size_t ab = 0; ab < n;) {
      const size_t m = std::min<size_t>(n - ab, kZufuhr);
      for (unsigned c = 0; c < kanaele; ++c) zeiger[c] = einZeiger[c] + ab;
      if (!hoch) {
        fuettereKern(zeiger, m);
      } else {
        for (size_t genommen = 0; genommen < m;) {
          const TovraneStretch::Umtaster::Schritt schritt =
              hoch->verarbeite(zeiger, m - genommen, hochZeiger.data(), hochPlatz);
          fuettereKern(hochZeiger.data(), schritt.gegeben);
          if (schritt.genommen == 0 && schritt.gegeben == 0) break;
          genommen += schritt.genommen;
          for (unsigned c = 0; c < kanaele; ++c) zeiger[c] += schritt.genommen;
        }
      }
      gib(ab, m);
      ab += m;
    }
  }

  void leereSchlange() {
    std::fill(schlange.begin(), schlange.end(), 0.0f);
    kopf = 0;
    // The queues start with the constant latency's worth of silence.
    fuellung = latenz;
  }

  // After an engine reset: start pad in, start delay marked for dropping.
  void fuettereStartpolster() {
    verwerfen = kern->getStartDelay();
    size_t polster = kern->getPreferredStartPad();
    while (polster > 0) {
      const size_t m = std::min<size_t>(polster, stille.size());
      kern->process(stilleZeiger.data(), m, false);
      hole();
      polster -= m;
    }
  }

  // A factor change within a pass (a glide step), in single precision, as
  // the engine's time ratio and the resampler's speed (engine frames per
  // output frame). The first step of a pass hands what the fixed-ratio stage
  // holds on to the queues and goes on with the variable one.
  void setzeKernFaktor(double f) {
    const double e = einfach(f);
    kern->setTimeRatio(e);
    if (!gleitend) {
      for (;;) {
        const size_t frei = kapazitaet - fuellung;
        const size_t n = runter->gibRest(runterZeiger.data(), std::min(runterPlatz, frei));
        stelleEin(runterPuffer.data(), runterPlatz, n);
        if (n == 0) break;
      }
      gleiter->leere();
      gleitend = true;
    }
    gleiter->setzeVerhaeltnis(e * verhaeltnis);
  }

  // The fixed-ratio stage for factor f (single precision), cleared.
  void richteAusgangEin(double f) {
    const double e = einfach(f);
    gleitend = false;
    if (runter && runterFaktor == e) {
      runter->leere();
      return;
    }
    runter = std::make_unique<TovraneStretch::Umtaster>(e * verhaeltnis, 1.0, kanaele);
    runterFaktor = e;
  }

  // The start of a pass at factor f: engine reset, scratch and queues
  // cleared, the start pad fed.
  void beginneDurchgang(double f) {
    kern->reset();
    if (hoch) hoch->leere();
    richteAusgangEin(f);
    std::fill(einScratch.begin(), einScratch.end(), 0.0f);
    std::fill(ausScratch.begin(), ausScratch.end(), 0.0f);
    geglaettet = f;
    kern->setTimeRatio(einfach(f));
    angewandt = f;
    leereSchlange();
    fuettereStartpolster();
  }

  // A new engine: configured, and its largest lag over the factor range
  // (start pad plus start delay, largest at the extreme factors) probed.
  // Throws when it cannot be set up or is not the R3 engine.
  std::unique_ptr<RubberBandStretcher> neuerKern(size_t* groesste, size_t* polster) const {
    RubberBandStretcher::Options optionen =
        RubberBandStretcher::OptionProcessRealTime | RubberBandStretcher::OptionEngineFiner |
        RubberBandStretcher::OptionChannelsTogether | RubberBandStretcher::OptionThreadingNever |
        RubberBandStretcher::OptionPitchHighSpeed | RubberBandStretcher::OptionFormantShifted;
    if (billig) optionen |= RubberBandStretcher::OptionWindowShort;
    auto k = std::make_unique<RubberBandStretcher>(static_cast<size_t>(std::lround(kernrate)), kanaele,
                                                   std::make_shared<StillerLogger>(), optionen, 1.0, 1.0);
    if (k->getEngineVersion() != 3) throw std::runtime_error("R3");
    k->setMaxProcessSize(kernZufuhr());
    // The start delay counts stretched frames: 1 / f of an input frame each.
    for (double f : kFaktorProben) {
      k->setTimeRatio(f);
      *polster = std::max(*polster, k->getPreferredStartPad());
      const size_t lag = k->getPreferredStartPad() + static_cast<size_t>(std::ceil(k->getStartDelay() / f));
      *groesste = std::max(*groesste, lag);
    }
    k->setTimeRatio(1.0);
    return k;
  }

  // Warm-up over silence at factor 1, so every buffer of the engine has been
  // touched before the first real pass.
  void waermeAuf() {
    std::fill(einScratch.begin(), einScratch.end(), 0.0f);
    if (hoch) hoch->leere();
    richteAusgangEin(1.0);
    angewandt = 1.0;
    leereSchlange();
    fuettereStartpolster();
    const size_t warm = std::min<size_t>(maxBlock, kAufwaermen);
    for (int i = 0; i < 4; ++i) verarbeiteScratch(warm);
    benutzt = false;
  }

  // The engine's own reset keeps part of what it processed (its resampler's
  // history and phase), so that a pass after it would differ from a pass on
  // a new handle. Once real audio went through, the engine is replaced by a
  // new one taken through the same steps as on a new handle; when that
  // cannot be had, the old one stays with its own reset.
  void erneuereKern() {
    if (!benutzt) return;
    const size_t spitzeVorher = spitze;
    const uint64_t unterlaeufeVorher = unterlaeufe, vollVorher = voll;
    try {
      size_t groesste = 0, polster = 0;
      std::unique_ptr<RubberBandStretcher> neu = neuerKern(&groesste, &polster);
      std::swap(kern, neu);
      waermeAuf();
      beginneDurchgang(1.0);
    } catch (...) {
      benutzt = false;
    }
    spitze = spitzeVorher;
    unterlaeufe = unterlaeufeVorher;
    voll = vollVorher;
  }
};

namespace {

void neuerDurchgang(TNStretch* h) {
  h->erneuereKern();
  h->beginneDurchgang(h->ziel);
}

}  // namespace

extern "C" {

TNStretch* tn_stretch_create(int channels, int max_block_frames, int cheaper, double sample_rate) {
  if (channels < 1 || max_block_frames < 1) return nullptr;
  return tn_stretch_make(sample_rate, static_cast<unsigned>(channels), static_cast<unsigned>(max_block_frames),
                         cheaper, 0.0, 0.0);
}

TNStretch* tn_stretch_make(double sample_rate, unsigned channels, unsigned max_block, int cheaper, double block_ms,
                           double interval_ms) {
  if (!std::isfinite(sample_rate) || sample_rate < kMinRate || sample_rate > kMaxRate) return nullptr;
  if (channels < 1 || channels > kMaxKanaele) return nullptr;
  if (max_block < 1 || max_block > kMaxBlock) return nullptr;
  if (!std::isfinite(block_ms) || !std::isfinite(interval_ms)) return nullptr;

  const double blockMs = block_ms > 0 ? block_ms : 240.0;
  const double intervallMs = interval_ms > 0 ? interval_ms : 30.0;
  const double blockF = std::trunc(sample_rate * 0.001 * blockMs);
  const double intervallF = std::trunc(sample_rate * 0.001 * intervallMs);
  if (!cheaper && (blockF < 64 || intervallF < 1 || intervallF > blockF)) return nullptr;

  std::unique_ptr<TNStretch> h(new (std::nothrow) TNStretch());
  if (!h) return nullptr;
  try {
    h->kanaele = channels;
    h->maxBlock = max_block;
    h->rate = sample_rate;
    h->blockFrames = static_cast<uint32_t>(std::clamp(blockF, 0.0, 4294967295.0));
    h->intervallFrames = static_cast<uint32_t>(std::clamp(intervallF, 0.0, 4294967295.0));

    h->billig = cheaper != 0;
    h->kernrate = kernrateFuer(sample_rate);
    h->verhaeltnis = h->kernrate / sample_rate;
    const double v = h->verhaeltnis;
    size_t groesste = 0, polster = 0;
    h->kern = h->neuerKern(&groesste, &polster);
    // On top of the engine's lag (in its frames), output arrives hop by hop.
    size_t kernLatenz = groesste + std::max<size_t>(polster, h->kernZufuhr());
    if (h->kernrate != sample_rate) {
      h->hoch = std::make_unique<TovraneStretch::Umtaster>(sample_rate, h->kernrate, channels);
      h->hochPlatz = 2 * h->kernZufuhr() + static_cast<size_t>(std::ceil(kRunterRand * v));
      kernLatenz += rueckstand(*h->hoch, channels, v);
    }
    h->gleiter = std::make_unique<TovraneStretch::Umtaster>(kMaxFaktor * v, channels);
    h->runterPlatz = static_cast<size_t>(std::ceil(kHolen / (kMinFaktor * v))) + kRunterRand;
    size_t runterLatenz = 0;
    for (double f : kFaktorProben) {
      h->gleiter->setzeVerhaeltnis(f * v);
      runterLatenz = std::max(runterLatenz, rueckstand(*h->gleiter, channels, 1.0 / (f * v)));
      TovraneStretch::Umtaster fest(f * v, 1.0, channels);
      runterLatenz = std::max(runterLatenz, rueckstand(fest, channels, 1.0 / (f * v)));
    }
    runterLatenz += kZufuhr;
    h->latenz = static_cast<unsigned>(std::ceil(static_cast<double>(kernLatenz) / v) + runterLatenz);
    h->kapazitaet = 2 * static_cast<size_t>(h->latenz) + 4 * kZufuhr + kRunterRand;

    const size_t scratch = static_cast<size_t>(channels) * max_block;
    h->einScratch.assign(scratch, 0.0f);
    h->ausScratch.assign(scratch, 0.0f);
    h->einZeiger.resize(channels);
    h->ausZeiger.resize(channels);
    for (unsigned c = 0; c < channels; ++c) {
      h->einZeiger[c] = h->einScratch.data() + static_cast<size_t>(c) * max_block;
      h->ausZeiger[c] = h->ausScratch.data() + static_cast<size_t>(c) * max_block;
    }
    h->schlange.assign(static_cast<size_t>(channels) * h->kapazitaet, 0.0f);
    h->holPuffer.assign(static_cast<size_t>(channels) * kHolen, 0.0f);
    h->holZeiger.resize(channels);
    for (unsigned c = 0; c < channels; ++c) h->holZeiger[c] = h->holPuffer.data() + static_cast<size_t>(c) * kHolen;
    h->hochPuffer.assign(static_cast<size_t>(channels) * h->hochPlatz, 0.0f);
    h->runterPuffer.assign(static_cast<size_t>(channels) * h->runterPlatz, 0.0f);
    h->hochZeiger.resize(channels);
    h->runterZeiger.resize(channels);
    for (unsigned c = 0; c < channels; ++c) {
      h->hochZeiger[c] = h->hochPuffer.data() + static_cast<size_t>(c) * h->hochPlatz;
      h->runterZeiger[c] = h->runterPuffer.data() + static_cast<size_t>(c) * h->runterPlatz;
    }
    h->stille.assign(h->kernZufuhr(), 0.0f);
    h->stilleZeiger.assign(channels, h->stille.data());

    h->waermeAuf();
    neuerDurchgang(h.get());
    h->spitze = 0;
    h->unterlaeufe = 0;
    h->voll = 0;
  } catch (...) {
    return nullptr;
  }
  return h.release();
}

void tn_stretch_destroy(TNStretch* handle) { delete handle; }

void tn_stretch_reset(TNStretch* handle) {
  if (!handle) return;
  try {
    neuerDurchgang(handle);
    handle->gestoert = false;
  } catch (...) {
    // The pass that follows would not be what it should: it says so.
    handle->gestoert = true;
  }
}

int tn_stretch_set_factor(TNStretch* handle, double factor) {
  if (!handle || !std::isfinite(factor) || !(factor > 0)) return -1;
  const double geklemmt = std::clamp(factor, kMinFaktor, kMaxFaktor);
  handle->ziel = geklemmt;
  return geklemmt != factor ? 1 : 0;
}

void tn_stretch_set_channel(TNStretch* handle, uint32_t channel, const float* input, uint32_t input_stride,
                            float* output, uint32_t output_stride) {
  if (!handle || channel >= handle->kanaele) return;
  TNStretch::Slot& s = handle->slots[channel];
  s.ein = input;
  s.einAbstand = input_stride == 0 ? 1 : input_stride;
  s.aus = output;
  s.ausAbstand = output_stride == 0 ? 1 : output_stride;
}

int tn_stretch_process(TNStretch* handle, uint32_t frames) {
  if (!handle) return -1;
  if (frames == 0) return handle->gestoert ? -1 : 0;
  TNStretch& h = *handle;

  bool eingabe = false;
  for (unsigned c = 0; c < h.kanaele; ++c) eingabe = eingabe || h.slots[c].ein != nullptr;
  if (!eingabe) {
    for (unsigned c = 0; c < h.kanaele; ++c) {
      const TNStretch::Slot& s = h.slots[c];
      if (!s.aus) continue;
      for (uint32_t k = 0; k < frames; ++k) s.aus[static_cast<size_t>(k) * s.ausAbstand] = 0.0f;
    }
    return h.gestoert ? -1 : 0;
  }

  for (size_t d = 0; d < frames;) {
    const size_t n = std::min<size_t>(frames - d, h.maxBlock);

    const double alpha = 1.0 - std::exp(-static_cast<double>(n) / (0.05 * h.rate));
    h.geglaettet = h.geglaettet + alpha * (h.ziel - h.geglaettet);
    if (std::fabs(h.geglaettet - h.angewandt) > 1e-7) {
      h.setzeKernFaktor(h.geglaettet);
      h.angewandt = h.geglaettet;
    }

    for (unsigned c = 0; c < h.kanaele; ++c) {
      const TNStretch::Slot& s = h.slots[c];
      float* ziel = h.einZeiger[c];
      if (s.ein) {
        for (size_t k = 0; k < n; ++k) ziel[k] = sauber(s.ein[(d + k) * s.einAbstand]);
      } else {
        std::fill_n(ziel, n, 0.0f);
      }
    }

    h.benutzt = true;
    try {
      if (probeFehler()) throw std::runtime_error("probe");
      h.verarbeiteScratch(n);
    } catch (...) {
      for (unsigned c = 0; c < h.kanaele; ++c) std::fill_n(h.ausZeiger[c], n, 0.0f);
      h.gestoert = true;
    }
    ++h.kernAufrufe;
    std::memmove(h.letzteStuecke, h.letzteStuecke + 1, 3 * sizeof(uint32_t));
    h.letzteStuecke[3] = static_cast<uint32_t>(n);

    for (unsigned c = 0; c < h.kanaele; ++c) {
      const TNStretch::Slot& s = h.slots[c];
      if (!s.aus) continue;
      const float* quelle = h.ausZeiger[c];
      if (s.ein) {
        for (size_t k = 0; k < n; ++k) s.aus[(d + k) * s.ausAbstand] = sauber(quelle[k]);
      } else {
        for (size_t k = 0; k < n; ++k) s.aus[(d + k) * s.ausAbstand] = 0.0f;
      }
    }
    d += n;
  }
  return h.gestoert ? -1 : 0;
}

int tn_stretch_latency_frames(const TNStretch* handle) {
  if (!handle) return 0;
  return static_cast<int>(handle->latenz);
}

void tn_stretch_probe_fail_piece(int64_t after) { probeFehlerIn.store(after < 0 ? -1 : after, std::memory_order_relaxed); }

int tn_stretch_probe(const TNStretch* handle, tn_stretch_probe_t* out) {
  if (!handle || !out) return -1;
  out->target_factor = handle->ziel;
  out->smoothed_factor = handle->geglaettet;
  out->applied_factor = handle->angewandt;
  out->block_frames = handle->blockFrames;
  out->interval_frames = handle->intervallFrames;
  out->feed_frames = kZufuhr;
  out->queue_capacity = static_cast<uint32_t>(handle->kapazitaet);
  out->queue_peak = static_cast<uint32_t>(handle->spitze);
  out->underruns = handle->unterlaeufe;
  out->queue_full = handle->voll;
  out->engine_calls = handle->kernAufrufe;
  std::memcpy(out->last_chunks, handle->letzteStuecke, sizeof(out->last_chunks));
  return 0;
}

}  // extern "C"
