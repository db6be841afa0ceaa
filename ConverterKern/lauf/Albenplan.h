#pragma once
// Albenplan: who does what next in the album-by-album run
// (fuehreAlbenweiseAus). It holds the run's shared state and nothing else:
// the job list, the units and their progress, the source locks the run holds;
// the workers ask it for their next task, do the task without it, and report
// what came of it.
//
// A unit is an album (or one file without album). Its way:
//   wartet   not begun; or it gave way to another run and is tried again later
//   nehmen   a worker takes up the sources of all its files together (or,
//            when another run holds one of them, none: the unit gives way)
//   dehnen   its files are stretched, their signals kept (the album pass);
//            a file whose source is not what was decided any more is
//            settled then (erledige) and not written
//   schreiben  its results are written with the album's gain
//   fertig
// A unit with results of an earlier run in place (`frueher`) has no pass:
// it goes from nehmen straight to schreiben.
//
// Who gets which task: writing comes first (it frees disk and brings
// results), then the stretches of the units under way, in the units' order;
// a worker that finds neither begins the next unit. So units run side by
// side as far as the workers go, a folder of single files as much as one
// large album: a unit is begun exactly when a worker would idle otherwise.
// What bounds the signals kept on disk is their bytes, not the number of
// units: a new unit is begun only while the signals kept take less than
// `grenze` bytes, or while no unit holds any (one unit is always under
// way); the stretches in work when the bound is reached still come in. An
// album's gain comes from all its tracks: its results are handed out once
// every file of its pass is stretched, all of them ahead of every stretch
// not yet begun, so that an album is written together.
//
// After a stop no unit is begun and nothing more stretched; a unit in its
// writing phase is still written, a unit stopped in its pass keeps what it
// stretched (liegengeblieben).
//
// Two runs of one job never wait on each other: a run holds the sources of a
// unit from its take-up until each file's result is stored, takes them
// without waiting and in one order (by path), and never waits for anything
// while it holds them; a unit that finds one of them held gives way and
// comes back later. When nothing but such units is left, the run only
// waits (said once).
//
// Lock order: the plan's lock is the innermost lock of the run. It is held
// only inside the member functions below, never while a task runs, a
// listener is called or a file is opened, locked or removed, and no other
// lock is taken while it is held. (Source locks are taken by the worker
// before it reports a take-up; released locks are handed back to the worker,
// which closes them. The bytes of the kept signals come with the worker's
// question, read from the Signalvorrat before it.) Everything the plan holds
// is read and changed under that lock only; a task carries copies of what
// it needs.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ConverterKern/auftrag/Auftrag.h"
#include "TovraneCore/plattform/Deskriptor.h"

namespace Auftrag {

class Albenplan {
 public:
  // One unit as the run sees it before it begins.
  struct Einheit {
    std::vector<size_t> pass;       // files the album pass stretches (duplicate targets too), by index
    std::vector<size_t> schreiben;  // files converted, by index
    std::optional<float> frueher;   // the gain earlier results of the album were made with: no pass
  };

  // One task for a worker.
  struct Aufgabe {
    enum class Art { nehmen, dehnen, schreiben };
    Art art = Art::nehmen;
    size_t einheit = 0;
    // nehmen: the unit's files to convert, as they stand in the job now.
    std::vector<std::pair<size_t, Posten>> dateien;
    // dehnen, schreiben: the file.
    size_t index = 0;
    Posten posten;                // dehnen: as decided; schreiben: as it stands in the job now
    bool wirdGeschrieben = false;  // dehnen: the file gets a result (it is no duplicate target)
    bool sagtBeginn = false;       // this task begins the file's work
    // dehnen, schreiben: the source as the run took it on (as decided, or as
    // it lay at the take-up when the decision noted nothing): a source that
    // is not so any more is not converted.
    std::optional<Dateistand> quellstand;
    std::optional<float> gain;     // schreiben: the album's gain
    bool ausSignalen = false;      // schreiben: from the signals of the pass (finished work: never given up)
    // schreiben: its signal was not kept for want of room on its file system
    // (it is stretched again).
    bool ohnePlatz = false;
  };

  // What a worker gets when it asks: a task, nothing yet (ask again after
  // looking at the stop request), or the end of the run for it.
  struct Zug {
    enum class Art { aufgabe, warten, ende };
    Art art = Art::ende;
    Aufgabe aufgabe;
  };

  // What came of a take-up.
  struct Nahme {
    bool ausgewichen = false;  // another run holds a source: nothing is held, the unit gives way
    std::vector<size_t> erledigt;  // files settled at the take-up (stored by the worker): not converted
    std::vector<std::pair<size_t, Deskriptor>> sperren;  // locks now held on the other files' sources
    std::vector<std::pair<size_t, Dateistand>> quellstaende;  // the other files' sources as taken on
  };
  // What a take-up tells the worker.
  struct Genommen {
    bool erstesAusweichen = false;  // the unit gave way for the first time (said once)
    // Every unit left gave way to another run: the run only waits now (said
    // once in the run).
    bool wartetNur = false;
  };

  // `liste`: the job as the run returns it unless a file is stored
  // (duplicates marked); `posten`: the job as decided; the units in the
  // order they are begun; `grenze`: the bytes of kept signals from which no
  // further unit is begun while another holds signals.
  Albenplan(std::vector<Posten> liste, std::vector<Posten> posten, std::vector<Einheit> einheiten,
            uint64_t grenze = signalGrenze);

  // The bound of fuehreAlbenweiseAus: 4 GiB of kept signals (the file
  // system's own room is the Signalvorrat's to watch).
  static constexpr uint64_t signalGrenze = uint64_t(4) << 30;

  // The next task. `halt`: a stop was asked for (from now on nothing is
  // begun or stretched). `behalten`: the bytes of the signals the run keeps
  // now (Signalvorrat::Stand::bytes; asked before, not under the plan's
  // lock). Waits a little when there is nothing to do yet.
  Zug naechste(bool halt, uint64_t behalten = 0);

  // A take-up is over.
  Genommen genommen(size_t einheit, Nahme nahme);
  // A file of the pass is settled while its unit is stretched (its source
  // changed): its outcome is stored by the worker first, it is not written,
  // and the lock on its source comes back for the worker to release.
  Deskriptor erledige(size_t einheit, size_t index);
  // A file of the pass is done: its peak (none when it could not be
  // measured), or given up; `ohnePlatz`: its signal was not kept for want of
  // room. The number of files the pass has examined so far (0 for one given
  // up).
  int gedehnt(size_t einheit, size_t index, std::optional<float> spitze, bool aufgegeben, bool ohnePlatz = false);
  // Stores a file's outcome in the job list; the running count of files
  // finished.
  int speichere(size_t index, const Posten& ergebnis);
  // A file's writing is over (its outcome stored, unless it was given up).
  // Returns the lock on its source, for the worker to release.
  Deskriptor geschrieben(size_t einheit, size_t index, bool aufgegeben);

  // After the workers: the job list, and the files of units stopped in their
  // pass, whose finished stretches wait for a later run.
  std::vector<Posten> ergebnis();
  std::vector<size_t> liegengeblieben();

 private:
  // As above; `liegt`: a unit without a pass whose writing was given up
  // (the files not yet handed out stay untaken).
  enum class Phase { wartet, nehmen, dehnen, schreiben, fertig, liegt };
  struct Stand {
    Einheit einheit;
    Phase phase = Phase::wartet;
    std::chrono::steady_clock::time_point nochmalAb{};  // a unit that gave way: not before then
    bool gewichen = false;  // gave way before (said once)
    size_t naechster = 0;   // next index of the phase's list to hand out
    size_t offen = 0;       // tasks of the phase handed out and not yet done
    size_t fehlt = 0;       // dehnen: files of the pass not yet stretched
    float spitze = 0;
    bool mitSpitze = false;
    std::vector<std::pair<size_t, Deskriptor>> sperren;
  };

  std::optional<Aufgabe> nimmSchreiben();
  std::optional<Aufgabe> nimmDehnen();
  std::optional<Aufgabe> beginne(std::chrono::steady_clock::time_point jetzt, uint64_t behalten,
                                 std::optional<std::chrono::steady_clock::time_point>& frueheste);
  void schreibphase(Stand& s);
  // Skips the files settled at the take-up; true when every file of the
  // list is handed out.
  bool alleVergeben(Stand& s, const std::vector<size_t>& dateien) const;
  // The list's next file as a task of the unit.
  Aufgabe gibAus(Stand& s, size_t einheit, const std::vector<size_t>& dateien, Aufgabe::Art art);
  bool haeltSignale(const Stand& s) const;
  // Takes the lock on the file's source out of the unit.
  static Deskriptor gibSperre(Stand& s, size_t index);
  bool inArbeit(const Stand& s) const;

  std::mutex schloss_;
  std::condition_variable weiter_;
  std::vector<Posten> liste_;
  const std::vector<Posten> posten_;
  std::vector<Stand> einheiten_;
  std::vector<char> erledigt_;   // by index: settled at the take-up or in the pass
  std::vector<std::optional<Dateistand>> quellstaende_;  // by index: the source as taken on
  std::vector<char> ohnePlatz_;  // by index: its signal was not kept for want of room
  const uint64_t grenze_;
  bool angehalten_ = false;
  bool wartenGesagt_ = false;
  int gepasst_ = 0;
  int fertigGezaehlt_ = 0;
  std::minstd_rand zufall_;
};

}  // namespace Auftrag
