#pragma once
// Pictograms drawn often (a glyph in every row of the result list) from a
// small store of finished pictures instead of from their SVG each time:
// one picture per name, colour, weight and pixel size.
#include <QColor>
#include <QRectF>

#include <string_view>

#include "TovraneCore/Stil/Schriften.h"

class QPainter;

namespace Symbolvorrat {

// Like Symbol::male: the pictogram centred in the largest square inside
// `ziel`, in `farbe`, at the painter's pixel scale.
void male(QPainter& maler, const QRectF& ziel, std::string_view name, const QColor& farbe,
          Schriften::Gewicht gewicht = Schriften::Gewicht::normal);

}  // namespace Symbolvorrat
