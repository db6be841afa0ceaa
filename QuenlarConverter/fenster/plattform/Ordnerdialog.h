#pragma once
// Ordnerdialog: the folder question of the Waehler interface answered with
// the window's own chooser (waehler/Wahldialog.h) in its folder kind, modal
// over a parent widget: exactly one existing folder, no files listed, nothing
// made, renamed or deleted. It opens at the folder asked about (when it
// exists, else the home folder), names its confirm button with the
// question's `knopf` and carries its `frage` as title. Cancel gives none.
// Main thread only.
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
