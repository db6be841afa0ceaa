#pragma once
// AlbumKarte: one card of the result list, per album group or playlist
// folder: a header (cover, title, a line with the playlist badge and the
// number of pieces, the playlist's target line, and a progress ring while
// anything has progress) above the rows of its items. The border turns
// green once every convertible item of the group is done. Painted by the
// result list, like the rows (StueckZeile.h); Cover is the thumbnail view
// of the header.
#include <QImage>
#include <QRectF>

#include <vector>

#include "QuenlarConverter/fenster/bausteine/Fensterfarben.h"
#include "QuenlarConverter/fenster/karten/Gruppe.h"
#include "QuenlarConverter/fenster/karten/StueckZustand.h"

class QPainter;

namespace Cover {

inline constexpr double seite = 46;
// The thumbnail filling the square `r` (its middle part when it is not
// square), or, without one, the gold placeholder with a note; rounded
// corners, a faint edge and a shadow.
void male(QPainter& p, const QRectF& r, const QImage* bild, const Farbsatz& f);

}  // namespace Cover

namespace AlbumKarte {

// Padding of the rows below the header, and their spacing.
inline constexpr double zeilenSeite = 5, zeilenUnten = 6, zeilenAbstand = 1;
// Corner radius of the card.
inline constexpr double radius = 14;
// Diameter and stroke of the header's ring.
inline constexpr double ringGroesse = 36, ringLinie = 4;

// Whether the group holds more than one disc: the first pieces of the disc
// numbers (split at "/") form more than one distinct text.
bool mehrereCds(const Gruppe& g);

// What the card shows of its items' states.
struct Werte {
  std::vector<double> werte;  // per item: running p, waiting 0, done 1; none for left and failed items
  double gesamtwert = 1;      // their mean; 1 without any
  bool allesFertig = true;    // every value at least 1; without values: every item left as it is
  // The ring shows while some value is above 0; the border is green when
  // everything is done and something was.
  bool mitRing() const;
  bool gruenerRand() const { return allesFertig && mitRing(); }
};
Werte werte(const std::vector<StueckZustand>& zustaende);

// The count text: "karte.stuecke.eins" for one item, else the format
// "karte.stuecke.mehrere" with the number.
QString stueckzahl(size_t anzahl);

// The header's height (its padding included).
double kopfhoehe(const Gruppe& g);
// The card's shadow, ground and border in `r`; `gruen` 0 ... 1 is how far
// the border has turned from grey to green.
void maleGrund(QPainter& p, const QRectF& r, double gruen, const Farbsatz& f);
// The header into `r` (height kopfhoehe()); `ringWert` and `haken` are the
// ring's value and check mark as drawn now; `cover` the thumbnail or null.
void maleKopf(QPainter& p, const QRectF& r, const Gruppe& g, const Werte& w, double ringWert, double haken,
              const QImage* cover, const Farbsatz& f);
// The cover's square in a header drawn in `r`.
QRectF coverRahmen(const QRectF& kopf);

}  // namespace AlbumKarte
