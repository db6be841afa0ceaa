#pragma once
// The window's colours. The system colours are fixed per appearance; the
// signal colours and the gold are dynamic: each call resolves them anew
// against the window background of the appearance asked for, so that they
// read with a contrast ratio of at least 4.5 (Leistenfarbe::mindestKontrast).
// Nothing is cached: a view asks while it paints.
#include <QColor>

// The light or dark appearance; a widget's own is set and read through
// Erscheinung.h.
enum class Erscheinung { hell, dunkel };

// `oben` laid over the opaque `unten` (source over): the colour one sees.
QColor daruber(const QColor& oben, const QColor& unten);

namespace Kontrast {

// The relative luminance of a colour (Leistenfarbe::luminanz of its sRGB value).
double luminanz(const QColor& c);
// The contrast ratio of two opaque colours (1 ... 21).
double verhaeltnis(const QColor& a, const QColor& b);

}  // namespace Kontrast

namespace Systemfarben {

// Window background: grey 236/255 (light) and 50/255 (dark).
QColor fenster(Erscheinung e);
// Primary text: black (light) or white (dark) at opacity 0.85.
QColor text(Erscheinung e);
// Secondary text: black at 0.6 (light) or white at 0.62 (dark), so that it
// reads at 4.5:1 also on cards, tints and the completion screen's glow.
QColor textLeise(Erscheinung e);
// The raw signal hues before they are made readable:
// green 40/205/65 and 50/215/75, orange 255/149/0 and 255/159/10,
// red 255/59/48 and 255/69/58 (light and dark).
QColor gruen(Erscheinung e);
QColor orange(Erscheinung e);
QColor rot(Erscheinung e);
// The keyboard focus ring: the window's gold (no other colour of the
// window is blue).
QColor fokus(Erscheinung e);

}  // namespace Systemfarben

namespace Signalfarben {

// The system signal colours made readable on the window background.
QColor gruen(Erscheinung e);
QColor orange(Erscheinung e);
QColor rot(Erscheinung e);

// `farbe` itself when its contrast against `grund` is at least 4.5 already;
// otherwise the colour of the same hue and alpha whose saturation and
// brightness Leistenfarbe::lesbar finds for the background; an invalid
// colour or background leaves `farbe` unchanged.
QColor lesbarGemacht(const QColor& farbe, const QColor& grund);

}  // namespace Signalfarben

namespace Markenfarbe {

inline constexpr double farbton = 0.11;
inline constexpr double saettigung = 0.78;

// Hue 0.11, saturation 0.78, brightness 0.72 made readable on the window background.
QColor gold(Erscheinung e);
// Black or white, whichever reads better on the readable gold.
QColor aufGold(Erscheinung e);
// The same rule for a given gold: black when its contrast against the gold
// is higher than white's (a luminance above about 0.179), else white; white
// for a colour that has no sRGB value.
QColor aufGoldFuer(const QColor& gold);
// Fixed colours of the header band: its ground (26/30/54), its title (white
// level 0.97) and its secondary text (white level 0.72).
QColor kopfband();
QColor aufKopfband();
QColor aufKopfbandLeise();

}  // namespace Markenfarbe
