// The run in the window: access before it, the core's run (album by album,
// with its progress, replacement or filing, notices, cue sheets, companion
// pictures and the inbox) reported to the main thread, the report, the
// completion record and the closing line.
#include <QSettings>

#include <map>
#include <set>
#include <tuple>

#include "ConverterKern/ablage/Ordnernamen.h"
#include "ConverterKern/ablage/Wurzeln.h"
#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/lauf/AuftragLauf.h"
#include "ConverterKern/lauf/Durchlauf.h"
#include "ConverterKern/auftrag/plattform/Freigaben.h"
#include "ConverterKern/bericht/Bericht.h"
#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "QuenlarConverter/modell/Berichtschreiber.h"
#include "QuenlarConverter/modell/Drossel.h"
#include "QuenlarConverter/modell/Modell.h"
#include "QuenlarConverter/modell/Ordnermerker.h"
#include "QuenlarConverter/modell/Pfadtext.h"
#include "TovraneCore/Dateien.h"

using Auftrag::Absicht;
using Auftrag::Posten;

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

// `alle` with every item replaced by its outcome in `ergebnis` (the same
// identity), in the order of `alle`.
Postenliste mitErgebnissen(const Postenliste& alle, Postenliste ergebnis) {
  std::map<Auftrag::Kennung, size_t> stelle;
  for (size_t i = 0; i < ergebnis.size(); ++i) stelle.emplace(ergebnis[i].id(), i);
  Postenliste aus;
  aus.reserve(alle.size());
  for (const Posten& p : alle) {
    const auto it = stelle.find(p.id());
    aus.push_back(it == stelle.end() ? p : std::move(ergebnis[it->second]));
  }
  return aus;
}

// The folders holding the results of the items.
std::set<std::string> ergebnisordner(const Postenliste& posten, bool nurUmgerechnete) {
  std::set<std::string> ordner;
  for (const Posten& p : posten)
    if (p.ergebnisPfad && (!nurUmgerechnete || Auftrag::istUmgerechnet(p)))
      ordner.insert(Pfadteile::ohneName(*p.ergebnisPfad));
  return ordner;
}

}  // namespace

// What a run works from, taken on the main thread when it starts; later
// changes of the model do not reach a run already started.
struct Modell::Laufbild {
  // The job: settings, library, inbox, the items without a result yet; its
  // folder (normalised) is the source folder, the report goes beside it.
  Auftrag::Durchlaufplan plan;
  std::optional<std::string> berichtSammlung;
  Postenliste alle;                         // the list as shown when the run started
  int anzahl = 0;                           // items to convert
};

// ---------------------------------------------------------------------------
// Starting

void Modell::wandle() {
  if (!ordner_ || laeuft_ || aufgabe_.joinable()) return;
  // A run of this list left nothing to convert: a new dry run comes first.
  if (nachLauf_ && zuTun() == 0) return;
  // A pattern that names no file is never used for filing: refused with the
  // same line as every other setting that is refused.
  if (einpflegen_ && !ersetzen_) {
    if (const std::optional<QString> grund = musterFehler()) {
      setzeStand(alsAblehnung(*grund));
      return;
    }
  }
  if (!sichereAblage()) return;
  // Every root absolute and normalised; settings that would scatter or lose
  // files are refused before anything changes (the core asks the same again).
  auto bild = std::make_shared<Laufbild>();
  bild->plan = plan();
  // The conversion works below the window's thread, which stays quick
  // while every processor converts.
  bild->plan.nachrangig = true;
  const Ablage::Wurzelpruefung wurzeln = Auftrag::pruefeWurzeln(bild->plan);
  if (wurzeln.nein) {
    setzeStand(alsAblehnung(text(*wurzeln.nein)));
    return;
  }
  const Ablage::Wurzeln& w = wurzeln.wurzeln;
  starte(text(QuenlarConverter::lok("stand.vorbereitung")));

  bild->plan.ordner = w.quellen.front();
  if (einpflegen_) bild->berichtSammlung = w.sammlung ? w.sammlung : w.ersetzenIn;
  // An item that has its result already (converted or filed by an earlier
  // run of this list) is done: it is neither converted nor filed again.
  bild->alle = posten_;
  bild->plan.posten.emplace();
  for (const Posten& p : posten_)
    if (!p.ergebnisPfad) bild->plan.posten->push_back(p);
  bild->anzahl = zuTun();
  setzeLaufGesamt(bild->anzahl);

  beginneAufgabe([this, bild = std::shared_ptr<const Laufbild>(bild)] { return laufe(bild); });
}

// ---------------------------------------------------------------------------
// The run task (its own thread; the core's workers report through the
// observer, which queues every change to the main thread)

// The core run's events as changes of the model, each queued to the main
// thread without waiting; per-item progress throttled on the way. An item is
// in work from the start of its stretch until its result is stored; the
// preparation ends when the first album is begun.
class Modell::Laufmelder : public Auftrag::Laufbeobachter {
 public:
  Laufmelder(Modell& m, int anzahl) : m_(m), n_(anzahl) {}

  // Stop keeps finished work: the stretches in work are given up, albums
  // whose pass is complete are still written, the finished stretches of the
  // others wait for the next run.
  bool halt() override { return m_.anhaltWunsch_.wert(); }
  bool aufgeben() override { return true; }

  // Leftovers of an aborted run that were cleared away: on the status line,
  // which the album pass leaves standing.
  void resteWeggeraeumt(int anzahl) override {
    m_.schicke([&m = m_, anzahl] { m.setzeStand(text(QuenlarConverter::lok("stand.reste", anzahl))); });
  }

  void umrechnenBeginnt(int) override {
    m_.schicke([&m = m_] {
      m.setzeVorbereiten(false);
      m.setzeLaufBeginn(QDateTime::currentDateTime());
      m.setzeFortschritt(0.5);
    });
  }
  // Another run has this album's files: the status line says it waits.
  void weichtAus(const std::string& album) override {
    m_.schicke([&m = m_, zeile = text(QuenlarConverter::lok("stand.weichtAus", album))] { m.setzeStand(zeile); });
  }
  // Nothing left but what another run holds: the status line says so until
  // the next file begins.
  void wartetAufAnderenLauf() override {
    m_.schicke([&m = m_, zeile = text(QuenlarConverter::lok("stand.wartet"))] { m.setzeStand(zeile); });
  }
  void beginnt(const Posten& p) override {
    m_.schicke([&m = m_, id = p.id(), name = text(p.name)] {
      m.inArbeit_.insert(id);
      emit m.inArbeitGeaendert();
      m.setzeStand(name);
    });
  }
  void beendet(int, int, const Posten& p) override {
    m_.schicke([&m = m_, id = p.id(), n = n_] {
      m.fertig_.insert(id);
      emit m.fertigGeaendert();
      m.inArbeit_.erase(id);
      emit m.inArbeitGeaendert();
      m.teilfortschritt_.erase(id);
      emit m.teilfortschrittGeaendert();
      m.berechneGesamt(n);
    });
  }
  void fortschritt(const Auftrag::Kennung& id, double wert) override {
    if (!drossel_.durchlassen(id, wert)) return;
    m_.schicke([&m = m_, id, wert, n = n_] {
      // A value that arrives after its item finished is late: dropped.
      if (!m.inArbeit_.count(id)) return;
      m.teilfortschritt_[id] = wert;
      emit m.teilfortschrittGeaendert();
      m.berechneGesamt(n);
    });
  }

 private:
  Modell& m_;
  const int n_;  // items to convert
  Drossel drossel_;
};

std::function<void()> Modell::laufe(std::shared_ptr<const Laufbild> bild) {
  const Laufbild& b = *bild;
  Laufmelder melder(*this, b.anzahl);
  Auftrag::Durchlaufergebnis e = Auftrag::durchlaufe(b.plan, melder);

  // Refused by the core after all (a library gone since the window checked
  // it): nothing was read or changed; the status line says why.
  if (e.abgelehnt) return endeMit(alsAblehnung(text(*e.abgelehnt)));
  // Failed inside before its end: no report and no outcome to show, only why.
  if (e.versagt && e.bericht.empty()) return endeMit(text(*e.versagt));

  // The report is written here rather than on the main thread, so that the
  // window never waits for the disk; it is the report of exactly this list.
  // A run's report is a run's report also when nothing could be written.
  std::optional<std::string> bericht;
  try {
    bericht = Bericht::schreibe(e.bericht, b.plan.ordner, false, b.berichtSammlung);
  } catch (const std::exception&) {
    // No report: the completion record goes without one.
  }

  // std::function needs a copyable step: the lists travel in a shared record.
  auto ende = std::make_shared<std::tuple<Postenliste, CueErgebnisse, Raeumungen>>(
      std::move(e.posten), std::move(e.cues), std::move(e.geraeumt));
  // A listener that failed while the run went on is a failure of the run,
  // named on the status line.
  return [this, bild, ende, bericht, gescheitert = e.gescheitert + (e.versagt ? 1 : 0), angehalten = e.angehalten,
          aufbewahrt = e.aufbewahrt, versagt = e.versagt] {
    auto& [liste, c, g] = *ende;
    schliesseLaufAb(bild, std::move(liste), std::move(c), std::move(g), gescheitert, angehalten, aufbewahrt, bericht);
    if (versagt) setzeStand(text(*versagt));
  };
}

// ---------------------------------------------------------------------------
// The end (main thread)

void Modell::schliesseLaufAb(std::shared_ptr<const Laufbild> bild, Postenliste ergebnis, CueErgebnisse cues,
                             Raeumungen geraeumt, int gescheitert, bool angehalten, int aufbewahrt,
                             std::optional<std::string> bericht) {
  // A replacement, filing or inbox move that failed is a failure of the run
  // as much as a file that could not be converted (the command line ends
  // with exit code 1 for either).
  int64_t stuecke = 0, passtSchon = 0, fehler = gescheitert;
  for (const Posten& p : ergebnis) {
    if (Auftrag::istUmgerechnet(p)) ++stuecke;
    if (p.absicht == Absicht::bereitsUmgestimmt || p.absicht == Absicht::schonAmZiel ||
        p.absicht == Absicht::zielVorhanden)
      ++passtSchon;
    if (p.absicht == Absicht::fehler) ++fehler;
  }
  const auto alben = static_cast<int64_t>(ergebnisordner(ergebnis, true).size());
  const double dauer = laufStart_ ? double(laufStart_->msecsTo(QDateTime::currentDateTime())) / 1000.0 : 0.0;

  setzePosten(mitErgebnissen(bild->alle, std::move(ergebnis)));
  nachLauf_ = true;
  setzeCuesNachgezogen(std::move(cues));
  setzeGeraeumt(std::move(geraeumt));
  beende();
  const std::optional<QString> berichtText = Pfadtext::text(bericht);
  if (bericht) setzeStand(Pfadtext::text(QuenlarConverter::lok("stand.bericht", Pfadteile::name(*bericht))));
  // A stop that came when everything was done stopped nothing: the run
  // reads as finished.
  setzeFeier(Feier{stuecke, alben, passtSchon, dauer, text(bild->plan.einstellungen.zielAnzeige()), angehalten,
                   berichtText, fehler, aufbewahrt});
  raeumeFenster(bild->plan.eingang.has_value(), fehler, berichtText);
}

void Modell::berechneGesamt(int anzahl) {
  if (anzahl <= 0) return;
  double summe = double(fertig_.size());
  for (const auto& [id, wert] : teilfortschritt_) summe += wert;
  setzeFortschritt(std::min(summe / anzahl, 1.0) * 0.5 + 0.5);
}

// ---------------------------------------------------------------------------
// Report and closing line

bool Modell::sichereBericht(bool still) {
  if (!ordner_) return false;
  const bool probelauf =
      !nachLauf_ && std::none_of(posten_.begin(), posten_.end(), [](const Posten& p) { return p.ergebnisPfad; });
  if (!berichtschreiber_) {
    berichtschreiber_ = new Berichtschreiber(this);
    connect(berichtschreiber_, &Berichtschreiber::geschrieben, this,
            [this](uint64_t nummer, const std::optional<std::string>& pfad) {
              const auto still = berichtStill_.extract(nummer);
              const std::optional<QString> datei = Pfadtext::text(pfad);
              if (datei) {
                setzeStand(Pfadtext::text(QuenlarConverter::lok("stand.bericht", Pfadteile::name(*pfad))));
                if (still && !still.mapped() && anzeiger_) anzeiger_(*datei);
              }
              emit berichtGesichert(datei);
            });
  }
  const uint64_t nummer = berichtschreiber_->schreibe({.posten = posten_,
                                                       .einstellungen = einstellungen(),
                                                       .ordner = Pfadtext::roh(*ordner_),
                                                       .sammlung = einpflegen_ ? Pfadtext::roh(einpflegenOrdner_)
                                                                               : std::nullopt,
                                                       .probelauf = probelauf});
  berichtStill_[nummer] = still;
  return true;
}

void Modell::raeumeFenster(bool ueberEingang, int64_t fehler, const std::optional<QString>& bericht) {
  if (!ueberEingang || fehler != 0 || Bericht::zaehle(posten_).fehler != 0) return;
  int erledigt = 0;
  for (const Posten& p : posten_)
    if (p.ergebnisPfad) ++erledigt;
  if (erledigt == 0) return;
  const int alben = static_cast<int>(ergebnisordner(posten_, false).size());
  const std::string albumteil =
      alben == 1 ? QuenlarConverter::lok("abschluss.album") : QuenlarConverter::lok("abschluss.alben", alben);
  const std::string stueckteil =
      erledigt == 1 ? QuenlarConverter::lok("abschluss.stueck") : QuenlarConverter::lok("abschluss.stuecke", erledigt);
  setzeAbschluss(Abschluss{text(albumteil) + QStringLiteral(" · ") + text(stueckteil), bericht});
  setzePosten({});
  setzeQuellen({});
  setzeOrdner(std::nullopt);
  setzeTitel(QString());
}

// ---------------------------------------------------------------------------
// Access before a run (only in a sandbox; never on this system)

bool Modell::sichereAblage() {
  if (!Ordnermerker::inSandbox()) return true;
  const auto gewaehrt = [this](const std::string& ordner, const std::string& frage) {
    if (Freigaben::schreibbar(ordner)) return true;
    const std::optional<QString> ort = bitteUmZugriff(Pfadtext::text(ordner), text(frage));
    if (!ort) {
      setzeStand(text(QuenlarConverter::lok("freigabe.abgelehnt", Pfadteile::name(ordner))));
      return false;
    }
    if (einstellungsdatei_) Ordnermerker::merkeFreigabe(*ort, *einstellungsdatei_);
    return true;
  };
  for (const std::string& o :
       Ablage::noetigeFreigaben(Pfadtext::roh(einpflegenOrdner_), Pfadtext::roh(eingangsordner_),
                                Pfadtext::roh(erledigtOrdner_), einpflegen_ && !ersetzen_, ersetzen_, eingangLeeren_)) {
    if (!gewaehrt(o, QuenlarConverter::lok("freigabe.frage", Pfadteile::name(o)))) return false;
  }
  for (const QString& o : zielordner(quellen_, ordner_)) {
    const std::string roh = Pfadtext::roh(o);
    if (!gewaehrt(roh, QuenlarConverter::lok("freigabe.frageErgebnis", Pfadteile::name(roh)))) return false;
  }
  return true;
}

std::optional<QString> Modell::bitteUmZugriff(const QString& ordner, const QString& frage) {
  const std::optional<QString> gewaehlt =
      waehler_->waehleOrdner({ordner, text(QuenlarConverter::lok("freigabe.erlauben")), frage});
  if (!gewaehlt || !umfasst(*gewaehlt, ordner)) return std::nullopt;
  return gewaehlt;
}

QStringList Modell::zielordner(const QStringList& quellen, const std::optional<QString>& ordner) {
  std::vector<std::string> kandidaten;
  if (ordner) kandidaten.push_back(Pfad::standardisiert(Pfadtext::roh(*ordner)));
  for (const QString& q : quellen) {
    const std::string p = Pfad::standardisiert(Pfadtext::roh(q));
    kandidaten.push_back(Dateien::istOrdner(p) ? p : Pfadteile::ohneName(p));
  }
  std::vector<std::string> aus;
  for (const std::string& k : kandidaten) {
    if (k.empty() || k == "/" || std::find(aus.begin(), aus.end(), k) != aus.end()) continue;
    aus.push_back(k);
  }
  QStringList liste;
  for (const std::string& a : aus) liste << Pfadtext::text(a);
  return liste;
}

bool Modell::umfasst(const QString& gewaehlt, const QString& soll) {
  const std::string g = Pfad::standardisiert(Pfadtext::roh(gewaehlt));
  const std::string s = Pfad::standardisiert(Pfadtext::roh(soll));
  return !g.empty() && (g == s || Pfad::liegtUnter(s, g));
}
