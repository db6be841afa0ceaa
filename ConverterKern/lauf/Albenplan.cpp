/*
 * Hands out the work of an album run as a small state machine per unit, all under one mutex.
 * Workers loop on naechste, which picks a task and moves a unit from wartet to nehmen; their
 * reports through genommen, gedehnt and geschrieben move the unit on and wake those waiting. The
 * counters offen and fehlt decide when a phase is over, so a task handed out must be reported
 * exactly once. File indexes are shared by the job lists, the settled flags and the noted sources,
 * while each unit keeps its own cursor, peak and locks.
 */
#include "ConverterKern/lauf/Albenplan.h"

#include <algorithm>

#include "ConverterKern/umrechnung/Umrechnung.h"

namespace Auftrag {

namespace {

using Uhr = std::chrono::steady_clock;

// How long a worker waits for a task before it looks at the stop request
// again.
constexpr auto kWarten = std::chrono::milliseconds(200);
// A unit that gave way is tried again after this, and up to twice as long
// (drawn anew each time, so that two runs do not keep meeting).
constexpr int kNochmalMs = 150;

}  // namespace

// The flag vectors are sized from the member liste_, not from the moved-from parameter; this
// relies on liste_ being declared before them in the class.
Albenplan::Albenplan(std::vector<Posten> liste, std::vector<Posten> posten, std::vector<Einheit> einheiten,
                     uint64_t grenze)
    : liste_(std::move(liste)),
      posten_(std::move(posten)),
      erledigt_(liste_.size(), 0),
      quellstaende_(liste_.size()),
      ohnePlatz_(liste_.size(), 0),
      grenze_(grenze),
      zufall_(static_cast<unsigned>(Uhr::now().time_since_epoch().count())) {
  einheiten_.reserve(einheiten.size());
  for (Einheit& e : einheiten) {
    Stand s;
    s.einheit = std::move(e);
    einheiten_.push_back(std::move(s));
  }
}

// A unit still in nehmen counts already, since its stretches are about to follow; one with an
// earlier gain skips the pass and adds no signals.
bool Albenplan::haeltSignale(const Stand& s) const {
  return !s.einheit.frueher && (s.phase == Phase::nehmen || s.phase == Phase::dehnen || s.phase == Phase::schreiben);
}

// The test on offen matters after a stop: a unit left in dehnen with no task out yields nothing
// more, and counting it would keep the workers waiting forever.
bool Albenplan::inArbeit(const Stand& s) const {
  return (s.phase == Phase::nehmen || s.phase == Phase::dehnen || s.phase == Phase::schreiben) && s.offen > 0;
}

void Albenplan::schreibphase(Stand& s) {
  s.phase = Phase::schreiben;
  // The cursor served the pass list until now and starts over for the list of files to write.
  s.naechster = 0;
  s.offen = 0;
  const bool offenBleibt = std::any_of(s.einheit.schreiben.begin(), s.einheit.schreiben.end(),
                                       [&](size_t i) { return !erledigt_[i]; });
  // With everything settled no writing report would ever come to close the unit, so it is closed
  // here.
  if (!offenBleibt) s.phase = Phase::fertig;
}

// Moves the cursor although the plan is const. With files {4, 5, 6} and 4 settled, it goes from 0
// to 1 and the answer is false; gibAus then hands out 5.
bool Albenplan::alleVergeben(Stand& s, const std::vector<size_t>& dateien) const {
  while (s.naechster < dateien.size() && erledigt_[dateien[s.naechster]]) ++s.naechster;
  return s.naechster >= dateien.size();
}

// Requires that alleVergeben has just returned false under the same lock; otherwise the cursor may
// be past the end or on a settled file.
Albenplan::Aufgabe Albenplan::gibAus(Stand& s, size_t einheit, const std::vector<size_t>& dateien, Aufgabe::Art art) {
  Aufgabe a;
  a.art = art;
  a.einheit = einheit;
  a.index = dateien[s.naechster++];
  a.quellstand = quellstaende_[a.index];
  ++s.offen;
  return a;
}

std::optional<Albenplan::Aufgabe> Albenplan::nimmSchreiben() {
  for (size_t u = 0; u < einheiten_.size(); ++u) {
    Stand& s = einheiten_[u];
    if (s.phase != Phase::schreiben) continue;
    if (alleVergeben(s, s.einheit.schreiben)) {
      // While tasks are still out the unit stays in schreiben, and the report of the last one
      // closes it.
      if (s.offen == 0) s.phase = Phase::fertig;
      continue;
    }
    Aufgabe a = gibAus(s, u, s.einheit.schreiben, Aufgabe::Art::schreiben);
    a.posten = liste_[a.index];
    // Without a pass no stretch has announced the file, so the writing task does.
    a.sagtBeginn = s.einheit.frueher.has_value() || s.einheit.pass.empty();
    a.ausSignalen = !a.sagtBeginn;
    // An earlier gain wins over the measured peak; mitSpitze tells a peak of 0 from no measurement
    // at all, which gives no gain.
    a.gain = s.einheit.frueher ? s.einheit.frueher
                               : (s.mitSpitze ? std::optional(Umrechnung::daempfungFuer(s.spitze)) : std::nullopt);
    a.ohnePlatz = ohnePlatz_[a.index];
    return a;
  }
  return std::nullopt;
}

std::optional<Albenplan::Aufgabe> Albenplan::nimmDehnen() {
  for (size_t u = 0; u < einheiten_.size(); ++u) {
    Stand& s = einheiten_[u];
    if (s.phase != Phase::dehnen || alleVergeben(s, s.einheit.pass)) continue;
    Aufgabe a = gibAus(s, u, s.einheit.pass, Aufgabe::Art::dehnen);
    a.posten = posten_[a.index];
    // The intent is read from liste_, where duplicates are marked, while the task itself carries
    // the item as decided.
    a.wirdGeschrieben = liste_[a.index].absicht == Absicht::umrechnen;
    a.sagtBeginn = a.wirdGeschrieben;
    return a;
  }
  return std::nullopt;
}

std::optional<Albenplan::Aufgabe> Albenplan::beginne(Uhr::time_point jetzt, uint64_t behalten,
                                                      std::optional<Uhr::time_point>& frueheste) {
  // Reaching the bound exactly already holds back new units. The second condition keeps the run
  // moving: if no unit holds signals, waiting for the bytes to shrink could last forever.
  if (behalten >= grenze_ && std::any_of(einheiten_.begin(), einheiten_.end(),
                                         [this](const Stand& s) { return haeltSignale(s); }))
    return std::nullopt;
  for (size_t u = 0; u < einheiten_.size(); ++u) {
    Stand& s = einheiten_[u];
    if (s.phase != Phase::wartet) continue;
    if (s.nochmalAb > jetzt) {
      if (!frueheste || s.nochmalAb < *frueheste) frueheste = s.nochmalAb;
      continue;
    }
    s.phase = Phase::nehmen;
    // The take-up is a single task; counting it keeps idle workers waiting for its outcome instead
    // of ending.
    s.offen = 1;
    Aufgabe a;
    a.art = Aufgabe::Art::nehmen;
    a.einheit = u;
    for (size_t i : s.einheit.schreiben) a.dateien.emplace_back(i, liste_[i]);
    return a;
  }
  return std::nullopt;
}

Albenplan::Zug Albenplan::naechste(bool halt, uint64_t behalten) {
  std::unique_lock<std::mutex> h(schloss_);
  // The stop sticks: a later call with `halt` false does not lift it.
  if (halt) angehalten_ = true;
  // Asked for even after a stop, unlike the two steps below, so that units in their writing phase
  // are completed.
  std::optional<Aufgabe> a = nimmSchreiben();
  const Uhr::time_point jetzt = Uhr::now();
  std::optional<Uhr::time_point> frueheste;
  if (!a && !angehalten_) a = nimmDehnen();
  if (!a && !angehalten_) a = beginne(jetzt, behalten, frueheste);
  if (a) return Zug{Zug::Art::aufgabe, std::move(*a)};

  // Tasks may still come from a unit whose tasks are in work, or from one
  // that is still to be begun.
  bool nochWas = false;
  for (const Stand& s : einheiten_) {
    if (inArbeit(s) || (!angehalten_ && s.phase == Phase::wartet)) nochWas = true;
  }
  if (!nochWas) return Zug{Zug::Art::ende, {}};
  Uhr::time_point bis = jetzt + kWarten;
  // A unit due again in 50 ms shortens the 200 ms wait to 50.
  if (frueheste && *frueheste < bis) bis = *frueheste;
  // Releases the lock while waiting. Whatever ends the wait, the worker is sent back to ask again,
  // so a spurious wake-up does no harm.
  weiter_.wait_until(h, bis);
  return Zug{Zug::Art::warten, {}};
}

Albenplan::Genommen Albenplan::genommen(size_t einheit, Nahme nahme) {
  Genommen g;
  {
    std::lock_guard<std::mutex> h(schloss_);
    Stand& s = einheiten_[einheit];
    s.offen = 0;
    if (nahme.ausgewichen) {
      s.phase = Phase::wartet;
      // The remainder lies in 0 to 150, so the delay is 150 to 300 ms.
      s.nochmalAb = Uhr::now() + std::chrono::milliseconds(kNochmalMs + static_cast<int>(zufall_() % (kNochmalMs + 1)));
      g.erstesAusweichen = !s.gewichen;
      s.gewichen = true;
      // Nothing left but units another run holds: the run waits for it.
      const bool nurWarten = std::all_of(einheiten_.begin(), einheiten_.end(), [](const Stand& e) {
        return e.phase == Phase::fertig || e.phase == Phase::liegt || (e.phase == Phase::wartet && e.gewichen);
      });
      if (nurWarten && !angehalten_ && !wartenGesagt_) g.wartetNur = wartenGesagt_ = true;
    } else {
      for (auto& [i, stand] : nahme.quellstaende) quellstaende_[i] = stand;
      // Must come before the phase is chosen: schreibphase and the count of missing files both
      // read these flags.
      for (size_t i : nahme.erledigt) erledigt_[i] = 1;
      for (auto& sperre : nahme.sperren) s.sperren.push_back(std::move(sperre));
      if (s.einheit.frueher || s.einheit.pass.empty()) {
        schreibphase(s);
      } else {
        s.phase = Phase::dehnen;
        s.naechster = 0;
        s.fehlt = static_cast<size_t>(std::count_if(s.einheit.pass.begin(), s.einheit.pass.end(),
                                                    [&](size_t i) { return !erledigt_[i]; }));
        // With the whole pass settled no gedehnt would follow to move the unit on.
        if (s.fehlt == 0) schreibphase(s);
      }
    }
  }
  weiter_.notify_all();
  return g;
}

// Leaves offen and fehlt alone: the task itself is still to be reported through gedehnt.
Deskriptor Albenplan::erledige(size_t einheit, size_t index) {
  std::lock_guard<std::mutex> h(schloss_);
  erledigt_[index] = 1;
  return gibSperre(einheiten_[einheit], index);
}

// Moves the lock out, so a second call for the same index, like one for a file without a lock,
// returns a default Deskriptor.
Deskriptor Albenplan::gibSperre(Stand& s, size_t index) {
  Deskriptor sperre;
  for (auto it = s.sperren.begin(); it != s.sperren.end(); ++it) {
    if (it->first != index) continue;
    sperre = std::move(it->second);
    s.sperren.erase(it);
    break;
  }
  return sperre;
}

int Albenplan::gedehnt(size_t einheit, size_t index, std::optional<float> spitze, bool aufgegeben, bool ohnePlatz) {
  int zahl = 0;
  {
    std::lock_guard<std::mutex> h(schloss_);
    Stand& s = einheiten_[einheit];
    --s.offen;
    if (ohnePlatz) ohnePlatz_[index] = 1;
    // fehlt stays above zero here, which keeps the unit in dehnen, where liegengeblieben finds it.
    if (aufgegeben) {
      // The stop came in the middle of this file: what the unit stretched
      // before stays, the unit is not written.
      angehalten_ = true;
    } else {
      if (spitze) {
        // The loudest file sets the album's gain: peaks 0.8, 1.3 and 0.9 leave 1.3.
        s.spitze = std::max(s.spitze, *spitze);
        s.mitSpitze = true;
      }
      zahl = ++gepasst_;
      if (s.fehlt > 0) --s.fehlt;
      // This also happens after a stop, so an album whose last stretches still come in is written.
      if (s.fehlt == 0 && s.offen == 0 && s.phase == Phase::dehnen) schreibphase(s);
    }
  }
  weiter_.notify_all();
  return zahl;
}

int Albenplan::speichere(size_t index, const Posten& ergebnis) {
  std::lock_guard<std::mutex> h(schloss_);
  liste_[index] = ergebnis;
  return ++fertigGezaehlt_;
}

Deskriptor Albenplan::geschrieben(size_t einheit, size_t index, bool aufgegeben) {
  Deskriptor sperre;
  {
    std::lock_guard<std::mutex> h(schloss_);
    Stand& s = einheiten_[einheit];
    --s.offen;
    sperre = gibSperre(s, index);
    if (aufgegeben) {
      // A unit that stretches as it writes (no pass) stops with the file it
      // gave up; a unit written from its pass is never given up.
      angehalten_ = true;
      // Reports of the unit's other files still arrive, but no longer turn it to fertig, and
      // nimmSchreiben passes it over.
      s.phase = Phase::liegt;
    } else if (s.phase == Phase::schreiben && s.offen == 0 && alleVergeben(s, s.einheit.schreiben)) {
      s.phase = Phase::fertig;
    }
  }
  weiter_.notify_all();
  return sperre;
}

std::vector<Posten> Albenplan::ergebnis() {
  std::lock_guard<std::mutex> h(schloss_);
  return liste_;
}

// Lists the unsettled files of the whole pass, stretched or not; units never begun are left out.
std::vector<size_t> Albenplan::liegengeblieben() {
  std::lock_guard<std::mutex> h(schloss_);
  std::vector<size_t> aus;
  for (const Stand& s : einheiten_) {
    if (s.phase != Phase::dehnen) continue;
    for (size_t i : s.einheit.pass)
      if (!erledigt_[i]) aus.push_back(i);
  }
  return aus;
}

}  // namespace Auftrag
