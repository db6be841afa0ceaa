#pragma once
// Durchlauf: the whole road of one conversion job, the same for every front
// end. The command line and the window describe what is to be done (a
// Durchlaufplan), hand in a Laufbeobachter and get the outcome; the order of
// the steps is kept here alone:
//
//   scan and decide (unless the items are decided already), leftover sweep,
//   half-done replacements completed, album pass and conversion (each result
//   replacing its filed original when asked), filing, notice of new files,
//   cue sheets, companion pictures, inbox emptying, report text.
//
// A dry run is the same road up to the decision, then the report: it finds
// and decides exactly what the run would (unreadable sub-folders as error
// items, the backup roots left out, a result name wanted twice, the same
// refusals) and writes nothing.
//
// The observer hears of every step as it happens, on the thread that does
// it (the conversion's events come from its worker threads, concurrently).
//
// A stop (Laufbeobachter::halt) begins nothing new: no file is measured or
// taken up, nothing more stretched, no filing or inbox step follows. Albums
// whose files were all stretched are still written, cue sheets and pictures
// still follow the results there are, and the stretches of an album not yet
// complete wait hidden for the next run, which goes on from them.
#include <optional>
#include <string>
#include <vector>

#include "ConverterKern/ablage/Beiwerk.h"
#include "ConverterKern/ablage/Cue.h"
#include "ConverterKern/ablage/EinpflegenLauf.h"
#include "ConverterKern/ablage/Ersetzen.h"
#include "ConverterKern/ablage/Wurzeln.h"
#include "ConverterKern/auftrag/Auftrag.h"
#include "ConverterKern/lauf/AuftragEntscheidung.h"
#include "ConverterKern/lauf/AuftragEingang.h"

namespace Auftrag {

// What one run is asked to do. The library lives in one place,
// `einstellungen.einpflegenNach`: the run files into it, or with `ersetzen`
// replaces its filed originals in place (and files nothing); either way the
// results are labelled from beside it and the scan never enters its backup.
struct Durchlaufplan {
  Einstellungen einstellungen{};              // passed to every step; einpflegenNach: the library
  std::string ordner{};                       // the job's folder: scanned when `posten` is absent; the report's folder
  std::vector<std::string> quellen{};         // the folders and files scanned instead of `ordner` (a choice of several)
  std::optional<std::vector<Posten>> posten{};  // the items, decided already (by a dry run); none: scan and decide
  Messer messer{};                            // how the decision measures; empty: Messung::miss
  bool ersetzen = false;                      // replace the library's filed originals instead of filing into it
  std::optional<std::string> sicherung{};     // their backup root; none: Ersetzen::sicherungswurzel
  std::optional<std::string> eingang{};       // inbox emptied into `erledigt` after the run
  std::optional<std::string> erledigt{};
  std::optional<int> gleichzeitig{};          // workers; none: empfohleneGleichzeitigkeit()
  bool nachrangig = false;                    // the conversion's workers below the caller's priority (a window)
  bool probelauf = false;                     // scan and decide only, then the dry run's report
};

// The roots of the plan as the steps use them (Ablage::pruefeWurzeln): the
// library as the filing or the replacing library, the backup root only with
// `ersetzen`, the done folder only with an inbox. Also refused: a pitch
// given by hand for the sources (quelleVonHandHz) whose factor to the
// target the stretcher cannot apply (Umrechnung::faktorUmsetzbar). Reads the
// file system, changes nothing; the window asks it before it starts a run.
Ablage::Wurzelpruefung pruefeWurzeln(const Durchlaufplan& plan);

// Hears of a run. Every member has an empty default; a front end overrides
// what it shows. The conversion's events (albumpass, weichtAus,
// wartetAufAnderenLauf, beginnt, fortschritt, beendet, ersetzt) come from
// worker threads, concurrently; all others from the thread that called
// durchlaufe, never under a lock of the run. A listener that throws does not
// stop the run, but the run fails (Durchlaufergebnis::versagt names the
// first such failure); a stop request that throws counts as a stop.
class Laufbeobachter {
 public:
  virtual ~Laufbeobachter() = default;

  // True once the run is to stop: nothing new is begun (no file measured or
  // taken up, no later step), and the report shows what was finished.
  virtual bool halt() { return false; }
  // True when the conversions in work are given up too (their intermediates
  // go); asked while they run. False lets them finish.
  virtual bool aufgeben() { return false; }

  virtual void gemessen(int /*fertig*/, int /*gesamt*/) {}           // the decision, file by file
  // The items the list has gained, in list order: after each file decided
  // that file's item, the first time headed by the error items of the
  // folders that could not be read (alone when no file was found); after a
  // stop the files not measured, as not examined.
  virtual void aufgenommen(const std::vector<Posten>& /*neue*/, int /*fertig*/, int /*gesamt*/) {}
  virtual void entschieden(const std::vector<Posten>& /*posten*/) {}  // every file decided
  // Leftovers of an aborted run removed: before the conversion, and again
  // when the inbox is emptied and its entries held further ones.
  virtual void resteWeggeraeumt(int /*anzahl*/) {}
  virtual void albumpass(int /*fertig*/, int /*gesamt*/) {}           // files the album pass examined
  // Another run works on files of this album (its name, or a file's name),
  // so this run takes it up later.
  virtual void weichtAus(const std::string& /*album*/) {}
  // Every album left is held by another run: this run waits for it, and
  // goes on once they are free. Once in a run.
  virtual void wartetAufAnderenLauf() {}
  virtual void umrechnenBeginnt(int /*gesamt*/) {}                    // the conversion begins; items to convert
  virtual void beginnt(const Posten& /*posten*/) {}
  virtual void fortschritt(const Kennung& /*id*/, double /*anteil*/) {}
  virtual void beendet(int /*fertig*/, int /*gesamt*/, const Posten& /*posten*/) {}
  // A filed original replaced (or not, with the reason), in the run or
  // completed from an interrupted one.
  virtual void ersetzt(const Posten& /*posten*/, const Ersetzen::Getauscht& /*getauscht*/) {}
  virtual void ersetzungen(int /*ersetzt*/, int /*liegengeblieben*/, const std::string& /*sicherung*/) {}
  virtual void warnung(const std::string& /*text*/) {}  // about the library, before filing
  virtual void eingepflegt(const Posten& /*posten*/, const Einpflegen::Ergebnis& /*ergebnis*/) {}
  virtual void einpflegenVorbei(int /*eingepflegt*/, int /*uebersprungen*/) {}
  virtual void ausgelassen(const std::string& /*hinweis*/) {}  // a path the notice file could not hold
  virtual void cue(const Cue::Ergebnis& /*ergebnis*/) {}
  virtual void bild(const Einpflegen::Mitgenommen& /*mitgenommen*/) {}
  virtual void eingang(const Geraeumt& /*geraeumt*/) {}
};

// The outcome of a run.
struct Durchlaufergebnis {
  std::vector<Posten> posten;        // every item in the job's order, after all steps
  std::vector<Cue::Ergebnis> cues;   // cue sheets written
  std::vector<Geraeumt> geraeumt;    // inbox entries handled
  int gescheitert = 0;               // replacements, filings and inbox moves that failed
  // A stop left something undone: a file not measured or not converted, or
  // the filing or the inbox not done. (A stop after all of it is no stop.)
  bool angehalten = false;
  int aufbewahrt = 0;                // files whose stretch waits for the next run (a stop mid-album)
  bool ordnerUnlesbar = false;       // the job's folder could not be read and nothing was found: nothing was done
  std::string unlesbar;              // then the first place that could not be read
  // The roots, the pattern, the target name or the pitch given by hand
  // refused (pruefeWurzeln): nothing was read or changed. The German reason.
  std::optional<std::string> abgelehnt;
  std::string bericht;               // the report text (of a dry run, with `probelauf`); empty when `versagt` ended the run
  // The run failed inside, not at a file: a step threw what no step folds
  // into an item (the run ended there, with no report), or a listener threw
  // (the run went on). The German line that names it.
  std::optional<std::string> versagt;

  // The run failed for the user: an item ended with `fehler` (a file, or a
  // folder that could not be read), a replacement, a filing or a move out
  // of the inbox failed, or the run failed inside (`versagt`). Exit code 1
  // of the command line, for a dry run too.
  bool fehlgeschlagen() const;
};

// Runs the job the plan describes (with `probelauf`, up to the decision),
// every root (the folder, the library, the backup, inbox and done folders)
// taken absolute and normalised first. Never throws: a failure inside is
// the outcome's `versagt`.
Durchlaufergebnis durchlaufe(const Durchlaufplan& plan, Laufbeobachter& beobachter);

}  // namespace Auftrag
