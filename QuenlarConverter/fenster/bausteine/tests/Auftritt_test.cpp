// A view coming in or going out: faded and scaled about its centre by one
// value; at its end the view is drawn as it is.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include "QuenlarConverter/fenster/bausteine/Auftritt.h"
#include "Testhilfe/QtTesthilfe.h"

namespace {

class Flaeche : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
};

class Grund : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::white); }
};

// The red square 200 × 200 on white, drawn with the effect at `stand`.
QImage bildBei(double stand) {
  Grund grund;
  grund.resize(200, 200);
  auto* flaeche = new Flaeche(&grund);
  flaeche->setGeometry(0, 0, 200, 200);
  auto* a = new Auftritt(0.98);
  a->setzeStand(stand);
  flaeche->setGraphicsEffect(a);
  QImage b(200, 200, QImage::Format_ARGB32);
  b.fill(Qt::transparent);
  QPainter p(&b);
  grund.render(&p);
  return b;
}

}  // namespace

TEST(Auftritt, BlendetUndSkaliertUmDieMitte) {
  Auftritt a(0.98);
  EXPECT_EQ(a.stand(), 1);
  a.setzeStand(0);
  EXPECT_DOUBLE_EQ(a.skala(), 0.98);
  EXPECT_DOUBLE_EQ(a.deckkraft(), 0);
  a.setzeStand(0.5);
  EXPECT_DOUBLE_EQ(a.skala(), 0.99);
  a.setzeStand(3);  // held to 0 ... 1
  EXPECT_EQ(a.stand(), 1);

  // Gone: only the ground.
  EXPECT_LE(qttest::abstand(bildBei(0).pixelColor(100, 100), Qt::white), 1);
  // A quarter: a quarter of the red, and 0.985 of the size about the middle,
  // so a margin of 1.5 pixels on every side stays white.
  const QImage viertel = bildBei(0.25);
  EXPECT_LE(qttest::abstand(viertel.pixelColor(100, 100), qttest::ueber(QColor(255, 0, 0, 64), Qt::white)), 3);
  for (const QPoint ecke : {QPoint(0, 0), QPoint(199, 0), QPoint(0, 199), QPoint(199, 199)})
    EXPECT_LE(qttest::abstand(viertel.pixelColor(ecke), Qt::white), 1) << ecke.x() << "," << ecke.y();
  // There: the view as it is, to its corners.
  const QImage ganz = bildBei(1);
  EXPECT_EQ(ganz.pixelColor(0, 0), QColor(Qt::red));
  EXPECT_EQ(ganz.pixelColor(199, 199), QColor(Qt::red));
}
