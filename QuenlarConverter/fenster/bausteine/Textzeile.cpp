/*
 * Shows a text either as one line, shortened to the current width if wanted, or wrapped at words.
 * text_ stays whole: shortening happens at paint time in gezeigt, while sizeHint measures the full
 * text. Changes that affect measuring go through geaendert, and colour and alignment merely
 * repaint.
 */
#include "QuenlarConverter/fenster/bausteine/Textzeile.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "QuenlarConverter/fenster/bausteine/Fensterfarben.h"
#include "TovraneCore/Stil/Malen.h"

Textzeile::Textzeile(QString text, QFont schrift, Farbe farbe, QWidget* eltern)
    : QWidget(eltern), text_(std::move(text)), schrift_(std::move(schrift)), farbe_(farbe) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void Textzeile::geaendert() {
  updateGeometry();
  update();
}

void Textzeile::setzeText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  geaendert();
}

void Textzeile::setzeSchrift(const QFont& schrift) {
  schrift_ = schrift;
  geaendert();
}

void Textzeile::setzeFarbe(Farbe farbe) {
  farbe_ = farbe;
  update();
}

void Textzeile::setzeKuerzen(Kuerzen kuerzen) {
  kuerzen_ = kuerzen;
  geaendert();
}

void Textzeile::setzeUmbruch(bool umbruch) {
  umbruch_ = umbruch;
  QSizePolicy p(QSizePolicy::Preferred, umbruch ? QSizePolicy::Minimum : QSizePolicy::Fixed);
  // Without this flag layouts do not ask heightForWidth. The new policy replaces one set from
  // outside.
  p.setHeightForWidth(umbruch);
  setSizePolicy(p);
  geaendert();
}

void Textzeile::setzeAusrichtung(Qt::Alignment ausrichtung) {
  ausrichtung_ = ausrichtung;
  update();
}

void Textzeile::setzeUnterstrichen(bool an) {
  schrift_.setUnderline(an);
  geaendert();
}

QString Textzeile::gezeigt() const {
  if (umbruch_ || kuerzen_ == Kuerzen::nie) return text_;
  const QFontMetricsF m(schrift_);
  return m.elidedText(text_, kuerzen_ == Kuerzen::mitte ? Qt::ElideMiddle : Qt::ElideRight, width());
}

QSize Textzeile::sizeHint() const {
  const QFontMetricsF m(schrift_);
  const int h = static_cast<int>(std::ceil(m.height()));
  const int w = static_cast<int>(std::ceil(m.horizontalAdvance(text_)));
  // A long text asks for at most 480 in width: one 1000 wide reports 480 and the height it wraps
  // to there.
  if (umbruch_) return QSize(std::min(w, 480), heightForWidth(std::min(w, 480)));
  return QSize(w, h);
}

QSize Textzeile::minimumSizeHint() const {
  const QFontMetricsF m(schrift_);
  const int h = static_cast<int>(std::ceil(m.height()));
  if (umbruch_) return QSize(40, h);
  // A line that may be shortened can shrink to the width of the ellipsis; otherwise the layout
  // would hold it at full length.
  if (kuerzen_ != Kuerzen::nie) return QSize(static_cast<int>(std::ceil(m.horizontalAdvance(QStringLiteral("…")))), h);
  return sizeHint();
}

int Textzeile::heightForWidth(int breite) const {
  const QFontMetricsF m(schrift_);
  if (!umbruch_) return static_cast<int>(std::ceil(m.height()));
  // The huge height leaves the wrapped text unbounded downwards, and a width of 0 or less counts
  // as 1.
  const QRectF r = m.boundingRect(QRectF(0, 0, std::max(1, breite), 1e6), Qt::TextWordWrap | Qt::AlignLeft, text_);
  // An empty text still takes the height of one line.
  return std::max(static_cast<int>(std::ceil(m.height())), static_cast<int>(std::ceil(r.height())));
}

void Textzeile::paintEvent(QPaintEvent*) {
  if (text_.isEmpty()) return;
  const Farbsatz& f = Farbsatz::von(this);
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(schrift_);
  p.setPen(farbe_ == Farbe::primaer ? f.text : farbe_ == Farbe::gold ? f.gold : f.leise);
  if (umbruch_) {
    // Wrapped text starts at the top; just the horizontal part of the alignment is used.
    Malen::schreibe(p, rect(), static_cast<int>(Qt::TextWordWrap | (ausrichtung_ & Qt::AlignHorizontal_Mask) | Qt::AlignTop),
               text_);
    return;
  }
  Malen::schreibe(p, QRectF(rect()), static_cast<int>(ausrichtung_ | Qt::TextSingleLine), gezeigt());
}
