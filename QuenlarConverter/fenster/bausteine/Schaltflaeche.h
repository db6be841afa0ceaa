#pragma once
// Schaltflaeche: the window's small push button (the platform's button of
// small control size): a plain one on a faint grey ground with a hairline
// edge, or a prominent one on the brand gold (the window's main action and
// the inbox button). It takes the keyboard focus; Space presses it, Return
// and Enter go on to the window (Tasten.h). A disabled button is drawn faint
// and skipped by Tab.
#include <QAbstractButton>

#include <functional>

#include "QuenlarConverter/fenster/bausteine/Bewegung.h"

class Schaltflaeche : public QAbstractButton {
  Q_OBJECT

 public:
  enum class Art { schlicht, vorrang };
  enum class Groesse { klein, normal };
  // The room for the focus ring on every side of the button's face; it is
  // part of the button's size, so a row that wants its margins measured from
  // the face takes it off them.
  static constexpr int ringRaum = 3;

  Schaltflaeche(QString titel, Art art, Groesse groesse, std::function<void()> aktion, QWidget* eltern = nullptr);

  const QString& titel() const { return titel_; }
  void setzeTitel(const QString& titel);
  Art art() const { return art_; }
  void setzeArt(Art art);
  void setzeAktion(std::function<void()> aktion) { aktion_ = std::move(aktion); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void changeEvent(QEvent*) override;

 private:
  QFont schrift() const;

  QString titel_;
  Art art_;
  Groesse groesse_;
  std::function<void()> aktion_;
  Uebergang schweben_;
};
