#pragma once
// Ring: the circular progress view (in a card's header and in the running
// strip): a faint track, an arc in gold that starts at the top and grows
// clockwise, and in its middle the percentage, or a green check mark once
// finished.
#include <QRectF>
#include <QWidget>

#include "QuenlarConverter/fenster/bausteine/Bewegung.h"
#include "QuenlarConverter/fenster/bausteine/Fensterfarben.h"

class QPainter;

namespace Ring {

// The percentage shown for `wert`: clamped to 0 ... 1, times 100, rounded
// (halves away from zero); 0 for a value that is not a number.
int prozent(double wert);
// The ring in the square `r` with stroke `linie`. `haken` is the check
// mark's scale 0 ... 1 (it grows in when the ring finishes); while it is
// below 1 and `fertig` is false, the percentage shows instead.
void male(QPainter& p, const QRectF& r, double wert, bool fertig, double linie, double haken, const Farbsatz& f);

}  // namespace Ring

// The ring as a widget of `groesse` × `groesse`: the arc moves with an
// ease-out of 0.45 s, finishing springs the check mark in.
class Ringansicht : public QWidget {
  Q_OBJECT

 public:
  Ringansicht(double groesse, double linie, QWidget* eltern = nullptr);

  // `sofort`: without moving there.
  void setzeWert(double wert, bool sofort = false);
  void setzeFertig(bool fertig);
  double wert() const { return wert_.ziel(); }
  bool fertig() const { return fertig_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  double groesse_, linie_;
  bool fertig_ = false;
  Uebergang wert_;
  Uebergang haken_;
};
