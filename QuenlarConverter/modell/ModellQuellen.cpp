// Sources, the inbox, drops and the dry run; the opening and closing steps
// of every dry run and run, and the background task they run on.
#include <QCoreApplication>
#include <QEventLoopLocker>
#include <QMetaObject>

#include <algorithm>
#include <system_error>

#include "ConverterKern/ablage/Einpflegen.h"
#include "ConverterKern/allgemein/Pfad.h"
#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "QuenlarConverter/modell/Einstellungsdatei.h"
#include "QuenlarConverter/modell/Modell.h"
#include "QuenlarConverter/modell/Ordnermerker.h"
#include "QuenlarConverter/modell/Pfadtext.h"
#include "TovraneCore/Dateien.h"

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

QString name(const QString& pfad) { return Pfadtext::text(Pfadteile::name(Pfadtext::roh(pfad))); }

}  // namespace

// ---------------------------------------------------------------------------
// Sources

void Modell::waehleQuellen() {
  if (laeuft_ || !waehler_) return;
  const QStringList gewaehlt = waehler_->waehleQuellen(
      {text(QuenlarConverter::lok("waehler.knopf")), text(QuenlarConverter::lok("waehler.frage")), erlaubteEndungen()});
  if (!gewaehlt.isEmpty()) uebernimm(gewaehlt);
}

void Modell::uebernimm(const QList<QUrl>& orte) {
  QStringList pfade;
  for (const QUrl& o : orte)
    if (const std::optional<std::string> p = Pfadtext::ausOrt(o)) pfade << Pfadtext::text(*p);
  uebernimm(pfade);
}

void Modell::uebernimm(const QStringList& pfade) {
  if (pfade.isEmpty()) return;
  // While a task runs, the folder its report goes beside must stay.
  if (laeuft_) return;
  setzeQuellen(pfade);
  setzePosten({});
  setzeAbschluss(std::nullopt);
  setzeStand(QString());  // a report or message of the last sources is stale
  const std::string erster = Pfadtext::roh(pfade.front());
  if (pfade.size() == 1 && Dateien::istOrdner(erster)) {
    setzeOrdner(pfade.front());
    setzeTitel(name(pfade.front()));
    return;
  }
  setzeOrdner(Pfadtext::text(Pfadteile::ohneName(erster)));
  setzeTitel(pfade.size() == 1 ? name(pfade.front()) : QString::fromStdString(QuenlarConverter::lok("stand.auswahl", static_cast<long long>(pfade.size()))));
}

void Modell::nimmEingang() {
  if (!eingangsordner_ || laeuft_) return;
  const QString n = name(*eingangsordner_);
  if (Ordnermerker::zugriff(QLatin1String(Einstellungsschluessel::eingangsordner)) ==
      Ordnermerker::Zugriff::keinZugriff) {
    setzeStand(text(QuenlarConverter::lok("stand.keinZugriff", Pfadtext::roh(n))));
    return;
  }
  if (Dateien::istOrdner(Pfadtext::roh(*eingangsordner_))) {
    uebernimm(QStringList{*eingangsordner_});
    return;
  }
  setzeStand(text(QuenlarConverter::lok("eingang.weg", Pfadtext::roh(n))));
}

bool Modell::nimmAbgelegtes(const QList<QUrl>& urls) {
  if (urls.isEmpty() || laeuft_) return false;
  std::vector<std::string> pfade;
  for (const QUrl& u : urls)
    if (std::optional<std::string> p = Pfadtext::ausOrt(u)) pfade.push_back(std::move(*p));
  std::stable_sort(pfade.begin(), pfade.end(), [](const std::string& a, const std::string& b) {
    return Pfad::schlichtVor(a, b);
  });
  QStringList liste;
  for (const std::string& p : pfade) liste << Pfadtext::text(p);
  uebernimm(liste);
  return true;
}

// ---------------------------------------------------------------------------
// The dry run

void Modell::probelauf() {
  if (quellen_.isEmpty() || laeuft_ || aufgabe_.joinable()) return;
  Auftrag::Durchlaufplan p = plan();
  for (const QString& q : quellen_) p.quellen.push_back(Pfadtext::roh(q));
  if (p.ordner.empty()) p.ordner = p.quellen.front();
  p.probelauf = true;
  // The dry run makes the list anew: the rows of the last one (after a run,
  // its results beside them) would be listed a second time.
  if (!posten_.empty()) setzePosten({});
  starte(text(QuenlarConverter::lok("stand.suchen")));
  beginneAufgabe([this, p = std::move(p)]() mutable { return messeAlle(std::move(p)); });
}

// The core's dry run reported to the main thread: every item appended as it
// is decided, each step queued without waiting.
class Modell::Probemelder : public Auftrag::Laufbeobachter {
 public:
  explicit Probemelder(Modell& m) : m_(m) {}
  // After a stop every file found is still listed: those not measured as
  // not examined.
  bool halt() override { return m_.anhaltWunsch_.wert(); }
  void aufgenommen(const std::vector<Auftrag::Posten>& neu, int fertig, int gesamt) override {
    Postenliste neue = neu;
    // A playlist row shows its position: read from the folder here, not
    // when it is painted.
    for (Auftrag::Posten& p : neue)
      if (Einpflegen::listenordner(p.pfad)) p.listenplatz = Einpflegen::listenplatzFuer(p.pfad);
    const QString stand = QString::fromStdString(
        QuenlarConverter::lok("stand.gemessen", static_cast<long long>(fertig), static_cast<long long>(gesamt)));
    const double anteil = 0.5 * double(fertig) / double(std::max(gesamt, 1));
    m_.schicke([&m = m_, neue = std::move(neue), stand, anteil, mitStand = gesamt > 0]() mutable {
      m.haengeAn(std::move(neue));
      if (!mitStand) return;
      m.setzeFortschritt(anteil);
      m.setzeStand(stand);
    });
  }

 private:
  Modell& m_;
};

// On the task's thread: reads nothing of the model but the stop flag, hands
// every step to the main thread.
std::function<void()> Modell::messeAlle(Auftrag::Durchlaufplan plan) {
  Probemelder melder(*this);
  const Auftrag::Durchlaufergebnis e = Auftrag::durchlaufe(plan, melder);
  if (e.abgelehnt) return endeMit(alsAblehnung(text(*e.abgelehnt)));
  // Failed inside: the list may be short of items; the status line says why.
  if (e.versagt) return endeMit(text(*e.versagt));
  if (e.ordnerUnlesbar) {
    const std::string erster = e.unlesbar.empty() ? std::string() : Pfadteile::name(e.unlesbar);
    return endeMit(text(QuenlarConverter::lok("stand.keinZugriff", erster)));
  }
  return [this] { beende(); };
}

// ---------------------------------------------------------------------------
// Opening and closing

void Modell::starte(const QString& text) {
  setzeTeilfortschritt({});
  setzeVorbereiten(true);
  setzeLaufBeginn(std::nullopt);
  laufStart_ = QDateTime::currentDateTime();
  setzeHaeltAn(false);
  setzeFeier(std::nullopt);
  anhaltWunsch_.setzeWert(false);
  // The sleep lock is this system's stand-in for the process activity too.
  schlafsperre_->an(Schlafsperre::grundFenster);
  // Progress starts at 0 before the strip shows: it never runs back from
  // the last task's end.
  setzeFortschritt(0);
  setzeLaeuft(true);
  setzeFertig({});
  setzeInArbeit({});
  setzeStand(text);
}

void Modell::beende() {
  schlafsperre_->aus();
  setzeLaeuft(false);
  setzeFortschritt(1.0);
  setzeInArbeit({});
  setzeStand(uebersicht());
}

std::function<void()> Modell::endeMit(QString stand) {
  return [this, stand = std::move(stand)] {
    beende();
    setzeStand(stand);
  };
}

void Modell::halteAn() {
  setzeHaeltAn(true);
  anhaltWunsch_.setzeWert(true);
}

// ---------------------------------------------------------------------------
// The background task

void Modell::schicke(std::function<void()> schritt) {
  QMetaObject::invokeMethod(this, std::move(schritt), Qt::QueuedConnection);
}

void Modell::beginneAufgabe(std::function<std::function<void()>()> arbeit) {
  // The application does not quit before the task is over, even when its
  // last window has closed.
  if (QCoreApplication::instance()) haltwache_ = std::make_unique<QEventLoopLocker>();
  try {
    aufgabe_ = std::thread([this, arbeit = std::move(arbeit)] {
      std::function<void()> ende = arbeit();
      schicke([this, ende = std::move(ende)] {
        ende();
        aufgabeVorbei();
      });
    });
  } catch (const std::system_error&) {
    haltwache_.reset();
    beende();
  }
}

// On the main thread, in the task's last step: the task's thread has
// nothing left to do but return.
void Modell::aufgabeVorbei() {
  if (aufgabe_.joinable()) aufgabe_.join();
  // Deleted before the application may quit: the deferred delete is queued
  // ahead of the quit that releasing the last guard may post.
  if (aufgeben_) deleteLater();
  haltwache_.reset();
}

void Modell::fensterGeschlossen() {
  setParent(nullptr);
  waehler_ = std::make_shared<Waehler>();
  if (aufgabe_.joinable()) {
    aufgeben_ = true;
    halteAn();
    return;
  }
  deleteLater();
}
