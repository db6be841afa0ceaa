/*
 * Paints the ground and header of a result card and works out from the item states what the header
 * shows. Nothing about the layout is stored: kopfhoehe() and maleKopf() both rely on textspalte(),
 * so the measured and the painted header agree as long as that sum follows the painting. werte()
 * runs first, and its result decides whether the ring takes room from the text. Each painting
 * function that changes the painter's state saves and restores it, so callers find it as they left
 * it.
 */
#include "QuenlarConverter/fenster/karten/AlbumKarte.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <set>

#include "ConverterKern/allgemein/Schrift.h"
#include "QuenlarConverter/fenster/bausteine/Ring.h"
#include "QuenlarConverter/fenster/bausteine/Symbolvorrat.h"
#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "TovraneCore/Stil/Schriften.h"
#include "TovraneCore/Stil/Symbol.h"
#include "TovraneCore/Stil/Malen.h"

using Art = StueckZustand::Art;

namespace {

constexpr double kopfSeite = 14, kopfOben = 13, kopfUnten = 8, kopfAbstand = 14, textAbstand = 3;

QString text(const std::string& s) { return QString::fromStdString(s); }

// Like the other fonts here, built on the first call and then kept: a QFont needs the application
// object, which need not exist yet while statics are initialised.
const QFont& titelschrift() {
  static const QFont f = Schriften::system(14.5, Schriften::Gewicht::halbfett);
  return f;
}
const QFont& abzeichenschrift() {
  static const QFont f = [] {
    QFont s = Schriften::system(10, Schriften::Gewicht::halbfett);
    s.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return s;
  }();
  return f;
}
const QFont& zahlschrift() {
  static const QFont f = Schriften::system(11.5);
  return f;
}
const QFont& zielschrift() {
  static const QFont f = Schriften::system(11);
  return f;
}

double h(const QFont& f) { return std::ceil(QFontMetricsF(f).height()); }
double abzeichenhoehe() { return h(abzeichenschrift()) + 3; }
double unterzeile(bool liste) { return liste ? std::max(abzeichenhoehe(), h(zahlschrift())) : h(zahlschrift()); }
// Must add up the same lines and gaps by which maleKopf() moves `y` down. A line added only there
// would be missing from the header height and from the vertical centring.
double textspalte(const Gruppe& g) {
  double s = h(titelschrift()) + textAbstand + unterzeile(g.liste.has_value());
  if (g.liste) s += textAbstand + h(zielschrift());
  return s;
}

// A soft shadow around a rounded rectangle: bands of falling opacity
// outwards from its edge, shifted down by `dy`. Only the bands are drawn,
// not the area under the rectangle (which covers it), so that its cost
// follows the outline rather than the area.
void schatten(QPainter& p, const QRectF& r, double rad, double weite, double dy, double deckkraft) {
  // For the cover (`weite` 6, `deckkraft` 0.18) each band is 6 / 2 / 5 = 0.6 wide, with opacities
  // 0.162, 0.126, 0.09, 0.054 and 0.018.
  const int baender = 5;
  const double breite = weite / 2 / baender;
  p.save();
  p.setBrush(Qt::NoBrush);
  for (int i = 0; i < baender; ++i) {
    // Opacity falls linearly from the edge to nothing at half the width.
    const double a = deckkraft * (1.0 - (i + 0.5) / baender);
    // A pen stroke is centred on its path, so the path runs through the middle of the band. Band i
    // then covers i to i + 1 band widths from the edge, and neighbours touch without overlapping
    // and darkening. The radius grows by the same amount to keep the corners concentric.
    const double mitte = breite * (i + 0.5);
    p.setPen(QPen(QColor::fromRgbF(0, 0, 0, static_cast<float>(a)), breite));
    p.drawRoundedRect(r.translated(0, dy).adjusted(-mitte, -mitte, mitte, mitte), rad + mitte, rad + mitte);
  }
  p.restore();
}

// The colour `t` (0 ... 1) of the way from `a` to `b`; exactly `a` and `b`
// at the ends.
QColor zwischen(const QColor& a, const QColor& b, double t) {
  // Values outside 0 ... 1 end here too, so no channel is extrapolated beyond its two colours.
  if (t <= 0) return a;
  if (t >= 1) return b;
  auto m = [t](float x, float y) { return static_cast<float>(x + (y - x) * t); };
  return QColor::fromRgbF(m(a.redF(), b.redF()), m(a.greenF(), b.greenF()), m(a.blueF(), b.blueF()),
                          m(a.alphaF(), b.alphaF()));
}

}  // namespace

namespace Cover {

void male(QPainter& p, const QRectF& r, const QImage* bild, const Farbsatz& f) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // Before the clip is set, since the shadow lies mostly outside the shape and would be cut off.
  schatten(p, r, 9, 6, 2, 0.18);
  QPainterPath form;
  form.addRoundedRect(r, 9, 9);
  p.setClipPath(form, Qt::IntersectClip);
  if (bild && !bild->isNull()) {
    // Aspect fill: the middle of a picture that is not square.
    const double q = std::min(bild->width(), bild->height());
    // A picture of 120 x 80 gives q = 80 and a source square starting at (20, 0).
    const QRectF quelle((bild->width() - q) / 2, (bild->height() - q) / 2, q, q);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(r, *bild, quelle);
  } else {
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, mitDeckkraft(f.gold, 0.55));
    g.setColorAt(1, mitDeckkraft(f.gold, 0.18));
    p.fillRect(r, g);
    const double s = Symbol::seite(18);
    Symbolvorrat::male(p, QRectF(r.center().x() - s / 2, r.center().y() - s / 2, s, s), "music.note",
                       QColor::fromRgbF(1, 1, 1, 0.9f), Schriften::Gewicht::halbfett);
  }
  p.setClipping(false);
  p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.12f), 1));
  p.setBrush(Qt::NoBrush);
  // Inset by half the pen's width, so that the whole stroke lies inside `r`; the corner radius
  // shrinks along with it, from 9 to 8.5.
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 8.5, 8.5);
  p.restore();
}

}  // namespace Cover

namespace AlbumKarte {

// Compares texts, not numbers: "1/2" and "1/3" both count as "1", while "1" and "01" are two
// discs. Items without a disc number are passed over, so they never make a second disc.
bool mehrereCds(const Gruppe& g) {
  std::set<std::string> cds;
  for (const auto& p : g.posten) {
    if (!p.cdNr || p.cdNr->empty()) continue;
    const std::string& w = *p.cdNr;
    size_t ab = 0;
    while (ab <= w.size()) {
      // Without a further "/" the piece reaches to the end of the text. Empty pieces are skipped:
      // for "/2" the first round finds nothing at 0, the second takes "2". A text of slashes alone
      // adds nothing.
      const size_t bis = std::min(w.find('/', ab), w.size());
      if (bis > ab) {
        cds.insert(w.substr(ab, bis - ab));
        break;
      }
      ab = bis + 1;
    }
    if (cds.size() > 1) return true;
  }
  return false;
}

// A group whose items all still wait has only zeros and shows no ring yet.
bool Werte::mitRing() const {
  return std::any_of(werte.begin(), werte.end(), [](double w) { return w > 0; });
}

// One item done, one running at 0.5 and one waiting give the values 1, 0.5 and 0, so a mean of
// 0.5. States without a value stay out of the mean, and beside finished items they do not hold
// `allesFertig` back.
Werte werte(const std::vector<StueckZustand>& zustaende) {
  Werte w;
  bool alleBleiben = true;
  for (const StueckZustand& z : zustaende) {
    if (z.art != Art::bleibt) alleBleiben = false;
    if (z.art == Art::laeuft) w.werte.push_back(z.wert);
    if (z.art == Art::wartet) w.werte.push_back(0);
    if (z.art == Art::fertig) w.werte.push_back(1);
  }
  // Without values there is no mean to divide for. Here `allesFertig` depends on the states
  // themselves: one item that is not `bleibt`, such as a failed one, makes it false.
  if (w.werte.empty()) {
    w.gesamtwert = 1;
    w.allesFertig = alleBleiben;
    return w;
  }
  double summe = 0;
  for (double v : w.werte) summe += v;
  w.gesamtwert = summe / double(w.werte.size());
  w.allesFertig = std::all_of(w.werte.begin(), w.werte.end(), [](double v) { return v >= 1; });
  return w;
}

QString stueckzahl(size_t anzahl) {
  if (anzahl == 1) return text(QuenlarConverter::lok("karte.stuecke.eins"));
  return text(QuenlarConverter::lok("karte.stuecke.mehrere", static_cast<int>(anzahl)));
}

// The taller of cover and text decides; with the cover's 46 the header is at least 13 + 46 + 8 =
// 67 high.
double kopfhoehe(const Gruppe& g) { return kopfOben + std::max(Cover::seite, textspalte(g)) + kopfUnten; }

// Centred between the paddings, not in the whole header: as the top padding is 5 larger than the
// bottom one, the cover sits 2.5 below the header's middle. maleKopf() centres ring and text the
// same way.
QRectF coverRahmen(const QRectF& kopf) {
  const QRectF innen = kopf.adjusted(kopfSeite, kopfOben, -kopfSeite, -kopfUnten);
  return QRectF(innen.left(), innen.center().y() - Cover::seite / 2, Cover::seite, Cover::seite);
}

void maleGrund(QPainter& p, const QRectF& r, double gruen, const Farbsatz& f) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // Shifted down by 4, the upper bands reach into the card, so the ground has to be painted after
  // them.
  schatten(p, r, radius, 10, 4, 0.08);
  p.setBrush(f.karte);
  p.drawRoundedRect(r, radius, radius);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(zwischen(mitDeckkraft(f.text, 0.07), mitDeckkraft(f.gruen, 0.45), gruen), 1));
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
  p.restore();
}

// `w` decides only whether there is a ring and whether it counts as finished. The value and check
// mark drawn come from `ringWert` and `haken`, so they may lag behind `w` during an animation.
void maleKopf(QPainter& p, const QRectF& r, const Gruppe& g, const Werte& w, double ringWert, double haken,
              const QImage* cover, const Farbsatz& f) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF innen = r.adjusted(kopfSeite, kopfOben, -kopfSeite, -kopfUnten);
  Cover::male(p, coverRahmen(r), cover, f);

  double rechts = innen.right();
  // The ring takes its width plus a gap of 8 from the text; without it the text runs to the right
  // padding.
  if (w.mitRing()) {
    const QRectF ring(innen.right() - ringGroesse, innen.center().y() - ringGroesse / 2, ringGroesse, ringGroesse);
    Ring::male(p, ring, ringWert, w.allesFertig, ringLinie, haken, f);
    rechts = ring.left() - 8;
  }
  const double x = innen.left() + Cover::seite + kopfAbstand;
  // On a very narrow card the ring may reach past the start of the text; the width then stays 0
  // instead of going negative.
  const double breite = std::max(0.0, rechts - x);
  double y = innen.top() + (innen.height() - textspalte(g)) / 2;

  // Shortened in the middle, so that the beginning and the end of a long title stay readable.
  const QString titel = QFontMetricsF(titelschrift()).elidedText(text(Schrift::fuerAnzeige(g.titel)), Qt::ElideMiddle,
                                                                 breite);
  p.setFont(titelschrift());
  p.setPen(f.text);
  Malen::schreibe(p, QRectF(x, y, breite, h(titelschrift())), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, titel);
  y += h(titelschrift()) + textAbstand;

  const double zeile = unterzeile(g.liste.has_value());
  double zx = x;
  if (g.liste) {
    const QString abzeichen = QStringLiteral("♫ ") + text(QuenlarConverter::lok("karte.liste"));
    // The text is centred in the capsule, so the extra 12 leaves about 6 on either side, room for
    // the round ends.
    const double bw = std::ceil(QFontMetricsF(abzeichenschrift()).horizontalAdvance(abzeichen)) + 12;
    const QRectF kapsel(zx, y + (zeile - abzeichenhoehe()) / 2, bw, abzeichenhoehe());
    p.setPen(Qt::NoPen);
    p.setBrush(mitDeckkraft(f.gold, 0.15));
    p.drawRoundedRect(kapsel, kapsel.height() / 2, kapsel.height() / 2);
    p.setFont(abzeichenschrift());
    p.setPen(f.goldAufAbzeichen);
    Malen::schreibe(p, kapsel, Qt::AlignCenter | Qt::TextSingleLine, abzeichen);
    zx += bw + 6;
  }
  p.setFont(zahlschrift());
  p.setPen(f.leise);
  // The count gets what the badge leaves of the line, down to nothing.
  Malen::schreibe(p, QRectF(zx, y, std::max(0.0, x + breite - zx), zeile), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             stueckzahl(g.posten.size()));
  y += zeile + textAbstand;

  if (g.liste) {
    const QString ziel = text(QuenlarConverter::lok("karte.liste.ziel", Schrift::fuerAnzeige(*g.liste)));
    // Sets no pen of its own: the target line keeps the quiet colour chosen for the count above.
    p.setFont(zielschrift());
    Malen::schreibe(p, QRectF(x, y, breite, h(zielschrift())), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(zielschrift()).elidedText(ziel, Qt::ElideMiddle, breite));
  }
  p.restore();
}

}  // namespace AlbumKarte
