#pragma once
// The run of a job, album by album (fuehreAlbenweiseAus, the way every
// front end runs a job): every item decided for conversion is shifted on
// worker threads into a hidden intermediate file beside its source, checked,
// tagged, labelled, dated and moved into place, all tracks of an album with
// one gain from the album's largest peak. Also the per-album attenuation on
// its own (daempfungJeAlbum, for the --spitzen tool) and one conversion
// (fuehreAus).
//
// These operations block the calling thread until their workers are done and
// never throw: every problem of one file ends up in that file's item.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ConverterKern/auftrag/Auftrag.h"

namespace Auftrag {

class Signalvorrat;

// Album key (albumkennung) -> linear gain in Begrenzer::hoechsteDaempfung ... 1.
using Daempfungen = std::map<std::string, float>;

// Number of processors this process may run on (its CPU affinity mask)
// minus one, at least 1.
int empfohleneGleichzeitigkeit();

// ---------------------------------------------------------------------------
// Per-album attenuation.

// Progress of the pass: entries done so far, entries in the pass. Called on
// worker threads, concurrently, after every entry.
using DaempfungsFortschritt = std::function<void(int fertig, int gesamt)>;
// True when the run is to stop; asked before a worker takes its next item.
using Abbrechen = std::function<bool()>;

// A measure-only conversion of every umrechnen item (factor zielA4 / source
// pitch) on parallel workers; the largest shifted peak of each album becomes
// that album's gain (1 up to a peak of 1, else max(0.999 / peak,
// Begrenzer::hoechsteDaempfung)). Albums without any peak have no entry.
// The --spitzen tool reports these gains; a run computes each album's gain in
// its own pass (fuehreAlbenweiseAus) with the same rule.
// An album with results of an earlier run in place (fruehereAlbumDaempfungen)
// keeps the attenuation they were made with, so that an album converted in
// several runs sounds as if converted in one; its tracks are not measured.
Daempfungen daempfungJeAlbum(const std::vector<Posten>& posten, const Einstellungen& einstellungen,
                             const DaempfungsFortschritt& fortschritt = {});
// The same with a given number of workers (at most the number of entries,
// at least 1; none: empfohleneGleichzeitigkeit()) and a stop request: once
// `abbrechen` says so, the workers take no further entry and the gains come
// from the entries measured so far (a throwing `abbrechen` counts as a stop).
Daempfungen daempfungJeAlbum(const std::vector<Posten>& posten, const Einstellungen& einstellungen,
                             const DaempfungsFortschritt& fortschritt, std::optional<int> gleichzeitig,
                             const Abbrechen& abbrechen = {});
// The album attenuation recorded by results already in place: for every item
// that is such a result (bereitsUmgestimmt) or whose marked result lies at its
// place (zielVorhanden; beside it or in the library), the gain in its
// provenance data made for this target. Results without one (older versions,
// files without an album) give nothing; results of one album that disagree
// give the stronger attenuation.
Daempfungen fruehereAlbumDaempfungen(const std::vector<Posten>& posten, const Einstellungen& einstellungen);

// The gain stored under the item's album key, or none.
std::optional<float> daempfung(const Posten& fuer, const Daempfungen& aus);

// ---------------------------------------------------------------------------
// The run.

using Beginnt = std::function<void(const Posten&)>;
// Running count of finished items (1, 2, ... across all workers; calls may
// arrive out of count order) and the finished item as stored.
using Beendet = std::function<void(int fertig, const Posten&)>;
// The converted item in, the item to store in its place out.
using Nachbehandlung = std::function<Posten(const Posten&)>;
// Item identity and its progress 0 ... 1 in the current pass.
using FortschrittJe = std::function<void(const Kennung&, double)>;
// Progress 0 ... 1 of one conversion.
using Fortschritt = std::function<void(double)>;

// The inbox a job empties and its done folder (absolute, normalised).
struct Eingangsweg {
  std::string eingang;
  std::string erledigt;
};

// How a run goes: how many workers convert, and what the run tells its
// caller on the way. Every member may stay empty; set the ones needed by name:
//
//   Auftrag::fuehreAlbenweiseAus(posten, einstellungen,
//                                {.gleichzeitig = 2, .beendet = [&](int fertig, const Posten& p) { ... }});
//
// All callbacks may be called from any worker thread, concurrently. One that
// throws while an item is converted makes that item fehler; a throwing
// `beendet` changes nothing; a throwing `abbrechen` or
// `aufgeben` counts as a stop request.
struct Laufoptionen {
  std::optional<int> gleichzeitig{};  // workers; none: empfohleneGleichzeitigkeit()
  // The workers run below the caller's scheduling priority (Vorrang): a
  // window's run, so that its own thread stays quick while every processor
  // converts. The command line leaves it off.
  bool nachrangig = false;
  Beginnt beginnt{};                  // a worker takes up an item
  Beendet beendet{};                  // an item is finished and stored
  Nachbehandlung nachbehandlung{};    // the converted item in, the item to store out
  FortschrittJe fortschrittJe{};      // progress of the item being converted
  Abbrechen abbrechen{};              // asked before a worker takes its next item
  // Asked while an item is stretched (every few thousand frames): true gives
  // the item up at once (writing from a signal the album pass kept is
  // finished work and goes on). Its intermediate file is removed, nothing is left at
  // the result location, and the item comes back as it went in (umrechnen
  // without ergebnisPfad, not finished: neither nachbehandlung nor beendet is
  // called for it). The command line passes its Ctrl-C here; a window's stop
  // button goes to `abbrechen` and lets the items in work finish.
  Abbrechen aufgeben{};
  Signalvorrat* vorrat{};  // where the album pass keeps its signals; emptied by the run
  // Files the album pass examined so far, files it examines in all.
  DaempfungsFortschritt albumpass{};
  // Another run works on files of this album (its name; a file's name when
  // it has none), so the run takes it up later. Said once per album.
  std::function<void(const std::string& album)> weichtAus{};
  // Every album left is held by another run (one at work, or one that stands
  // still): the run waits, taking them up again every little while, and
  // goes on as soon as they are free. Said once in the run.
  std::function<void()> wartet{};
  // The inbox the job empties. A source another run has moved out of it with
  // its entry, its result filed, counts as done by that run.
  std::optional<Eingangsweg> eingangsweg{};
};

// The album pass and the conversion together, album by album: the files of
// one album (a file without album is a unit of its own) are stretched on all
// workers, their signals kept in `optionen.vorrat` (one is made when none is
// given), the album's gain follows from the largest peak as in
// daempfungJeAlbum, its results are written from the kept signals and the
// signals go. Albums run side by side as far as the workers go (a folder of
// single files keeps every worker busy as one album does); a worker that
// finds nothing to write or stretch begins the next album only while the
// kept signals take less than Albenplan::signalGrenze bytes, so the first
// results exist long before the last album is stretched. Where a file
// system lacks room for a signal (Signalvorrat), that file is stretched a
// second time when it is written, and the first item this happens to says
// so in its note. An album with results of an earlier run
// (fruehereAlbumDaempfungen) keeps their gain and is converted without a
// pass. Results are sample for sample those of fuehreAus with the album's
// gain.
//
// The sources of an album's files are taken up together, without waiting:
// when another run (of the same job, say) holds one of them, the album gives
// way (`weichtAus`) and is taken up again later, so that two runs never wait
// on each other (once nothing but such albums is left, the run says that it
// waits, `wartet`); a file another run has finished meanwhile is stored as
// not to be converted (zielVorhanden, also when that run replaced it in
// place). A source that is not what was decided any more (its state noted
// by the decision, else as the take-up found it) is not converted with that
// decision: checked at the take-up, before and after its stretch, before
// its writing pass and before its result takes its place, it fails with
// fehler.quelleGeaendert, and what was stretched of it goes.
// Signals an earlier, stopped run kept (Signalvorrat::uebernimm) are used
// instead of stretching those files again, and their albums come first.
//
// Per item, `beginnt` comes when its work begins (its stretch), its progress
// covers stretch and writing, `beendet` when it is stored. `abbrechen` stops
// stretching: albums whose pass is complete are still written; the others
// keep what they stretched for a later run (Signalvorrat::bewahreAuf) and
// their items stay untaken. `aufgeben` gives up the stretches in work at once
// (a written album is never given up).
std::vector<Posten> fuehreAlbenweiseAus(std::vector<Posten> posten, const Einstellungen& einstellungen,
                                        const Laufoptionen& optionen = {});

// Converts one item into its result beside the source (through a hidden
// intermediate file) and returns the updated item: umrechnen with
// ergebnisPfad, or fehler / zielVorhanden with the reason (also fehler when
// the source is not as the item's quellstand says, before the conversion
// or once it is done). Never throws.
Posten fuehreAus(const Posten& posten, const Einstellungen& einstellungen,
                 std::optional<float> daempfung = std::nullopt, const Fortschritt& fortschritt = {});

// The hidden intermediate file of a result location: "." + result stem +
// ".teil." + result extension in the result's folder. When that name would
// exceed hoechsteNamenslaenge bytes, the stem is cut at a UTF-8 character
// boundary and marked with "~" and 8 hex digits of the full stem, so that
// different long names keep different intermediates.
std::string zwischenpfad(const std::string& ergebnisPfad);

// An item that holds a finished conversion: umrechnen with an ergebnisPfad.
// An umrechnen item without one was never converted (a stopped run).
bool istUmgerechnet(const Posten& posten);

}  // namespace Auftrag
