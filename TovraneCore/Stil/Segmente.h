#pragma once
// The parts both choice controls (Segmentwahl, Stimmungswahl) are made of:
// a field of a segmented row and the row itself. The row is one stop of the
// Tab order; the arrow keys move a focus ring over its fields and Space or
// Enter presses the field under it. The mouse presses a field directly.
#include <QAbstractButton>
#include <QSizeF>
#include <optional>
#include <vector>

class QHBoxLayout;

class Segmentfeld : public QAbstractButton {
  Q_OBJECT
  Q_PROPERTY(QSizeF passendeGroesse READ passendeGroesse)

 public:
  static constexpr double hoehe = 20;
  static constexpr double schriftgroesse = 11;

  explicit Segmentfeld(const QString& text, QWidget* parent = nullptr);

  // Chosen: gold ground, semibold text in the colour for gold.
  bool gewaehlt() const { return isChecked(); }
  void setzeGewaehlt(bool gewaehlt);
  // A fixed width; without one the field is as wide as its text and may grow.
  std::optional<double> feldbreite() const { return feldbreite_; }
  void setzeFeldbreite(std::optional<double> breite);
  // The list button: a trailing "⌄" and 7 pixels of inset on either side.
  bool hatPfeil() const { return pfeil_; }
  void setzePfeil(bool pfeil);
  // The keyboard focus ring of the row over this field.
  bool fokusmarke() const { return fokusmarke_; }
  void setzeFokusmarke(bool an);

  QSizeF passendeGroesse() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::optional<double> feldbreite_;
  bool pfeil_ = false;
  bool fokusmarke_ = false;
};

class Segmentreihe : public QWidget {
  Q_OBJECT

 public:
  static constexpr double rand = 2;       // inset on every side
  static constexpr double abstand = 2;    // between fields
  static constexpr double eckradius = 7;  // of the row's ground

  explicit Segmentreihe(QWidget* parent = nullptr);

  // The field under the keyboard focus ring (-1: none).
  int fokusfeld() const { return fokus_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  // Fields in display order; the row owns them.
  void fuegeFeldHinzu(Segmentfeld* feld, bool dehnbar);
  const std::vector<Segmentfeld*>& feldknoepfe() const { return felder_; }
  // Where the focus ring starts when the row gets the keyboard focus.
  virtual int startfeld() const;
  void setzeFokusfeld(int index);

  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* ereignis) override;
  void focusInEvent(QFocusEvent* ereignis) override;
  void focusOutEvent(QFocusEvent* ereignis) override;

 private:
  void zeigeFokus(bool an);

  QHBoxLayout* reihe_;
  std::vector<Segmentfeld*> felder_;
  int fokus_ = -1;
  bool fokusSichtbar_ = false;
};
