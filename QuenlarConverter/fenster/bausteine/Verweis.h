#pragma once
// Verweis: an underlined line of text that acts like a link (a click, or
// Space with the keyboard focus, runs its action; Return and Enter go on to
// the window, Tasten.h).
#include <QAbstractButton>

#include <functional>

class Verweis : public QAbstractButton {
  Q_OBJECT

 public:
  Verweis(QString text, QFont schrift, std::function<void()> aktion, QWidget* eltern = nullptr);

  void setzeText(const QString& text);
  void setzeAktion(std::function<void()> aktion) { aktion_ = std::move(aktion); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QFont schrift_;
  std::function<void()> aktion_;
};
