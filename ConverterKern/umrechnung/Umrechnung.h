#pragma once
// Umrechnung: moves the pitch of a whole audio file (or of audio in memory) by
// a factor while keeping its length exactly.
//
// The streaming conversion reads the source in blocks of 4096 frames, shifts
// them with the tn_stretch_ stretcher, drops its latency at the start and
// flushes it at the end (so the result has exactly the source's frame count),
// applies a fixed attenuation and passes the result through the look-ahead
// limiter (Begrenzer) into the writer. Without a given attenuation a first
// pass measures the peak the shifted audio reaches and derives the
// attenuation from it; the same pass alone serves as a measure-only run.
// A measuring pass can hand its shifted signal on (miss with a Mitschnitt),
// and a writing pass can take it from there (rechneAusSignal).
//
// Stateless; every call owns its reader, writer, stretcher, limiter and
// buffers. Calls on different threads are independent. Memory use is a few
// blocks per channel, whatever the file's length.

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ConverterKern/audio/Tondatei.h"

namespace Umrechnung {

// Progress in 0 ... 1, called on the converting thread at most every 65536
// frames. An empty function means no progress reports.
using Fortschritt = std::function<void(double)>;

struct Ergebnis {
  // The converted channels; empty for the streaming conversion.
  std::vector<std::vector<float>> kanaele;
  // Largest absolute sample of the shifted audio before attenuation and
  // limiting; 0 when no measuring pass ran.
  float spitzeNachher = 0;
  // Applied attenuation as a fraction: 1 - gain when the gain is below 1.
  float gedaempftUm = 0;
  // Frames the limiter acted on, and the same in milliseconds.
  int64_t begrenzt = 0;
  double begrenztMs = 0;
  // Source frames the reader did not deliver (header length - frames read).
  int64_t quelleFehlend = 0;
  double quelleFehlendSekunden = 0;
  // The reader hit a read error.
  bool quelleGestolpert = false;

  bool quelleUnvollstaendig() const { return quelleFehlend > 0 || quelleGestolpert; }
};

// Whether the stretcher shifts by `faktor` as it is: finite and within
// TN_STRETCH_FACTOR_MIN ... TN_STRETCH_FACTOR_MAX (0.25 ... 4); it clamps
// any other factor above 0.
bool faktorUmsetzbar(double faktor);

// Errors of the conversion itself; what() is the localised description.
class Fehler : public std::runtime_error {
 public:
  enum class Fall { zuVielFehlt, faktorUnzulaessig, kernNichtAnzulegen, kanaeleUngleich, kernGescheitert };

  // More than 2 seconds of source frames could not be read; the seconds
  // missing when the conversion gave up.
  static Fehler zuVielFehlt(double sekunden);
  // The factor is not finite or not above 0.
  static Fehler faktorUnzulaessig(double faktor);
  // The stretcher could not be created (channel count or rate unsupported).
  static Fehler kernNichtAnzulegen();
  // No channels, or channels of different lengths.
  static Fehler kanaeleUngleich();
  // The stretcher failed part-way: the shifted audio would have a gap from
  // `sekunden` (in the source's time) on.
  static Fehler kernGescheitert(double sekunden);

  Fall fall() const { return fall_; }
  // Payload of zuVielFehlt and kernGescheitert (seconds) and
  // faktorUnzulaessig (factor), else 0.
  double wert() const { return wert_; }
  std::string beschreibung() const { return what(); }

 private:
  Fehler(Fall fall, double wert, const std::string& beschreibung);
  Fall fall_;
  double wert_;
};

// Streaming conversion of the file at `von` into a new file at `nach`.
// `daempfung`: fixed gain; absent lets a measuring pass choose it from the
// shifted peak (daempfungFuer). `nurMessen`: only measure, write nothing
// (`nach` may be empty). `format`: the result's format, the source's when
// absent. Throws Umrechnung::Fehler, Tondatei::Fehler or
// Tondatei::Plattformfehler; the target is left as far as it got.
Ergebnis rechne(const std::string& von, const std::string& nach, double faktor, std::optional<float> daempfung,
                bool nurMessen, std::optional<Tondatei::Format> format, const Fortschritt& fortschritt = {});

// The peak the shifted file would reach (measure-only rechne).
float spitze(const std::string& von, double faktor, const Fortschritt& fortschritt = {});

// Gain for a shifted peak: 1 when the peak is not above 1 (or not a number),
// otherwise max(Begrenzer::hoechsteDaempfung, 0.999 / peak).
float daempfungFuer(float spitze);

// In-memory conversion; the result carries the converted channels. Limits
// (with attenuation) only when the shifted peak exceeds 1. Throws
// Umrechnung::Fehler.
Ergebnis rechne(const Tondatei::Inhalt& inhalt, double faktor, const Fortschritt& fortschritt = {});

// Throws kanaeleUngleich unless there is at least one channel and all
// channels have the same length.
void pruefeKanaele(const std::vector<std::vector<float>>& kanaele);

// ---------------------------------------------------------------------------
// Stretching once: the measuring pass hands its shifted signal on, and the
// writing pass can take it from there instead of stretching again. The
// stretcher gives the same samples for the same input on every pass, so the
// result is sample for sample the one of rechne with the same gain.

// Takes the shifted, not yet attenuated signal of a measuring pass as the
// pass produces it.
class Mitschnitt {
 public:
  virtual ~Mitschnitt() = default;
  // Before the pass: the source's header as the reader gives it and the
  // stretcher's latency. False: the pass runs without handing anything on.
  virtual bool beginne(const Tondatei::Kopf& quelle, int64_t latenz) = 0;
  // Every range the pass emits, in order, kopf.laenge frames in all: channel
  // c's frames at puffer[c * kanalabstand + ab], ..., [... + ab + anzahl - 1].
  virtual void nimm(const float* puffer, int64_t kanalabstand, int64_t ab, int64_t anzahl) = 0;
};

// What the writing pass needs of the measuring pass that made a signal.
struct Vorlage {
  Tondatei::Kopf quelle;       // the source's header as the reader gave it
  int64_t latenz = 0;          // the stretcher's latency in that pass
  int64_t quelleFehlend = 0;   // the measuring pass's missing source frames
  bool quelleGestolpert = false;
};

// Delivers the next `anzahl` frames of a kept signal, in order: channel c's
// frames at puffer[c * kanalabstand], ... Throws when it cannot.
using Wiedergabe = std::function<void(float* puffer, int64_t kanalabstand, int64_t anzahl)>;

// The measure-only rechne (no gain, nothing written at a target) whose
// shifted signal also goes to `mitschnitt`. Same result, same errors.
Ergebnis miss(const std::string& von, double faktor, Mitschnitt& mitschnitt, const Fortschritt& fortschritt = {});

// The writing pass of rechne(von, nach, faktor, daempfung, false, format)
// with the shifted signal taken from `signal` (kept by miss from the same
// source and factor) in place of the stretcher: the same file, the same
// result. Throws the writer's errors and those of `signal`.
Ergebnis rechneAusSignal(const Vorlage& vorlage, const Wiedergabe& signal, const std::string& nach, float daempfung,
                         std::optional<Tondatei::Format> format, const Fortschritt& fortschritt = {});

}  // namespace Umrechnung
