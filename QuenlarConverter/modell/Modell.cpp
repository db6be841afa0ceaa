// The model's fields, its creation, its settings and their persistence, and
// the derived values. Sources and the dry run are in ModellQuellen.cpp, the
// run in ModellLauf.cpp.
#include "QuenlarConverter/modell/Modell.h"

#include <QEventLoopLocker>
#include <QPointer>
#include <QSettings>

#include <algorithm>

#include "ConverterKern/ablage/Einpflegen.h"
#include "ConverterKern/ablage/Ordnernamen.h"
#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/bericht/Bericht.h"
#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "QuenlarConverter/modell/Einstellungsdatei.h"
#include "QuenlarConverter/modell/Ordnermerker.h"
#include "QuenlarConverter/modell/Pfadtext.h"
#include "QuenlarConverter/modell/plattform/Dateiansicht.h"

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

std::optional<QString> holeOrdner(const char* schluessel, QSettings& einstellungen) {
  return Ordnermerker::hole(QLatin1String(schluessel), einstellungen);
}

}  // namespace

// The fields are filled directly instead of through the setters, so creating a model emits no
// signal and writes none of the values just read back to the file.
Modell::Modell(Postenliste vorgabe, std::optional<QString> eingang, QObject* eltern)
    : QObject(eltern),
      muster_(text(Einpflegen::musterVorgabe)),
      vorschau_(!vorgabe.empty() || eingang.has_value()),
      schlafsperre_(std::make_unique<Schlafsperre>()),
      waehler_(std::make_shared<Waehler>()),
      anzeiger_([this](const QString& datei) {
        // Nothing could show it: the status line says where it is.
        Dateiansicht::zeige(datei, [ich = QPointer<Modell>(this), datei] {
          // The answer may come after the model is gone; the guarded pointer is then null and the
          // message is dropped.
          if (ich) ich->setzeStand(text(QuenlarConverter::lok("bericht.liegt", Pfadtext::roh(datei))));
        });
      }) {
  namespace S = Einstellungsschluessel;
  // Preview mode reads nothing: a picture never depends on the settings of
  // the user who draws it, and nothing is stored on its behalf.
  if (!vorschau_) {
    // Kept open as long as the model lives. In preview mode the pointer stays null, and that is
    // how merke() and merkeOrdner() know that there is nothing to store to.
    einstellungsdatei_ = Einstellungsdatei::oeffne();
    QSettings& d = *einstellungsdatei_;
    Ordnermerker::oeffneFreigaben(d);
    einpflegen_ = d.value(QLatin1String(S::einpflegen), false).toBool();
    einpflegenOrdner_ = holeOrdner(S::einpflegenOrdner, d);
    // Only a stored pattern replaces the default set in the initialiser list. A stored empty text
    // counts as stored and is taken as it is.
    if (d.contains(QLatin1String(S::einpflegenMuster)))
      muster_ = d.value(QLatin1String(S::einpflegenMuster)).toString();
    ersetzen_ = d.value(QLatin1String(S::ersetzen), false).toBool();
    eingangsordner_ = holeOrdner(S::eingangsordner, d);
    eingangLeeren_ = d.value(QLatin1String(S::eingangLeeren), false).toBool();
    erledigtOrdner_ = holeOrdner(S::erledigtOrdner, d);
  } else {
    eingangsordner_ = eingang;
  }
  // Moved from only now, because vorschau_ in the initialiser list still had to ask whether
  // `vorgabe` was empty.
  posten_ = std::move(vorgabe);
  // Reached only in preview mode, since sample items switch it on. A model made with just an inbox
  // gets no source folder, title or status line here.
  if (!posten_.empty()) {
    ordner_ = beispielordner();
    titel_ = QString::fromStdString(QuenlarConverter::lok("vorschau.titel"));
    quellen_ = QStringList{*ordner_};
    // Needs posten_ in place. nachLauf_ is still false, so the samples are counted like the
    // decisions of a dry run.
    stand_ = uebersicht();
  }
}

// A thread object must not be destroyed while joinable, as that ends the program. The flag is set
// before the join; the other way round, the join would last until the task had worked through
// everything. For a task that has already ended the join returns at once.
Modell::~Modell() {
  if (aufgabe_.joinable()) {
    anhaltWunsch_.setzeWert(true);
    aufgabe_.join();
  }
}

QString Modell::beispielordner() { return QStringLiteral("/home/nutzer/Musik"); }

// ---------------------------------------------------------------------------
// Setters

// Stores the value and announces it.
#define MODELL_SETZE(Feld, Signal) \
  Feld##_ = Feld;                  \
  emit Signal()

// The macro needs a parameter named like its field without the final underscore. It expands to two
// statements, so it belongs in a braced body and not behind a bare `if`.
void Modell::setzeTitel(const QString& titel) { MODELL_SETZE(titel, titelGeaendert); }
void Modell::setzeLaeuft(bool laeuft) { MODELL_SETZE(laeuft, laeuftGeaendert); }
void Modell::setzeFortschritt(double fortschritt) { MODELL_SETZE(fortschritt, fortschrittGeaendert); }
void Modell::setzeInArbeit(const Kennungen& inArbeit) { MODELL_SETZE(inArbeit, inArbeitGeaendert); }
void Modell::setzeFertig(const Kennungen& fertig) { MODELL_SETZE(fertig, fertigGeaendert); }
void Modell::setzeLaufGesamt(int laufGesamt) { MODELL_SETZE(laufGesamt, laufGesamtGeaendert); }
void Modell::setzeTeilfortschritt(const Teilfortschritte& teilfortschritt) {
  MODELL_SETZE(teilfortschritt, teilfortschrittGeaendert);
}
void Modell::setzeVorbereiten(bool vorbereiten) { MODELL_SETZE(vorbereiten, vorbereitenGeaendert); }
void Modell::setzeLaufBeginn(const std::optional<QDateTime>& laufBeginn) {
  MODELL_SETZE(laufBeginn, laufBeginnGeaendert);
}
void Modell::setzeHaeltAn(bool haeltAn) { MODELL_SETZE(haeltAn, haeltAnGeaendert); }
void Modell::setzeFeier(const std::optional<Feier>& feier) { MODELL_SETZE(feier, feierGeaendert); }
void Modell::setzeStand(const QString& stand) { MODELL_SETZE(stand, standGeaendert); }
void Modell::setzeAbschluss(const std::optional<Abschluss>& abschluss) { MODELL_SETZE(abschluss, abschlussGeaendert); }
void Modell::setzeOrdner(const std::optional<QString>& ordner) { MODELL_SETZE(ordner, ordnerGeaendert); }
void Modell::setzeQuellen(const QStringList& quellen) { MODELL_SETZE(quellen, quellenGeaendert); }

#undef MODELL_SETZE

// nachLauf_ is reset before the signal, so a listener that reads uebersicht() at once counts the
// new list as decisions. Whoever stores the outcome of a run has to set nachLauf_ after this call,
// not before it.
void Modell::setzePosten(Postenliste posten) {
  posten_ = std::move(posten);
  nachLauf_ = false;
  emit postenGeaendert();
}

// With 3 items in the list and 2 new ones, the signal carries von = 3 and bis = 5. An empty
// addition emits nothing, and nachLauf_ stays as it was.
void Modell::haengeAn(Postenliste neue) {
  if (neue.empty()) return;
  // No reserve for the exact size here: the vector's own growth keeps a
  // long run of appends linear.
  const int von = static_cast<int>(posten_.size());
  for (Auftrag::Posten& p : neue) posten_.push_back(std::move(p));
  emit postenAngehaengt(von, static_cast<int>(posten_.size()));
}

void Modell::setzeCuesNachgezogen(CueErgebnisse cues) {
  cuesNachgezogen_ = std::move(cues);
  emit cuesNachgezogenGeaendert();
}

void Modell::setzeGeraeumt(Raeumungen geraeumt) {
  geraeumt_ = std::move(geraeumt);
  emit geraeumtGeaendert();
}

void Modell::setzeZielID(const QString& zielID) {
  // The same target again keeps the list: its decisions still hold. During a
  // task the target stays: the items being decided or converted belong to it.
  if (zielID == zielID_) return;
  if (laeuft_) {
    emit zielIDGeaendert();  // so that a picker showing the refused value reads back the valid one
    return;
  }
  zielID_ = zielID;
  // The old list is still in place while this signal is out: a directly connected listener must
  // not take posten() for decisions about the new target yet.
  emit zielIDGeaendert();
  setzePosten({});
  setzeStand(QString());  // what it said was about the old list
}

// The setters of the filing options share this order: store, announce, drop a refusal from the
// status line, persist. An option set to the value it already has goes through all four steps as
// well.
void Modell::setzeEinpflegen(bool einpflegen) {
  einpflegen_ = einpflegen;
  emit einpflegenGeaendert();
  vergissAblehnung();
  merke(Einstellungsschluessel::einpflegen, einpflegen);
}

void Modell::setzeErsetzen(bool ersetzen) {
  ersetzen_ = ersetzen;
  emit ersetzenGeaendert();
  vergissAblehnung();
  merke(Einstellungsschluessel::ersetzen, ersetzen);
}

void Modell::setzeEingangLeeren(bool eingangLeeren) {
  eingangLeeren_ = eingangLeeren;
  emit eingangLeerenGeaendert();
  vergissAblehnung();
  merke(Einstellungsschluessel::eingangLeeren, eingangLeeren);
}

void Modell::setzeMuster(const QString& muster) {
  muster_ = muster;
  emit musterGeaendert();
  vergissAblehnung();
  merke(Einstellungsschluessel::einpflegenMuster, muster);
}

void Modell::setzeEinpflegenOrdner(const std::optional<QString>& ordner) {
  einpflegenOrdner_ = ordner;
  emit einpflegenOrdnerGeaendert();
  vergissAblehnung();
  merkeOrdner(Einstellungsschluessel::einpflegenOrdner, ordner);
}

void Modell::setzeEingangsordner(const std::optional<QString>& ordner) {
  eingangsordner_ = ordner;
  emit eingangsordnerGeaendert();
  vergissAblehnung();
  merkeOrdner(Einstellungsschluessel::eingangsordner, ordner);
}

// Absent is a valid choice here: plan() then falls back on erledigtVorgabe().
void Modell::setzeErledigtOrdner(const std::optional<QString>& ordner) {
  erledigtOrdner_ = ordner;
  emit erledigtOrdnerGeaendert();
  vergissAblehnung();
  merkeOrdner(Einstellungsschluessel::erledigtOrdner, ordner);
}

// The mark and the space after it are what istAblehnung() looks for, so the two texts can only
// change together.
QString Modell::alsAblehnung(const QString& grund) { return QStringLiteral("✘ ") + grund; }

// Goes by the beginning of the text alone. A status line of another kind that starts with this
// mark would count as a refusal and vanish with the next change of a filing option.
bool Modell::istAblehnung(const QString& stand) { return stand.startsWith(QStringLiteral("✘ ")); }

void Modell::vergissAblehnung() {
  // A refusal speaks of the filing options it was given: once one of them
  // changes, it may no longer hold.
  if (istAblehnung(stand_)) setzeStand(QString());
}

// sync() writes the value out now instead of leaving it to the next automatic write of QSettings,
// so a choice outlasts a process that ends abruptly.
void Modell::merke(const char* schluessel, bool wert) {
  if (!einstellungsdatei_) return;
  einstellungsdatei_->setValue(QLatin1String(schluessel), wert);
  einstellungsdatei_->sync();
}

// The text has to arrive as a QString: a plain string literal would convert to bool first and pick
// the other overload.
void Modell::merke(const char* schluessel, const QString& wert) {
  if (!einstellungsdatei_) return;
  einstellungsdatei_->setValue(QLatin1String(schluessel), wert);
  einstellungsdatei_->sync();
}

// An absent folder is handed on too, not skipped, so clearing a choice also reaches Ordnermerker.
void Modell::merkeOrdner(const char* schluessel, const std::optional<QString>& ordner) {
  if (!einstellungsdatei_) return;
  Ordnermerker::merke(ordner, QLatin1String(schluessel), *einstellungsdatei_);
}

// ---------------------------------------------------------------------------
// Stand-ins

void Modell::setzeWaehler(std::shared_ptr<Waehler> waehler) {
  // A null pointer is replaced by the default chooser, which keeps waehler_ usable without a check
  // at each call.
  waehler_ = waehler ? std::move(waehler) : std::make_shared<Waehler>();
}

void Modell::setzeAnzeiger(std::function<void(const QString&)> anzeiger) { anzeiger_ = std::move(anzeiger); }

void Modell::setzeSchlafdienst(Schlafsperre::Dienst dienst) {
  // Replacing the object destroys the one a task may be holding. The thread is asked separately
  // because laeuft_ can also be set from outside, for a fixed picture.
  if (laeuft_ || aufgabe_.joinable()) return;
  schlafsperre_ = std::make_unique<Schlafsperre>(dienst);
}

void Modell::setzeGleichzeitig(std::optional<int> gleichzeitig) { gleichzeitig_ = gleichzeitig; }

void Modell::setzeMesser(Auftrag::Messer messer) { messer_ = std::move(messer); }

// ---------------------------------------------------------------------------
// Derived values

Zielstimmung Modell::ziel() const {
  if (auto z = Zielstimmung::mitID(zielID_.toStdString())) return *z;
  // Relies on alle() holding at least one target; front() of an empty list is undefined.
  return Zielstimmung::alle().front();
}

Auftrag::Einstellungen Modell::einstellungen() const {
  const Zielstimmung z = ziel();
  Auftrag::Einstellungen e(z.a4Hz, 1.0, {}, z.name, std::nullopt);
  // Replacing needs the collection as much as filing does, but not the pattern. With both switched
  // off, a remembered folder is left out of the settings.
  if (einpflegen_ || ersetzen_) e.einpflegenNach = Pfadtext::roh(einpflegenOrdner_);
  if (einpflegen_) e.einpflegenMuster = Pfadtext::roh(muster_);
  return e;
}

// Gathers what a task needs into one value on the main thread, so the background work does not
// have to read the model's fields.
Auftrag::Durchlaufplan Modell::plan() const {
  Auftrag::Durchlaufplan p{.einstellungen = einstellungen(),
                           .messer = messer_,
                           .ersetzen = ersetzen_,
                           .gleichzeitig = gleichzeitig_};
  if (ordner_) p.ordner = Pfadtext::roh(*ordner_);
  // The switch alone is not enough: without an inbox both folders stay unset in the plan.
  if (eingangLeeren_ && eingangsordner_) {
    p.eingang = Pfadtext::roh(*eingangsordner_);
    // The chosen folder wins. The default is worked out anew on each call and can itself be
    // absent, for example when the inbox is "/".
    p.erledigt = Pfadtext::roh(erledigtOrdner_ ? erledigtOrdner_ : erledigtVorgabe());
  }
  return p;
}

QString Modell::uebersicht() const {
  // Before a run every item decided umrechnen is one to convert; after it
  // the converted ones are done and the rest still to convert.
  const Bericht::Zusammenfassung z = Bericht::zaehle(posten_, !nachLauf_);
  // The order here is the order in the line. Before a run, umgerechnet = 5 gives 5 to convert, and
  // the second entry is 0 and drops out. After a run with nichtErledigt = 2 and umgerechnet = 3,
  // the line opens with 2 to convert and 3 converted.
  const std::pair<int, std::string> teile[] = {
      {nachLauf_ ? z.nichtErledigt : z.umgerechnet, QuenlarConverter::lok("kurz.umzurechnen")},
      {nachLauf_ ? z.umgerechnet : 0, QuenlarConverter::lok("kurz.umgestimmt")},
      {z.schonAmZiel, QuenlarConverter::lok("kurz.amZiel")},
      {z.bereitsUmgestimmt, QuenlarConverter::lok("kurz.bereits")},
      {z.ausgenommen, QuenlarConverter::lok("kurz.ausgenommen")},
      {z.unsicher, QuenlarConverter::lok("kurz.unsicher")},
      {z.sprache, QuenlarConverter::lok("kurz.sprache")},
      {z.fehler, QuenlarConverter::lok("kurz.fehler")},
      {z.abgeschnitten, QuenlarConverter::lok("kurz.abgeschnitten")},
      {z.keinTon + z.formatUnbekannt, QuenlarConverter::lok("kurz.uebergangen")},
      {z.zielVorhanden, QuenlarConverter::lok("kurz.zielVorhanden")},
  };
  QStringList aus;
  for (const auto& [zahl, wort] : teile)
    if (zahl >= 1) aus << QString::number(zahl) + QLatin1Char(' ') + text(wort);
  // Reached when no count is at least 1, as with an empty list. Only a total of exactly 1 takes
  // the singular word, so 0 reads with the plural.
  if (aus.isEmpty())
    return QString::number(z.gesamt) + QLatin1Char(' ') +
           text(QuenlarConverter::lok(z.gesamt == 1 ? "kurz.datei" : "kurz.dateien"));
  return aus.join(QStringLiteral(" · "));
}

// Looks at the items themselves and not at nachLauf_. Of 4 items with 3 decided umrechnen, one of
// which has a result, 2 are left. The whole list is walked on each call.
int Modell::zuTun() const {
  return static_cast<int>(std::count_if(posten_.begin(), posten_.end(), [](const Auftrag::Posten& p) {
    return p.absicht == Auftrag::Absicht::umrechnen && !p.ergebnisPfad;
  }));
}

std::optional<QString> Modell::erledigtVorgabe() const {
  if (!eingangsordner_) return std::nullopt;
  const std::string eingang = Pfad::standardisiert(Pfadtext::roh(*eingangsordner_));
  const std::string eltern = Pfadteile::ohneName(eingang);
  // The root has no parent to put a sibling in.
  if (eingang.empty() || eingang == "/" || eltern.empty()) return std::nullopt;
  // For an inbox "/home/nutzer/Eingang" the name is chosen for the parent "/home/nutzer" and
  // joined to it. The done folder thus lies beside the inbox; inside it, the entries moved away
  // would still be part of the inbox.
  const std::string name = Ordnernamen::waehle(Ordnernamen::erledigt, eltern, Pfadteile::name(eingang));
  return Pfadtext::text(Pfad::verbinde(eltern, name));
}

// Checks the pattern whether or not filing is switched on; it is up to the caller to decide if the
// reason stops a run.
std::optional<QString> Modell::musterFehler() const {
  if (const std::optional<std::string> grund = Einpflegen::pruefeMuster(Pfadtext::roh(muster_))) return text(*grund);
  return std::nullopt;
}

// Written in lower case and without the dot. An ending missing here is not offered by the source
// panel, even if the converter could read the file.
QStringList Modell::erlaubteEndungen() {
  return {QStringLiteral("flac"), QStringLiteral("wav"),  QStringLiteral("aiff"), QStringLiteral("aif"),
          QStringLiteral("m4a"),  QStringLiteral("mp4"),  QStringLiteral("wave"), QStringLiteral("aifc"),
          QStringLiteral("m4b"),  QStringLiteral("mp3")};
}
