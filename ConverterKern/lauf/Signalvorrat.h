#pragma once
// Signalvorrat: what the album pass stretched, kept for the run.
//
// The album pass of fuehreAlbenweiseAus stretches every file to learn the
// peak of its shifted audio. Given a Signalvorrat, it also keeps that
// shifted, not yet attenuated signal: as 32-bit float samples (channels
// interleaved, in the machine's byte order) in a hidden intermediate beside
// the result, "." + result stem + ".teil.f32" (signalpfad), created
// exclusively and locked like the conversion's intermediates, so that the
// leftover sweep knows the name and leaves the file alone while it is held.
// Once complete, the file gets its trailer (Signalnachsatz.h): the source as
// it was stretched, the factor, the peak and what the writing pass needs.
// The run then attenuates, limits and encodes that signal instead of
// stretching the source a second time; the result is sample for sample the
// same.
//
// A signal is kept only when its file system has room for what it needs
// (noetig: the signal and the result it becomes, beside those of the
// signals kept there already, and 1 GiB for everyone else), and only as
// many as the process may hold open; otherwise, when the source changed
// since, or when a kept signal cannot be read back, the run stretches the
// source again as it does without a Signalvorrat.
//
// Every signal is removed once its own file is written or has failed (so an
// album's signals are gone by the time its last file is written), every
// signal still kept when the run returns (a stop leaves untaken items), and
// everything when the Signalvorrat ends -- except the signals a stopped run
// leaves for the next one (bewahreAuf). A later run takes such a signal up
// (uebernimm) when its trailer shows that it was made from the same,
// unchanged source with the same factor, instead of stretching that file
// again; the leftover sweep removes it once it can serve no run any more
// (signalVerfallen). One that proves nothing (a stretch cut short) goes like
// any other leftover.
//
// Memory stays flat: signals are written and read in blocks of 4096 frames.
// Thread-safe: the workers of the album pass and of the run share one.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ConverterKern/audio/Tondatei.h"
#include "ConverterKern/auftrag/Auftrag.h"
#include "ConverterKern/umrechnung/Umrechnung.h"

namespace Auftrag {

class Zwischenhalt;

// Extension of a kept signal: "." + result stem + ".teil." + signalEndung
// (32-bit float samples).
inline constexpr std::string_view signalEndung = "f32";

// The kept signal's location for a result location: "." + result stem +
// ".teil.f32" in the result's folder (shortened like zwischenpfad).
std::string signalpfad(const std::string& ergebnisPfad);

// How long a signal that a stopped run left for the next one is kept: 7 days
// from the moment it was finished.
inline constexpr double signalAufbewahrungSekunden = 7 * 24 * 3600.0;

// The leftover sweep's rule for a kept signal, the file at `pfad`: false while it may still serve a later run (its trailer
// is whole, its source is unchanged since it was stretched, its result does
// not exist yet, and it was finished less than signalAufbewahrungSekunden
// before `jetzt`); true when it may go. The sweep removes it only when no
// writer holds it.
bool signalVerfallen(const std::string& pfad, std::chrono::system_clock::time_point jetzt);

class Signalvorrat {
 public:
  // Free bytes of a folder's file system for this process, and its size.
  struct Platz {
    uint64_t frei = 0;
    uint64_t gesamt = 0;
  };
  // Asks for a folder's room; none when it cannot be told.
  using Platzfrage = std::function<std::optional<Platz>(const std::string& ordner)>;

  // The file system's own figures (statvfs).
  static std::optional<Platz> platzVon(const std::string& ordner);
  // The free room a file system must have for one more signal of `bytes`
  // there, while signals of `unterwegs` bytes are being written there and
  // signals of `behalten` bytes lie there kept: the signals to be written
  // twice over (each for itself and for the result it becomes; no result
  // takes more than its float signal, apart from its tags), the results of
  // those kept, and 1 GiB left for the results' pictures and everyone else.
  static uint64_t noetig(uint64_t bytes, uint64_t unterwegs, uint64_t behalten);

  Signalvorrat();
  // With another source of the room figures (tests).
  explicit Signalvorrat(Platzfrage platz);
  // Removes every signal still kept.
  ~Signalvorrat();
  Signalvorrat(const Signalvorrat&) = delete;
  Signalvorrat& operator=(const Signalvorrat&) = delete;

  // The album pass over one source: the measure-only pass of the conversion
  // (Umrechnung::miss, factor `faktor`), keeping the shifted signal at
  // signalpfad(ergebnisPfad) when it fits. Returns and throws what the
  // measure-only Umrechnung::rechne returns and throws (also what
  // `fortschritt` throws; then nothing is kept); a signal that could not be
  // kept changes nothing but the speed of the run. `ohnePlatz` (when given)
  // is set when its file system had not the room for it (noetig).
  Umrechnung::Ergebnis missUndBehalte(const std::string& quelle, const std::string& ergebnisPfad, double faktor,
                                      const Umrechnung::Fortschritt& fortschritt = {}, bool* ohnePlatz = nullptr);

  // Takes up the signal an earlier run kept for this source and result (at
  // signalpfad(ergebnisPfad), held by nobody), when its trailer shows that it
  // was made from `quelle` as it is now with this factor: from then on it is
  // kept like one missUndBehalte made. Returns what the album pass would
  // have measured (the peak, the missing frames); none when there is no
  // such signal (one that proves nothing for this source is removed).
  std::optional<Umrechnung::Ergebnis> uebernimm(const std::string& quelle, const std::string& ergebnisPfad,
                                                double faktor);

  // Leaves the signal kept for `quelle` where it is, for a later run, and
  // lets go of it. Never throws.
  void bewahreAuf(const std::string& quelle);

  // The writing pass from the signal kept for `quelle`, when there is one of
  // this factor and the source is unchanged since: Umrechnung::rechneAusSignal
  // into `nach`. None when there is none; the caller stretches the source.
  // Throws the writer's errors, and Lesefehler when the kept signal cannot be
  // read to its end (the target is then incomplete: the caller writes it
  // again from the source).
  std::optional<Umrechnung::Ergebnis> rechne(const std::string& quelle, double faktor, const std::string& nach,
                                             float daempfung, std::optional<Tondatei::Format> format,
                                             const Umrechnung::Fortschritt& fortschritt = {});

  // A kept signal could not be read back.
  class Lesefehler : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };

  // Removes the signal kept for `quelle`, if any. Never throws.
  void gibFrei(const std::string& quelle);
  // Removes every signal kept. Never throws.
  void gibAllesFrei();

  // Figures of the Signalvorrat so far.
  struct Stand {
    int behalten = 0;              // signals kept now
    uint64_t bytes = 0;            // their size
    uint64_t hoechstensBytes = 0;  // the largest size they reached together
    int benutzt = 0;               // writing passes served from a kept signal
    int ohnePlatz = 0;             // signals not kept for want of room or descriptors
    int zuWenigPlatz = 0;          // of these, for want of room on their file system
    int gestreckt = 0;             // signals stretched and kept by missUndBehalte
    int uebernommen = 0;           // signals of an earlier run taken up
    int aufbewahrt = 0;            // signals left for a later run (bewahreAuf)
  };
  Stand stand() const;

 private:
  struct Behalten {
    std::unique_ptr<Zwischenhalt> halt;
    dev_t geraet = 0;  // its file system
    double faktor = 0;
    Dateistand stand;
    Umrechnung::Vorlage vorlage;
    uint64_t bytes = 0;       // the samples
    uint64_t dateiBytes = 0;  // the file with its trailer
  };
  class Aufnahme;

  // Room for a signal of `bytes` in `ordner`: reserves it until freigeben.
  // Sets `ohnePlatz` when the file system lacks the room for it.
  bool reserviere(const std::string& ordner, uint64_t bytes, dev_t& geraet, bool& ohnePlatz);
  void freigeben(dev_t geraet, uint64_t bytes);
  void nimmAuf(const std::string& quelle, std::unique_ptr<Behalten> b);
  // Takes a signal out of the figures (under the lock).
  void vergiss(const Behalten& b);
  bool haeltDeskriptorFrei();
  std::unique_ptr<Behalten> nimmHeraus(const std::string& quelle);

  Platzfrage platz_;
  int hoechstensOffen_;
  mutable std::mutex schloss_;
  std::map<std::string, std::unique_ptr<Behalten>> behalten_;  // by source path
  std::map<dev_t, uint64_t> unterwegs_;  // bytes reserved by signals being written, per file system
  std::map<dev_t, uint64_t> liegen_;     // bytes of the signals kept, per file system
  int unterwegsAnzahl_ = 0;
  Stand stand_;
};

}  // namespace Auftrag
