/*
 * Draws a link-like button that measures and paints with its own underlined font copy instead of
 * the widget's font. The label is kept in QAbstractButton; setzeText changes it together with the
 * accessible name and asks the layout for a new size, which the fixed size policy takes from
 * sizeHint.
 */
#include "QuenlarConverter/fenster/bausteine/Verweis.h"

#include <QKeyEvent>
#include <QPainter>

#include <cmath>

#include "QuenlarConverter/fenster/bausteine/Fensterfarben.h"
#include "TovraneCore/Stil/Malen.h"
#include "TovraneCore/Stil/Tasten.h"

Verweis::Verweis(QString text, QFont schrift, std::function<void()> aktion, QWidget* eltern)
    : QAbstractButton(eltern), schrift_(std::move(schrift)), aktion_(std::move(aktion)) {
  schrift_.setUnderline(true);
  setText(text);
  setAccessibleName(text);
  setCursor(Qt::PointingHandCursor);
  // Hover makes Qt repaint on enter and leave, which paintEvent needs because underMouse() picks
  // its pen.
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // aktion_ is read at click time, so setzeAktion works without reconnecting.
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (aktion_) aktion_();
  });
}

void Verweis::setzeText(const QString& text) {
  setText(text);
  setAccessibleName(text);
  updateGeometry();
  update();
}

QSize Verweis::sizeHint() const {
  const QFontMetricsF m(schrift_);
  return QSize(static_cast<int>(std::ceil(m.horizontalAdvance(text()))) + 6, static_cast<int>(std::ceil(m.height())) + 4);
}

void Verweis::paintEvent(QPaintEvent*) {
  const Farbsatz& f = Farbsatz::von(this);
  QPainter p(this);
  p.setFont(schrift_);
  p.setPen(underMouse() ? f.text : f.leise);
  Malen::schreibe(p, QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, text());
  if (Tasten::fokusZeigen(*this)) Malen::fokusring(p, QRectF(rect()), 4, f.erscheinung);
}
