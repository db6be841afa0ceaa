#pragma once
// The brand mark and the watermark. Both take their pictures from the shared
// core's resource folder ("quenlar-marke.png" and the larger
// "quenlar-marke-gross.png", drawn at build time from marke/quenlar-marke.svg);
// a missing picture is no error: the mark then shows the name in gold
// letters, the watermark nothing.
#include <QImage>
#include <QSizeF>
#include <QWidget>

#include "TovraneCore/Stil/Erscheinung.h"

class Paket;

class Marke : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QSizeF passendeGroesse READ passendeGroesse)

 public:
  // The mark at `hoehe` logical pixels, its width following the picture.
  explicit Marke(double hoehe, QWidget* parent = nullptr);
  // The same with the pictures of `paket` instead of the shared core's.
  Marke(double hoehe, const Paket& paket, QWidget* parent = nullptr);

  double hoehe() const { return hoehe_; }
  void setzeHoehe(double hoehe);
  // Whether the picture was found (else the gold name is shown).
  bool hatBild() const { return !bild_.isNull(); }
  // The size the mark wants: height `hoehe` and the picture's width at that
  // height; without a picture the size of the gold name (bold, 0.45 · hoehe).
  QSizeF passendeGroesse() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

  // The mark picture, or a null image. Read from the file on every call.
  static QImage bild();
  static QImage bild(const Paket& paket);
  // The large picture, else bild().
  static QImage bildGross();
  static QImage bildGross(const Paket& paket);
  // The ring of the mark picture `bild` (the square at its left, the name
  // beside it left out, as the application icon is cut) at `seite` × `seite`
  // pixels, or a null image for a null picture.
  static QImage ring(const QImage& bild, int seite);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QFont schrift() const;

  double hoehe_;
  QImage bild_;
  mutable QImage skaliert_;
};

// A large, faint copy of the mark behind window content. It takes no mouse
// input. Made with a parent, it covers the parent and follows its size;
// place it below the content (it lowers itself when made).
class Wasserzeichen : public QWidget {
  Q_OBJECT

 public:
  static constexpr double deckkraftHell = 0.07;
  static constexpr double deckkraftDunkel = 0.045;

  // `groesse`: the mark's width as a share of the smaller side of the
  // space; `versatz`: its centre's offset from the middle of the space, as
  // shares of width and height.
  Wasserzeichen(double groesse, QSizeF versatz, QWidget* parent = nullptr);
  Wasserzeichen(double groesse, QSizeF versatz, const Paket& paket, QWidget* parent = nullptr);

  double groesse() const { return groesse_; }
  QSizeF versatz() const { return versatz_; }
  bool hatBild() const { return !bild_.isNull(); }
  // Where the picture lies in the widget now (empty without a picture).
  QRectF rahmen() const;

  // The picture's rectangle in a space of `raum` for a picture of
  // `bildgroesse`: width groesse · min(width, height), height by the
  // picture's aspect, centred at (w · (versatz.w + 0.5), h · (versatz.h + 0.5)).
  static QRectF rahmen(QSizeF raum, QSizeF bildgroesse, double groesse, QSizeF versatz);
  static double deckkraft(Erscheinung e);

 protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* beobachtet, QEvent* ereignis) override;

 private:
  void folgeEltern();

  double groesse_;
  QSizeF versatz_;
  QImage bild_;
  mutable QImage skaliert_;
};
