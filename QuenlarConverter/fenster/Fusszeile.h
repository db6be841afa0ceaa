#pragma once
// Fusszeile: the bottom row of the main window. While the model runs a dry
// run or a conversion it shows the running strip (LaufLeiste); at rest the
// target tuning picker (Zielwahl) with the summary of the list, the button
// that opens the filing sheet, the button that saves the report and the
// main button, which starts the dry run or the conversion (the window's
// default action: Return presses it). The row's line also carries the
// model's status messages, which no other view shows.
#include <QAbstractButton>
#include <QWidget>

#include <functional>

class LaufLeiste;
class Modell;
class Schaltflaeche;
class Stimmungswahl;
class Textzeile;

// The filing button: a small pill whose look follows whether filing into
// the library is on (filled tray on gold) or off (outlined tray, clear).
class Einsortierknopf : public QAbstractButton {
  Q_OBJECT

 public:
  Einsortierknopf(std::function<void()> aktion, QWidget* eltern = nullptr);
  void setzeAn(bool an);
  bool an() const { return an_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString beschriftung() const;
  QFont schrift() const;

  bool an_ = false;
  std::function<void()> aktion_;
};

class Fusszeile : public QWidget {
  Q_OBJECT

 public:
  explicit Fusszeile(Modell& modell, QWidget* eltern = nullptr);

  // The progress the running strip shows: the phase's half of the model's
  // value stretched to 0 ... 1 (2·p while preparing, 2·(p − 0.5) after),
  // clamped; 0 for a value that is not a number.
  static double angezeigt(double fortschritt, bool vorbereiten);
  // The strip's total: the run's count, but never below the items already
  // done, and at least 1.
  static int gesamt(int laufGesamt, int fertigZahl);
  // The main button starts a dry run: while the list is empty, and after a
  // run that left nothing to convert (a second run would convert or file
  // the same files again).
  static bool hauptknopfProbelauf(const Modell& m);

  // The line of the row at rest: the model's status line when it says
  // something of its own (no access to the inbox, the inbox gone, the report
  // saved, ...), else the summary of the list; empty without either. A
  // refusal is not shown there but on a line of its own (ablehnungInRuhe).
  static QString zeileInRuhe(const Modell& m);
  // The model's status line when it refuses something ("✘ " and the reason
  // why a run did not start), else empty. Shown whole, wrapped over the
  // footer's width above the row at rest: a reason cut off at the width of
  // the summary would say nothing.
  static QString ablehnungInRuhe(const Modell& m);

  // Presses the main button when it is offered and enabled (the Return key).
  bool druckeHauptknopf();
  // Opens the filing sheet over the window.
  void oeffneBlatt();

  bool zeigtLauf() const;
  Stimmungswahl* zielwahl() const { return zielwahl_; }
  Textzeile* zusammenfassung() const { return zusammenfassung_; }
  Textzeile* ablehnung() const { return ablehnung_; }
  Einsortierknopf* einsortieren() const { return einsortieren_; }
  Schaltflaeche* bericht() const { return bericht_; }
  Schaltflaeche* haupt() const { return haupt_; }
  LaufLeiste* laufLeiste() const { return laufLeiste_; }

 private:
  void zeigeRuhe();
  void zeigeLauf();
  void zeigeStand();

  Modell& modell_;
  QWidget* ruhe_;
  QWidget* ablehnungTeil_;
  Textzeile* ablehnung_;
  Stimmungswahl* zielwahl_;
  Textzeile* zusammenfassung_;
  Einsortierknopf* einsortieren_;
  Schaltflaeche* bericht_;
  Schaltflaeche* haupt_;
  LaufLeiste* laufLeiste_;
};
