#pragma once
// Balken: the capsule progress bar (under a running or finished item row
// and in the running strip), with Schimmer, the light band that sweeps
// along a filling bar every 1.6 seconds. The painting is separate from the
// widget so that the result list draws its bars itself.
#include <QRectF>
#include <QWidget>

#include <optional>

#include "QuenlarConverter/fenster/bausteine/Bewegung.h"
#include "QuenlarConverter/fenster/bausteine/Fensterfarben.h"

class QPainter;

namespace Schimmer {

// Seconds of one sweep.
inline constexpr double periode = 1.6;
// The phase 0 ... 1 of every sweep on screen at clock time `jetzt` (all
// sweeps move in step).
double phase(double jetzt);
// The band over the fill `fuellung` at phase `phase`: transparent, white at
// 0.5, transparent; max(0.4 · width, 24) wide, moving from just before the
// leading edge to just past the trailing edge.
void male(QPainter& p, const QRectF& fuellung, double phase);

}  // namespace Schimmer

namespace Balken {

// The fill's width for `wert` (clamped to 0 ... 1) in a bar `breite` wide
// and `hoehe` high: never narrower than the bar is high.
double fuellbreite(double wert, double breite, double hoehe);
// Whether a sweep lies over the fill: not finished, not in a picture, more
// than 2 %.
bool mitSchimmer(double wert, bool fertig, bool vorlage);
// The bar in `r` (its height is the bar's): the track, the fill in gold
// (green when `fertig`) with its glow, and, with `schimmer`, the sweep at
// that phase.
void male(QPainter& p, const QRectF& r, double wert, bool fertig, const Farbsatz& f,
          std::optional<double> schimmer = std::nullopt);

}  // namespace Balken

// The bar as a widget: its value moves with an ease-out of 0.35 s, the
// sweep runs on the window's clock while it fills (and stops when hidden).
class Balkenansicht : public QWidget {
  Q_OBJECT

 public:
  Balkenansicht(double hoehe, QWidget* eltern = nullptr);

  // `sofort`: without moving there.
  void setzeWert(double wert, bool sofort = false);
  void setzeFertig(bool fertig);
  double wert() const { return wert_.ziel(); }
  bool fertig() const { return fertig_; }
  double hoehe() const { return hoehe_; }
  // Whether the sweep is being redrawn by the clock right now.
  bool schimmert() const { return schimmer_.tickt(); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  void pruefeSchimmer();

  double hoehe_;
  bool fertig_ = false;
  Uebergang wert_;
  Zeitleiste schimmer_;
};
