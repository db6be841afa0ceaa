#pragma once
// How far apart two colours are, for the tests that read pixels (Qt Gui
// only: also for tests that start no application of their own).
#include <QColor>

#include <algorithm>
#include <cstdlib>

namespace qttest {

// Colour distance in 8-bit steps (largest of the four channels).
inline int abstand(const QColor& a, const QColor& b) {
  const QColor x = a.toRgb(), y = b.toRgb();
  return std::max({std::abs(x.red() - y.red()), std::abs(x.green() - y.green()), std::abs(x.blue() - y.blue()),
                   std::abs(x.alpha() - y.alpha())});
}

}  // namespace qttest
