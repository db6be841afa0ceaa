/*
 * Asks for source files in a modal dialog that starts in the home folder; cancelling gives an
 * empty list.
 */
#include "QuenlarConverter/fenster/plattform/Dateiwaehler.h"

#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "QuenlarConverter/modell/Pfadtext.h"
#include "TovraneCore/plattform/Heimordner.h"

std::vector<Wahldialog::Filter> Dateiwaehler::filter(const QStringList& endungen) {
  return {{QString::fromStdString(QuenlarConverter::lok("waehler.musik")), endungen},
          {QString::fromStdString(QuenlarConverter::lok("waehler.alle")), {}}};
}

QStringList Dateiwaehler::waehleQuellen(const Quellenfrage& frage) {
  // fenster_ turns null when the window is destroyed, so the dialog then gets no parent rather
  // than a dangling one.
  Wahldialog d(Wahldialog::Art::quellen, frage.frage, frage.knopf, fenster_.data());
  d.setzeFilter(filter(frage.endungen));
  d.geheZu(Pfadtext::text(Heimordner::eigener()));
  if (d.exec() != QDialog::Accepted) return {};
  return d.gewaehlt();
}
