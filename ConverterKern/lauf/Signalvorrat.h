#pragma once
// Signalvorrat: what the album pass stretched, kept for the run.
//
// The album pass (daempfungJeAlbum) stretches every file to learn the peak
// of its shifted audio. Given a Signalvorrat, it also keeps that shifted, not
// yet attenuated signal: as 32-bit float samples (channels interleaved, in
// the machine's byte order) in a hidden intermediate beside the result,
// "." + result stem + ".teil.f32" (signalpfad), created exclusively and
// locked like the conversion's intermediates, so that the leftover sweep
// knows the name and leaves the file alone while it is held. The run
// (fuehreAlleAus with the same Signalvorrat) then attenuates, limits and
// encodes that signal instead of stretching the source a second time; the
// result is sample for sample the same.
//
// A signal is kept only when its folder has room for it with a margin left
// (reserve), and only as many as the process may hold open; otherwise, when
// the source changed since, or when a kept signal cannot be read back, the
// run stretches the source again as it does without a Signalvorrat.
//
// Every signal is removed once its own file is written or has failed (so an
// album's signals are gone by the time its last file is written), every
// signal still kept when the run returns (a stop leaves untaken items), and
// everything when the Signalvorrat ends. Meanwhile each is noted in
// Zwischenregister. One that a killed run left behind is removed when its
// item is converted again (or by the leftover sweep once it is old).
//
// Memory stays flat: signals are written and read in blocks of 4096 frames.
// Thread-safe: the workers of the album pass and of the run share one.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "ConverterKern/audio/Tondatei.h"
#include "ConverterKern/auftrag/Auftrag.h"
#include "ConverterKern/umrechnung/Umrechnung.h"

namespace Auftrag {

class Zwischenhalt;

// The kept signal's location for a result location: "." + result stem +
// ".teil.f32" in the result's folder (shortened like zwischenpfad).
std::string signalpfad(const std::string& ergebnisPfad);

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
  // The room a signal must leave free on its file system (for the results
  // and everyone else): 1 GiB, or a twentieth of the file system when that
  // is more.
  static uint64_t reserve(uint64_t gesamt);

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
  // kept changes nothing but the speed of the run.
  Umrechnung::Ergebnis missUndBehalte(const std::string& quelle, const std::string& ergebnisPfad, double faktor,
                                      const Umrechnung::Fortschritt& fortschritt = {});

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
  };
  Stand stand() const;

 private:
  struct Behalten {
    std::unique_ptr<Zwischenhalt> halt;
    double faktor = 0;
    Dateistand stand;
    Umrechnung::Vorlage vorlage;
    uint64_t bytes = 0;
  };
  class Aufnahme;

  // Room for a signal of `bytes` in `ordner`: reserves it until freigeben.
  bool reserviere(const std::string& ordner, uint64_t bytes, dev_t& geraet);
  void freigeben(dev_t geraet, uint64_t bytes);
  void nimmAuf(const std::string& quelle, std::unique_ptr<Behalten> b);
  std::unique_ptr<Behalten> nimmHeraus(const std::string& quelle);

  Platzfrage platz_;
  int hoechstensOffen_;
  mutable std::mutex schloss_;
  std::map<std::string, std::unique_ptr<Behalten>> behalten_;  // by source path
  std::map<dev_t, uint64_t> unterwegs_;  // bytes reserved by signals being written, per file system
  int unterwegsAnzahl_ = 0;
  Stand stand_;
};

}  // namespace Auftrag
