// The parallel run of a job, one conversion, and the per-album attenuation
// pass before it.
#include "ConverterKern/lauf/AuftragLauf.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <exception>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "ConverterKern/lauf/Signalvorrat.h"
#include "ConverterKern/lauf/Zwischenhalt.h"
#include "Etiketten/Hersteller.h"
#include "ConverterKern/ablage/Einpflegen.h"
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
#include "TovraneCore/Utf8.h"
#include "TovraneCore/Zeit.h"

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
      if (::lstat(halt.pfad().c_str(), &raus) == 0 && gleicheDatei(raus, vorher)) {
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

// A signal an interrupted run kept for this result and left behind (one
// nobody holds: a signal this run keeps is held) goes before the item is
// converted, like a leftover intermediate; the run may well not measure the
// item again (its album's gain comes from the results already in place).
void raeumeVerwaistesSignalWeg(const std::string& ergebnis) {
  Zwischenhalt verwaist(signalpfad(ergebnis));
  verwaist.entferne();
}

// The writing pass of one item into its intermediate: from the signal the
// album pass kept for it when there is a usable one (it has the album's
// gain), else by stretching the source. The kept signal goes either way.
Umrechnung::Ergebnis schreibpass(const std::string& quelle, const std::string& zwischen, double faktor,
                                 std::optional<float> daempfung, std::optional<Tondatei::Format> format,
                                 const Fortschritt& fortschritt, Signalvorrat* vorrat) {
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
  return Umrechnung::rechne(quelle, zwischen, faktor, daempfung, false, format, fortschritt);
}

// One conversion; `aufgegeben` (when given) is set when the progress gave the
// item up, which then comes back unchanged with its intermediate removed.
// `vorrat` (when given) holds the signals the album pass kept.
Posten wandle(const Posten& posten, const Einstellungen& einstellungen, std::optional<float> daempfung,
              const Fortschritt& fortschritt, bool* aufgegebenVonAussen, Signalvorrat* vorrat) {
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
    zwischen = zwischenpfad(ziel);
    Zwischenhalt halt(*zwischen);
    halt.beanspruche(ziel);
    raeumeVerwaistesSignalWeg(ziel);

    const std::optional<Tondatei::Format> format =
        zielendung(r, r.pfad) == "flac" ? std::optional(Tondatei::Format::flac) : std::nullopt;
    const Umrechnung::Ergebnis erg =
        schreibpass(r.pfad, *zwischen, zielHz / quelleHz, daempfung, format, fortschritt, vorrat);
    r.gedaempftUm = erg.gedaempftUm;
    r.begrenzt = erg.begrenzt;
    if (!halt.halte()) belegt(ziel);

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
    if (!halt.halte()) belegt(ziel);

    if (einstellungen.einpflegenNach) {
      const Labelwerk::Ergebnis label =
          Labelwerk::anreichern(*zwischen, Labelwerk::ordner(*einstellungen.einpflegenNach), std::nullopt, false);
      if (!halt.halte()) belegt(ziel);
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
      Zwischenhalt weg(zwischen ? *zwischen : zwischenpfad(zielFuer(r, einstellungen)));
      weg.entferne();
    } catch (...) {
    }
  }
  if (aufgegebenVonAussen && *aufgegebenVonAussen) return posten;
  r.ergebnisPfad.reset();
  return r;
}

}  // namespace

Posten fuehreAus(const Posten& posten, const Einstellungen& einstellungen, const Datenquelle& /*quelle*/,
                 std::optional<float> daempfung, const Fortschritt& fortschritt) {
  return wandle(posten, einstellungen, daempfung, fortschritt, nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// The run

namespace {

// Runs `arbeit` on `anzahl` threads and waits for all of them. When threads
// cannot be started the calling thread does the work itself.
// Whether a stop was asked for; a stop request that cannot be read counts as one.
bool soll(const Abbrechen& abbrechen) {
  if (!abbrechen) return false;
  try {
    return abbrechen();
  } catch (...) {
    return true;
  }
}

// Stores an item's outcome into its slot under the lock, counts it, and
// tells `beendet` outside the lock.
void speichere(std::mutex& schloss, std::vector<Posten>& liste, size_t index, const Posten& ergebnis, int& gezaehlt,
               const Beendet& beendet) {
  int zahl;
  {
    std::lock_guard<std::mutex> h(schloss);
    liste[index] = ergebnis;
    zahl = ++gezaehlt;
  }
  if (beendet) {
    try {
      beendet(zahl, ergebnis);
    } catch (...) {
      // The item is stored; a failing listener changes nothing about it.
    }
  }
}

void aufArbeitern(int anzahl, const std::function<void()>& arbeit) {
  std::vector<std::thread> arbeiter;
  arbeiter.reserve(static_cast<size_t>(anzahl));
  for (int i = 0; i < anzahl; ++i) {
    try {
      arbeiter.emplace_back(arbeit);
    } catch (const std::system_error&) {
      break;
    }
  }
  if (arbeiter.empty()) arbeit();
  for (std::thread& t : arbeiter) t.join();
}

}  // namespace

std::vector<Posten> fuehreAlleAus(std::vector<Posten> posten, const Einstellungen& einstellungen,
                                  const Datenquelle& quelle, const Daempfungen& daempfungen,
                                  const Laufoptionen& optionen) {
  const auto& [gleichzeitig, beginnt, beendet, nachbehandlung, fortschrittJe, abbrechen, aufgeben, vorrat, albumpass] =
      optionen;
  (void)albumpass;
  // Signals of items that were not taken (a stop) or not converted go when
  // the run returns.
  struct Leeren {
    Signalvorrat* vorrat;
    ~Leeren() {
      if (vorrat) vorrat->gibAllesFrei();
    }
  } leeren{vorrat};
  std::vector<Posten> liste = markiereDoppelteZiele(std::move(posten), einstellungen);
  std::vector<size_t> arbeit;
  for (size_t i = 0; i < liste.size(); ++i)
    if (liste[i].absicht == Absicht::umrechnen) arbeit.push_back(i);
  if (arbeit.empty()) return liste;

  setzeKennung();
  int n = gleichzeitig ? *gleichzeitig : empfohleneGleichzeitigkeit();
  n = std::max(1, std::min<int>(n, static_cast<int>(arbeit.size())));

  std::mutex schloss;
  size_t naechsterPlatz = 0;
  int fertigGezaehlt = 0;

  const auto arbeiter = [&]() {
    for (;;) {
      if (soll(abbrechen)) return;

      size_t index = 0;
      std::optional<Posten> genommen;
      {
        std::lock_guard<std::mutex> h(schloss);
        if (naechsterPlatz >= arbeit.size()) return;
        index = arbeit[naechsterPlatz++];
        genommen = liste[index];
      }
      const Posten& eintrag = *genommen;

      Posten ergebnis = eintrag;
      bool aufgegeben = false;
      try {
        if (beginnt) beginnt(eintrag);
        const std::optional<float> gain = daempfung(eintrag, daempfungen);
        Fortschritt fortschritt;
        if (fortschrittJe) {
          const Kennung id = eintrag.id();
          fortschritt = [&fortschrittJe, id](double f) { fortschrittJe(id, f); };
        }
        ergebnis = wandle(eintrag, einstellungen, gain, mitAufgeben(aufgeben, std::move(fortschritt)), &aufgegeben,
                          vorrat);
        (void)quelle;
        if (vorrat) vorrat->gibFrei(eintrag.pfad);
        if (aufgegeben) return;  // the item stays as it is in the list; this worker takes no more
        if (nachbehandlung) ergebnis = nachbehandlung(ergebnis);
      } catch (const std::exception& e) {
        ergebnis.absicht = Absicht::fehler;
        ergebnis.bemerkung = e.what();
      } catch (...) {
        ergebnis.absicht = Absicht::fehler;
        ergebnis.bemerkung = lok("fehler.unbekannt");
      }

      speichere(schloss, liste, index, ergebnis, fertigGezaehlt, beendet);
    }
  };
  aufArbeitern(n, arbeiter);
  return liste;
}

// ---------------------------------------------------------------------------
// Per-album attenuation

std::optional<float> daempfung(const Posten& fuer, const Daempfungen& aus) {
  if (aus.empty()) return std::nullopt;
  const auto it = aus.find(albumkennung(fuer));
  if (it == aus.end()) return std::nullopt;
  return it->second;
}

namespace {

// The sources whose signal the album pass keeps: the items the run will
// convert, duplicate targets left out.
std::set<std::string> zuBehalten(const std::vector<Posten>& posten, const Einstellungen& einstellungen) {
  std::set<std::string> pfade;
  for (const Posten& p : markiereDoppelteZiele(posten, einstellungen))
    if (p.absicht == Absicht::umrechnen) pfade.insert(p.pfad);
  return pfade;
}

// The album pass over one item: its measure-only conversion, keeping the
// shifted signal for the run when asked to.
Umrechnung::Ergebnis spitzeFuer(const Posten& p, const Einstellungen& einstellungen, double faktor,
                                const Fortschritt& fortschritt, Signalvorrat* vorrat) {
  std::optional<std::string> ziel;
  if (vorrat) {
    try {
      ziel = zielFuer(p, einstellungen);
    } catch (...) {
      // No result location: the peak alone.
    }
  }
  if (ziel) return vorrat->missUndBehalte(p.pfad, *ziel, faktor, fortschritt);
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
  const std::string ziel = Texte::formatiere("%.1f", einstellungen.zielA4);
  for (const Posten& p : posten) {
    const std::optional<std::string> ergebnis = vorhandenesErgebnis(p, einstellungen);
    if (!ergebnis) continue;
    const std::optional<std::string> daten = Metadaten::herkunftsDatenVon(*ergebnis);
    if (!daten || Metadaten::herkunftsWert(*daten, "auf") != ziel) continue;  // none, or for another target
    const std::optional<float> g = Metadaten::albumDaempfungAus(*daten);
    if (!g) continue;  // a result of an older version, or of a file without an album
    const std::string schluessel = albumkennung(p);
    if (schluessel.rfind("datei:", 0) == 0) continue;  // no album
    const auto [it, neu] = aus.emplace(schluessel, *g);
    if (!neu) it->second = std::min(it->second, *g);  // results that disagree: the stronger attenuation
  }
  return aus;
}

namespace {

// The pass; `aufgeben` (the command line's Ctrl-C) is also asked while an
// entry is measured, and gives that entry up at once (its signal, when one
// was being kept, goes).
Daempfungen daempfungJeAlbumMit(const std::vector<Posten>& posten, const Einstellungen& einstellungen,
                                const DaempfungsFortschritt& fortschritt, std::optional<int> gleichzeitig,
                                const Abbrechen& abbrechen, const Abbrechen& aufgeben, Signalvorrat* vorrat) {
  // An album that has results in place keeps their attenuation; its other
  // tracks need no peak pass (and keep no signal: the run stretches them).
  const Daempfungen frueher = fruehereAlbumDaempfungen(posten, einstellungen);
  std::vector<const Posten*> arbeit;
  for (const Posten& p : posten)
    if (p.absicht == Absicht::umrechnen && (frueher.empty() || !frueher.count(albumkennung(p)))) arbeit.push_back(&p);
  const std::set<std::string> behalten = vorrat ? zuBehalten(posten, einstellungen) : std::set<std::string>();

  setzeKennung();
  const int gesamt = static_cast<int>(arbeit.size());
  int n = gleichzeitig ? *gleichzeitig : empfohleneGleichzeitigkeit();
  n = std::max(1, std::min(n, gesamt));

  std::mutex schloss;
  std::map<std::string, float> spitzen;
  size_t naechsterPlatz = 0;
  int fertigGezaehlt = 0;

  const Fortschritt messfortschritt = mitAufgeben(aufgeben, {});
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
          const Umrechnung::Ergebnis e = spitzeFuer(*p, einstellungen, einstellungen.zielA4 / *q, messfortschritt,
                                                    behalten.count(p->pfad) ? vorrat : nullptr);
          const std::string schluessel = albumkennung(*p);
          std::lock_guard<std::mutex> h(schloss);
          float& s = spitzen[schluessel];
          s = std::max(s, e.spitzeNachher);
        }
      } catch (...) {
        // A file that cannot be measured contributes no peak.
      }
      if (soll(aufgeben)) return;  // given up: not counted as examined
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

}  // namespace

Daempfungen daempfungJeAlbum(const std::vector<Posten>& posten, const Einstellungen& einstellungen,
                             const DaempfungsFortschritt& fortschritt, std::optional<int> gleichzeitig,
                             const Abbrechen& abbrechen, Signalvorrat* vorrat, const Abbrechen& aufgeben) {
  return daempfungJeAlbumMit(posten, einstellungen, fortschritt, gleichzeitig, abbrechen, aufgeben, vorrat);
}

// ---------------------------------------------------------------------------
// Album by album

namespace {

// The part of an item's progress its stretch covers; the writing pass from
// the kept signal covers the rest.
constexpr double anteilStretch = 0.9;

// One unit of the run: the files of one album, or one file without album.
struct Einheit {
  std::string schluessel;
  std::vector<size_t> pass;       // indices of the files the album pass stretches (duplicates too)
  std::vector<size_t> schreiben;  // indices of the files converted
  std::optional<float> frueher;   // the gain earlier results of the album were made with: no pass
  // State, under the run's lock.
  enum class Phase { wartet, dehnen, schreiben, fertig } phase = Phase::wartet;
  size_t naechster = 0;   // next index of the current phase's list to hand out
  size_t offen = 0;       // handed out in this phase and not yet done
  float spitze = 0;
  bool mitSpitze = false;
  std::optional<float> gain;
};

struct Aufgabe {
  Einheit* einheit = nullptr;
  size_t index = 0;
  bool dehnen = false;
};

// Taking up an item's source: free to convert, a stop came first, or the
// file is no longer what was decided.
enum class Zugang { frei, halt, anders };

// Takes the advisory lock on the item's source, which a run holds from the
// start of its work on the item until its result is stored (and has replaced
// the filed original): another run of the same job waits here, until a stop.
// Then the file must still be what was decided: unmarked, unchanged, and
// without a result that appeared meanwhile; otherwise `anders` gets the item
// as it is now. A source that cannot be opened is left to the conversion,
// which reports it.
Zugang nimmQuelle(const Posten& p, const Einstellungen& einstellungen, const Abbrechen& halt, Deskriptor& sperre,
                  Posten& anders) {
  Deskriptor fd(Dateien::oeffneDatei(p.pfad));
  if (!fd.offen()) return Zugang::frei;
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) return Zugang::frei;  // no locks here: nothing to share
    if (soll(halt)) return Zugang::halt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  sperre = std::move(fd);
  anders = p;
  anders.grundbemerkung = p.grund();
  if (const std::optional<std::string> marke = Metadaten::herkunft(p.pfad)) {
    anders.absicht = Absicht::bereitsUmgestimmt;
    anders.bemerkung = *marke;
    return Zugang::anders;
  }
  // A result that another run made meanwhile, beside the source or filed
  // into the library already (an item converted by an earlier run of the
  // same list knows its result, which is replaced as ever).
  if (!p.ergebnisPfad) {
    if (std::optional<std::string> grund = ergebnisSchonDa(p, zielFuer(p, einstellungen), einstellungen)) {
      anders.absicht = Absicht::zielVorhanden;
      anders.bemerkung = std::move(grund);
      return Zugang::anders;
    }
  }
  if (p.quellstand && Dateistand::von(p.pfad) != p.quellstand) {
    anders.absicht = Absicht::fehler;
    anders.bemerkung = lok("fehler.quelleGeaendert", p.name);
    return Zugang::anders;
  }
  return Zugang::frei;
}

}  // namespace

std::vector<Posten> fuehreAlbenweiseAus(std::vector<Posten> posten, const Einstellungen& einstellungen,
                                        const Laufoptionen& optionen) {
  const auto& [gleichzeitig, beginnt, beendet, nachbehandlung, fortschrittJe, abbrechen, aufgeben, vorratVon,
               albumpass] = optionen;
  Signalvorrat eigener;
  Signalvorrat& vorrat = vorratVon ? *vorratVon : eigener;
  struct Leeren {
    Signalvorrat& vorrat;
    ~Leeren() { vorrat.gibAllesFrei(); }
  } leeren{vorrat};

  const Daempfungen frueher = fruehereAlbumDaempfungen(posten, einstellungen);
  std::vector<Posten> liste = markiereDoppelteZiele(posten, einstellungen);

  // Units in the order of their first file in the job.
  std::vector<Einheit> einheiten;
  std::map<std::string, size_t> platz;
  int gesamtPass = 0;
  size_t gesamtSchreiben = 0;
  for (size_t i = 0; i < liste.size(); ++i) {
    if (posten[i].absicht != Absicht::umrechnen) continue;
    const std::string schluessel = albumkennung(posten[i]);
    auto [it, neu] = platz.emplace(schluessel, einheiten.size());
    if (neu) {
      Einheit e;
      e.schluessel = schluessel;
      if (const auto f = frueher.find(schluessel); f != frueher.end()) e.frueher = f->second;
      einheiten.push_back(std::move(e));
    }
    Einheit& e = einheiten[it->second];
    if (!e.frueher) {
      e.pass.push_back(i);
      ++gesamtPass;
    }
    if (liste[i].absicht == Absicht::umrechnen) {
      e.schreiben.push_back(i);
      ++gesamtSchreiben;
    }
  }
  if (gesamtSchreiben == 0) return liste;

  setzeKennung();
  int n = gleichzeitig ? *gleichzeitig : empfohleneGleichzeitigkeit();
  n = std::max(1, std::min<int>(n, static_cast<int>(std::max<size_t>(gesamtSchreiben, gesamtPass))));

  std::mutex schloss;
  std::condition_variable weiter;
  size_t naechsteEinheit = 0;
  int gepasst = 0, fertigGezaehlt = 0;
  std::vector<char> begonnen(liste.size(), 0);  // beginnt already said for the item
  std::vector<char> erledigt(liste.size(), 0);  // settled when taken up: not written
  std::map<size_t, Deskriptor> sperren;          // source locks held, by index
  bool angehalten = false;

  // Whether a unit holds (or is making) signals: stretched and not yet written.
  const auto haeltSignale = [](const Einheit& e) {
    return !e.frueher && (e.phase == Einheit::Phase::dehnen || e.phase == Einheit::Phase::schreiben);
  };
  // Enters a unit's writing phase (its pass complete), or ends it.
  const auto schreibphase = [&](Einheit& e) {
    e.phase = e.schreiben.empty() ? Einheit::Phase::fertig : Einheit::Phase::schreiben;
    e.naechster = 0;
    e.offen = 0;
    e.gain = e.frueher ? e.frueher : (e.mitSpitze ? std::optional(Umrechnung::daempfungFuer(e.spitze)) : std::nullopt);
  };

  // The next task under the lock; none when nothing is left for this worker.
  const auto nimm = [&](std::unique_lock<std::mutex>& h) -> std::optional<Aufgabe> {
    for (;;) {
      if (!angehalten && soll(abbrechen)) angehalten = true;
      // Writing first: it frees disk and brings results.
      for (size_t u = 0; u < naechsteEinheit; ++u) {
        Einheit& e = einheiten[u];
        if (e.phase == Einheit::Phase::schreiben && e.naechster < e.schreiben.size()) {
          ++e.offen;
          return Aufgabe{&e, e.schreiben[e.naechster++], false};
        }
      }
      bool nochWas = false;
      if (!angehalten) {
        for (size_t u = 0; u < naechsteEinheit; ++u) {
          Einheit& e = einheiten[u];
          if (e.phase == Einheit::Phase::dehnen && e.naechster < e.pass.size()) {
            ++e.offen;
            return Aufgabe{&e, e.pass[e.naechster++], true};
          }
        }
        if (naechsteEinheit < einheiten.size()) {
          int halten = 0;
          for (size_t u = 0; u < naechsteEinheit; ++u) halten += haeltSignale(einheiten[u]);
          if (halten <= 1) {
            Einheit& e = einheiten[naechsteEinheit++];
            if (e.frueher || e.pass.empty()) {
              schreibphase(e);
            } else {
              e.phase = Einheit::Phase::dehnen;
            }
            continue;
          }
          nochWas = true;
        }
      }
      // Tasks may still come from a unit whose tasks are in work.
      for (size_t u = 0; u < naechsteEinheit; ++u) {
        const Einheit& e = einheiten[u];
        if ((e.phase == Einheit::Phase::dehnen || e.phase == Einheit::Phase::schreiben) && e.offen > 0) nochWas = true;
      }
      if (!nochWas) return std::nullopt;
      weiter.wait_for(h, std::chrono::milliseconds(200));
    }
  };

  const auto sagBeginnt = [&](size_t index, const Posten& p) {
    {
      std::lock_guard<std::mutex> h(schloss);
      if (begonnen[index]) return;
      begonnen[index] = 1;
    }
    if (beginnt) beginnt(p);
  };

  // Gives a unit up: it is never written, its signals and locks go.
  const auto gibAuf = [&](Einheit& e) {
    angehalten = true;
    e.phase = Einheit::Phase::fertig;
    for (size_t i : e.pass) {
      vorrat.gibFrei(posten[i].pfad);
      sperren.erase(i);
    }
  };
  const auto legeAbUndMelde = [&](size_t index, const Posten& ergebnis) {
    speichere(schloss, liste, index, ergebnis, fertigGezaehlt, beendet);
  };
  // Takes up an item before its work begins: false when a stop came first
  // (the item stays untaken) or when it is settled already (stored).
  const auto nimmAuf = [&](size_t index) {
    Deskriptor sperre;
    Posten anders = liste[index];
    Zugang z = Zugang::frei;
    try {
      z = nimmQuelle(liste[index], einstellungen, aufgeben ? aufgeben : abbrechen, sperre, anders);
    } catch (...) {
      // A source that cannot be looked at is left to the conversion.
    }
    if (z == Zugang::halt) return false;
    {
      std::lock_guard<std::mutex> h(schloss);
      if (sperre.offen()) sperren[index] = std::move(sperre);
      if (z == Zugang::anders) erledigt[index] = 1;
    }
    if (z == Zugang::anders) {
      legeAbUndMelde(index, anders);
      std::lock_guard<std::mutex> h(schloss);
      sperren.erase(index);
      return false;
    }
    return true;
  };

  const auto dehne = [&](Einheit& e, size_t index) {
    const Posten p = posten[index];
    const bool wirdGeschrieben = liste[index].absicht == Absicht::umrechnen;
    std::optional<float> spitze;
    bool halt = false;
    if (wirdGeschrieben && !nimmAuf(index)) {
      std::lock_guard<std::mutex> h(schloss);
      halt = !erledigt[index];
    }
    if (halt) {
      {
        std::lock_guard<std::mutex> h(schloss);
        --e.offen;
        gibAuf(e);
      }
      weiter.notify_all();
      return;
    }
    const bool frei = !wirdGeschrieben || !erledigt[index];
    try {
      if (wirdGeschrieben && frei) sagBeginnt(index, liste[index]);
      const std::optional<double> q = frei ? p.quelleZumRechnen() : std::nullopt;
      if (q && std::isfinite(*q) && *q > 0) {
        Fortschritt f;
        if (fortschrittJe && wirdGeschrieben) {
          const Kennung id = p.id();
          f = [&fortschrittJe, id](double x) { fortschrittJe(id, x * anteilStretch); };
        }
        spitze = spitzeFuer(p, einstellungen, einstellungen.zielA4 / *q, mitAufgeben(aufgeben, std::move(f)),
                            wirdGeschrieben ? &vorrat : nullptr)
                     .spitzeNachher;
      }
    } catch (...) {
      // A file that cannot be measured contributes no peak; one given up
      // neither (its album is not written: the stop keeps it from finishing).
    }
    const bool aufgegeben = soll(aufgeben);
    int zahl = 0;
    {
      std::lock_guard<std::mutex> h(schloss);
      if (spitze && !aufgegeben) {
        e.spitze = std::max(e.spitze, *spitze);
        e.mitSpitze = true;
      }
      if (!aufgegeben) zahl = ++gepasst;
      --e.offen;
      if (aufgegeben) {
        gibAuf(e);  // never written: its signals go
      } else if (e.offen == 0 && e.naechster >= e.pass.size() && e.phase == Einheit::Phase::dehnen) {
        schreibphase(e);
      }
    }
    weiter.notify_all();
    if (zahl > 0 && albumpass) {
      try {
        albumpass(zahl, gesamtPass);
      } catch (...) {
      }
    }
  };

  const auto schreibe = [&](Einheit& e, size_t index) {
    bool ueberspringen = false;
    {
      std::lock_guard<std::mutex> h(schloss);
      ueberspringen = erledigt[index];
    }
    // A unit without a pass takes its items up here.
    if (!ueberspringen && e.frueher && !nimmAuf(index)) {
      std::lock_guard<std::mutex> h(schloss);
      if (!erledigt[index]) angehalten = true;
      ueberspringen = true;
    }
    if (ueberspringen) {
      {
        std::lock_guard<std::mutex> h(schloss);
        if (--e.offen == 0 && e.naechster >= e.schreiben.size()) e.phase = Einheit::Phase::fertig;
      }
      weiter.notify_all();
      return;
    }
    const Posten eintrag = liste[index];
    Posten ergebnis = eintrag;
    bool aufgegeben = false;
    try {
      sagBeginnt(index, eintrag);
      Fortschritt f;
      if (fortschrittJe) {
        const Kennung id = eintrag.id();
        const double ab = e.frueher ? 0.0 : anteilStretch;
        f = [&fortschrittJe, id, ab](double x) { fortschrittJe(id, ab + (1.0 - ab) * x); };
      }
      // A unit written from its kept signals is finished work and never
      // given up; one without a pass stretches here and may be.
      ergebnis = wandle(eintrag, einstellungen, e.gain, e.frueher ? mitAufgeben(aufgeben, std::move(f)) : f,
                        &aufgegeben, &vorrat);
      vorrat.gibFrei(eintrag.pfad);
      if (!aufgegeben && nachbehandlung) ergebnis = nachbehandlung(ergebnis);
    } catch (const std::exception& ex) {
      ergebnis.absicht = Absicht::fehler;
      ergebnis.bemerkung = ex.what();
    } catch (...) {
      ergebnis.absicht = Absicht::fehler;
      ergebnis.bemerkung = lok("fehler.unbekannt");
    }
    if (!aufgegeben) legeAbUndMelde(index, ergebnis);
    {
      std::lock_guard<std::mutex> h(schloss);
      if (aufgegeben) angehalten = true;
      sperren.erase(index);  // the result is stored (and has replaced its original)
      if (--e.offen == 0 && e.naechster >= e.schreiben.size()) e.phase = Einheit::Phase::fertig;
    }
    weiter.notify_all();
  };

  aufArbeitern(n, [&]() {
    for (;;) {
      std::optional<Aufgabe> a;
      {
        std::unique_lock<std::mutex> h(schloss);
        a = nimm(h);
      }
      if (!a) return;
      if (a->dehnen) {
        dehne(*a->einheit, a->index);
      } else {
        schreibe(*a->einheit, a->index);
      }
    }
  });
  return liste;
}

}  // namespace Auftrag
