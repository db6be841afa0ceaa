#include "QuenlarConverter/kommandozeile/Umwandeln.h"

#include <chrono>

#include "ConverterKern/auftrag/AuftragEingang.h"
#include "ConverterKern/auftrag/AuftragLauf.h"
#include "QuenlarConverter/kommandozeile/Ausgabe.h"
#include "ConverterKern/ablage/Beiwerk.h"
#include "ConverterKern/bericht/Bericht.h"
#include "ConverterKern/ablage/Cue.h"
#include "ConverterKern/auftrag/Datenquelle.h"
#include "ConverterKern/ablage/EinpflegenLauf.h"
#include "ConverterKern/ablage/Ersetzen.h"
#include "ConverterKern/ablage/Meldung.h"
#include "ConverterKern/allgemein/Pfad.h"
#include "QuenlarConverter/gemeinsam/Ressourcen.h"

namespace Umwandeln {

namespace {

using Auftrag::Absicht;
using Auftrag::Posten;
using Ausgabe::fehlerZeile;

std::string name(const std::string& pfad) { return Pfadteile::name(pfad); }

void haengeAn(Posten& p, const std::string& text) {
  p.bemerkung = p.bemerkung ? *p.bemerkung + " · " + text : text;
}

}  // namespace

int lauf(const std::string& ordner, double zielA4, const std::optional<std::string>& name_,
         const std::optional<double>& quelleVonHand, const std::optional<std::string>& einpflegenNach,
         const std::string& muster, const std::optional<std::string>& erledigtNach,
         const std::optional<std::string>& ersetzenIn, const std::optional<std::string>& sicherungNach) {
  return lauf(ordner, zielA4, name_, quelleVonHand, einpflegenNach, muster, erledigtNach, ersetzenIn, sicherungNach,
              Umgebung{});
}

int lauf(const std::string& ordner, double zielA4, const std::optional<std::string>& zielName,
         const std::optional<double>& quelleVonHand, const std::optional<std::string>& einpflegenNach,
         const std::string& muster, const std::optional<std::string>& erledigtNach,
         const std::optional<std::string>& ersetzenIn, const std::optional<std::string>& sicherungNach,
         const Umgebung& umgebung) {
  // 1. Settings.
  Auftrag::Einstellungen einstellungen(zielA4, 1.0, {}, false, zielName, quelleVonHand);
  einstellungen.einpflegenNach = einpflegenNach;
  einstellungen.einpflegenMuster = muster;

  // The machine stays awake from the first measurement to the report:
  // measuring a large folder takes as long as converting it.
  Schlafsperre sperre = umgebung.schlaf ? Schlafsperre(*umgebung.schlaf) : Schlafsperre();
  sperre.an(Schlafsperre::grundKommandozeile);

  // 2. Scan.
  const Auftrag::Sammlung sammlung = Auftrag::sammleGenau({ordner}, LokalerOrdner());
  if (sammlung.wurzelUnlesbar) {
    fehlerZeile("✘ Diesen Ordner kann ich nicht lesen: " + ordner);
    return 2;
  }

  // 3. Decide, one file after the other.
  std::vector<Posten> posten;
  posten.reserve(sammlung.eintraege.size());
  for (const auto& e : sammlung.eintraege) {
    posten.push_back(umgebung.messer ? Auftrag::entscheide(e, einstellungen, LokalerOrdner(), umgebung.messer)
                                     : Auftrag::entscheide(e, einstellungen, LokalerOrdner()));
  }

  // 4. One gain per album.
  const Auftrag::Daempfungen daempfung = Auftrag::daempfungJeAlbum(posten, einstellungen);

  // 5. Leftovers of an aborted run.
  const int weg = Auftrag::raeumeReste(posten, std::chrono::system_clock::now());
  if (weg > 0) fehlerZeile("  " + std::to_string(weg) + " Zwischendatei(en) von einem abgebrochenen Lauf weggeraeumt");

  // 6. Backup root (only when replacing).
  std::optional<std::string> sicherung;
  if (ersetzenIn)
    sicherung = sicherungNach ? *sicherungNach : Ersetzen::sicherungswurzel(*ersetzenIn, einstellungen.zielAnzeige());

  // 7. Counters of the replacement.
  Tauschzaehler zaehler;

  // 9. The run.
  const auto beginnt = [](const Posten& p) { Ausgabe::fehler("  " + p.name + " …\n"); };
  const auto nachbehandlung = [&](const Posten& p) -> Posten {
    if (!ersetzenIn || !sicherung) return p;
    const std::optional<Ersetzen::Getauscht> t = Ersetzen::tausche(p, *sicherung, *ersetzenIn);
    if (!t) return p;
    Posten q = p;
    if (!t->grund) {
      {
        std::lock_guard<std::mutex> g(zaehler.schloss);
        ++zaehler.a;
      }
      q.ergebnisPfad = t->ziel;
    } else {
      {
        std::lock_guard<std::mutex> g(zaehler.schloss);
        ++zaehler.b;
      }
      haengeAn(q, *t->grund);
      fehlerZeile("  nicht ersetzt: " + q.name + " — " + *t->grund);
    }
    return q;
  };
  posten = Auftrag::fuehreAlleAus(std::move(posten), einstellungen, LokalerOrdner(), daempfung, std::nullopt, beginnt,
                                  {}, nachbehandlung, {}, {});

  // 10. Replacement summary.
  if (sicherung) {
    int a = 0, b = 0;
    {
      std::lock_guard<std::mutex> g(zaehler.schloss);
      a = zaehler.a;
      b = zaehler.b;
    }
    fehlerZeile("  ersetzt: " + std::to_string(a) + ", liegengeblieben: " + std::to_string(b));
    if (a > 0) {
      fehlerZeile("  Originale gesichert in: " + *sicherung);
    } else {
      fehlerZeile("  keine Originale gesichert");
    }
  }

  // 11. Filing.
  if (einpflegenNach) {
    const std::string& wurzel = *einpflegenNach;
    if (auto w = Einpflegen::warnungFuer(wurzel, {})) fehlerZeile("  ACHTUNG: " + *w);
    Einpflegen::Lauf pass;
    int eingepflegt = 0, uebersprungen = 0;
    for (Posten& p : posten) {
      if (!Einpflegen::darfEinsortiertWerden(p)) continue;
      const std::optional<Einpflegen::Ergebnis> r =
          Einpflegen::sortiere(p, wurzel, muster, einstellungen.zielAnzeige(), &pass);
      if (!r) continue;
      if (!r->uebersprungen) {
        ++eingepflegt;
        p.ergebnisPfad = r->nach;
      } else {
        ++uebersprungen;
        const std::string grund = r->grund.value_or("");
        fehlerZeile("  uebersprungen: " + name(r->nach) + " — " + grund);
        haengeAn(p, QuenlarConverter::lok("einpflegen.nicht", grund));
      }
      if (r->sicherung) fehlerZeile("  Original gesichert: " + *r->sicherung);
    }
    fehlerZeile("  eingepflegt: " + std::to_string(eingepflegt) + ", uebersprungen: " + std::to_string(uebersprungen));
  }

  // Cue sheets follow the results straight after filing, while the sources
  // still lie where the run found them (the inbox step may move them away).
  for (const Cue::Ergebnis& c : Auftrag::cuesNachziehen(posten, einstellungen)) {
    fehlerZeile("  Cue nachgezogen: " + c.ziel + " — " + std::to_string(c.ersetzt) + " von " +
                std::to_string(c.vonWievielen) + " Zeilen");
  }

  // Notice of the new files in the library.
  if (einpflegenNach) {
    std::vector<std::string> neu;
    for (const Posten& p : posten)
      if (p.ergebnisPfad && p.ergebnisPfad->rfind(*einpflegenNach, 0) == 0) neu.push_back(*p.ergebnisPfad);
    std::vector<std::string> ausgelassen;
    Meldung::schreibe(neu, *einpflegenNach, std::chrono::system_clock::now(), Meldung::ordnername, &ausgelassen);
    for (const auto& a : ausgelassen) fehlerZeile("  " + Meldung::hinweisAusgelassen(a));
  }

  // 12. Companion pictures.
  for (const Einpflegen::Mitgenommen& m : Einpflegen::beiwerkNachziehen(posten))
    if (m.grund) fehlerZeile("  Bild nicht mitgenommen: " + name(m.von) + " — " + *m.grund);

  // 13. Inbox.
  if (erledigtNach) {
    for (const Auftrag::Geraeumt& g : Auftrag::leereEingang(posten, ordner, *erledigtNach, einpflegenNach)) {
      if (g.grund) {
        fehlerZeile("  bleibt liegen: " + name(g.von) + " — " + *g.grund);
      } else {
        fehlerZeile("  weggeraeumt: " + name(g.von));
      }
    }
  }

  // 15. Report.
  Ausgabe::ausZeile(Bericht::text(posten, einstellungen, ordner, false));

  // 16. Exit code; the sleep lock goes when `sperre` ends.
  for (const Posten& p : posten)
    if (p.absicht == Absicht::fehler) return 1;
  return 0;
}

}  // namespace Umwandeln
