#pragma once
// An on/off switch with its label: the label, a flexible space of at least
// 6 pixels, and a capsule 38 by 22 with a white knob that sits at the
// leading end when off and at the trailing end of a gold capsule when on.
// Only the capsule takes clicks; the label does not flip the switch. With
// the keyboard focus, Space flips it (Return and Enter go on to the window
// or dialog, Tasten.h). State and signals are those of
// a checkable QAbstractButton (isChecked, setChecked, toggled).
#include <QAbstractButton>
#include <QRectF>

class Schalterstil : public QAbstractButton {
  Q_OBJECT

 public:
  static constexpr double spurBreite = 38;
  static constexpr double spurHoehe = 22;
  static constexpr double knopfDurchmesser = 18;
  static constexpr double abstand = 8;           // between label, space and switch
  static constexpr double mindestLuecke = 6;     // the flexible space at least

  explicit Schalterstil(const QString& text = {}, QWidget* parent = nullptr);

  // The capsule in widget coordinates, and the knob inside it.
  QRectF spur() const;
  QRectF knopf() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool hitButton(const QPoint& punkt) const override;
  void paintEvent(QPaintEvent*) override;
};
