#pragma once
// Pictograms by the names the window uses ("folder", "checkmark",
// "stop.fill", ...), drawn from the SVG files in symbole/ (see HERKUNFT.md
// there for the table of names). A symbol takes the colour it is given and,
// for outlined pictograms, a stroke that follows the weight of the text it
// stands beside.
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <string>
#include <string_view>
#include <vector>

#include "TovraneCore/Stil/Schriften.h"

class QPainter;

namespace Symbol {

// Whether a pictogram of that name exists.
bool vorhanden(std::string_view name);
// Every name, in plain string order.
std::vector<std::string> namen();
// Side of the square a symbol takes beside text of `schriftgroesse`
// logical pixels (1.2 times the size; the pictogram itself fills about the
// font size, the rest is its margin).
double seite(double schriftgroesse);
// Stroke width of outlined pictograms (in a 24-unit square) for a weight.
double strich(Schriften::Gewicht gewicht);

// Draws the pictogram centred in the largest square inside `ziel`, in
// `farbe` (its alpha included). An unknown name draws nothing: false.
bool male(QPainter& maler, const QRectF& ziel, std::string_view name, const QColor& farbe,
          Schriften::Gewicht gewicht = Schriften::Gewicht::normal);
// The pictogram as a picture of `seite` logical pixels at `skala` device
// pixels per logical pixel; a null picture for an unknown name.
QPixmap bild(std::string_view name, double seite, const QColor& farbe, double skala = 1.0,
             Schriften::Gewicht gewicht = Schriften::Gewicht::normal);
// An icon that draws the pictogram sharply at every size; a null icon for
// an unknown name.
QIcon icon(std::string_view name, const QColor& farbe, Schriften::Gewicht gewicht = Schriften::Gewicht::normal);

}  // namespace Symbol
