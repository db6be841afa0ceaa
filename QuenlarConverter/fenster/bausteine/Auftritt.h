#pragma once
// Auftritt: how a view comes in and goes out as a whole: it fades and grows
// from a little smaller than its size about its centre at once. The effect
// draws its widget with opacity `stand` (0 ... 1), scaled about the
// widget's centre by kleinsteSkala + (1 − kleinsteSkala) · stand; at 1 it is
// the widget as it is. Whoever animates it sets the stand on every step
// (the main window on its clock, for the completion screen).
#include <QGraphicsEffect>

class Auftritt : public QGraphicsEffect {
  Q_OBJECT

 public:
  explicit Auftritt(double kleinsteSkala = 0.98, QObject* eltern = nullptr);

  double stand() const { return stand_; }
  void setzeStand(double stand);
  // The opacity and the scale drawn now.
  double deckkraft() const { return stand_; }
  double skala() const { return kleinste_ + (1 - kleinste_) * stand_; }

 protected:
  void draw(QPainter* maler) override;

 private:
  double kleinste_;
  double stand_ = 1;
};
