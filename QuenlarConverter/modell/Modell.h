#pragma once
// Modell: the one view model of the main window. Every view of the window
// reads its published properties and calls its operations; nothing else in
// the window holds state about sources, items, runs or filing options.
//
// It keeps the chosen sources, the items of the last dry run or run, the
// state and progress of a running dry run or run with its stop request, the
// filing options (persisted in the settings file, Einstellungsdatei.h, with
// the folders remembered by Ordnermerker), the status line and the closing
// line of the last inbox run.
//
// Threads. The model lives on the main thread and is read and written there
// only. A dry run or run works on one background thread of its own (the
// core's run adds its worker threads); every change they make reaches the
// model as a queued call on the main thread, in the order it was made, and
// no background thread ever waits for the main thread. The stop flag
// (anhaltWunsch()) is the one thing both sides touch, under its lock. A
// report saved with sichereBericht() is written on a thread of its own as
// well (Berichtschreiber.h): the main thread never waits for the disk.
//
// What views listen to. Every published property has a change signal
// (<name>Geaendert), emitted after the new value is stored, each time the
// value is set (also to the same value, except zielID). The item list has
// two: postenGeaendert() when the whole list was replaced (re-read
// posten()), and postenAngehaengt(von, bis) when items were appended at the
// end during a dry run (read posten()[von] ... posten()[bis - 1]; the items
// before `von` are unchanged). A list view that follows both stays linear
// in the number of files. The derived members change with their sources:
// ziel() with zielID, einstellungen() with zielID, einpflegen, ersetzen,
// einpflegenOrdner and muster; uebersicht() with posten; erledigtVorgabe()
// with eingangsordner; musterFehler() with muster.
//
// Lifetime. While a dry run or run is in progress its task needs the model.
// When the window closes it calls fensterGeschlossen() instead of deleting
// the model: a task in progress is asked to stop, and the model deletes
// itself once the task has ended (it also keeps the application from
// quitting until then). Deleting the model during a task is safe too, but
// waits for the task to stop.
//
// Preview mode (a model made with sample items or with a given inbox, for
// pictures and previews) neither reads nor writes the settings file and
// opens no remembered folder: every option starts at its default.
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "ConverterKern/ablage/Cue.h"
#include "ConverterKern/auftrag/Auftrag.h"
#include "ConverterKern/lauf/AuftragEntscheidung.h"
#include "ConverterKern/lauf/AuftragEingang.h"
#include "ConverterKern/lauf/Durchlauf.h"
#include "ConverterKern/umrechnung/Zielstimmung.h"
#include "QuenlarConverter/gemeinsam/Schlafsperre.h"
#include "QuenlarConverter/modell/Anhaltwunsch.h"
#include "QuenlarConverter/modell/Feier.h"
#include "QuenlarConverter/modell/Waehler.h"

class Berichtschreiber;
class QEventLoopLocker;
class QSettings;

// The items of a list, in list order.
using Postenliste = std::vector<Auftrag::Posten>;
// A set of item identities.
using Kennungen = std::set<Auftrag::Kennung>;
// Progress 0 ... 1 per item identity.
using Teilfortschritte = std::map<Auftrag::Kennung, double>;
// The cue sheets a run rewrote.
using CueErgebnisse = std::vector<Cue::Ergebnis>;
// The inbox entries a run handled.
using Raeumungen = std::vector<Auftrag::Geraeumt>;

class Modell final : public QObject {
  Q_OBJECT

  // The source folder: the chosen folder, or the folder of the first chosen
  // file; the report is written beside it. Absent before any choice.
  Q_PROPERTY(std::optional<QString> ordner READ ordner NOTIFY ordnerGeaendert)
  // The chosen source paths (files or folders), in the order they were taken.
  Q_PROPERTY(QStringList quellen READ quellen NOTIFY quellenGeaendert)
  // Display title of the sources: the folder's or file's name, or
  // "<n> Auswahl" for several; "" when there are none.
  Q_PROPERTY(QString titel READ titel WRITE setzeTitel NOTIFY titelGeaendert)
  // The items of the last dry run or run, in list order (see postenAngehaengt).
  Q_PROPERTY(Postenliste posten READ posten NOTIFY postenGeaendert)
  // The cue sheets rewritten by the last run.
  Q_PROPERTY(CueErgebnisse cuesNachgezogen READ cuesNachgezogen NOTIFY cuesNachgezogenGeaendert)
  // A dry run or run is in progress.
  Q_PROPERTY(bool laeuft READ laeuft WRITE setzeLaeuft NOTIFY laeuftGeaendert)
  // Overall progress 0 ... 1: 0 to 0.5 while preparing (the dry run, or the
  // run's clean-up before its first stretch), 0.5 to 1 while converting
  // (stretching and writing); 1 at the end.
  Q_PROPERTY(double fortschritt READ fortschritt WRITE setzeFortschritt NOTIFY fortschrittGeaendert)
  // Items being converted at this moment.
  Q_PROPERTY(Kennungen inArbeit READ inArbeit WRITE setzeInArbeit NOTIFY inArbeitGeaendert)
  // Items finished in the current run.
  Q_PROPERTY(Kennungen fertig READ fertig WRITE setzeFertig NOTIFY fertigGeaendert)
  // Number of items the current run converts.
  Q_PROPERTY(int laufGesamt READ laufGesamt WRITE setzeLaufGesamt NOTIFY laufGesamtGeaendert)
  // Progress 0 ... 1 of each item in work (only items in inArbeit).
  Q_PROPERTY(Teilfortschritte teilfortschritt READ teilfortschritt WRITE setzeTeilfortschritt NOTIFY
                 teilfortschrittGeaendert)
  // The preparation phase is running (dry run, or the run before its first
  // stretch).
  Q_PROPERTY(bool vorbereiten READ vorbereiten WRITE setzeVorbereiten NOTIFY vorbereitenGeaendert)
  // When the conversion phase of the current run began (after its preparation).
  Q_PROPERTY(std::optional<QDateTime> laufBeginn READ laufBeginn WRITE setzeLaufBeginn NOTIFY laufBeginnGeaendert)
  // The user has asked the current dry run or run to stop (see halteAn()).
  Q_PROPERTY(bool haeltAn READ haeltAn WRITE setzeHaeltAn NOTIFY haeltAnGeaendert)
  // Completion record of the last run; the completion screen shows while it
  // is present. The window clears it with setzeFeier(std::nullopt).
  Q_PROPERTY(std::optional<Feier> feier READ feier WRITE setzeFeier NOTIFY feierGeaendert)
  // The status line. A refusal ("✘ " and the reason a run did not start)
  // goes when a filing option changes.
  Q_PROPERTY(QString stand READ stand WRITE setzeStand NOTIFY standGeaendert)
  // Id of the chosen target tuning (Zielstimmung); "432" in every new window.
  // Choosing another one empties the list (its decisions belong to the old
  // target); choosing the same again changes nothing. Refused while a dry
  // run or run is in progress.
  Q_PROPERTY(QString zielID READ zielID WRITE setzeZielID NOTIFY zielIDGeaendert)
  // File the results into the collection (persisted: "einpflegen").
  Q_PROPERTY(bool einpflegen READ einpflegen WRITE setzeEinpflegen NOTIFY einpflegenGeaendert)
  // The collection's root folder (remembered: "einpflegenOrdner").
  Q_PROPERTY(std::optional<QString> einpflegenOrdner READ einpflegenOrdner WRITE setzeEinpflegenOrdner NOTIFY
                 einpflegenOrdnerGeaendert)
  // The inbox folder (remembered: "eingangsordner").
  Q_PROPERTY(std::optional<QString> eingangsordner READ eingangsordner WRITE setzeEingangsordner NOTIFY
                 eingangsordnerGeaendert)
  // Move finished inbox entries to the done folder after a run
  // (persisted: "eingangLeeren").
  Q_PROPERTY(bool eingangLeeren READ eingangLeeren WRITE setzeEingangLeeren NOTIFY eingangLeerenGeaendert)
  // The done folder for emptied inbox entries (remembered: "erledigtOrdner");
  // absent: erledigtVorgabe().
  Q_PROPERTY(std::optional<QString> erledigtOrdner READ erledigtOrdner WRITE setzeErledigtOrdner NOTIFY
                 erledigtOrdnerGeaendert)
  // Replace already filed copies in the collection in place during a run
  // (persisted: "ersetzen"); with it on, a run replaces and does not file.
  Q_PROPERTY(bool ersetzen READ ersetzen WRITE setzeErsetzen NOTIFY ersetzenGeaendert)
  // Inbox entries moved (or left, with the reason) by the last run.
  Q_PROPERTY(Raeumungen geraeumt READ geraeumt NOTIFY geraeumtGeaendert)
  // Closing line of the last run that emptied the inbox; shown in the drop
  // zone of the cleared window.
  Q_PROPERTY(std::optional<Modell::Abschluss> abschluss READ abschluss WRITE setzeAbschluss NOTIFY abschlussGeaendert)
  // The filing pattern (persisted: "einpflegenMuster"; default
  // Einpflegen::musterVorgabe).
  Q_PROPERTY(QString muster READ muster WRITE setzeMuster NOTIFY musterGeaendert)

 public:
  // The closing line of an inbox run: "<albums> · <pieces>" and the report.
  struct Abschluss {
    QString zeile;                   // the closing line
    std::optional<QString> bericht;  // path of the report written after that run
    bool operator==(const Abschluss&) const = default;
  };

  // `vorgabe`: sample items for pictures and previews (empty for a real
  // window); `eingang`: a given inbox folder (absent for a real window).
  // Either one makes a model in preview mode. A real window's model opens
  // the settings file, the remembered grants and the remembered folders.
  explicit Modell(Postenliste vorgabe = {}, std::optional<QString> eingang = std::nullopt,
                  QObject* eltern = nullptr);
  // Waits for a task still in progress after asking it to stop.
  ~Modell() override;

  // ---- Published fields -------------------------------------------------

  const std::optional<QString>& ordner() const { return ordner_; }
  const QStringList& quellen() const { return quellen_; }
  const QString& titel() const { return titel_; }
  const Postenliste& posten() const { return posten_; }
  const CueErgebnisse& cuesNachgezogen() const { return cuesNachgezogen_; }
  bool laeuft() const { return laeuft_; }
  double fortschritt() const { return fortschritt_; }
  const Kennungen& inArbeit() const { return inArbeit_; }
  const Kennungen& fertig() const { return fertig_; }
  int laufGesamt() const { return laufGesamt_; }
  const Teilfortschritte& teilfortschritt() const { return teilfortschritt_; }
  bool vorbereiten() const { return vorbereiten_; }
  const std::optional<QDateTime>& laufBeginn() const { return laufBeginn_; }
  bool haeltAn() const { return haeltAn_; }
  const std::optional<Feier>& feier() const { return feier_; }
  const QString& stand() const { return stand_; }
  const QString& zielID() const { return zielID_; }
  bool einpflegen() const { return einpflegen_; }
  const std::optional<QString>& einpflegenOrdner() const { return einpflegenOrdner_; }
  const std::optional<QString>& eingangsordner() const { return eingangsordner_; }
  bool eingangLeeren() const { return eingangLeeren_; }
  const std::optional<QString>& erledigtOrdner() const { return erledigtOrdner_; }
  bool ersetzen() const { return ersetzen_; }
  const Raeumungen& geraeumt() const { return geraeumt_; }
  const std::optional<Abschluss>& abschluss() const { return abschluss_; }
  const QString& muster() const { return muster_; }

  // Setters of the fields views may set. The filing sheet sets the filing
  // options (each is persisted at once, except in preview mode); the footer
  // sets zielID; the window clears feier; the window's initialiser sets
  // titel, abschluss, feier, stand and, for a fixed running picture, the
  // run fields (laeuft, fortschritt, inArbeit, fertig, laufGesamt,
  // teilfortschritt, vorbereiten, laufBeginn, haeltAn).
  void setzeTitel(const QString& titel);
  void setzeLaeuft(bool laeuft);
  void setzeFortschritt(double fortschritt);
  void setzeInArbeit(const Kennungen& inArbeit);
  void setzeFertig(const Kennungen& fertig);
  void setzeLaufGesamt(int laufGesamt);
  void setzeTeilfortschritt(const Teilfortschritte& teilfortschritt);
  void setzeVorbereiten(bool vorbereiten);
  void setzeLaufBeginn(const std::optional<QDateTime>& laufBeginn);
  void setzeHaeltAn(bool haeltAn);  // the published field only; to stop, call halteAn()
  void setzeFeier(const std::optional<Feier>& feier);
  void setzeStand(const QString& stand);
  void setzeZielID(const QString& zielID);
  void setzeEinpflegen(bool einpflegen);
  void setzeEinpflegenOrdner(const std::optional<QString>& ordner);
  void setzeEingangsordner(const std::optional<QString>& ordner);
  void setzeEingangLeeren(bool eingangLeeren);
  void setzeErledigtOrdner(const std::optional<QString>& ordner);
  void setzeErsetzen(bool ersetzen);
  void setzeAbschluss(const std::optional<Abschluss>& abschluss);
  void setzeMuster(const QString& muster);

  // ---- Derived values (computed on every read) --------------------------

  // The target tuning of zielID; the first of Zielstimmung::alle() when the
  // id names none.
  Zielstimmung ziel() const;
  // The job settings of a dry run or run: the target's A4 and name,
  // tolerance 1.0 Hz; with einpflegen or ersetzen on, the collection (filed
  // into, or whose filed copies are replaced), with einpflegen the pattern.
  Auftrag::Einstellungen einstellungen() const;
  // One line summing up posten by outcome ("3 umzurechnen · 1 Fehler"), or
  // "<n> " + the text of "kurz.dateien" ("kurz.datei" for one) when nothing
  // counts. After a run, converted items count as "umgestimmt" and only the
  // ones a stop left as "umzurechnen".
  QString uebersicht() const;
  // The items a run of the list would convert: decided umrechnen without a
  // result. An item with a result (converted or filed by a run of this
  // list) is done; a run neither converts nor files it again.
  int zuTun() const;
  // The list holds the outcome of a run (not only a dry run's decisions).
  bool nachLauf() const { return nachLauf_; }
  // The default done folder: a sibling of the inbox named after it
  // ("<inbox> erledigt" / "<inbox> done"); absent without an inbox.
  std::optional<QString> erledigtVorgabe() const;
  // Why the filing pattern can never name a file (German), or none when it
  // is usable (Einpflegen::pruefeMuster). While it has a reason, a run that
  // would file (einpflegen on, ersetzen off) does not start: wandle() puts
  // "✘ " and the reason in the status line instead.
  std::optional<QString> musterFehler() const;

  // The status line of a refusal: "✘ " and the reason; and whether a status
  // line is one.
  static QString alsAblehnung(const QString& grund);
  static bool istAblehnung(const QString& stand);

  // Preview mode: nothing is read from or written to the settings file.
  bool vorschau() const { return vorschau_; }
  // The stop flag shared with the worker threads.
  Anhaltwunsch& anhaltWunsch() { return anhaltWunsch_; }
  // The sleep lock held from the start to the end of a dry run or run.
  const Schlafsperre& schlafsperre() const { return *schlafsperre_; }

  // ---- Operations (main thread) -----------------------------------------

  // Shows the chooser's source panel and takes what it returns. Nothing
  // happens while a dry run or run is in progress.
  void waehleQuellen();
  // Takes paths (or local file URLs) as the new sources and empties the
  // list; an empty list changes nothing. Refused (nothing changes) while a
  // dry run or run is in progress, since the report of that task is written
  // beside the current source folder.
  void uebernimm(const QStringList& pfade);
  void uebernimm(const QList<QUrl>& orte);
  // Takes the inbox folder as the source, or says in the status line why
  // not (no access, folder gone). Nothing while a task is in progress.
  void nimmEingang();
  // A drop on the window: the URLs of its text/uri-list. The local files and
  // folders among them, sorted by path, become the sources. Returns whether
  // the drop is accepted: false for an empty list and while a task is in
  // progress, else true (also when no URL names a local file).
  bool nimmAbgelegtes(const QList<QUrl>& urls);
  // Starts the dry run of the sources: empties the list, scans them, then
  // measures and decides every audio file one after another in the
  // background, appending each item to posten with the status "<i> von <n>
  // gemessen" and fortschritt 0.5 · i / n. It finds and decides what the
  // run would (the backup beside the collection left out); roots the run
  // would refuse refuse it too: "✘ " and the reason go to the status line.
  // Nothing without sources or while a task is in progress.
  // A stop request ends it after the file being measured.
  void probelauf();
  // Starts the run of the listed items (returns at once): the core's run
  // (Auftrag::durchlaufe), album by album on the core's workers with
  // per-item progress over stretch and writing, replacement or filing, notices, cue
  // sheets, companion pictures, the inbox, the report and the completion
  // record; after a clean inbox run the window is cleared to a closing
  // line. Nothing without a source folder or while a task is in progress;
  // nothing after a run of this list that left nothing to convert (zuTun()),
  // and nothing when the run would file with a pattern that names no file
  // (musterFehler()) or with roots that are refused (Auftrag::pruefeWurzeln):
  // "✘ " and the reason go to the status line. Items with a
  // result are done: a run after a stopped one converts only the rest.
  void wandle();
  // Writes the report of the current list beside the source folder, off the
  // main thread ("Bericht sichern"): the list, the settings and the folders
  // are taken now; once the report is written, the status line names the
  // file, with `still` false the file is also shown in the file manager, and
  // berichtGesichert() tells its path (absent when it could not be written).
  // Returns whether a report is on its way: false without a source folder.
  bool sichereBericht(bool still);
  // The stop button: sets haeltAn and the stop flag. A dry run ends after
  // the file being measured; a run gives up the stretches in work, still
  // writes every album whose pass is complete, keeps the finished stretches
  // of the others for the next run and begins nothing further.
  void halteAn();
  // The window is closing: no more panels; a task in progress is asked to
  // stop; the model detaches from its parent and deletes itself once idle
  // (at once when no task runs). Do not use the model after this call.
  void fensterGeschlossen();

  // ---- Stand-ins the window or a test provides ---------------------------

  // The open panels (default: a Waehler that chooses nothing).
  void setzeWaehler(std::shared_ptr<Waehler> waehler);
  // How a file is shown in the file manager (default: the file manager's
  // ShowItems over D-Bus, else the folder opened by the desktop).
  void setzeAnzeiger(std::function<void(const QString& datei)> anzeiger);
  // The system service behind the sleep lock (default: logind); only while idle.
  void setzeSchlafdienst(Schlafsperre::Dienst dienst);
  // For tests and benchmarks: the number of conversion workers of a run
  // (default: the core's choice) and the measurement of the dry run
  // (default: Messung::miss).
  void setzeGleichzeitig(std::optional<int> gleichzeitig);
  void setzeMesser(Auftrag::Messer messer);

  // ---- Static helpers ----------------------------------------------------

  // The audio file extensions the source panel offers: every one the
  // converter reads, "flac", "wav", "aiff", "aif", "m4a", "mp4", then
  // "wave", "aifc", "m4b" and "mp3".
  static QStringList erlaubteEndungen();
  // The folders that receive result files: `ordner`, then each source folder
  // (a file's parent folder), standardised, without repeats, "" and "/".
  static QStringList zielordner(const QStringList& quellen, const std::optional<QString>& ordner);
  // Whether a folder chosen in an access panel covers the folder asked for:
  // the same folder or one of its ancestors ("/" covers everything).
  static bool umfasst(const QString& gewaehlt, const QString& soll);
  // The source folder shown with sample items: a folder "Musik" in a sample
  // user's home folder.
  static QString beispielordner();

 signals:
  void ordnerGeaendert();
  void quellenGeaendert();
  void titelGeaendert();
  // The whole list was replaced.
  void postenGeaendert();
  // Items [von, bis) were appended at the end; the ones before are unchanged.
  void postenAngehaengt(int von, int bis);
  void cuesNachgezogenGeaendert();
  void laeuftGeaendert();
  void fortschrittGeaendert();
  void inArbeitGeaendert();
  void fertigGeaendert();
  void laufGesamtGeaendert();
  void teilfortschrittGeaendert();
  void vorbereitenGeaendert();
  void laufBeginnGeaendert();
  void haeltAnGeaendert();
  void feierGeaendert();
  void standGeaendert();
  void zielIDGeaendert();
  void einpflegenGeaendert();
  void einpflegenOrdnerGeaendert();
  void eingangsordnerGeaendert();
  void eingangLeerenGeaendert();
  void erledigtOrdnerGeaendert();
  void ersetzenGeaendert();
  void geraeumtGeaendert();
  void abschlussGeaendert();
  void musterGeaendert();
  // A report asked for by sichereBericht() is written (its path), or could
  // not be (absent).
  void berichtGesichert(const std::optional<QString>& pfad);

 private:
  struct Laufbild;  // the snapshot a run works from
  class Laufmelder;  // the core run's events as queued changes
  class Probemelder;  // the core dry run's events as queued changes

  // Opening and closing of every dry run and run.
  void starte(const QString& text);
  void beende();
  // A task's last step when it ends with `stand` on the status line (a
  // refusal, a folder that could not be read) instead of the summary.
  std::function<void()> endeMit(QString stand);
  // The background task: `arbeit` runs on a thread of its own and returns
  // the task's last step, which runs on the main thread after every step
  // the task queued, followed by aufgabeVorbei().
  void beginneAufgabe(std::function<std::function<void()>()> arbeit);
  void aufgabeVorbei();
  // Queues `schritt` to run on the main thread (never waits).
  void schicke(std::function<void()> schritt);

  void setzeOrdner(const std::optional<QString>& ordner);
  void setzeQuellen(const QStringList& quellen);
  void setzePosten(Postenliste posten);
  void haengeAn(Postenliste neue);
  void setzeCuesNachgezogen(CueErgebnisse cues);
  void setzeGeraeumt(Raeumungen geraeumt);

  void berechneGesamt(int anzahl);
  bool sichereAblage();
  std::optional<QString> bitteUmZugriff(const QString& ordner, const QString& frage);
  void raeumeFenster(bool ueberEingang, int64_t fehler, const std::optional<QString>& bericht);
  void vergissAblehnung();
  void merke(const char* schluessel, bool wert);
  void merke(const char* schluessel, const QString& wert);
  void merkeOrdner(const char* schluessel, const std::optional<QString>& ordner);

  // The job of a dry run or run as the settings describe it, for the core.
  Auftrag::Durchlaufplan plan() const;
  std::function<void()> messeAlle(Auftrag::Durchlaufplan plan);
  std::function<void()> laufe(std::shared_ptr<const Laufbild> bild);
  // `angehalten`: the stop left something undone; `aufbewahrt`: files
  // whose stretch waits for the next run.
  void schliesseLaufAb(std::shared_ptr<const Laufbild> bild, Postenliste ergebnis, CueErgebnisse cues,
                       Raeumungen geraeumt, int gescheitert, bool angehalten, int aufbewahrt,
                       std::optional<std::string> bericht);

  // Published fields.
  std::optional<QString> ordner_;
  QStringList quellen_;
  QString titel_;
  Postenliste posten_;
  CueErgebnisse cuesNachgezogen_;
  bool laeuft_ = false;
  double fortschritt_ = 0;
  Kennungen inArbeit_;
  Kennungen fertig_;
  int laufGesamt_ = 0;
  Teilfortschritte teilfortschritt_;
  bool vorbereiten_ = false;
  std::optional<QDateTime> laufBeginn_;
  bool haeltAn_ = false;
  std::optional<Feier> feier_;
  QString stand_;
  QString zielID_ = QStringLiteral("432");
  bool einpflegen_ = false;
  std::optional<QString> einpflegenOrdner_;
  std::optional<QString> eingangsordner_;
  bool eingangLeeren_ = false;
  std::optional<QString> erledigtOrdner_;
  bool ersetzen_ = false;
  Raeumungen geraeumt_;
  std::optional<Abschluss> abschluss_;
  QString muster_;

  // Not published.
  bool nachLauf_ = false;
  std::optional<QDateTime> laufStart_;
  Anhaltwunsch anhaltWunsch_;
  const bool vorschau_;
  std::unique_ptr<QSettings> einstellungsdatei_;  // none in preview mode
  std::unique_ptr<Schlafsperre> schlafsperre_;
  std::shared_ptr<Waehler> waehler_;
  std::function<void(const QString&)> anzeiger_;
  std::optional<int> gleichzeitig_;
  Auftrag::Messer messer_;

  Berichtschreiber* berichtschreiber_ = nullptr;  // "Bericht sichern" (made on first use)
  std::map<uint64_t, bool> berichtStill_;          // per report asked for: shown in the file manager or not
  std::thread aufgabe_;                          // the task in progress, if any
  std::unique_ptr<QEventLoopLocker> haltwache_;  // keeps the application running meanwhile
  bool aufgeben_ = false;                        // the window has closed: delete when idle
};
