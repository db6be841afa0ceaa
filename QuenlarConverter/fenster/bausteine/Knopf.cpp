/*
 * Draws a capsule-shaped button and runs its action, with activity kept in a flag of its own,
 * apart from Qt's enabled state. kapselGroesse measures title and symbol in the label font,
 * sizeHint adds the room for the glow, and painting and hit testing share the resulting kapsel, so
 * the two stay in step. Enter and leave events start a transition between 0 and 1, whose current
 * value paintEvent turns into growth, glow and tint. Setters that change what is measured announce
 * a new size as well as a repaint.
 */
#include "QuenlarConverter/fenster/bausteine/Knopf.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "QuenlarConverter/fenster/bausteine/Fensterfarben.h"
#include "TovraneCore/Stil/Erscheinung.h"
#include "TovraneCore/Stil/Malen.h"
#include "TovraneCore/Stil/Schriften.h"
#include "TovraneCore/Stil/Symbol.h"
#include "TovraneCore/Stil/Tasten.h"

namespace {

constexpr double abstand = 6;  // between symbol and label
constexpr double innenSeite = 14, innenOben = 7;
constexpr double symbolGroesse = 10, schriftGroesse = 12.5;

QFont schrift() { return Schriften::system(schriftGroesse, Schriften::Gewicht::halbfett, Schriften::Art::gerundet); }

// The radius follows from the height of the rectangle passed in, so the ends stay half circles for
// the wider glow rings too.
QPainterPath kapselPfad(const QRectF& r) {
  QPainterPath p;
  p.addRoundedRect(r, r.height() / 2, r.height() / 2);
  return p;
}

}  // namespace

Knopf::Knopf(QString titel, std::optional<QString> symbol, Art art, bool aktiv, std::function<void()> aktion,
             QWidget* eltern)
    : QAbstractButton(eltern),
      titel_(std::move(titel)),
      symbol_(std::move(symbol)),
      art_(art),
      aktiv_(aktiv),
      aktion_(std::move(aktion)),
      schweben_(this, 0) {
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(aktiv_ ? Qt::StrongFocus : Qt::NoFocus);
  // The members are read from here on, since the parameters for title, symbol and action have been
  // moved from.
  setText(titel_);
  setAccessibleName(titel_);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(this, &QAbstractButton::clicked, this, [this] {
    // click() called from code reaches neither hitButton nor keyPressEvent, so the flag is tested
    // again here; an empty action is allowed and does nothing.
    if (aktiv_ && aktion_) aktion_();
  });
}

// The title is kept in three places that must agree: titel_ for measuring and painting, Qt's
// button text, and the accessible name.
void Knopf::setzeTitel(const QString& titel) {
  titel_ = titel;
  setText(titel);
  setAccessibleName(titel);
  updateGeometry();
  update();
}

void Knopf::setzeSymbol(const std::optional<QString>& symbol) {
  symbol_ = symbol;
  updateGeometry();
  update();
}

void Knopf::setzeArt(Art art) {
  art_ = art;
  update();
}

void Knopf::setzeAktiv(bool aktiv) {
  aktiv_ = aktiv;
  setFocusPolicy(aktiv ? Qt::StrongFocus : Qt::NoFocus);
  // A changed focus policy does not take away focus already held, so it is handed on here.
  if (!aktiv && hasFocus()) focusNextChild();
  update();
}

void Knopf::setzeAktion(std::function<void()> aktion) { aktion_ = std::move(aktion); }

// Rounded up to whole pixels: a title 60.2 wide and 15 high without a symbol gives 60.2 + 28, so
// 89, by 15 + 14 = 29. With the margins the widget becomes 105 by 45.
QSizeF Knopf::kapselGroesse() const {
  const QFontMetricsF m(schrift());
  double breite = m.horizontalAdvance(titel_);
  if (symbol_) breite += Symbol::seite(symbolGroesse) + abstand;
  const double hoehe = std::max(m.height(), symbol_ ? Symbol::seite(symbolGroesse) : 0.0);
  return {std::ceil(breite + 2 * innenSeite), std::ceil(hoehe + 2 * innenOben)};
}

QRectF Knopf::kapsel() const { return QRectF(QPointF(randSeite, randOben), kapselGroesse()); }

QSize Knopf::sizeHint() const {
  const QSizeF k = kapselGroesse();
  return QSize(static_cast<int>(k.width() + 2 * randSeite), static_cast<int>(k.height() + randOben + randUnten));
}

// The glow margin and the corners outside the rounding do not react. The resting capsule is
// tested, so the growth under the pointer does not shift the edge.
bool Knopf::hitButton(const QPoint& pos) const { return aktiv_ && kapselPfad(kapsel()).contains(pos); }

void Knopf::keyPressEvent(QKeyEvent* e) {
  if (!aktiv_) {
    e->ignore();
    return;
  }
  QAbstractButton::keyPressEvent(e);  // Space; Return goes on to the window
}

void Knopf::enterEvent(QEnterEvent* e) {
  schwebe(true);
  QAbstractButton::enterEvent(e);
}

void Knopf::leaveEvent(QEvent* e) {
  schwebe(false);
  QAbstractButton::leaveEvent(e);
}

// schwebt_ flips at once, while the painted look follows over 0.15 s.
void Knopf::schwebe(bool an) {
  schwebt_ = an;
  schweben_.zu(an ? 1 : 0, Kurve::ausfahren(0.15));
}

void Knopf::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Erscheinung e = Erscheinungen::von(this);
  const double s = schweben_.wert();  // hover look, 0 … 1
  const QRectF k = kapsel();

  p.setOpacity(aktiv_ ? 1.0 : 0.5);
  // Grows to 1.03 under the pointer, but only when active.
  if (aktiv_ && s > 0) {
    // Moving the centre to the origin and back makes the capsule grow evenly to all sides; at s =
    // 0.5 the factor is 1.015.
    const double f = 1 + 0.03 * s;
    p.translate(k.center());
    p.scale(f, f);
    p.translate(-k.center());
  }

  QColor vorne;
  if (art_ == Art::gold) {
    const QColor gold = Farben::gold(this);
    // The glow: gold at 0.25 with radius 4, under the pointer 0.45 with
    // radius 8, offset 2 down; drawn as rings that fade outwards.
    const double radius = 4 + 4 * s, deckung = 0.25 + 0.2 * s;
    // At full hover the outermost ring reaches 8 to the sides, 6 above and 10 below the unscaled
    // capsule, which is what randSeite, randOben and randUnten reserve.
    const QRectF schatten = k.translated(0, 2);
    p.setPen(Qt::NoPen);
    const int ringe = 8;
    // Larger rings come first and smaller ones lie on top, so the opacity adds up towards the
    // capsule. At rest the outermost has weite 4 and a of about 0.009, the innermost 0.5 and about
    // 0.069.
    for (int i = ringe; i >= 1; --i) {
      const double weite = radius * i / ringe;
      const double a = deckung * (1.0 - static_cast<double>(i - 1) / ringe) / ringe * 2.2;
      p.setBrush(mitDeckkraft(gold, std::min(a, 1.0)));
      p.drawPath(kapselPfad(schatten.adjusted(-weite, -weite, weite, weite)));
    }
    // The label reads on every part of the gradient: its ends are moved as
    // far as needed for a contrast of 4.5:1 against the label's colour.
    vorne = Farben::aufGold(this);
    QLinearGradient verlauf(k.topLeft(), k.topRight());
    verlauf.setColorAt(0, Signalfarben::lesbarGemacht(daruber(mitDeckkraft(gold, 0.85), Farben::grund(this)), vorne));
    verlauf.setColorAt(0.5, gold);
    verlauf.setColorAt(1, Signalfarben::lesbarGemacht(Farbsatz::von(this).hellgold, vorne));
    p.setBrush(verlauf);
    p.drawPath(kapselPfad(k));
  } else {
    p.setPen(Qt::NoPen);
    // The label colour at opacity 0.07, under the pointer 0.12.
    p.setBrush(mitDeckkraft(Systemfarben::text(e), 0.07 + 0.05 * s));
    p.drawPath(kapselPfad(k));
    vorne = Systemfarben::text(e);
  }

  // Content: symbol, 6 apart, label; centred in the capsule.
  const QFont f = schrift();
  const QFontMetricsF m(f);
  const double sym = symbol_ ? Symbol::seite(symbolGroesse) : 0;
  const double breite = m.horizontalAdvance(titel_) + (symbol_ ? sym + abstand : 0);
  double x = k.center().x() - breite / 2;
  if (symbol_) {
    Symbol::male(p, QRectF(x, k.center().y() - sym / 2, sym, sym), symbol_->toStdString(), vorne,
                 Schriften::Gewicht::fett);
    x += sym + abstand;
  }
  Malen::textLinks(p, QRectF(x, k.top(), k.right() - x, k.height()), titel_, f, vorne);

  if (Tasten::fokusZeigen(*this)) {
    // Back to full opacity, or the ring would fade with the button. Its radius is the capsule's
    // plus the 3 it stands out, which keeps both curves parallel.
    p.setOpacity(1);
    Malen::fokusring(p, k.adjusted(-3, -3, 3, 3), (k.height() + 6) / 2, e);
  }
}
