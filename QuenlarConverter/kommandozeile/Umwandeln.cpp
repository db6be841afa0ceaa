#include "QuenlarConverter/kommandozeile/Umwandeln.h"

#include <signal.h>

#include <chrono>

#include "ConverterKern/auftrag/AuftragEingang.h"
#include "ConverterKern/auftrag/AuftragLauf.h"
#include "ConverterKern/auftrag/Signalvorrat.h"
#include "QuenlarConverter/kommandozeile/Ausgabe.h"
#include "ConverterKern/ablage/Beiwerk.h"
#include "ConverterKern/bericht/Bericht.h"
#include "ConverterKern/ablage/Cue.h"
#include "ConverterKern/auftrag/Datenquelle.h"
#include "ConverterKern/ablage/EinpflegenLauf.h"
#include "ConverterKern/ablage/Ersetzen.h"
#include "ConverterKern/ablage/Meldung.h"
#include "ConverterKern/ablage/Wurzeln.h"
#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/allgemein/Sprache.h"
#include "QuenlarConverter/gemeinsam/Ressourcen.h"
#include "QuenlarConverter/kommandozeile/Messreihe.h"
#include "QuenlarConverter/kommandozeile/plattform/Unterbrechung.h"
#include "ConverterKern/allgemein/Schrift.h"

namespace Umwandeln {

namespace {

using Auftrag::Absicht;
using Auftrag::Posten;
using Ausgabe::fehlerZeile;

// A path's last component, and any name or reason, as shown on a line.
std::string name(const std::string& pfad) { return Schrift::sichtbar(Pfadteile::name(pfad)); }
std::string zeige(const std::string& text) { return Schrift::sichtbar(text); }

// Ctrl-C or SIGTERM arrived: nothing new is begun.
bool halt() { return Unterbrechung::angefordert(); }

// Every file of the folder, decided one after the other (until a stop);
// none when the folder cannot be read.
std::optional<std::vector<Posten>> entscheideAlle(const Anfrage& anfrage, const Auftrag::Einstellungen& einstellungen,
                                                  const Umgebung& umgebung) {
  // The backups of this run's libraries hold originals: never converted again.
  const std::vector<std::string> sicherungen = Ablage::sicherungswurzeln(
      {.sammlung = anfrage.einpflegenNach, .ersetzenIn = anfrage.ersetzenIn, .sicherung = anfrage.sicherungNach},
      einstellungen.zielAnzeige());
  const Auftrag::Sammlung sammlung = Auftrag::sammleGenau({anfrage.ordner}, LokalerOrdner(), sicherungen);
  if (sammlung.wurzelUnlesbar) return std::nullopt;
  return Messreihe::entscheide(sammlung.eintraege, einstellungen, umgebung.messer, halt);
}

// Leftovers of an aborted run, in every folder this run writes into.
void raeumeResteWeg(const std::vector<Posten>& posten, const Auftrag::Einstellungen& einstellungen,
                    const Anfrage& anfrage, const std::optional<std::string>& sicherung) {
  const std::vector<std::string> ordner = Auftrag::schreibordner(
      posten, einstellungen, {.ersetzenIn = anfrage.ersetzenIn, .sicherung = sicherung, .erledigt = anfrage.erledigtNach});
  const int weg = Auftrag::raeumeReste(posten, std::chrono::system_clock::now(), ordner);
  if (weg > 0) fehlerZeile("  " + std::to_string(weg) + " Zwischendatei(en) von einem abgebrochenen Lauf weggeraeumt");
}

// Replacements an interrupted run left half done (a result beside its filed
// original, or a result whose original is already in the backup) are
// completed before the run converts the rest; they count like the run's own.
void holeErsetzungenNach(std::vector<Posten>& posten, const Auftrag::Einstellungen& einstellungen,
                         const std::string& ersetzenIn, const std::string& sicherung, Tauschzaehler& zaehler) {
  for (const auto& [i, t] : Ersetzen::holeNach(posten, einstellungen, sicherung, ersetzenIn, halt)) {
    std::lock_guard<std::mutex> g(zaehler.schloss);
    if (!t.grund) {
      ++zaehler.ersetzt;
    } else {
      ++zaehler.liegengeblieben;
      fehlerZeile("  nicht ersetzt: " + zeige(posten[i].name) + " — " + zeige(*t.grund));
    }
  }
}

// The album pass before the run, with its progress ("  Spitzen 3/12"),
// keeping what it stretched in `vorrat`.
Auftrag::Daempfungen daempfungen(const std::vector<Posten>& posten, const Auftrag::Einstellungen& einstellungen,
                                 Auftrag::Signalvorrat& vorrat) {
  Ausgabe::Zaehlwerk spitzen("Spitzen");
  const Auftrag::Daempfungen d = Auftrag::daempfungJeAlbumBisHalt(
      posten, einstellungen, [&spitzen](int fertig, int gesamt) { spitzen.zeige(fertig, gesamt); }, halt, &vorrat);
  Ausgabe::standEnde();
  return d;
}

// Converts every item decided for it; with a backup root, each result then
// takes the place of its filed original in `ersetzenIn`. A stop lets no new
// item begin and gives up the ones in work (their intermediates go).
std::vector<Posten> rechneUm(std::vector<Posten> posten, const Auftrag::Einstellungen& einstellungen,
                             const Anfrage& anfrage, const std::optional<std::string>& sicherung,
                             Tauschzaehler& zaehler) {
  const std::optional<std::string>& ersetzenIn = anfrage.ersetzenIn;
  // The album pass keeps what it stretched, and the run writes that instead
  // of stretching every file a second time; what the run leaves (also on a
  // stop) goes with `vorrat`.
  Auftrag::Signalvorrat vorrat;
  const Auftrag::Daempfungen daempfung = daempfungen(posten, einstellungen, vorrat);
  if (halt()) return posten;
  raeumeResteWeg(posten, einstellungen, anfrage, sicherung);
  if (ersetzenIn && sicherung) holeErsetzungenNach(posten, einstellungen, *ersetzenIn, *sicherung, zaehler);
  int gesamt = 0;
  for (const Posten& p : Auftrag::markiereDoppelteZiele(posten, einstellungen))
    if (p.absicht == Absicht::umrechnen) ++gesamt;
  const auto beginnt = [](const Posten& p) { Ausgabe::fehler("  " + zeige(p.name) + " …\n"); };
  const auto beendet = [gesamt](int fertig, const Posten& p) {
    Ausgabe::stand(Ausgabe::zaehler("Umrechnen", fertig, gesamt) + ": " + zeige(p.name));
  };
  const auto ersetze = [&](const Posten& p) -> Posten {
    if (!ersetzenIn || !sicherung) return p;
    const std::optional<Ersetzen::Getauscht> t = Ersetzen::tausche(p, *sicherung, *ersetzenIn);
    if (!t) return p;
    Posten q = p;
    std::lock_guard<std::mutex> g(zaehler.schloss);
    if (!t->grund) {
      ++zaehler.ersetzt;
      q.ergebnisPfad = t->ziel;
    } else {
      ++zaehler.liegengeblieben;
      q.haengeBemerkungAn(*t->grund);
      fehlerZeile("  nicht ersetzt: " + zeige(q.name) + " — " + zeige(*t->grund));
    }
    return q;
  };
  std::vector<Posten> fertig =
      Auftrag::fuehreAlleAus(std::move(posten), einstellungen, LokalerOrdner(), daempfung,
                             {.beginnt = beginnt,
                              .beendet = beendet,
                              .nachbehandlung = ersetze,
                              .abbrechen = halt,
                              .aufgeben = halt,
                              .vorrat = &vorrat});
  Ausgabe::standEnde();
  return fertig;
}

void meldeErsetzungen(const std::string& sicherung, Tauschzaehler& zaehler) {
  std::lock_guard<std::mutex> g(zaehler.schloss);
  fehlerZeile("  ersetzt: " + std::to_string(zaehler.ersetzt) +
              ", liegengeblieben: " + std::to_string(zaehler.liegengeblieben));
  fehlerZeile(zaehler.ersetzt > 0 ? "  Originale gesichert in: " + zeige(sicherung) : "  keine Originale gesichert");
}

// Files every result (and every original that needs no conversion) into the
// library by the pattern; a stop lets the file in hand finish. Returns how
// many could not be filed.
int pflegeEin(std::vector<Posten>& posten, const Anfrage& anfrage, const Auftrag::Einstellungen& einstellungen) {
  const std::string& wurzel = *anfrage.einpflegenNach;
  if (auto w = Einpflegen::warnungFuer(wurzel, {})) fehlerZeile("  ACHTUNG: " + zeige(*w));
  Einpflegen::Lauf pass;
  int eingepflegt = 0, uebersprungen = 0, gescheitert = 0;
  for (Posten& p : posten) {
    if (halt()) break;
    if (!Einpflegen::darfEinsortiertWerden(p)) continue;
    const std::optional<Einpflegen::Ergebnis> r =
        Einpflegen::sortiere(p, wurzel, anfrage.muster, einstellungen.zielAnzeige(), &pass);
    if (!r) continue;
    if (!r->uebersprungen) {
      ++eingepflegt;
      p.ergebnisPfad = r->nach;
    } else {
      ++uebersprungen;
      if (r->gescheitert()) ++gescheitert;
      const std::string grund = r->grund.value_or("");
      fehlerZeile("  uebersprungen: " + name(r->nach) + " — " + zeige(grund));
      p.haengeBemerkungAn(QuenlarConverter::lok("einpflegen.nicht", grund));
    }
    if (r->sicherung) fehlerZeile("  Original gesichert: " + zeige(*r->sicherung));
  }
  fehlerZeile("  eingepflegt: " + std::to_string(eingepflegt) + ", uebersprungen: " + std::to_string(uebersprungen));
  return gescheitert;
}

// Cue sheets follow the results straight after filing, while the sources
// still lie where the run found them (emptying the inbox may move them away).
void zieheCuesNach(const std::vector<Posten>& posten, const Auftrag::Einstellungen& einstellungen) {
  for (const Cue::Ergebnis& c : Auftrag::cuesNachziehen(posten, einstellungen)) {
    fehlerZeile("  Cue nachgezogen: " + zeige(c.ziel) + " — " + std::to_string(c.ersetzt) + " von " +
                std::to_string(c.vonWievielen) + " Zeilen");
  }
}

// The notice of the files the run added to the library.
void meldeNeueDateien(const std::vector<Posten>& posten, const std::string& sammlung) {
  std::vector<std::string> neu;
  for (const Posten& p : posten)
    if (p.ergebnisPfad && p.ergebnisPfad->rfind(sammlung, 0) == 0) neu.push_back(*p.ergebnisPfad);
  std::vector<std::string> ausgelassen;
  Meldung::schreibe(neu, sammlung, std::chrono::system_clock::now(), Meldung::ordnername, &ausgelassen);
  for (const auto& a : ausgelassen) fehlerZeile("  " + zeige(Meldung::hinweisAusgelassen(a)));
}

void zieheBilderNach(const std::vector<Posten>& posten) {
  for (const Einpflegen::Mitgenommen& m : Einpflegen::beiwerkNachziehen(posten))
    if (m.grund) fehlerZeile("  Bild nicht mitgenommen: " + name(m.von) + " — " + zeige(*m.grund));
}

// Returns how many entries could not be moved (entries that stay because
// items of them are unfinished do not count).
int leereEingang(const std::vector<Posten>& posten, const Anfrage& anfrage) {
  int gescheitert = 0;
  for (const Auftrag::Geraeumt& g :
       Auftrag::leereEingang(posten, anfrage.ordner, *anfrage.erledigtNach, anfrage.einpflegenNach)) {
    if (g.gescheitert()) ++gescheitert;
    if (g.grund) {
      fehlerZeile("  bleibt liegen: " + name(g.von) + " — " + zeige(*g.grund));
    } else {
      fehlerZeile("  weggeraeumt: " + name(g.von));
    }
  }
  return gescheitert;
}

// The request with every root absolute and normalised, or the reason for
// refusing it before anything is read or changed.
std::optional<std::string> pruefe(Anfrage& anfrage) {
  Ablage::Wurzelpruefung p = Ablage::pruefeWurzeln({.quellen = {anfrage.ordner},
                                                    .sammlung = anfrage.einpflegenNach,
                                                    .ersetzenIn = anfrage.ersetzenIn,
                                                    .sicherung = anfrage.sicherungNach,
                                                    .eingang = anfrage.erledigtNach ? std::optional(anfrage.ordner)
                                                                                    : std::nullopt,
                                                    .erledigt = anfrage.erledigtNach,
                                                    .muster = anfrage.muster,
                                                    .zielName = anfrage.zielName});
  if (p.nein) return "✘ " + zeige(*p.nein);
  const Ablage::Wurzeln& w = p.wurzeln;
  anfrage.ordner = w.quellen.front();
  anfrage.einpflegenNach = w.sammlung;
  anfrage.ersetzenIn = w.ersetzenIn;
  anfrage.sicherungNach = w.sicherung;
  anfrage.erledigtNach = w.erledigt;
  return std::nullopt;
}

}  // namespace

int lauf(Anfrage anfrage, const Umgebung& umgebung) {
  if (const std::optional<std::string> nein = pruefe(anfrage)) {
    fehlerZeile(*nein);
    return 2;
  }
  Auftrag::Einstellungen einstellungen(anfrage.zielA4, 1.0, {}, false, anfrage.zielName, anfrage.quelleVonHand);
  einstellungen.einpflegenNach = anfrage.einpflegenNach;
  einstellungen.einpflegenMuster = anfrage.muster;

  // The machine stays awake from the first measurement to the report:
  // measuring a large folder takes as long as converting it. The lock goes
  // when `sperre` ends.
  Schlafsperre sperre = umgebung.schlaf ? Schlafsperre(*umgebung.schlaf) : Schlafsperre();
  sperre.an(Schlafsperre::grundKommandozeile);

  std::optional<std::vector<Posten>> entschieden = entscheideAlle(anfrage, einstellungen, umgebung);
  if (!entschieden) {
    fehlerZeile("✘ Diesen Ordner kann ich nicht lesen: " + zeige(anfrage.ordner));
    return 2;
  }

  std::optional<std::string> sicherung;
  if (anfrage.ersetzenIn) {
    sicherung = anfrage.sicherungNach ? *anfrage.sicherungNach
                                      : Ersetzen::sicherungswurzel(*anfrage.ersetzenIn, einstellungen.zielAnzeige());
  }
  Tauschzaehler zaehler;
  std::vector<Posten> posten = std::move(*entschieden);
  if (!halt()) {
    posten = rechneUm(std::move(posten), einstellungen, anfrage, sicherung, zaehler);
    if (sicherung) meldeErsetzungen(*sicherung, zaehler);
  }

  // After a stop nothing further is begun; the notice of new files still
  // lists what the filing did put into the library.
  // A file that could not be replaced, filed or moved out of the inbox is a
  // failure of the run as much as one that could not be converted.
  int gescheitert = 0;
  {
    std::lock_guard<std::mutex> g(zaehler.schloss);
    gescheitert += zaehler.liegengeblieben;
  }
  const bool einpflegen = anfrage.einpflegenNach && !halt();
  if (einpflegen) gescheitert += pflegeEin(posten, anfrage, einstellungen);
  if (!halt()) zieheCuesNach(posten, einstellungen);
  if (einpflegen) meldeNeueDateien(posten, *anfrage.einpflegenNach);
  if (!halt()) zieheBilderNach(posten);
  if (anfrage.erledigtNach && !halt()) gescheitert += leereEingang(posten, anfrage);

  const int signal = Unterbrechung::signal();
  if (signal != 0) {
    fehlerZeile(std::string("✘ Abgebrochen (") + (signal == SIGINT ? "Strg+C" : "SIGTERM") +
                "): Angefangenes ist weggeräumt, der Bericht zeigt, was fertig wurde.");
  }
  Ausgabe::ausZeile(Bericht::text(posten, einstellungen, anfrage.ordner, false));
  if (signal != 0) return Unterbrechung::code(signal);
  if (gescheitert > 0) return 1;
  for (const Posten& p : posten)
    if (p.absicht == Absicht::fehler) return 1;
  return 0;
}

}  // namespace Umwandeln
