/*
 * Supplies the window's colours and adjusts the signal colours and the gold until they can be
 * read. A raw colour goes to lesbarGemacht() together with the window background; if its contrast
 * is too low it is split into hue, saturation and brightness, given new saturation and brightness
 * by Leistenfarbe, and turned back into a QColor. The background is a fixed value that depends on
 * no other colour here, so the chain from focus ring to gold to background ends there.
 */
#include "TovraneCore/Stil/Stilfarben.h"

#include <algorithm>
#include <cmath>

#include "TovraneCore/Leistenfarbe.h"

namespace {

bool dunkel(Erscheinung e) { return e == Erscheinung::dunkel; }

// Saturation and brightness run from 0 to 1, like the hue.
struct HSB {
  double farbton, saettigung, helligkeit;
};

// Hue, saturation and brightness of sRGB components, in the convention of
// Leistenfarbe::rgb (hue 0 to 1, 0 for greys).
HSB hsb(double r, double g, double b) {
  const double max = std::max({r, g, b});
  const double min = std::min({r, g, b});
  const double d = max - min;
  // Black has a maximum of 0 and gets saturation 0 instead of a division by zero; greys leave on
  // the next line, before the division by d.
  HSB out{0, max > 0 ? d / max : 0, max};
  if (d <= 0) return out;
  double h;
  // The largest component picks the third of the colour circle, and the difference of the other
  // two gives the place in it, in sixths. Orange 255/149/0 gives 0.584 / 6, about 0.097.
  if (max == r) {
    h = (g - b) / d;
  } else if (max == g) {
    h = 2 + (b - r) / d;
  } else {
    h = 4 + (r - g) / d;
  }
  h /= 6;
  // Reds that lean to blue come out negative: components 1, 0, 0.5 give -0.5 / 6, which wraps to
  // about 0.917.
  if (h < 0) h += 1;
  out.farbton = h;
  return out;
}

QColor ausRgb(const Leistenfarbe::RGB& c, double alpha) {
  return QColor::fromRgbF(static_cast<float>(c.rot), static_cast<float>(c.gruen), static_cast<float>(c.blau),
                          static_cast<float>(alpha));
}

// The raw gold, before gold() fits it to a background.
QColor goldGrund() {
  return ausRgb(Leistenfarbe::rgb(Markenfarbe::farbton, Markenfarbe::saettigung, 0.72), 1.0);
}

}  // namespace

QColor daruber(const QColor& oben, const QColor& unten) {
  const QColor o = oben.toRgb(), u = unten.toRgb();
  const double a = o.alphaF();
  // Black at 0.85 over grey 236 leaves 0.15 * 236, about 35. The result is opaque, and the alpha
  // of the lower colour is not used.
  const auto k = [a](double vorn, double hinten) { return static_cast<float>(a * vorn + (1 - a) * hinten); };
  return QColor::fromRgbF(k(o.redF(), u.redF()), k(o.greenF(), u.greenF()), k(o.blueF(), u.blueF()));
}

namespace Kontrast {

// Alpha is not considered; a translucent colour has to go through daruber() first to be measured
// as it is seen.
double luminanz(const QColor& c) { return Leistenfarbe::luminanz(c.redF(), c.greenF(), c.blueF()); }
double verhaeltnis(const QColor& a, const QColor& b) { return Leistenfarbe::kontrast(luminanz(a), luminanz(b)); }

}  // namespace Kontrast

namespace Systemfarben {

QColor fenster(Erscheinung e) { return dunkel(e) ? QColor(50, 50, 50) : QColor(236, 236, 236); }

QColor text(Erscheinung e) {
  return dunkel(e) ? QColor::fromRgbF(1, 1, 1, 0.85f) : QColor::fromRgbF(0, 0, 0, 0.85f);
}

QColor textLeise(Erscheinung e) {
  return dunkel(e) ? QColor::fromRgbF(1, 1, 1, 0.62f) : QColor::fromRgbF(0, 0, 0, 0.6f);
}

QColor gruen(Erscheinung e) { return dunkel(e) ? QColor(50, 215, 75) : QColor(40, 205, 65); }
QColor orange(Erscheinung e) { return dunkel(e) ? QColor(255, 159, 10) : QColor(255, 149, 0); }
QColor rot(Erscheinung e) { return dunkel(e) ? QColor(255, 69, 58) : QColor(255, 59, 48); }
QColor fokus(Erscheinung e) { return Markenfarbe::gold(e); }

}  // namespace Systemfarben

namespace Signalfarben {

QColor lesbarGemacht(const QColor& farbe, const QColor& grund) {
  if (!farbe.isValid() || !grund.isValid()) return farbe;
  const QColor f = farbe.toRgb();
  const QColor g = grund.toRgb();
  const double lg = Kontrast::luminanz(g);
  // Returns the colour exactly as given, not its sRGB conversion, so a readable colour keeps its
  // exact value.
  if (Leistenfarbe::kontrast(Kontrast::luminanz(f), lg) >= Leistenfarbe::mindestKontrast) return farbe;
  const HSB h = hsb(f.redF(), f.greenF(), f.blueF());
  // The search works from the background's luminance alone, so its hue has no influence. The alpha
  // of the colour is not part of the contrast either; it is only carried over to the result.
  const Leistenfarbe::Lesbar l = Leistenfarbe::lesbar(h.farbton, h.saettigung, lg, Leistenfarbe::mindestKontrast);
  return ausRgb(Leistenfarbe::rgb(h.farbton, l.saettigung, l.helligkeit), f.alphaF());
}

QColor gruen(Erscheinung e) { return lesbarGemacht(Systemfarben::gruen(e), Systemfarben::fenster(e)); }
QColor orange(Erscheinung e) { return lesbarGemacht(Systemfarben::orange(e), Systemfarben::fenster(e)); }
QColor rot(Erscheinung e) { return lesbarGemacht(Systemfarben::rot(e), Systemfarben::fenster(e)); }

}  // namespace Signalfarben

namespace Markenfarbe {

QColor gold(Erscheinung e) { return Signalfarben::lesbarGemacht(goldGrund(), Systemfarben::fenster(e)); }

// Judges the adjusted gold, not the raw one, because that is the ground the label stands on.
QColor aufGold(Erscheinung e) { return aufGoldFuer(gold(e)); }

QColor aufGoldFuer(const QColor& gold) {
  const QColor g = gold.toRgb();
  if (!g.isValid()) return Qt::white;
  const double l = Kontrast::luminanz(g);
  // By the usual contrast formula a luminance of 0.2 gives 5 against black and 4.2 against white,
  // so black is taken. A tie goes to white.
  return Leistenfarbe::kontrast(l, 0) > Leistenfarbe::kontrast(l, 1) ? QColor(Qt::black) : QColor(Qt::white);
}

// The header band colours take no appearance, so the band looks the same in light and dark.
QColor kopfband() { return QColor(26, 30, 54); }
QColor aufKopfband() { return QColor::fromRgbF(0.97f, 0.97f, 0.97f); }
QColor aufKopfbandLeise() { return QColor::fromRgbF(0.72f, 0.72f, 0.72f); }

}  // namespace Markenfarbe
