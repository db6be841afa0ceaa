#pragma once
// Einsortierblatt: the filing sheet, opened window-modal over the main
// window from the footer. (A stand-in until the real sheet is built: an
// empty sheet of the sheet's width with a button that closes it.)
#include <QDialog>

class Modell;

class Einsortierblatt : public QDialog {
  Q_OBJECT

 public:
  explicit Einsortierblatt(Modell& modell, QWidget* eltern = nullptr);

 private:
  Modell& modell_;
};
