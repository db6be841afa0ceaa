#pragma once
// Ordnerdialog: the folder question of the Waehler interface answered with a
// modal QFileDialog over a parent widget: one existing folder, no files, no
// new folders, nothing renamed or deleted in the dialog. The dialog opens at
// the folder asked about (when it exists, else the home folder), names its
// confirm button with the question's `knopf` and carries its `frage` as the
// dialog's title. Cancel gives none. Main thread only.
#include <QPointer>
#include <QWidget>

#include "QuenlarConverter/modell/Waehler.h"

class Ordnerdialog : public Waehler {
 public:
  explicit Ordnerdialog(QWidget* eltern) : eltern_(eltern) {}

  std::optional<QString> waehleOrdner(const Ordnerfrage& frage) override;

 private:
  QPointer<QWidget> eltern_;
};
