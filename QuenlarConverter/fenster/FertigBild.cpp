/*
 * Paints three figures of a completion record as one centred line above a gold button that runs
 * the callback given to the constructor; the record is copied, so the caller's may change or go.
 */
#include "QuenlarConverter/fenster/FertigBild.h"

#include <QPainter>
#include <QVBoxLayout>

#include "QuenlarConverter/fenster/Farbsatz.h"
#include "QuenlarConverter/fenster/Knopf.h"
#include "TovraneCore/Stil/Schriften.h"

FertigBild::FertigBild(const Feier& feier, std::function<void()> weiter, QWidget* eltern)
    : QWidget(eltern), feier_(feier) {
  auto* spalte = new QVBoxLayout(this);
  spalte->addStretch(1);
  spalte->addWidget(new Knopf(QString(), QStringLiteral("arrow.right"), Knopf::Art::gold, true, std::move(weiter), this),
                    0, Qt::AlignHCenter);
  spalte->addSpacing(36);
}

void FertigBild::paintEvent(QPaintEvent*) {
  const Farbsatz& f = Farbsatz::von(this);
  QPainter p(this);
  p.setFont(Schriften::system(28, Schriften::Gewicht::fett));
  p.setPen(feier_.angehalten ? f.gold : f.gruen);
  // The rectangle ends 80 pixels short of the bottom, which centres the text 40 pixels above the
  // widget's middle.
  p.drawText(QRectF(rect()).adjusted(0, 0, 0, -80), Qt::AlignCenter,
             QStringLiteral("%1 · %2 · %3").arg(feier_.stuecke).arg(feier_.alben).arg(feier_.passtSchon));
}
