#include "QuenlarConverter/kommandozeile/Umwandeln.h"

#include <signal.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/allgemein/Schrift.h"
#include "ConverterKern/lauf/AuftragLauf.h"
#include "ConverterKern/lauf/Durchlauf.h"
#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "QuenlarConverter/kommandozeile/Ausgabe.h"
#include "QuenlarConverter/kommandozeile/plattform/Unterbrechung.h"

namespace Umwandeln {

namespace {

using Auftrag::Posten;
using Ausgabe::fehlerZeile;
using QuenlarConverter::lok;

// A path's last component, and any name or reason, as shown on a line.
std::string name(const std::string& pfad) { return Schrift::sichtbar(Pfadteile::name(pfad)); }
std::string zeige(const std::string& text) { return Schrift::sichtbar(text); }

// The run's events as lines on standard error: progress as an updating line
// on a terminal (whole lines elsewhere), everything else as whole lines.
// Ctrl-C or SIGTERM stops the run and gives up the conversions in work.
class Zeilen : public Auftrag::Laufbeobachter {
 public:
  bool halt() override { return Unterbrechung::angefordert(); }
  bool aufgeben() override { return true; }

  void gemessen(int fertig, int gesamt) override { Ausgabe::stand(Ausgabe::zaehler(lok("umwandeln.messen"), fertig, gesamt)); }
  void entschieden(const std::vector<Posten>&) override { Ausgabe::standEnde(); }
  void albumpass(int fertig, int gesamt) override { spitzen_.zeige(fertig, gesamt); }
  void weichtAus(const std::string& album) override { fehlerZeile(lok("umwandeln.weichtAus", zeige(album))); }
  void wartetAufAnderenLauf() override { fehlerZeile(lok("umwandeln.wartet")); }
  void resteWeggeraeumt(int anzahl) override { fehlerZeile(lok("umwandeln.reste", anzahl)); }
  void umrechnenBeginnt(int) override { Ausgabe::standEnde(); }
  void beginnt(const Posten& p) override {
    {
      std::lock_guard<std::mutex> h(schloss_);
      namen_[p.id()] = {zeige(p.name), -1};
    }
    fehlerZeile(lok("umwandeln.beginnt", zeige(p.name)));
  }
  // A file's progress over its stretch and writing, in tenths.
  void fortschritt(const Auftrag::Kennung& id, double anteil) override {
    std::string zeile;
    {
      std::lock_guard<std::mutex> h(schloss_);
      const auto it = namen_.find(id);
      if (it == namen_.end()) return;
      const int zehntel = static_cast<int>(std::clamp(anteil, 0.0, 1.0) * 10.0);
      if (zehntel <= it->second.zehntel || zehntel >= 10) return;
      it->second.zehntel = zehntel;
      zeile = lok("umwandeln.fortschritt", it->second.name, zehntel * 10);
    }
    Ausgabe::stand(zeile);
  }
  void beendet(int fertig, int gesamt, const Posten& p) override {
    {
      std::lock_guard<std::mutex> h(schloss_);
      namen_.erase(p.id());
    }
    Ausgabe::stand(Ausgabe::zaehler(lok("umwandeln.umrechnen"), fertig, gesamt) + ": " + zeige(p.name));
  }
  void ersetzt(const Posten& p, const Ersetzen::Getauscht& t) override {
    if (t.grund) fehlerZeile(lok("umwandeln.nichtErsetzt", zeige(p.name), zeige(*t.grund)));
  }
  void ersetzungen(int ersetzt, int liegengeblieben, const std::string& sicherung) override {
    Ausgabe::standEnde();
    fehlerZeile(lok("umwandeln.ersetzt", ersetzt, liegengeblieben));
    fehlerZeile(ersetzt > 0 ? lok("umwandeln.gesichert", zeige(sicherung)) : lok("umwandeln.keineGesichert"));
  }
  void warnung(const std::string& text) override {
    Ausgabe::standEnde();
    fehlerZeile(lok("umwandeln.achtung", zeige(text)));
  }
  void eingepflegt(const Posten&, const Einpflegen::Ergebnis& r) override {
    if (r.uebersprungen) fehlerZeile(lok("umwandeln.uebersprungen", name(r.nach), zeige(r.grund.value_or(""))));
    if (r.sicherung) fehlerZeile(lok("umwandeln.originalGesichert", zeige(*r.sicherung)));
  }
  void einpflegenVorbei(int eingepflegt, int uebersprungen) override {
    Ausgabe::standEnde();
    fehlerZeile(lok("umwandeln.eingepflegt", eingepflegt, uebersprungen));
  }
  void ausgelassen(const std::string& hinweis) override { fehlerZeile("  " + zeige(hinweis)); }
  void cue(const Cue::Ergebnis& c) override {
    Ausgabe::standEnde();
    fehlerZeile(lok("umwandeln.cue", zeige(c.ziel), c.ersetzt, c.vonWievielen));
  }
  void bild(const Einpflegen::Mitgenommen& m) override {
    if (m.grund) fehlerZeile(lok("umwandeln.bild", name(m.von), zeige(*m.grund)));
  }
  void eingang(const Auftrag::Geraeumt& g) override {
    Ausgabe::standEnde();
    fehlerZeile(g.grund ? lok("umwandeln.bleibt", name(g.von), zeige(*g.grund)) : lok("umwandeln.weggeraeumt", name(g.von)));
  }

 private:
  Ausgabe::Zaehlwerk spitzen_{lok("umwandeln.spitzen")};
  struct InArbeit {
    std::string name;
    int zehntel;  // the last tenth shown
  };
  std::mutex schloss_;
  std::map<Auftrag::Kennung, InArbeit> namen_;  // the files in work
};

}  // namespace

int lauf(const Anfrage& anfrage, const Umgebung& umgebung) {
  // One library: the replacing one when both are given, and then they must
  // name the same folder.
  if (anfrage.einpflegenNach && anfrage.ersetzenIn &&
      Pfad::aufgeloest(*anfrage.einpflegenNach) != Pfad::aufgeloest(*anfrage.ersetzenIn)) {
    fehlerZeile(lok("umwandeln.zweiSammlungen", zeige(*anfrage.einpflegenNach), zeige(*anfrage.ersetzenIn)));
    return 2;
  }
  Auftrag::Einstellungen einstellungen(anfrage.zielA4, 1.0, {}, anfrage.zielName,
                                       anfrage.quelleVonHand);
  einstellungen.einpflegenNach = anfrage.ersetzenIn ? anfrage.ersetzenIn : anfrage.einpflegenNach;
  einstellungen.einpflegenMuster = anfrage.muster;

  // The machine stays awake from the first measurement to the report:
  // measuring a large folder takes as long as converting it. The lock goes
  // when `sperre` ends.
  Schlafsperre sperre = umgebung.schlaf ? Schlafsperre(*umgebung.schlaf) : Schlafsperre();
  sperre.an(Schlafsperre::grundKommandozeile);

  Zeilen zeilen;
  const Auftrag::Durchlaufergebnis e = Auftrag::durchlaufe({.einstellungen = einstellungen,
                                                            .ordner = anfrage.ordner,
                                                            .messer = umgebung.messer,
                                                            .ersetzen = anfrage.ersetzenIn.has_value(),
                                                            .sicherung = anfrage.sicherungNach,
                                                            .eingang = anfrage.ordner,
                                                            .erledigt = anfrage.erledigtNach,
                                                            .probelauf = anfrage.probelauf},
                                                           zeilen);
  Ausgabe::standEnde();
  if (e.abgelehnt) {
    fehlerZeile("✘ " + zeige(*e.abgelehnt));
    return 2;
  }
  if (e.ordnerUnlesbar) {
    fehlerZeile(lok("umwandeln.unlesbar", zeige(anfrage.ordner)));
    return 2;
  }

  // A signal that came once everything was done stopped nothing: the run
  // ends as a finished one.
  const int signal = e.angehalten ? Unterbrechung::signal() : 0;
  if (signal != 0) {
    const int geschrieben =
        static_cast<int>(std::count_if(e.posten.begin(), e.posten.end(), [](const Posten& p) { return Auftrag::istUmgerechnet(p); }));
    fehlerZeile(lok("umwandeln.abgebrochen",
                    signal == SIGINT    ? lok("umwandeln.strgC")
                    : signal == SIGHUP ? std::string("SIGHUP")
                                       : std::string("SIGTERM"),
                    geschrieben));
    if (e.aufbewahrt > 0) fehlerZeile(lok("umwandeln.aufbewahrt", e.aufbewahrt));
  }
  // A run that failed inside has no report; it says what failed.
  if (!e.bericht.empty()) Ausgabe::ausZeile(e.bericht);
  if (e.versagt) fehlerZeile("✘ " + zeige(*e.versagt));
  if (signal != 0) return Unterbrechung::code(signal);
  // A run that failed inside failed, a dry run too.
  if (e.versagt) return 1;
  // The dry run reports what it found; a file it could not read is in the
  // report, not in the exit code.
  if (anfrage.probelauf) return 0;
  // A file that could not be replaced, filed or moved out of the inbox is a
  // failure of the run as much as one that could not be converted.
  return e.fehlgeschlagen() ? 1 : 0;
}

}  // namespace Umwandeln
