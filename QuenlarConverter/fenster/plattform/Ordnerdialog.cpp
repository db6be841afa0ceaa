/*
 * Runs the folder dialog modally and turns its selection into one optional path.
 */
#include "QuenlarConverter/fenster/plattform/Ordnerdialog.h"

#include "QuenlarConverter/fenster/waehler/Wahldialog.h"
#include "QuenlarConverter/modell/Pfadtext.h"
#include "TovraneCore/plattform/Heimordner.h"

std::optional<QString> Ordnerdialog::waehleOrdner(const Ordnerfrage& frage) {
  Wahldialog d(Wahldialog::Art::ordner, frage.frage, frage.knopf, eltern_.data());
  d.geheZu(frage.ordner, Pfadtext::text(Heimordner::eigener()));
  // Accepting with nothing selected counts as no answer, which keeps front() off an empty list.
  if (d.exec() != QDialog::Accepted || d.gewaehlt().isEmpty()) return std::nullopt;
  return d.gewaehlt().front();
}
