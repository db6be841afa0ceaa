#pragma once
// Einsortierblatt: the filing sheet, a window-modal dialog over the main
// window (opened with open(); centred over its parent). In it the user sets
// what happens around a run: the inbox and whether finished inbox entries
// move away, whether results are filed into a collection and which folder,
// whether they replace their filed copies in place (the originals going to a
// backup folder), and the naming pattern with its legend and a live example
// of the path filing would give. A warning box appears when the collection
// folder looks wrong (inside the music application's library, or directly
// holding audio files); a pattern that can never name a file is refused in
// the example box, and the model does not run a filing with it.
//
// The sheet keeps no state of its own: every control reads and writes the
// model's filing options (which the model persists at once), and the sheet
// follows the model's change signals. The pattern is written to the model
// on every keystroke. The example path and the warning (which read tags and
// folders) are worked out by a Beispielrechner off the main thread; the
// sheet shows its newest answer.
//
// Keyboard: Tab reaches every control; Space flips a switch or presses the
// focused button; Return or Enter anywhere press the done button; Escape
// closes the sheet. Nothing is confirmed or undone on closing.
//
// The sheet is 560 logical pixels wide and as high as its rows, but never
// higher than the window it opens over or the room on its screen: below
// that the rows scroll between the header band and the bottom bar, whose
// done button stays in view. It lays itself out at that size when made,
// also without being shown (pictures, which have no window: as high as the
// rows); a sheet that changes its height while shown stays centred over
// its window and on the screen.
#include <QDialog>
#include <QPointer>

#include <memory>
#include <optional>

#include "QuenlarConverter/modell/Modell.h"
#include "QuenlarConverter/modell/Waehler.h"

class QHBoxLayout;
class QLineEdit;
class QVBoxLayout;
struct Beispielantwort;

class Schalterstil;

class Einsortierblatt : public QDialog {
  Q_OBJECT

 public:
  static constexpr int breite = 560;

  explicit Einsortierblatt(Modell& modell, QWidget* eltern = nullptr);
  ~Einsortierblatt() override;

  // The folder panels of the two choose buttons (default: the window's
  // chooser in its folder kind over the sheet, plattform/Ordnerdialog.h).
  void setzeWaehler(std::shared_ptr<Waehler> waehler);

  // The example path as shown (sample form, the real target of the first
  // converted item, or the refusal of the pattern).
  QString beispiel() const;
  // The refusal of the current pattern, when the core refuses it.
  std::optional<QString> musterFehler() const;
  // The warning shown for the collection folder, if any.
  std::optional<QString> warnung() const;
  // Whether the example and the warning of the latest settings are still
  // being worked out (off the main thread); they show when it is false.
  bool rechnet() const;

 protected:
  void changeEvent(QEvent* ereignis) override;
  void showEvent(QShowEvent* ereignis) override;
  void paintEvent(QPaintEvent* ereignis) override;
  void keyPressEvent(QKeyEvent* taste) override;

 private:
  struct Teile;

  // The sheet row by row.
  void baue();
  void baueKopf(QVBoxLayout* ganz);
  void baueEingang(QWidget* zeile);
  void baueSchalter(QWidget* zeile);
  void baueSammlung(QWidget* zeile);
  void baueErsetzen(QWidget* zeile);
  void baueMuster(QWidget* zeile);
  void baueVorschau(QWidget* zeile);
  void baueWarnung(QWidget* eltern);
  QHBoxLayout* baueFuss();
  // Reads every shown value from the model again and fits the height.
  void aktualisiere();
  // Asks the worker for the example box and the warning (pattern, list,
  // target, collection folder); its answer shows in zeigeAntwort.
  void frageBeispiel();
  void zeigeAntwort(const Beispielantwort& antwort);
  void passeHoeheAn();
  int hoechstens() const;
  int kopfUndFuss() const;
  void legeUeberFenster();
  void waehleEingang();
  void waehleOrdner();
  void waehle(const std::optional<QString>& jetzt, const QString& frage,
              void (Modell::*setze)(const std::optional<QString>&));

  QPointer<Modell> modell_;
  std::shared_ptr<Waehler> waehler_;
  std::unique_ptr<Teile> t_;
};
