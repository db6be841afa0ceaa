#pragma once
// LaufLeiste: the running strip the footer shows instead of its row at rest
// while a dry run or run is in progress: a progress ring, the title with an
// estimate of the remaining time, a bar, the count of finished items and
// the stop button. It holds no state of its own beyond what it is given;
// the estimate is worked out anew whenever it is given a new state.
#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

class Balkenansicht;
class Knopf;
class Ringansicht;
class Textzeile;

class LaufLeiste : public QWidget {
  Q_OBJECT

 public:
  struct Stand {
    double wert = 0;         // progress of the phase, 0 ... 1
    int fertigZahl = 0;      // items finished so far
    int gesamt = 1;          // items of the run
    bool vorbereiten = false;
    std::optional<QDateTime> beginn;  // when the conversion phase began
    bool haeltAn = false;
    QString hinweis;  // while preparing: what is being done ("3 von 40 gemessen")
  };

  explicit LaufLeiste(std::function<void()> anhalten, QWidget* eltern = nullptr);

  // `sofort`: ring and bar stand at the value at once (a strip coming up).
  void setze(const Stand& stand, bool sofort = false);
  const Stand& stand() const { return stand_; }

  // The remaining-time text: none while preparing, without a start, or for
  // a progress of 0.04 or less or of 0.999 or more; else the minutes left
  // (elapsed · (1 − wert) / wert, rounded up) as "lauf.rest" when more than
  // one, otherwise "lauf.gleich".
  static std::optional<QString> restzeit(double wert, bool vorbereiten, const std::optional<QDateTime>& beginn,
                                         const QDateTime& jetzt);

  Ringansicht* ring() const { return ring_; }
  Balkenansicht* balken() const { return balken_; }
  Textzeile* titel() const { return titel_; }
  Textzeile* rest() const { return rest_; }
  Textzeile* zaehler() const { return zaehler_; }
  Knopf* knopf() const { return knopf_; }

 private:
  Stand stand_;
  Ringansicht* ring_;
  Balkenansicht* balken_;
  Textzeile* titel_;
  Textzeile* rest_;
  Textzeile* zaehler_;
  Knopf* knopf_;
};
