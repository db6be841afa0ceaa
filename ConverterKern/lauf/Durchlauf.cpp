// The whole road of one job, for every front end.
#include "ConverterKern/lauf/Durchlauf.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "ConverterKern/ablage/Meldung.h"
#include "ConverterKern/ablage/Wurzeln.h"
#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/allgemein/Sprache.h"
#include "ConverterKern/lauf/AuftragLauf.h"
#include "ConverterKern/auftrag/Datenquelle.h"
#include "ConverterKern/bericht/Bericht.h"
#include "ConverterKern/lauf/AuftragReste.h"
#include "ConverterKern/lauf/Signalvorrat.h"
#include "TovraneCore/Dateien.h"
#include "TovraneCore/plattform/Deskriptor.h"

namespace Auftrag {

namespace {

// One run's state shared by its steps and the conversion's workers.
class Fahrt {
 public:
  Fahrt(const Durchlaufplan& plan, Laufbeobachter& beobachter) : plan_(plan), b_(beobachter) {}

  Durchlaufergebnis fahre();

 private:
  // A listener that throws changes nothing.
  template <class F>
  void melde(F&& f) {
    try {
      f();
    } catch (...) {
    }
  }
  // A stop request that cannot be read counts as one.
  bool halt() {
    try {
      return b_.halt();
    } catch (...) {
      return true;
    }
  }
  bool aufgeben() {
    if (!halt()) return false;
    try {
      return b_.aufgeben();
    } catch (...) {
      return true;
    }
  }

  bool pruefeWurzeln();
  bool entscheideAlle();
  void raeumeResteWeg();
  void holeErsetzungenNach();
  Posten ersetze(const Posten& p);
  void halteFest(const Posten& p);
  void rechneUm();
  void pflegeEin();
  void meldeNeueDateien();
  void zieheNach();

  Durchlaufplan plan_;  // its roots normalised by pruefeWurzeln
  std::vector<std::string> sicherungen_;  // backup roots the scan never enters
  Laufbeobachter& b_;
  std::vector<Posten> posten_;
  std::optional<std::string> sicherung_;
  std::mutex schloss_;  // the replacement counters
  int ersetzt_ = 0;
  int liegengeblieben_ = 0;
  // Locks on this run's stored results, held until its filing is over, so
  // that another run over the same files neither files them nor empties
  // their inbox entry meanwhile (under schloss_).
  std::vector<Deskriptor> ergebnissperren_;
  Signalvorrat vorrat_;      // the album pass's signals
  bool ausgelassen_ = false;  // a stop left something undone
  Durchlaufergebnis ergebnis_;
};

// Every root absolute and normalised, once, before anything is read; false
// (with the reason in the outcome) when the roots, the pattern or the target
// name are refused.
bool Fahrt::pruefeWurzeln() {
  const Ablage::Wurzelpruefung p = Ablage::pruefeWurzeln({.quellen = {plan_.ordner},
                                                          .sammlung = plan_.einpflegenIn,
                                                          .ersetzenIn = plan_.ersetzenIn,
                                                          .sicherung = plan_.sicherung,
                                                          .eingang = plan_.eingang,
                                                          .erledigt = plan_.erledigt,
                                                          .muster = plan_.einstellungen.einpflegenMuster,
                                                          .zielName = plan_.einstellungen.zielName,
                                                          .zielAnzeige = plan_.einstellungen.zielAnzeige()});
  if (p.nein) {
    ergebnis_.abgelehnt = p.nein;
    return false;
  }
  const Ablage::Wurzeln& w = p.wurzeln;
  plan_.ordner = w.quellen.front();
  plan_.einpflegenIn = w.sammlung;
  plan_.ersetzenIn = w.ersetzenIn;
  plan_.sicherung = w.sicherung;
  plan_.eingang = w.eingang;
  plan_.erledigt = w.erledigt;
  if (plan_.einstellungen.einpflegenNach)
    plan_.einstellungen.einpflegenNach = Pfad::aufgeloest(*plan_.einstellungen.einpflegenNach);
  // The backups of this run's libraries hold originals: never converted again.
  sicherungen_ = Ablage::sicherungswurzeln(w, plan_.einstellungen.zielAnzeige());
  return true;
}

// Every file of the folder decided one after the other; false when the
// folder cannot be read. A sub-folder that cannot be read is an error item
// (so that the inbox keeps the entry that holds it). After a stop, the files
// not measured yet are listed as not examined.
bool Fahrt::entscheideAlle() {
  if (plan_.posten) {
    posten_ = *plan_.posten;
    return true;
  }
  const Sammlung sammlung = sammleGenau({plan_.ordner}, LokalerOrdner(), sicherungen_);
  if (sammlung.wurzelUnlesbar) return false;
  posten_ = fehlerposten(sammlung.unlesbar);
  const int n = static_cast<int>(sammlung.eintraege.size());
  posten_.reserve(posten_.size() + sammlung.eintraege.size());
  for (int i = 0; i < n; ++i) {
    const Eintrag& e = sammlung.eintraege[static_cast<size_t>(i)];
    if (halt()) {
      posten_.push_back(nichtGeprueft(e));
      ausgelassen_ = true;
      continue;
    }
    posten_.push_back(plan_.messer ? entscheide(e, plan_.einstellungen, LokalerOrdner(), plan_.messer)
                                   : entscheide(e, plan_.einstellungen, LokalerOrdner()));
    melde([&] { b_.gemessen(i + 1, n); });
  }
  return true;
}

// Leftovers of an aborted run, in every folder this run writes into.
void Fahrt::raeumeResteWeg() {
  const std::vector<std::string> ordner = schreibordner(
      posten_, plan_.einstellungen,
      {.ersetzenIn = plan_.ersetzenIn, .sicherung = sicherung_, .erledigt = plan_.eingang ? plan_.erledigt : std::nullopt});
  const int weg = raeumeReste(posten_, std::chrono::system_clock::now(), ordner);
  if (weg > 0) melde([&] { b_.resteWeggeraeumt(weg); });
}

// Replacements an interrupted run left half done are completed before the
// rest is converted; they count like the run's own.
void Fahrt::holeErsetzungenNach() {
  for (const auto& [i, t] :
       Ersetzen::holeNach(posten_, plan_.einstellungen, *sicherung_, *plan_.ersetzenIn, [this] { return halt(); })) {
    {
      std::lock_guard<std::mutex> g(schloss_);
      ++(t.grund ? liegengeblieben_ : ersetzt_);
    }
    melde([&] { b_.ersetzt(posten_[i], t); });
  }
}

// The converted item takes the place of its filed original.
Posten Fahrt::ersetze(const Posten& p) {
  if (!plan_.ersetzenIn || !sicherung_) return p;
  const std::optional<Ersetzen::Getauscht> t = Ersetzen::tausche(p, *sicherung_, *plan_.ersetzenIn);
  if (!t) return p;
  Posten q = p;
  {
    std::lock_guard<std::mutex> g(schloss_);
    if (!t->grund) {
      ++ersetzt_;
      q.ergebnisPfad = t->ziel;
    } else {
      ++liegengeblieben_;
      q.haengeBemerkungAn(*t->grund);
    }
  }
  melde([&] { b_.ersetzt(q, *t); });
  return q;
}

// A stored result that the filing will take up: locked until the filing is
// over. The locks are never waited for (another run's check may hold the
// file for a moment: a few tries), and they take at most a quarter of the
// descriptors the process may open (the kept signals take up to half), so
// that the conversion never runs short; beyond that a result is not held.
void Fahrt::halteFest(const Posten& p) {
  if (!plan_.einpflegenIn || p.absicht != Absicht::umrechnen || !p.ergebnisPfad) return;
  static const size_t hoechstens = [] {
    struct rlimit r {};
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return size_t{512};
    return r.rlim_cur > 256 ? static_cast<size_t>((r.rlim_cur - 256) / 4) : size_t{0};
  }();
  {
    std::lock_guard<std::mutex> g(schloss_);
    if (ergebnissperren_.size() >= hoechstens) return;
  }
  for (int versuch = 0; versuch < 20; ++versuch) {
    Deskriptor fd(Dateien::sperre(*p.ergebnisPfad));
    if (fd.offen()) {
      std::lock_guard<std::mutex> g(schloss_);
      ergebnissperren_.push_back(std::move(fd));
      return;
    }
    if (errno != EWOULDBLOCK) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void Fahrt::rechneUm() {
  raeumeResteWeg();
  if (plan_.ersetzenIn && sicherung_) holeErsetzungenNach();
  int gesamt = 0;
  for (const Posten& p : markiereDoppelteZiele(posten_, plan_.einstellungen))
    if (p.absicht == Absicht::umrechnen) ++gesamt;
  if (halt()) {
    if (gesamt > 0) ausgelassen_ = true;
    return;
  }
  melde([&] { b_.umrechnenBeginnt(gesamt); });
  // Album by album: each album's files are stretched once, their signals
  // kept until its results are written from them.
  posten_ = fuehreAlbenweiseAus(
      std::move(posten_), plan_.einstellungen,
      {.gleichzeitig = plan_.gleichzeitig,
       .beginnt = [this](const Posten& p) { melde([&] { b_.beginnt(p); }); },
       .beendet = [this, gesamt](int fertig, const Posten& p) { melde([&] { b_.beendet(fertig, gesamt, p); }); },
       .nachbehandlung =
           [this](const Posten& p) {
             Posten q = ersetze(p);
             halteFest(q);
             return q;
           },
       .fortschrittJe = [this](const Kennung& id, double f) { melde([&] { b_.fortschritt(id, f); }); },
       .abbrechen = [this] { return halt(); },
       .aufgeben = [this] { return aufgeben(); },
       .vorrat = &vorrat_,
       .albumpass = [this](int fertig, int gesamt) { melde([&] { b_.albumpass(fertig, gesamt); }); },
       .weichtAus = [this](const std::string& album) { melde([&] { b_.weichtAus(album); }); },
       .eingangsweg = plan_.eingang && plan_.erledigt ? std::optional(Eingangsweg{*plan_.eingang, *plan_.erledigt})
                                                      : std::nullopt});
  ergebnis_.aufbewahrt = vorrat_.stand().aufbewahrt;
  for (const Posten& p : posten_)
    if (p.absicht == Absicht::umrechnen && !p.ergebnisPfad) ausgelassen_ = true;
}

// Files every result (and every original that needs no conversion) into the
// library by the pattern; a stop lets the file in hand finish.
void Fahrt::pflegeEin() {
  const std::string& wurzel = *plan_.einpflegenIn;
  if (const std::optional<std::string> w = Einpflegen::warnungFuer(wurzel, {})) melde([&] { b_.warnung(*w); });
  const std::string muster = plan_.einstellungen.einpflegenMuster.value_or(Einpflegen::musterVorgabe);
  Einpflegen::Lauf pass;
  int eingepflegt = 0, uebersprungen = 0;
  for (Posten& p : posten_) {
    if (!Einpflegen::darfEinsortiertWerden(p)) continue;
    if (halt()) {
      ausgelassen_ = true;
      break;
    }
    const std::optional<Einpflegen::Ergebnis> r =
        Einpflegen::sortiere(p, wurzel, muster, plan_.einstellungen.zielAnzeige(), &pass);
    if (!r) continue;
    if (!r->uebersprungen) {
      ++eingepflegt;
      p.ergebnisPfad = r->nach;
    } else {
      ++uebersprungen;
      if (r->gescheitert()) ++ergebnis_.gescheitert;
      p.haengeBemerkungAn(lok("einpflegen.nicht", r->grund.value_or("")));
    }
    melde([&] { b_.eingepflegt(p, *r); });
  }
  melde([&] { b_.einpflegenVorbei(eingepflegt, uebersprungen); });
}

// The notice of the files the run added to the library.
void Fahrt::meldeNeueDateien() {
  const std::string& sammlung = *plan_.einpflegenIn;
  std::vector<std::string> neu;
  for (const Posten& p : posten_)
    if (p.ergebnisPfad && Pfad::liegtUnter(*p.ergebnisPfad, sammlung)) neu.push_back(*p.ergebnisPfad);
  std::vector<std::string> ausgelassen;
  Meldung::schreibe(neu, sammlung, std::chrono::system_clock::now(), Meldung::ordnername, &ausgelassen);
  for (const std::string& a : ausgelassen) melde([&] { b_.ausgelassen(Meldung::hinweisAusgelassen(a)); });
}

// After the conversion: filing, its notice, cue sheets (straight after
// filing, while the sources still lie where the run found them), companion
// pictures and the inbox. After a stop neither filing nor the inbox is
// begun; the notice still lists what the filing did put into the library,
// and cue sheets and pictures follow the results the run did write.
void Fahrt::zieheNach() {
  {
    std::lock_guard<std::mutex> g(schloss_);
    ergebnis_.gescheitert += liegengeblieben_;
  }
  bool einpflegen = plan_.einpflegenIn.has_value();
  if (einpflegen && halt()) {
    einpflegen = false;
    if (std::any_of(posten_.begin(), posten_.end(), Einpflegen::darfEinsortiertWerden)) ausgelassen_ = true;
  }
  if (einpflegen) pflegeEin();
  ergebnis_.cues = cuesNachziehen(posten_, plan_.einstellungen);
  for (const Cue::Ergebnis& c : ergebnis_.cues) melde([&] { b_.cue(c); });
  if (einpflegen) meldeNeueDateien();
  for (const Einpflegen::Mitgenommen& m : Einpflegen::beiwerkNachziehen(posten_)) melde([&] { b_.bild(m); });
  {
    // The filing is over: another run may take this run's results up now,
    // and this run's own inbox step sees no lock of its own.
    std::lock_guard<std::mutex> g(schloss_);
    ergebnissperren_.clear();
  }
  if (plan_.eingang && plan_.erledigt && halt()) ausgelassen_ = true;
  if (plan_.eingang && plan_.erledigt && !halt()) {
    ergebnis_.geraeumt = leereEingang(posten_, *plan_.eingang, *plan_.erledigt, plan_.einpflegenIn);
    for (const Geraeumt& g : ergebnis_.geraeumt) {
      if (g.gescheitert()) ++ergebnis_.gescheitert;
      melde([&] { b_.eingang(g); });
    }
  }
}

Durchlaufergebnis Fahrt::fahre() {
  if (!pruefeWurzeln()) return std::move(ergebnis_);
  if (!entscheideAlle()) {
    ergebnis_.ordnerUnlesbar = true;
    return std::move(ergebnis_);
  }
  melde([&] { b_.entschieden(posten_); });
  if (plan_.ersetzenIn)
    sicherung_ = plan_.sicherung ? *plan_.sicherung
                                 : Ersetzen::sicherungswurzel(*plan_.ersetzenIn, plan_.einstellungen.zielAnzeige());
  if (halt()) {
    if (std::any_of(posten_.begin(), posten_.end(), [](const Posten& p) { return p.absicht == Absicht::umrechnen; }))
      ausgelassen_ = true;
  } else {
    rechneUm();
    if (sicherung_) {
      std::lock_guard<std::mutex> g(schloss_);
      const int a = ersetzt_, l = liegengeblieben_;
      melde([&] { b_.ersetzungen(a, l, *sicherung_); });
    }
  }
  zieheNach();
  ergebnis_.angehalten = ausgelassen_;
  ergebnis_.bericht = Bericht::text(posten_, plan_.einstellungen, plan_.ordner, false);
  ergebnis_.posten = std::move(posten_);
  return std::move(ergebnis_);
}

}  // namespace

Durchlaufergebnis durchlaufe(const Durchlaufplan& plan, Laufbeobachter& beobachter) {
  try {
    return Fahrt(plan, beobachter).fahre();
  } catch (...) {
    // Every step folds its failures into the items; what is left (no memory)
    // ends the run with what it has.
    Durchlaufergebnis e;
    e.posten = plan.posten.value_or(std::vector<Posten>{});
    e.angehalten = true;
    return e;
  }
}

}  // namespace Auftrag
