#pragma once
// FertigBild: the completion screen. The main window lays it over its
// content area while the model holds a completion record (Modell::feier)
// and removes it when the record is cleared.
//
// It shows a glowing disc with a ring that draws itself and a check mark (a
// pause symbol when the user stopped the run), a large title with a subtitle
// naming the target tuning, up to four figures (files converted, albums,
// files already at the target, duration), a quiet button that shows the
// saved report in the file manager when there is one, and a gold continue
// button that calls `weiter`. When it first comes on screen every part
// springs into place together; for a run that was not stopped it throws
// confetti (Konfetti.h). While the window is drawn into a picture
// (Vorlage.h) everything stands in its end state at once.
//
// The screen paints its own opaque window background, so it hides whatever
// lies beneath it, and it keeps the keyboard to itself: the continue button
// takes the focus when the screen is shown, Tab and Backtab go round its
// own buttons, Space presses the focused one, Return and Enter go on
// (weiter()) wherever the focus is. A subtitle longer than the smallest
// window's column (where the report lies, when nothing could show it)
// wraps.
#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "QuenlarConverter/fenster/bausteine/Taktgeber.h"
#include "QuenlarConverter/modell/Feier.h"

class Knopf;
class Konfetti;

class FertigBild : public QWidget {
  Q_OBJECT

 public:
  // One figure: the number, its caption and the colour of the number.
  struct Kennzahl {
    enum class Farbe { gruen, gold, leise, text, rot };
    QString zahl;
    QString wort;
    Farbe farbe;
    bool operator==(const Kennzahl&) const = default;
  };

  // `weiter`: what the continue button does (the main window clears the
  // model's record with it).
  FertigBild(const Feier& feier, std::function<void()> weiter, QWidget* eltern = nullptr);
  ~FertigBild() override;

  const Feier& feier() const { return feier_; }

  // The duration as shown: the seconds rounded (halves away from zero) to
  // s; up to 59 "<s> s", up to 3599 "<whole minutes> Min.", from 3600 on
  // "<h>:<mm> h". Negative or not finite counts as 0.
  static QString dauerText(double sekunden);

  // The figures in their order: always the files converted (green), the
  // albums when at least 1 (gold), the files already at the target when at
  // least 1 (secondary), the failed files when at least 1 (red), always the
  // duration (primary).
  std::vector<Kennzahl> kennzahlen() const;
  QString titel() const;
  QString untertitel() const;
  // The buttons: the report button (absent without a report) and the
  // continue button.
  Knopf* berichtKnopf() const { return berichtKnopf_; }
  Knopf* weiterKnopf() const { return weiterKnopf_; }
  // Nothing was converted, and something failed or nothing was at the
  // target already (every file left as unsure, say): the screen says so
  // (title, subtitle, a warning symbol in red, no confetti) instead of
  // claiming the music is now retuned.
  bool misslungen() const {
    return !feier_.angehalten && feier_.stuecke == 0 && (feier_.fehler > 0 || feier_.passtSchon == 0);
  }
  // The confetti layer; only for a run that was neither stopped nor had a
  // failure, and converted something or found it at the target.
  Konfetti* konfetti() const { return konfetti_; }
  // The badge's 124 × 124 square in the screen's coordinates; the ring's
  // circle (96 across) and the symbol are centred in it.
  QRectF abzeichen() const;

  // How far the entrance has come as drawn now: 0 before it starts, 1 at
  // rest (a spring: it overshoots 1 on the way); 1 in a picture.
  double auftritt() const;
  // Whether the entrance ticks on the clock now (begun, not at rest, shown).
  bool trittAuf() const { return anmeldung_ != 0; }

  // How the report is shown (default: Dateiansicht::zeige, the file
  // selected in the file manager; when nothing shows it, the subtitle says
  // where it lies).
  void setzeAnzeiger(std::function<void(const QString& datei)> anzeiger);

  // The keyboard: the focus onto the continue button unless one of the
  // screen's buttons has it; on to the next (or previous) of its buttons,
  // round; the continue button pressed.
  void nimmFokus();
  void wechsleFokus(bool vor);
  void weiter();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent*) override;
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  bool focusNextPrevChild(bool vor) override;
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  struct Masse;
  Masse masse() const;
  void legeAus();
  void beginneAuftritt();
  void wende();
  void maleSaeule(QPainter& p);
  std::vector<Knopf*> knoepfe() const;
  QColor akzent() const;

  Feier feier_;
  std::function<void()> weiter_;
  std::function<void(const QString&)> anzeiger_;

  Konfetti* konfetti_ = nullptr;
  QWidget* saeule_ = nullptr;      // badge, titles and figures
  QWidget* knopfzeile_ = nullptr;  // the buttons
  Knopf* berichtKnopf_ = nullptr;
  Knopf* weiterKnopf_ = nullptr;

  std::optional<QString> hinweis_;  // where the report is, when nothing could show it
  std::optional<double> beginn_;  // clock time the entrance began
  Taktgeber::Anmeldung anmeldung_ = 0;
};
