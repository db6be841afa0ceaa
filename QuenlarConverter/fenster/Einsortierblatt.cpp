/*
 * Builds a fixed-width, window-modal dialog whose gold check button calls accept(), which closes
 * it; the model is held by reference and must outlive the sheet.
 */
#include "QuenlarConverter/fenster/Einsortierblatt.h"

#include <QVBoxLayout>

#include "QuenlarConverter/fenster/Knopf.h"
#include "QuenlarConverter/modell/Modell.h"

Einsortierblatt::Einsortierblatt(Modell& modell, QWidget* eltern) : QDialog(eltern), modell_(modell) {
  setWindowModality(Qt::WindowModal);
  setFixedWidth(560);
  auto* spalte = new QVBoxLayout(this);
  spalte->addStretch(1);
  spalte->addWidget(new Knopf(QString(), QStringLiteral("checkmark"), Knopf::Art::gold, true, [this] { accept(); }, this),
                    0, Qt::AlignRight);
  resize(560, 240);
}
