#pragma once
// Knopf: the window's capsule button, in two kinds. `gold` is the main
// action of a screen (a gold gradient capsule with a glow that grows under
// the pointer), `leise` a secondary one (a faint grey capsule that darkens
// under the pointer). An inactive button is drawn at half opacity, ignores
// clicks and keys, and is skipped by Tab. An active one takes the keyboard
// focus and is pressed with Space, like a click; Return and Enter go on to
// its window (Tasten.h).
#include <QAbstractButton>

#include <functional>
#include <optional>

#include "QuenlarConverter/fenster/bausteine/Bewegung.h"

class Knopf : public QAbstractButton {
  Q_OBJECT

 public:
  enum class Art { gold, leise };

  // Room around the capsule for the gold glow (it is drawn inside the
  // widget): left/right, top, bottom.
  static constexpr double randSeite = 8, randOben = 6, randUnten = 10;

  Knopf(QString titel, std::optional<QString> symbol, Art art, bool aktiv, std::function<void()> aktion,
        QWidget* eltern = nullptr);

  const QString& titel() const { return titel_; }
  const std::optional<QString>& symbol() const { return symbol_; }
  Art art() const { return art_; }
  bool aktiv() const { return aktiv_; }
  bool schwebt() const { return schwebt_; }

  void setzeTitel(const QString& titel);
  void setzeSymbol(const std::optional<QString>& symbol);
  void setzeArt(Art art);
  void setzeAktiv(bool aktiv);
  void setzeAktion(std::function<void()> aktion);

  // The capsule inside the widget (logical pixels, unscaled).
  QRectF kapsel() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  QSizeF kapselGroesse() const;
  void schwebe(bool an);

  QString titel_;
  std::optional<QString> symbol_;
  Art art_;
  bool aktiv_;
  std::function<void()> aktion_;
  bool schwebt_ = false;
  Uebergang schweben_;  // 0 … 1: how far the hover look has come
};
