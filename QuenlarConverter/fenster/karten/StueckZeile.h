#pragma once
// StueckZeile: the row of one audio file in a card of the result list, and
// Zustandszeichen, its 20-point state glyph. A row reads, left to right: the
// glyph, the display name (track number, artist, title as far as the tags
// give them) and a short state word in a signal colour; under the name a
// thin bar while the item runs or once it is done, and for the other states,
// while the pointer is over the row, a detail line (measured pitch,
// confidence, a truncation note).
//
// Rows are painted, not widgets: the result list draws the few in view. All
// moving parts (hover, bar, pop, pulse, sweep) come in as a Zeilenbild of
// values the list animates.
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <optional>
#include <utility>

#include "QuenlarConverter/fenster/bausteine/Fensterfarben.h"
#include "QuenlarConverter/fenster/karten/StueckZustand.h"

class QPainter;

namespace Zustandszeichen {

inline constexpr double seite = 20;
// Scale of a glyph that has just turned to done, springing back to 1.
inline constexpr double popSkala = 1.35;

// The pictogram of a state ("waveform", "checkmark", ...; "" for waiting).
const char* symbol(const StueckZustand& z);
// The glyph centred in `r` (20 × 20), scaled by `skala` about its centre;
// the running glyph's pictogram drawn at opacity `puls`.
void male(QPainter& p, const QRectF& r, const StueckZustand& z, double skala, double puls, const Farbsatz& f);

}  // namespace Zustandszeichen

namespace StueckZeile {

// What moves in a row, as the list animates it.
struct Zeilenbild {
  double schweben = 0;             // hover look 0 ... 1 (background tint, detail line)
  bool mitDetail = false;          // the detail line is shown (pointer over it, line not empty)
  double balken = 0;               // the bar's value as drawn now
  double glyphSkala = 1;           // the glyph's pop
  double puls = 1;                 // opacity of the running glyph's pictogram
  std::optional<double> schimmer;  // phase of the bar's sweep, when it sweeps
};

// Name, state word and detail fonts.
const QFont& namensschrift(bool fertig);
const QFont& wortschrift();
const QFont& detailschrift();

// The display name. Without a title tag: the file name without its
// extension. Playlist layout (`mitKuenstler`): the item's `listenplatz` (else
// the track number), three spaces, "<artist> – " when there is an artist,
// the title. Album layout: the track number (with "<disc>·" in front when
// `mitCd` and there is a disc number), three spaces, the title; the title
// alone without a track number. Right-to-left texts get a left-to-right
// mark in front.
QString anzeigename(const Auftrag::Posten& p, bool mitCd, bool mitKuenstler);
// The detail line: "%.1f Hz" of the measured pitch ("%.1f → %.1f Hz" with
// the target for an item that is or was converted), "%.0f %% sicher" of the
// confidence, the truncation note; the present ones joined by " · ".
QString detail(const Auftrag::Posten& p, const StueckZustand& z, double zielHz);
// The state word and its colour.
std::pair<QString, QColor> wort(const StueckZustand& z, const Farbsatz& f);
// The tooltip: the file name, the detail line and the item's note, the
// non-empty ones on lines of their own.
QString tooltip(const Auftrag::Posten& p, const StueckZustand& z, double zielHz);

// The row's height (its padding included) in a state, with or without the
// detail line.
double hoehe(const StueckZustand& z, bool mitDetail);
// Where the glyph lies in a row drawn in `r`.
QRectF glyphRahmen(const QRectF& r, const StueckZustand& z, bool mitDetail);

// The row into `r` (its height from hoehe()).
void male(QPainter& p, const QRectF& r, const Auftrag::Posten& posten, const StueckZustand& z, double zielHz,
          bool mitCd, bool mitKuenstler, const Zeilenbild& bild, const Farbsatz& f);

}  // namespace StueckZeile
