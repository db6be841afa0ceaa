#pragma once
// Test support of the Qt tests. One QApplication for every test of an executable (on the offscreen
// platform unless the environment names another), with the fixed fonts, and
// small helpers to render a widget and read its pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <cmath>

#include "Testhilfe/Farbabstand.h"
#include "TovraneCore/Stil/Abbildner.h"
#include "TovraneCore/Stil/Schriften.h"

namespace qttest {

class QtUmgebung : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "qt-test";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
    Schriften::einrichten();
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
  }

 private:
  QApplication* app_ = nullptr;
};

inline ::testing::Environment* const umgebung = ::testing::AddGlobalTestEnvironment(new QtUmgebung);

// The widget through the renderer, decoded again (a null image on failure).
inline QImage bildVon(QWidget& w, Erscheinung e, double skala = 2) {
  const auto png = Abbildner::png(w, e, skala);
  if (!png) return {};
  QImage b = QImage::fromData(*png, "PNG");
  b.setDevicePixelRatio(skala);
  return b.convertToFormat(QImage::Format_ARGB32);
}

// The pixel under the logical point (x, y).
inline QColor punkt(const QImage& b, double x, double y) {
  const double s = b.devicePixelRatio();
  return b.pixelColor(static_cast<int>(std::floor(x * s)), static_cast<int>(std::floor(y * s)));
}

// `oben` drawn over the opaque colour `grund`.
inline QColor ueber(const QColor& oben, const QColor& grund) {
  const double a = oben.alphaF();
  return QColor::fromRgbF(static_cast<float>(oben.redF() * a + grund.redF() * (1 - a)),
                          static_cast<float>(oben.greenF() * a + grund.greenF() * (1 - a)),
                          static_cast<float>(oben.blueF() * a + grund.blueF() * (1 - a)));
}

}  // namespace qttest
