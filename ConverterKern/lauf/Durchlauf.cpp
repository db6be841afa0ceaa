// The whole road of one job, for every front end.
#include "ConverterKern/lauf/Durchlauf.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <mutex>
#include <set>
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
#include "ConverterKern/umrechnung/Umrechnung.h"
#include "TovraneCore/Dateien.h"
#include "TovraneCore/plattform/Deskriptor.h"
#include "TovraneStretch/TovraneStretch.h"

namespace Auftrag {

namespace {

// One run's state shared by its steps and the conversion's workers.
class Fahrt {
 public:
  Fahrt(const Durchlaufplan& plan, Laufbeobachter& beobachter) : plan_(plan), b_(beobachter) {}

  Durchlaufergebnis fahre();

 private:
  // A listener that throws does not stop the run: the first failure is
  // kept and makes the outcome a failure of the run. (Also from the
  // conversion's workers; the listener is never called under a lock.)
  template <class F>
  void melde(F&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      merkeVersagen(e.what());
    } catch (...) {
      merkeVersagen(lok("fehler.unbekannt"));
    }
  }
  void merkeVersagen(const std::string& was) {
    std::lock_guard<std::mutex> g(versagtSchloss_);
    if (!beobachterVersagt_) beobachterVersagt_ = lok("lauf.beobachterVersagt", was);
  }
  // A stop request that cannot be read counts as one.
  bool halt() {
    bool ja = true;
    melde([&] { ja = b_.halt(); });
    return ja;
  }
  bool aufgeben() {
    if (!halt()) return false;
    bool ja = true;
    melde([&] { ja = b_.aufgeben(); });
    return ja;
  }

  void fahreAb();

  bool pruefeWurzeln();
  bool entscheideAlle();
  void raeumeResteWeg();
  void holeErsetzungenNach();
  Posten ersetze(const Posten& p);
  void halteFest(const Posten& p);
  void rechneUm();
  std::optional<std::string> liegengelassen(const Posten& p, const std::set<std::string>& eigene) const;
  void pflegeEin();
  void meldeNeueDateien();
  void zieheNach();

  Durchlaufplan plan_;  // its roots normalised by pruefeWurzeln
  std::optional<std::string> einpflegenIn_;  // the library filed into (not with `ersetzen`)
  std::optional<std::string> ersetzenIn_;    // the library whose filed originals are replaced
  std::optional<std::string> sicherung_;     // with it: the backup root of its originals
  std::vector<std::string> sicherungen_;  // backup roots the scan never enters
  Laufbeobachter& b_;
  std::vector<Posten> posten_;
  std::mutex schloss_;  // the replacement counters
  int ersetzt_ = 0;
  int liegengeblieben_ = 0;
  // Locks on this run's stored results, held until its filing is over, so
  // that another run over the same files neither files them nor empties
  // their inbox entry meanwhile (under schloss_).
  std::vector<Deskriptor> ergebnissperren_;
  Signalvorrat vorrat_;  // the album pass's signals
  std::mutex versagtSchloss_;
  std::optional<std::string> beobachterVersagt_;  // the first listener that threw (under versagtSchloss_)
  Durchlaufergebnis ergebnis_;
};

// Every root absolute and normalised, once, before anything is read; false
// (with the reason in the outcome) when the roots, the pattern or the target
// name are refused.
bool Fahrt::pruefeWurzeln() {
  const Ablage::Wurzelpruefung p = Auftrag::pruefeWurzeln(plan_);
  if (p.nein) {
    ergebnis_.abgelehnt = p.nein;
    return false;
  }
  const Ablage::Wurzeln& w = p.wurzeln;
  if (plan_.quellen.empty()) {
    plan_.ordner = w.quellen.front();
  } else {
    plan_.quellen = w.quellen;
    plan_.ordner = Pfad::aufgeloest(plan_.ordner);
  }
  einpflegenIn_ = w.sammlung;
  ersetzenIn_ = w.ersetzenIn;
  if (ersetzenIn_)
    sicherung_ =
        w.sicherung ? *w.sicherung : Ersetzen::sicherungswurzel(*ersetzenIn_, plan_.einstellungen.zielAnzeige());
  plan_.einstellungen.einpflegenNach = w.sammlung ? w.sammlung : w.ersetzenIn;
  plan_.eingang = w.eingang;
  plan_.erledigt = w.erledigt;
  // The backups of this run's library hold originals: never converted again.
  sicherungen_ = Ablage::sicherungswurzeln(w, plan_.einstellungen.zielAnzeige());
  return true;
}

// Every file found decided one after the other (a second file that wants
// the result name of an earlier one marked as the run marks it); false
// when nothing was found because a root could not be read. A sub-folder that cannot be read
// is an error item (so that the inbox keeps the entry that holds it). After
// a stop, the files not measured yet are listed as not examined.
bool Fahrt::entscheideAlle() {
  if (plan_.posten) {
    posten_ = *plan_.posten;
    return true;
  }
  const std::vector<std::string> wurzeln = plan_.quellen.empty() ? std::vector<std::string>{plan_.ordner} : plan_.quellen;
  const Sammlung sammlung = sammleGenau(wurzeln, LokalerOrdner(), sicherungen_);
  if (sammlung.eintraege.empty() && sammlung.wurzelUnlesbar) {
    ergebnis_.unlesbar = sammlung.unlesbar.empty() ? std::string() : sammlung.unlesbar.front();
    return false;
  }
  posten_ = fehlerposten(sammlung.unlesbar);
  const int n = static_cast<int>(sammlung.eintraege.size());
  if (n == 0 && !posten_.empty()) melde([&] { b_.aufgenommen(posten_, 0, 0); });
  posten_.reserve(posten_.size() + sammlung.eintraege.size());
  // A result name wanted twice is marked as the file is decided, so that
  // the dry run's list and counts are the run's.
  Zielvergabe vergabe(plan_.einstellungen);
  for (int i = 0; i < n; ++i) {
    const size_t vorher = i == 0 ? 0 : posten_.size();
    if (halt()) {
      for (int j = i; j < n; ++j) posten_.push_back(nichtGeprueft(sammlung.eintraege[static_cast<size_t>(j)]));
      melde([&] { b_.aufgenommen({posten_.begin() + static_cast<std::ptrdiff_t>(vorher), posten_.end()}, i, n); });
      ergebnis_.angehalten = true;
      break;
    }
    const Eintrag& e = sammlung.eintraege[static_cast<size_t>(i)];
    Posten p = entscheide(e, plan_.einstellungen, plan_.messer);
    vergabe.markiere(p);
    posten_.push_back(std::move(p));
    melde([&] { b_.gemessen(i + 1, n); });
    melde([&] { b_.aufgenommen({posten_.begin() + static_cast<std::ptrdiff_t>(vorher), posten_.end()}, i + 1, n); });
  }
  return true;
}

// Leftovers of an aborted run, in every folder this run writes into.
void Fahrt::raeumeResteWeg() {
  const std::vector<std::string> ordner = schreibordner(
      posten_, plan_.einstellungen,
      {.ersetzenIn = ersetzenIn_, .sicherung = sicherung_, .erledigt = plan_.eingang ? plan_.erledigt : std::nullopt});
  const int weg = raeumeReste(posten_, std::chrono::system_clock::now(), ordner);
  if (weg > 0) melde([&] { b_.resteWeggeraeumt(weg); });
}

// Replacements an interrupted run left half done are completed before the
// rest is converted; they count like the run's own.
void Fahrt::holeErsetzungenNach() {
  for (const auto& [i, t] :
       Ersetzen::holeNach(posten_, plan_.einstellungen, *sicherung_, *ersetzenIn_, [this] { return halt(); })) {
    {
      std::lock_guard<std::mutex> g(schloss_);
      ++(t.grund ? liegengeblieben_ : ersetzt_);
    }
    // The bindings are captured by name: clang before 16 captures none.
    melde([&, &i = i, &t = t] { b_.ersetzt(posten_[i], t); });
  }
}

// The converted item takes the place of its filed original.
Posten Fahrt::ersetze(const Posten& p) {
  if (!ersetzenIn_ || !sicherung_) return p;
  const std::optional<Ersetzen::Getauscht> t = Ersetzen::tausche(p, *sicherung_, *ersetzenIn_);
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
  if (!einpflegenIn_ || p.absicht != Absicht::umrechnen || !p.ergebnisPfad) return;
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
  if (ersetzenIn_ && sicherung_) holeErsetzungenNach();
  int gesamt = 0;
  for (const Posten& p : markiereDoppelteZiele(posten_, plan_.einstellungen))
    if (p.absicht == Absicht::umrechnen) ++gesamt;
  if (halt()) {
    if (gesamt > 0) ergebnis_.angehalten = true;
    return;
  }
  melde([&] { b_.umrechnenBeginnt(gesamt); });
  // Album by album: each album's files are stretched once, their signals
  // kept until its results are written from them.
  posten_ = fuehreAlbenweiseAus(
      std::move(posten_), plan_.einstellungen,
      {.gleichzeitig = plan_.gleichzeitig,
       .nachrangig = plan_.nachrangig,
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
       .wartet = [this] { melde([&] { b_.wartetAufAnderenLauf(); }); },
       .eingangsweg = plan_.eingang && plan_.erledigt ? std::optional(Eingangsweg{*plan_.eingang, *plan_.erledigt})
                                                      : std::nullopt});
  ergebnis_.aufbewahrt = vorrat_.stand().aufbewahrt;
  for (const Posten& p : posten_)
    if (p.absicht == Absicht::umrechnen && !p.ergebnisPfad) ergebnis_.angehalten = true;
}

// The result another run left beside the source of an item this run found
// done (zielVorhanden: that run converted the file while this one gave way,
// or before this one decided it) and did not file -- it was stopped, or it
// files nothing. This run files it, as a run after it would. None for a
// result that is an item of this run itself (filed as such), and for one
// that another run holds (its own, which it is about to file).
std::optional<std::string> Fahrt::liegengelassen(const Posten& p, const std::set<std::string>& eigene) const {
  if (p.absicht != Absicht::zielVorhanden || p.ergebnisPfad) return std::nullopt;
  const std::optional<std::string> e = ergebnisDaneben(p, plan_.einstellungen);
  if (!e || eigene.count(Pfad::standardisiert(*e)) || Dateien::gesperrt(*e)) return std::nullopt;
  return e;
}

// Files every result (and every original that needs no conversion) into the
// library by the pattern, and the results other runs left beside their
// sources; a stop lets the file in hand finish.
void Fahrt::pflegeEin() {
  const std::string& wurzel = *einpflegenIn_;
  if (const std::optional<std::string> w = Einpflegen::warnungFuer(wurzel, {})) melde([&] { b_.warnung(*w); });
  const std::string muster = plan_.einstellungen.einpflegenMuster.value_or(Einpflegen::musterVorgabe);
  std::set<std::string> eigene;
  for (const Posten& p : posten_) eigene.insert(Pfad::standardisiert(p.pfad));
  Einpflegen::Lauf pass;
  int eingepflegt = 0, uebersprungen = 0;
  for (Posten& p : posten_) {
    // Taken up, the result is the item's: until it is filed, its entry of
    // the inbox is not finished.
    const std::optional<std::string> fremd = liegengelassen(p, eigene);
    if (fremd) p.ergebnisPfad = *fremd;
    if (!fremd && !Einpflegen::darfEinsortiertWerden(p)) continue;
    if (halt()) {
      ergebnis_.angehalten = true;
      break;
    }
    const std::optional<Einpflegen::Ergebnis> r =
        Einpflegen::sortiere(p, wurzel, muster, plan_.einstellungen.zielAnzeige(), &pass);
    if (!r) continue;
    if (!r->uebersprungen) {
      // Filed by another run over the same files: done, by that run.
      if (r->andererLauf)
        p.haengeBemerkungAn(lok("einpflegen.vonAnderemLauf"));
      else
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
  const std::string& sammlung = *einpflegenIn_;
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
  bool einpflegen = einpflegenIn_.has_value();
  if (einpflegen && halt()) {
    einpflegen = false;
    if (std::any_of(posten_.begin(), posten_.end(), Einpflegen::darfEinsortiertWerden)) ergebnis_.angehalten = true;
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
  bool eingang = plan_.eingang && plan_.erledigt;
  if (eingang && halt()) {
    eingang = false;
    ergebnis_.angehalten = true;
  }
  if (eingang) {
    int resteWeg = 0;
    ergebnis_.geraeumt = leereEingang(posten_, *plan_.eingang, *plan_.erledigt, einpflegenIn_, &resteWeg);
    if (resteWeg > 0) melde([&] { b_.resteWeggeraeumt(resteWeg); });
    for (const Geraeumt& g : ergebnis_.geraeumt) {
      if (g.gescheitert()) ++ergebnis_.gescheitert;
      melde([&] { b_.eingang(g); });
    }
  }
}

void Fahrt::fahreAb() {
  if (!pruefeWurzeln()) return;
  if (!entscheideAlle()) {
    ergebnis_.ordnerUnlesbar = true;
    return;
  }
  melde([&] { b_.entschieden(posten_); });
  if (plan_.probelauf) {
    ergebnis_.bericht = Bericht::text(posten_, plan_.einstellungen, plan_.ordner, true);
    ergebnis_.posten = std::move(posten_);
    return;
  }
  if (halt()) {
    if (std::any_of(posten_.begin(), posten_.end(), [](const Posten& p) { return p.absicht == Absicht::umrechnen; }))
      ergebnis_.angehalten = true;
  } else {
    rechneUm();
    if (sicherung_) {
      int a, l;
      {
        std::lock_guard<std::mutex> g(schloss_);
        a = ersetzt_;
        l = liegengeblieben_;
      }
      melde([&] { b_.ersetzungen(a, l, *sicherung_); });
    }
  }
  zieheNach();
  ergebnis_.bericht = Bericht::text(posten_, plan_.einstellungen, plan_.ordner, false);
  ergebnis_.posten = std::move(posten_);
}

Durchlaufergebnis Fahrt::fahre() {
  fahreAb();
  std::lock_guard<std::mutex> g(versagtSchloss_);
  ergebnis_.versagt = beobachterVersagt_;
  return std::move(ergebnis_);
}

}  // namespace

namespace {

// A pitch given by hand for the sources that no conversion could honour:
// the factor to the target lies beyond what the stretcher applies (which
// would clamp it, and the result would not be at the target). The reason,
// or none.
std::optional<std::string> quelleUnerreichbar(const Einstellungen& e) {
  if (!e.quelleVonHandHz) return std::nullopt;
  const double faktor = e.zielA4 / *e.quelleVonHandHz;
  if (Umrechnung::faktorUmsetzbar(faktor)) return std::nullopt;
  return lok("fehler.quelleZuWeit", *e.quelleVonHandHz, e.zielA4, faktor, TN_STRETCH_FACTOR_MIN, TN_STRETCH_FACTOR_MAX);
}

}  // namespace

Ablage::Wurzelpruefung pruefeWurzeln(const Durchlaufplan& plan) {
  const std::optional<std::string>& sammlung = plan.einstellungen.einpflegenNach;
  Ablage::Wurzelpruefung p = Ablage::pruefeWurzeln(
      {.quellen = plan.quellen.empty() ? std::vector<std::string>{plan.ordner} : plan.quellen,
       .sammlung = plan.ersetzen ? std::nullopt : sammlung,
       .ersetzenIn = plan.ersetzen ? sammlung : std::nullopt,
       .sicherung = plan.ersetzen ? plan.sicherung : std::nullopt,
       .eingang = plan.erledigt ? plan.eingang : std::nullopt,
       .erledigt = plan.eingang ? plan.erledigt : std::nullopt,
       .muster = plan.einstellungen.einpflegenMuster,
       .zielName = plan.einstellungen.zielName,
       .zielAnzeige = plan.einstellungen.zielAnzeige()});
  if (!p.nein) p.nein = quelleUnerreichbar(plan.einstellungen);
  return p;
}

bool Durchlaufergebnis::fehlgeschlagen() const {
  if (gescheitert > 0 || versagt) return true;
  for (const Posten& p : posten)
    if (p.absicht == Absicht::fehler) return true;
  return false;
}

Durchlaufergebnis durchlaufe(const Durchlaufplan& plan, Laufbeobachter& beobachter) {
  // Every step folds the failures of a file into its item; what is left
  // (no memory, a fault of the program) ends the run as a failure that
  // says what it was.
  Durchlaufergebnis e;
  try {
    return Fahrt(plan, beobachter).fahre();
  } catch (const std::exception& x) {
    e.versagt = lok("lauf.versagt", std::string(x.what()));
  } catch (...) {
    e.versagt = lok("lauf.versagt", lok("fehler.unbekannt"));
  }
  e.posten = plan.posten.value_or(std::vector<Posten>{});
  return e;
}

}  // namespace Auftrag
