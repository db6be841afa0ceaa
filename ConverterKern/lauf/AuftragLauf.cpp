// The run of a job album by album, one conversion, and the per-album
// attenuation on its own.
#include "ConverterKern/lauf/AuftragLauf.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "ConverterKern/lauf/Albenplan.h"
#include "ConverterKern/lauf/Signalvorrat.h"
#include "ConverterKern/lauf/Zwischenhalt.h"
#include "ConverterKern/lauf/plattform/Vorrang.h"
#include "Etiketten/Hersteller.h"
#include "ConverterKern/ablage/Einpflegen.h"
#include "ConverterKern/ablage/Ersetzen.h"
#include "ConverterKern/ablage/Labelwerk.h"
#include "Etiketten/Metadaten.h"
#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/allgemein/Sprache.h"
#include "ConverterKern/audio/Etikettenuebertragung.h"
#include "ConverterKern/audio/Tondatei.h"
#include "ConverterKern/umrechnung/Umrechnung.h"
#include "ConverterKern/lauf/AuftragEntscheidung.h"
#include "ConverterKern/lauf/AuftragAlbum.h"
#include "TovraneCore/Dateien.h"
#include "TovraneCore/plattform/Deskriptor.h"
#include "TovraneCore/Zeit.h"
#include "TovraneCore/Zwischendatei.h"

namespace Auftrag {

namespace {

// ---------------------------------------------------------------------------
// Small helpers

// The tags module reads the producer identifier without a lock; it is only
// ever written here, before workers read it, and only when it differs.
void setzeKennung() {
  static std::mutex schloss;
  std::lock_guard<std::mutex> halt(schloss);
  if (Hersteller::kennung != programmkennung()) Hersteller::kennung = programmkennung();
}

// The date of the provenance line: "dd.MM.yyyy" in local time.
std::string heute() { return Zeit::ortszeit("%d.%m.%Y"); }
// ISO 8601 internet date-time in UTC.
std::string jetztIso() { return Zeit::weltzeit("%Y-%m-%dT%H:%M:%SZ"); }

// Moves the finished intermediate to the result location. An existing
// converted file (carrying the marker) is replaced in one step; anything else
// there stays untouched and the item becomes zielVorhanden (returns false).
bool legeAb(Zwischenhalt& halt, const std::string& ziel) {
  for (int versuch = 0; versuch < 8; ++versuch) {
    struct stat vorher {};
    if (::lstat(ziel.c_str(), &vorher) != 0) {
      if (errno != ENOENT) ablagefehler(ziel, errno);
      if (::renameat2(AT_FDCWD, halt.pfad().c_str(), AT_FDCWD, ziel.c_str(), RENAME_NOREPLACE) == 0) return true;
      if (errno == EEXIST) continue;  // appeared meanwhile: look at it
      if (errno != EINVAL && errno != ENOSYS) ablagefehler(ziel, errno);
      // A file system without the flag: a hard link never replaces either.
      if (::link(halt.pfad().c_str(), ziel.c_str()) == 0) {
        (void)::unlink(halt.pfad().c_str());
        return true;
      }
      if (errno == EEXIST) continue;
      ablagefehler(ziel, errno);
    }
    if (!S_ISREG(vorher.st_mode) || !Metadaten::herkunft(ziel)) return false;
    // An earlier result: swap it with ours in one step, then make sure the
    // file we swapped out is the one we looked at; if not, swap back.
    if (::renameat2(AT_FDCWD, halt.pfad().c_str(), AT_FDCWD, ziel.c_str(), RENAME_EXCHANGE) == 0) {
      struct stat raus {};
      if (::lstat(halt.pfad().c_str(), &raus) == 0 && Dateien::gleicheDatei(raus, vorher)) {
        (void)::unlink(halt.pfad().c_str());
        return true;
      }
      if (::renameat2(AT_FDCWD, halt.pfad().c_str(), AT_FDCWD, ziel.c_str(), RENAME_EXCHANGE) != 0) {
        const int e = errno;
        halt.gibAuf();
        ablagefehler(ziel, e);
      }
      continue;
    }
    if (errno != EINVAL && errno != ENOSYS) ablagefehler(ziel, errno);
    if (::rename(halt.pfad().c_str(), ziel.c_str()) == 0) return true;
    ablagefehler(ziel, errno);
  }
  ablagefehler(ziel, EAGAIN);
}

// Thrown from the progress of a conversion that is given up (Laufoptionen::
// aufgeben, and the album pass's); no std::exception, so that nothing on
// the way mistakes it for a failure of the file.
struct Aufgegeben {};

// A conversion's progress that first asks whether to give up.
Fortschritt mitAufgeben(const Abbrechen& aufgeben, Fortschritt weiter) {
  if (!aufgeben) return weiter;
  return [aufgeben, weiter = std::move(weiter)](double f) {
    bool ja = true;  // a question that cannot be answered gives up too
    try {
      ja = aufgeben();
    } catch (...) {
    }
    if (ja) throw Aufgegeben{};
    if (weiter) weiter(f);
  };
}

// How much of a source that did not read whole is missing, in a figure
// that still says something for a fraction of a second.
std::string fehltHinweis(double sekunden) {
  const double ms = std::round(sekunden * 1000.0);
  if (ms >= 1000.0) return lok("grund.leserGestolpert", sekunden);
  if (ms < 1.0) return lok("grund.leserGestolpertKaum");
  return lok("grund.leserGestolpertMs", static_cast<int>(ms));
}

// The provenance data of a result made for this job's target; none for any
// other file.
std::optional<std::string> herkunftFuerZiel(const std::string& datei, const Einstellungen& einstellungen) {
  std::optional<std::string> daten = Metadaten::herkunftsDatenVon(datei);
  if (!daten || Metadaten::herkunftsWert(*daten, "auf") != Texte::formatiere("%.1f", einstellungen.zielA4))
    return std::nullopt;
  return daten;
}

std::string verbinde(const std::vector<std::string>& teile) {
  std::string s;
  for (const std::string& t : teile) {
    if (t.empty()) continue;
    if (!s.empty()) s += " \xC2\xB7 ";
    s += t;
  }
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------

int empfohleneGleichzeitigkeit() {
  cpu_set_t satz;
  CPU_ZERO(&satz);
  int n = 0;
  if (::sched_getaffinity(0, sizeof satz, &satz) == 0) n = CPU_COUNT(&satz);
  if (n <= 0) n = static_cast<int>(std::thread::hardware_concurrency());
  return std::max(1, n - 1);
}

bool istUmgerechnet(const Posten& p) { return p.absicht == Absicht::umrechnen && p.ergebnisPfad.has_value(); }

std::string zwischenpfad(const std::string& ergebnisPfad) {
  return verborgenerPfad(ergebnisPfad, Pfadteile::endung(Pfadteile::name(ergebnisPfad)));
}

// ---------------------------------------------------------------------------
// One conversion

namespace {

// The writing pass of one item into its intermediate: from the signal the
// album pass kept for it when there is a usable one (it has the album's
// gain; finished work that `aufgeben` does not stop), else by stretching the
// source. The kept signal goes either way.
Umrechnung::Ergebnis schreibpass(const std::string& quelle, const std::string& zwischen, double faktor,
                                 std::optional<float> daempfung, std::optional<Tondatei::Format> format,
                                 const Fortschritt& fortschritt, const Abbrechen& aufgeben, Signalvorrat* vorrat) {
  if (vorrat) {
    struct Frei {
      Signalvorrat& vorrat;
      const std::string& quelle;
      ~Frei() { vorrat.gibFrei(quelle); }
    } frei{*vorrat, quelle};
    if (daempfung) {
      try {
        if (auto e = vorrat->rechne(quelle, faktor, zwischen, *daempfung, format, fortschritt)) return *e;
      } catch (const Signalvorrat::Lesefehler&) {
        // The kept signal failed us part-way: the intermediate is written
        // again from the source below.
      }
    }
  }
  return Umrechnung::rechne(quelle, zwischen, faktor, daempfung, false, format, mitAufgeben(aufgeben, fortschritt));
}

// Whether the source is not the file the run took on any more (changed in
// place, another file put under its name, or gone); never without a state
// to compare with.
bool geaendert(const std::string& quelle, const std::optional<Dateistand>& stand) {
  return stand && Dateistand::von(quelle) != stand;
}

// The item of a source that is not what was measured and decided: it fails,
// and is not converted with the decision made for what it was.
Posten alsGeaendert(const Posten& p) {
  Posten anders = p;
  anders.grundbemerkung = p.grund();
  anders.absicht = Absicht::fehler;
  anders.bemerkung = lok("fehler.quelleGeaendert", p.name);
  return anders;
}

// One conversion; `aufgegeben` (when given) is set when `aufgeben` gave the
// item up while it was stretched, which then comes back unchanged with its
// intermediate removed. `vorrat` (when given) holds the signals the album
// pass kept; with an album gain, one an earlier run kept for the item is
// taken up there and serves too. `quellstand` (when known) is the source as
// it was measured: a source that is not so any more, before the writing pass
// or when the result is about to take its place, is not converted.
Posten wandle(const Posten& posten, const Einstellungen& einstellungen, std::optional<float> daempfung,
              const Fortschritt& fortschritt, const Abbrechen& aufgeben, bool* aufgegebenVonAussen,
              Signalvorrat* vorrat, const std::optional<Dateistand>& quellstand) {
  setzeKennung();
  Posten r = posten;
  r.grundbemerkung = posten.grund();
  if (r.absicht != Absicht::umrechnen || !r.quelleZumRechnen()) return r;

  std::optional<std::string> zwischen;
  bool aufgegeben = false;
  try {
    const double quelleHz = *r.quelleZumRechnen();
    const double zielHz = einstellungen.zielA4;
    if (!(std::isfinite(quelleHz) && quelleHz > 0 && std::isfinite(zielHz) && zielHz > 0))
      throw Umrechnung::Fehler::faktorUnzulaessig(zielHz / quelleHz);

    const std::string ziel = zielFuer(r, einstellungen);
    const double faktor = zielHz / quelleHz;
    zwischen = zwischenpfad(ziel);
    Zwischenhalt halt(*zwischen);
    halt.beanspruche(ziel);
    if (vorrat && daempfung) vorrat->uebernimm(r.pfad, ziel, faktor);
    // A signal an interrupted run kept for this result and left behind goes
    // now, like a leftover intermediate; one this run keeps, or took up just
    // now, is held and stays.
    (void)Zwischendatei::entferneFrei(signalpfad(ziel));

    const std::optional<Tondatei::Format> format =
        zielendung(r, r.pfad) == "flac" ? std::optional(Tondatei::Format::flac) : std::nullopt;
    if (geaendert(r.pfad, quellstand)) throw std::runtime_error(lok("fehler.quelleGeaendert", r.name));
    const Umrechnung::Ergebnis erg =
        schreibpass(r.pfad, *zwischen, faktor, daempfung, format, fortschritt, aufgeben, vorrat);
    r.gedaempftUm = erg.gedaempftUm;
    r.begrenzt = erg.begrenzt;
    if (!halt.halte()) halt.verloren(ziel);

    if (!ergebnisPlausibel(r.pfad, *zwischen)) throw Tondatei::Fehler::ergebnisUnbrauchbar(Pfadteile::name(ziel));

    std::vector<std::string> hinweise;
    if (erg.quelleUnvollstaendig()) {
      if (!r.quelleUnvollstaendig) hinweise.push_back(fehltHinweis(erg.quelleFehlendSekunden));
      r.quelleUnvollstaendig = true;
    }

    const std::string zielAnzeige = einstellungen.zielAnzeige();
    const std::string zeile = lok("herkunft.zeile", lok("grund.von_auf", quelleHz, zielHz) + " (" + zielAnzeige + "-Hz-Stimmung)",
                                  heute(), programmkennung());
    // The album's attenuation goes into the provenance data, so that a later
    // run over the rest of the album attenuates it alike.
    const bool fuerSich = stehtFuerSich(r);
    const std::string daten = Metadaten::herkunftsDaten(quelleHz, zielHz, jetztIso(), programmkennung(),
                                                        daempfung && !fuerSich ? daempfung : std::nullopt);
    const Metadaten::Uebernahme uebernahme = Tondatei::uebertrageEtiketten(r.pfad, *zwischen, zeile, daten);
    if (!halt.halte()) halt.verloren(ziel);

    if (einstellungen.einpflegenNach) {
      const Labelwerk::Ergebnis label =
          Labelwerk::anreichern(*zwischen, Labelwerk::ordner(*einstellungen.einpflegenNach), std::nullopt, false);
      if (!halt.halte()) halt.verloren(ziel);
      if (label.hinweis && *label.hinweis != "nurFlac") {
        hinweise.push_back(lok("label.nichtGeschrieben", *label.hinweis));
      } else if (label.label) {
        hinweise.push_back(lok(label.zeichenGesetzt ? "label.gesetztMitZeichen" : "label.gesetzt", *label.label));
      }
    }

    std::vector<std::string> notizen;
    if (r.grundbemerkung) notizen.push_back(*r.grundbemerkung);
    notizen.insert(notizen.end(), hinweise.begin(), hinweise.end());
    if (r.quelleVerlustbehaftet)
      notizen.push_back(lok("hinweis.quelleVerlustbehaftet", r.format, lok("grund.verlustfrei")));
    if (r.kanalzahl > 2) notizen.push_back(lok("hinweis.kanaeleErhalten", static_cast<long long>(r.kanalzahl)));
    if (uebernahme.hinweis) notizen.push_back(*uebernahme.hinweis);

    // The source's modification date; a failure is of no consequence.
    struct stat q {};
    if (::stat(r.pfad.c_str(), &q) == 0 && halt.fd() >= 0) {
      const struct timespec zeiten[2] = {{0, UTIME_OMIT}, q.st_mtim};
      (void)::futimens(halt.fd(), zeiten);
    }

    // Everything is read from the source now: the result takes its place
    // only when it is still the file that was measured (and so converted by
    // the right factor).
    if (geaendert(r.pfad, quellstand)) throw std::runtime_error(lok("fehler.quelleGeaendert", r.name));
    bool abgelegt = false;
    try {
      abgelegt = legeAb(halt, ziel);
    } catch (...) {
      aufgegeben = halt.aufgegeben();
      throw;
    }
    if (!abgelegt) {
      halt.entferne();
      r.absicht = Absicht::zielVorhanden;
      r.bemerkung = lok("grund.zielVorhanden", Pfadteile::name(ziel));
      return r;
    }
    halt.schliesse();
    r.ergebnisPfad = ziel;

    if (r.gedaempftUm > 0) {
      const float db = -20.0f * std::log10(1.0f - r.gedaempftUm);
      if (!daempfung || fuerSich) {
        notizen.push_back(lok("grund.gedaempft", static_cast<double>(db)));
      } else if (const auto album = albumname(r)) {
        notizen.push_back(lok("grund.gedaempftAlbumName", static_cast<double>(db), *album));
      } else {
        notizen.push_back(lok("grund.gedaempftAlbum", static_cast<double>(db)));
      }
    }
    if (erg.begrenzt >= 1) notizen.push_back(lok("grund.begrenzt", erg.begrenztMs));

    const std::string b = verbinde(notizen);
    r.bemerkung = b.empty() ? std::nullopt : std::optional(b);
    return r;
  } catch (const Aufgegeben&) {
    // Given up from outside: like a failure, the intermediate goes; the item
    // itself stays as it was.
    if (aufgegebenVonAussen) *aufgegebenVonAussen = true;
  } catch (const Belegt& e) {
    r.absicht = Absicht::fehler;
    r.bemerkung = e.what();
    aufgegeben = true;
  } catch (const std::exception& e) {
    r.absicht = Absicht::fehler;
    r.bemerkung = e.what();
  } catch (...) {
    r.absicht = Absicht::fehler;
    r.bemerkung = lok("fehler.unbekannt");
  }
  // Failure: the intermediate goes (unless another writer holds the name,
  // or what lies there now is not ours).
  if (!aufgegeben) {
    try {
      (void)Zwischendatei::entferneFrei(zwischen ? *zwischen : zwischenpfad(zielFuer(r, einstellungen)));
    } catch (...) {
    }
  }
  if (aufgegebenVonAussen && *aufgegebenVonAussen) return posten;
  r.ergebnisPfad.reset();
  return r;
}

}  // namespace

Posten fuehreAus(const Posten& posten, const Einstellungen& einstellungen, std::optional<float> daempfung,
                 const Fortschritt& fortschritt) {
  return wandle(posten, einstellungen, daempfung, fortschritt, {}, nullptr, nullptr, posten.quellstand);
}

// ---------------------------------------------------------------------------
// The run

namespace {

// Whether a stop was asked for; a stop request that cannot be read counts as one.
bool soll(const Abbrechen& abbrechen) {
  if (!abbrechen) return false;
  try {
    return abbrechen();
  } catch (...) {
    return true;
  }
}

// Tells `beendet` of an item stored as the `zahl`-th finished one.
void sageBeendet(const Beendet& beendet, int zahl, const Posten& ergebnis) {
  if (!beendet) return;
  try {
    beendet(zahl, ergebnis);
  } catch (...) {
    // The item is stored; a failing listener changes nothing about it.
  }
}

// Runs `arbeit` on `anzahl` threads and waits for all of them; with
// `nachrangig` below the caller's priority. When threads cannot be started
// the calling thread does the work itself (at its own priority).
void aufArbeitern(int anzahl, const std::function<void()>& arbeit, bool nachrangig = false) {
  std::vector<std::thread> arbeiter;
  arbeiter.reserve(static_cast<size_t>(anzahl));
  const std::function<void()> faden = [&arbeit, nachrangig] {
    if (nachrangig) Vorrang::senkeDiesenFaden();
    arbeit();
  };
  for (int i = 0; i < anzahl; ++i) {
    try {
      arbeiter.emplace_back(faden);
    } catch (const std::system_error&) {
      break;
    }
  }
  if (arbeiter.empty()) arbeit();
  for (std::thread& t : arbeiter) t.join();
}

}  // namespace

// ---------------------------------------------------------------------------
// Per-album attenuation

std::optional<float> daempfung(const Posten& fuer, const Daempfungen& aus) {
  if (aus.empty()) return std::nullopt;
  const auto it = aus.find(albumkennung(fuer));
  if (it == aus.end()) return std::nullopt;
  return it->second;
}

namespace {

// The album pass over one item: its measure-only conversion, keeping the
// shifted signal for the run when asked to (`ohnePlatz`: see
// Signalvorrat::missUndBehalte).
Umrechnung::Ergebnis spitzeFuer(const Posten& p, const Einstellungen& einstellungen, double faktor,
                                const Fortschritt& fortschritt, Signalvorrat* vorrat, bool* ohnePlatz) {
  std::optional<std::string> ziel;
  if (vorrat) {
    try {
      ziel = zielFuer(p, einstellungen);
    } catch (...) {
      // No result location: the peak alone.
    }
  }
  if (ziel) return vorrat->missUndBehalte(p.pfad, *ziel, faktor, fortschritt, ohnePlatz);
  return Umrechnung::rechne(p.pfad, std::string(), faktor, std::nullopt, true, std::nullopt, fortschritt);
}

}  // namespace

Daempfungen daempfungJeAlbum(const std::vector<Posten>& posten, const Einstellungen& einstellungen,
                             const DaempfungsFortschritt& fortschritt) {
  return daempfungJeAlbum(posten, einstellungen, fortschritt, std::nullopt);
}

namespace {

// The result of an item that an earlier run converted: the item itself when
// it is one, else a marked file at its result's place beside it or in the
// library. None for anything else.
std::optional<std::string> vorhandenesErgebnis(const Posten& p, const Einstellungen& einstellungen) {
  if (p.absicht == Absicht::bereitsUmgestimmt) return p.pfad;
  if (p.absicht != Absicht::zielVorhanden) return std::nullopt;
  std::vector<std::string> orte{zielFuer(p, einstellungen)};
  if (einstellungen.einpflegenNach) {
    Posten kopie = p;
    kopie.ergebnisPfad = orte.front();
    if (auto dort = Einpflegen::zielweg(kopie, *einstellungen.einpflegenNach,
                                        einstellungen.einpflegenMuster.value_or(Einpflegen::musterVorgabe),
                                        einstellungen.zielAnzeige()))
      orte.push_back(*dort);
  }
  for (const std::string& o : orte)
    if (Dateien::istDatei(o)) return o;
  return std::nullopt;
}

}  // namespace

Daempfungen fruehereAlbumDaempfungen(const std::vector<Posten>& posten, const Einstellungen& einstellungen) {
  Daempfungen aus;
  for (const Posten& p : posten) {
    const std::optional<std::string> ergebnis = vorhandenesErgebnis(p, einstellungen);
    if (!ergebnis) continue;
    const std::optional<std::string> daten = herkunftFuerZiel(*ergebnis, einstellungen);
    if (!daten) continue;  // none, or for another target
    const std::optional<float> g = Metadaten::albumDaempfungAus(*daten);
    if (!g) continue;  // a result of an older version, or of a file without an album
    const std::string schluessel = albumkennung(p);
    if (schluessel.rfind("datei:", 0) == 0) continue;  // no album
    const auto [it, neu] = aus.emplace(schluessel, *g);
    if (!neu) it->second = std::min(it->second, *g);  // results that disagree: the stronger attenuation
  }
  return aus;
}

Daempfungen daempfungJeAlbum(const std::vector<Posten>& posten, const Einstellungen& einstellungen,
                             const DaempfungsFortschritt& fortschritt, std::optional<int> gleichzeitig,
                             const Abbrechen& abbrechen) {
  // An album that has results in place keeps their attenuation; its other
  // tracks need no peak pass.
  const Daempfungen frueher = fruehereAlbumDaempfungen(posten, einstellungen);
  std::vector<const Posten*> arbeit;
  for (const Posten& p : posten)
    if (p.absicht == Absicht::umrechnen && (frueher.empty() || !frueher.count(albumkennung(p)))) arbeit.push_back(&p);

  setzeKennung();
  const int gesamt = static_cast<int>(arbeit.size());
  int n = gleichzeitig ? *gleichzeitig : empfohleneGleichzeitigkeit();
  n = std::max(1, std::min(n, gesamt));

  std::mutex schloss;
  std::map<std::string, float> spitzen;
  size_t naechsterPlatz = 0;
  int fertigGezaehlt = 0;

  aufArbeitern(n, [&]() {
    for (;;) {
      if (soll(abbrechen)) return;
      const Posten* p;
      {
        std::lock_guard<std::mutex> h(schloss);
        if (naechsterPlatz >= arbeit.size()) return;
        p = arbeit[naechsterPlatz++];
      }
      try {
        const std::optional<double> q = p->quelleZumRechnen();
        if (q && std::isfinite(*q) && *q > 0) {
          const Umrechnung::Ergebnis e =
              Umrechnung::rechne(p->pfad, std::string(), einstellungen.zielA4 / *q, std::nullopt, true, std::nullopt);
          const std::string schluessel = albumkennung(*p);
          std::lock_guard<std::mutex> h(schloss);
          float& s = spitzen[schluessel];
          s = std::max(s, e.spitzeNachher);
        }
      } catch (...) {
        // A file that cannot be measured contributes no peak.
      }
      int zahl;
      {
        std::lock_guard<std::mutex> h(schloss);
        zahl = ++fertigGezaehlt;
      }
      if (fortschritt) {
        try {
          fortschritt(zahl, gesamt);
        } catch (...) {
        }
      }
    }
  });

  Daempfungen ergebnis = frueher;
  for (const auto& [schluessel, p] : spitzen)
    ergebnis[schluessel] = Umrechnung::daempfungFuer(p);  // the conversion's own rule, on the album's peak
  return ergebnis;
}

// ---------------------------------------------------------------------------
// Album by album

namespace {

// The part of an item's progress its stretch covers; the writing pass from
// the kept signal covers the rest.
constexpr double anteilStretch = 0.9;

// The result another run made of the item and put in the place of its source
// (a replacement in place): the source has left its place, the file the
// take-up holds (when it could open one) is still the one decided, and the
// place a swap gives the result holds a result for this target.
std::optional<std::string> vonAnderemLaufErsetzt(const Posten& p, const Einstellungen& einstellungen,
                                                 const Deskriptor& gehalten) {
  if (gehalten.offen() && p.quellstand && Dateistand::vonOffener(gehalten.get()) != p.quellstand)
    return std::nullopt;  // what we hold changed itself
  const std::string platz = Ersetzen::neuerPlatz(p.pfad, zielFuer(p, einstellungen));
  if (platz == p.pfad || !Dateien::istDatei(platz) || !herkunftFuerZiel(platz, einstellungen)) return std::nullopt;
  return platz;
}

// Where a source of the inbox lies once another run has moved its entry
// into the done folder (an entry moves whole, under its own name), when it
// is the file decided (the one the take-up holds, or one of the size and
// date decided); none otherwise.
std::optional<std::string> imErledigtOrdner(const Posten& p, const Eingangsweg& weg, const Deskriptor& gehalten) {
  const std::string eingang = Pfad::standardisiert(weg.eingang), quelle = Pfad::standardisiert(p.pfad);
  if (eingang.empty() || !Pfad::liegtUnter(quelle, eingang)) return std::nullopt;
  const std::string dort = Pfad::verbinde(weg.erledigt, quelle.substr(eingang == "/" ? 1 : eingang.size() + 1));
  const std::optional<Dateistand> jetzt = Dateistand::von(dort);
  if (!jetzt || !Dateien::istDatei(dort)) return std::nullopt;
  if (gehalten.offen()) {
    if (const std::optional<Dateistand> g = Dateistand::vonOffener(gehalten.get());
        g && g->geraet == jetzt->geraet && g->knoten == jetzt->knoten)
      return dort;
  }
  if (p.quellstand && p.quellstand->groesse == jetzt->groesse && p.quellstand->sekunden == jetzt->sekunden &&
      p.quellstand->nano == jetzt->nano)
    return dort;
  return std::nullopt;
}

// Why an item the run takes up needs no conversion by it any more: the item
// as it is to be stored instead (bereitsUmgestimmt, zielVorhanden -- also a
// file another run has finished meanwhile: replaced in place, or filed and
// moved out of the inbox --, or fehler when the source changed since the
// decision); none while it is what was decided. `quelle` is the source as
// the take-up opened it, `fehler` why it could not (then a source that is
// gone without another run's result is left to the conversion, which
// reports it).
std::optional<Posten> nichtMehrZuTun(const Posten& p, const Einstellungen& einstellungen,
                                     const std::optional<Eingangsweg>& eingangsweg, const Deskriptor& quelle,
                                     int fehler) {
  if (!quelle.offen() && fehler != ENOENT) return std::nullopt;
  Posten anders = p;
  anders.grundbemerkung = p.grund();
  if (const std::optional<std::string> marke = Metadaten::herkunft(p.pfad)) {
    anders.absicht = Absicht::bereitsUmgestimmt;
    anders.bemerkung = *marke;
    return anders;
  }
  // A result that another run made meanwhile, beside the source or filed
  // into the library already (an item converted by an earlier run of the
  // same list knows its result, which is replaced as ever).
  if (!p.ergebnisPfad) {
    if (std::optional<std::string> grund = ergebnisSchonDa(p, zielFuer(p, einstellungen), einstellungen)) {
      anders.absicht = Absicht::zielVorhanden;
      anders.bemerkung = std::move(grund);
      return anders;
    }
  }
  const bool verlassen = !quelle.offen() || (p.quellstand && Dateistand::von(p.pfad) != p.quellstand);
  if (!verlassen) return std::nullopt;
  if (const std::optional<std::string> dort = vonAnderemLaufErsetzt(p, einstellungen, quelle)) {
    anders.absicht = Absicht::zielVorhanden;
    anders.bemerkung = lok("grund.andererLauf", Pfadteile::name(*dort));
    anders.ergebnisPfad = *dort;
    return anders;
  }
  if (eingangsweg) {
    if (const std::optional<std::string> dort = imErledigtOrdner(p, *eingangsweg, quelle)) {
      Posten verschoben = p;
      verschoben.pfad = *dort;
      if (std::optional<std::string> grund = ergebnisSchonDa(verschoben, zielFuer(verschoben, einstellungen), einstellungen)) {
        anders.absicht = Absicht::zielVorhanden;
        anders.bemerkung = std::move(grund);
        return anders;
      }
    }
  }
  if (!quelle.offen()) return std::nullopt;
  return alsGeaendert(p);
}

// The tasks of the album-by-album run, done by its workers. All they share
// is in the plan (and in the Signalvorrat, which guards itself); the
// listeners are called here, never under the plan's lock.
class Albenarbeit {
 public:
  Albenarbeit(Albenplan& plan, const Einstellungen& einstellungen, const Laufoptionen& optionen, Signalvorrat& vorrat,
              int gesamtPass)
      : plan_(plan), e_(einstellungen), o_(optionen), vorrat_(vorrat), gesamtPass_(gesamtPass) {}

  // One worker: tasks until the plan has none left for it.
  void arbeite() {
    for (;;) {
      const bool halt = soll(o_.abbrechen);
      Albenplan::Zug z = plan_.naechste(halt, vorrat_.stand().bytes);
      if (z.art == Albenplan::Zug::Art::ende) return;
      if (z.art == Albenplan::Zug::Art::warten) continue;
      switch (z.aufgabe.art) {
        case Albenplan::Aufgabe::Art::nehmen: nimmAuf(z.aufgabe); break;
        case Albenplan::Aufgabe::Art::dehnen: dehne(z.aufgabe); break;
        case Albenplan::Aufgabe::Art::schreiben: schreibe(z.aufgabe); break;
      }
    }
  }

 private:
  void speichere(size_t index, const Posten& ergebnis) {
    sageBeendet(o_.beendet, plan_.speichere(index, ergebnis), ergebnis);
  }

  // Takes up the sources of a unit's files together, without waiting, in
  // the order of their paths (the same in every run): either all that can be
  // locked are locked, or -- when another run holds one -- none, and the
  // unit gives way. Then every file must still be what was decided; one
  // that is not is stored as it is now and not converted.
  void nimmAuf(const Albenplan::Aufgabe& a) {
    struct Quelle {
      size_t index;
      const Posten* posten;
      Deskriptor fd;
      int fehler = 0;
    };
    std::vector<Quelle> quellen;
    for (const auto& [i, p] : a.dateien) quellen.push_back({i, &p, Deskriptor(), 0});
    std::sort(quellen.begin(), quellen.end(),
              [](const Quelle& x, const Quelle& y) { return x.posten->pfad < y.posten->pfad; });
    Albenplan::Nahme nahme;
    for (Quelle& q : quellen) {
      q.fd = Deskriptor(Dateien::oeffneDatei(q.posten->pfad));
      if (!q.fd.offen()) {
        q.fehler = errno;
        continue;
      }
      int r;
      while ((r = ::flock(q.fd.get(), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
      }
      if (r != 0 && errno == EWOULDBLOCK) {
        nahme.ausgewichen = true;
        break;
      }
      // Any other failure: a file system without locks, nothing to share.
    }
    if (nahme.ausgewichen) {
      quellen.clear();  // the locks taken so far go
      const Albenplan::Genommen g = plan_.genommen(a.einheit, std::move(nahme));
      if (g.erstesAusweichen && o_.weichtAus && !a.dateien.empty()) {
        const Posten& erstes = a.dateien.front().second;
        try {
          o_.weichtAus(stehtFuerSich(erstes) ? erstes.name : albumname(erstes).value_or(erstes.name));
        } catch (...) {
        }
      }
      if (g.wartetNur && o_.wartet) {
        try {
          o_.wartet();
        } catch (...) {
        }
      }
      return;
    }
    std::vector<std::pair<size_t, Posten>> erledigt;
    for (Quelle& q : quellen) {
      std::optional<Posten> anders;
      try {
        anders = nichtMehrZuTun(*q.posten, e_, o_.eingangsweg, q.fd, q.fehler);
      } catch (...) {
        // A source that cannot be looked at is left to the conversion.
      }
      if (anders) {
        nahme.erledigt.push_back(q.index);
        erledigt.emplace_back(q.index, std::move(*anders));
        continue;
      }
      // What the run goes by from now on: the source as decided (which it is
      // still), or as it lies now when the decision noted nothing.
      std::optional<Dateistand> stand = q.posten->quellstand;
      if (!stand) stand = Dateistand::von(q.posten->pfad);
      if (stand) nahme.quellstaende.emplace_back(q.index, *stand);
      if (q.fd.offen()) nahme.sperren.emplace_back(q.index, std::move(q.fd));
    }
    // A settled file is stored before its lock goes (with `quellen`).
    for (const auto& [i, p] : erledigt) speichere(i, p);
    plan_.genommen(a.einheit, std::move(nahme));
  }

  // The album pass over one file: its peak, from the signal an earlier run
  // kept for it when there is a usable one, else by stretching it (keeping
  // the signal when it will be written).
  void dehne(const Albenplan::Aufgabe& a) {
    const Posten& p = a.posten;
    std::optional<float> spitze;
    bool aufgegeben = false, ohnePlatz = false, anders = false;
    try {
      if (a.sagtBeginn && o_.beginnt) o_.beginnt(p);
      // A file that is not what was measured any more is not stretched; one
      // that changed while it was, neither counts for the album nor keeps
      // what was stretched.
      anders = a.wirdGeschrieben && geaendert(p.pfad, a.quellstand);
      const std::optional<double> q = anders ? std::nullopt : p.quelleZumRechnen();
      if (q && std::isfinite(*q) && *q > 0) {
        const double faktor = e_.zielA4 / *q;
        std::optional<Umrechnung::Ergebnis> r;
        if (a.wirdGeschrieben) r = vorrat_.uebernimm(p.pfad, zielFuer(p, e_), faktor);
        if (!r) {
          Fortschritt f;
          if (o_.fortschrittJe && a.wirdGeschrieben) {
            const Kennung id = p.id();
            f = [this, id](double x) { o_.fortschrittJe(id, x * anteilStretch); };
          }
          r = spitzeFuer(p, e_, faktor, mitAufgeben(o_.aufgeben, std::move(f)), a.wirdGeschrieben ? &vorrat_ : nullptr,
                         &ohnePlatz);
        }
        spitze = r->spitzeNachher;
        anders = a.wirdGeschrieben && geaendert(p.pfad, a.quellstand);
      }
    } catch (const Aufgegeben&) {
      aufgegeben = true;  // its stretch goes; what was stretched before stays
    } catch (...) {
      // A file that cannot be measured contributes no peak.
    }
    if (anders && !aufgegeben) {
      vorrat_.gibFrei(p.pfad);
      spitze.reset();
      speichere(a.index, alsGeaendert(p));
      const Deskriptor sperre = plan_.erledige(a.einheit, a.index);  // released once stored
    }
    const int zahl = plan_.gedehnt(a.einheit, a.index, spitze, aufgegeben, ohnePlatz);
    if (zahl > 0 && o_.albumpass) {
      try {
        o_.albumpass(zahl, gesamtPass_);
      } catch (...) {
      }
    }
  }

  // Writes one file's result: from its kept signal with the album's gain
  // (finished work, never given up), or -- in a unit without a pass -- by
  // stretching it, which a stop may give up.
  void schreibe(const Albenplan::Aufgabe& a) {
    const Posten& eintrag = a.posten;
    Posten ergebnis = eintrag;
    bool aufgegeben = false;
    try {
      if (a.sagtBeginn && o_.beginnt) o_.beginnt(eintrag);
      Fortschritt f;
      if (o_.fortschrittJe) {
        const Kennung id = eintrag.id();
        const double ab = a.ausSignalen ? anteilStretch : 0.0;
        f = [this, id, ab](double x) { o_.fortschrittJe(id, ab + (1.0 - ab) * x); };
      }
      ergebnis = wandle(eintrag, e_, a.gain, f, a.ausSignalen ? Abbrechen() : o_.aufgeben, &aufgegeben, &vorrat_,
                        a.quellstand);
      vorrat_.gibFrei(eintrag.pfad);
      // The first result stretched twice for want of room says so, once in
      // the run.
      if (a.ohnePlatz && istUmgerechnet(ergebnis) && !ohnePlatzGesagt_.exchange(true))
        ergebnis.haengeBemerkungAn(lok("hinweis.zweimalGestreckt"));
      if (!aufgegeben && o_.nachbehandlung) ergebnis = o_.nachbehandlung(ergebnis);
    } catch (const std::exception& ex) {
      ergebnis.absicht = Absicht::fehler;
      ergebnis.bemerkung = ex.what();
    } catch (...) {
      ergebnis.absicht = Absicht::fehler;
      ergebnis.bemerkung = lok("fehler.unbekannt");
    }
    if (!aufgegeben) speichere(a.index, ergebnis);
    // The result is stored (and has replaced its original): its source's
    // lock goes now.
    Deskriptor sperre = plan_.geschrieben(a.einheit, a.index, aufgegeben);
  }

  Albenplan& plan_;
  const Einstellungen& e_;
  const Laufoptionen& o_;
  Signalvorrat& vorrat_;
  const int gesamtPass_;
  std::atomic<bool> ohnePlatzGesagt_{false};
};

// The run's units in the order they are begun: by their first file in the
// job, except that a unit with signals an earlier, stopped run kept for it
// comes first (its signals lie on the disk already and go once it is
// written). Counts the files the album pass examines and those converted.
std::vector<Albenplan::Einheit> bildeEinheiten(const std::vector<Posten>& posten, const std::vector<Posten>& liste,
                                               const Einstellungen& einstellungen, const Daempfungen& frueher,
                                               int& gesamtPass, size_t& gesamtSchreiben) {
  std::vector<Albenplan::Einheit> einheiten;
  std::vector<char> mitSignalen;
  std::map<std::string, size_t> platz;
  for (size_t i = 0; i < liste.size(); ++i) {
    if (posten[i].absicht != Absicht::umrechnen) continue;
    const std::string schluessel = albumkennung(posten[i]);
    auto [it, neu] = platz.emplace(schluessel, einheiten.size());
    if (neu) {
      Albenplan::Einheit e;
      if (const auto f = frueher.find(schluessel); f != frueher.end()) e.frueher = f->second;
      einheiten.push_back(std::move(e));
      mitSignalen.push_back(0);
    }
    Albenplan::Einheit& e = einheiten[it->second];
    if (!e.frueher) {
      e.pass.push_back(i);
      ++gesamtPass;
    }
    if (liste[i].absicht != Absicht::umrechnen) continue;
    e.schreiben.push_back(i);
    ++gesamtSchreiben;
    try {
      if (!e.frueher && Dateien::istDatei(signalpfad(zielFuer(liste[i], einstellungen)))) mitSignalen[it->second] = 1;
    } catch (...) {
    }
  }
  std::vector<Albenplan::Einheit> geordnet;
  geordnet.reserve(einheiten.size());
  for (int zuerst : {1, 0})
    for (size_t u = 0; u < einheiten.size(); ++u)
      if (mitSignalen[u] == zuerst) geordnet.push_back(std::move(einheiten[u]));
  return geordnet;
}

}  // namespace

std::vector<Posten> fuehreAlbenweiseAus(std::vector<Posten> posten, const Einstellungen& einstellungen,
                                        const Laufoptionen& optionen) {
  Signalvorrat eigener;
  Signalvorrat& vorrat = optionen.vorrat ? *optionen.vorrat : eigener;
  struct Leeren {
    Signalvorrat& vorrat;
    ~Leeren() { vorrat.gibAllesFrei(); }
  } leeren{vorrat};

  const Daempfungen frueher = fruehereAlbumDaempfungen(posten, einstellungen);
  std::vector<Posten> liste = markiereDoppelteZiele(posten, einstellungen);
  int gesamtPass = 0;
  size_t gesamtSchreiben = 0;
  std::vector<Albenplan::Einheit> einheiten =
      bildeEinheiten(posten, liste, einstellungen, frueher, gesamtPass, gesamtSchreiben);
  if (gesamtSchreiben == 0) return liste;

  setzeKennung();
  int n = optionen.gleichzeitig ? *optionen.gleichzeitig : empfohleneGleichzeitigkeit();
  n = std::max(1, std::min<int>(n, static_cast<int>(std::max<size_t>(gesamtSchreiben, gesamtPass))));

  Albenplan plan(std::move(liste), posten, std::move(einheiten));
  Albenarbeit arbeit(plan, einstellungen, optionen, vorrat, gesamtPass);
  aufArbeitern(n, [&arbeit] { arbeit.arbeite(); }, optionen.nachrangig);
  // Stopped in the middle of an album: what it stretched waits for the next
  // run (Signalvorrat::bewahreAuf); every other signal goes with `leeren`.
  for (size_t i : plan.liegengeblieben()) vorrat.bewahreAuf(posten[i].pfad);
  return plan.ergebnis();
}

}  // namespace Auftrag
