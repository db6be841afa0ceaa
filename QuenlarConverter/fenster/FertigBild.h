#pragma once
// FertigBild: the completion screen that covers the window's content while
// the model holds a completion record. (A stand-in until the real screen
// is built: it shows the record's figures and a continue button.)
#include <QWidget>

#include <functional>

#include "QuenlarConverter/modell/Feier.h"

class FertigBild : public QWidget {
  Q_OBJECT

 public:
  FertigBild(const Feier& feier, std::function<void()> weiter, QWidget* eltern = nullptr);

  const Feier& feier() const { return feier_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Feier feier_;
};
