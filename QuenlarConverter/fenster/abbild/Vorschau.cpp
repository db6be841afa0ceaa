/*
 * Wraps a main window in a plain widget for drawing: the constructor raises the picture flag, then
 * builds the window from the content it takes apart, and the paint handler lays the ground behind
 * it.
 */
#include "QuenlarConverter/fenster/abbild/Vorschau.h"

#include <QPainter>
#include <QVBoxLayout>

#include "QuenlarConverter/fenster/Hauptfenster.h"
#include "QuenlarConverter/fenster/bausteine/Vorlage.h"
#include "TovraneCore/Stil/Erscheinung.h"

Vorschau::Vorschau(Inhalt inhalt, QWidget* eltern) : QWidget(eltern) {
  // Set before the window exists, so that its views never begin to move.
  Vorlage::setze(this, true);
  auto* spalte = new QVBoxLayout(this);
  // Without margins the window covers the whole widget, so both have the same geometry.
  spalte->setContentsMargins(0, 0, 0, 0);
  spalte->setSpacing(0);
  fenster_ = new Hauptfenster(std::move(inhalt.posten), std::move(inhalt.eingang), std::move(inhalt.abschluss),
                              std::move(inhalt.feier), std::move(inhalt.lauf), std::move(inhalt.titel), this);
  spalte->addWidget(fenster_);
}

Vorschau::~Vorschau() = default;

void Vorschau::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const double weiss = Erscheinungen::von(this) == Erscheinung::dunkel ? 0.16 : 0.96;
  p.fillRect(rect(), QColor::fromRgbF(static_cast<float>(weiss), static_cast<float>(weiss), static_cast<float>(weiss)));
}
