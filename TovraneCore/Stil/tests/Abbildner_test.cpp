/*
 * Tests that Abbildner renders a widget to PNG with the right size and colours, and with the same
 * bytes every time. Most cases render in this process from a small painted widget; the last one
 * starts the pattern renderer as separate processes and compares the files they write, across runs
 * and across two platform plugins.
 */
#include "TovraneCore/Stil/Abbildner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include "Testhilfe/QtTesthilfe.h"
#include "TovraneCore/Stil/Stilfarben.h"

namespace {

// A fixed test view: a fitting size with fractions, gold on the left half,
// a line of text on the right.
class Probe : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QSizeF passendeGroesse READ passendeGroesse)

 public:
  // The size is offered as a property because it may have fractions, which the whole numbers of a
  // sizeHint() cannot carry.
  explicit Probe(QSizeF groesse) : groesse_(groesse) {}
  QSizeF passendeGroesse() const { return groesse_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const Erscheinung e = Erscheinungen::von(this);
    p.fillRect(QRectF(0, 0, groesse_.width() / 2, groesse_.height()), Markenfarbe::gold(e));
    p.setFont(Schriften::system(13));
    p.setPen(Systemfarben::text(e));
    p.drawText(QPointF(groesse_.width() / 2 + 10, 30), QStringLiteral("432 Hz – Größe"));
  }

 private:
  QSizeF groesse_;
};

// Sorted by name, so that the lists of two folders can be compared directly.
QStringList pngs(const QString& ordner) {
  return QDir(ordner).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
}

// An unreadable file gives empty bytes. The lists of names are compared as well, so a file missing
// on one side shows up there.
QByteArray lies(const QString& pfad) {
  QFile f(pfad);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs the pattern renderer into `ordner` (under `vor`, e.g. xvfb-run).
int muster(const QString& ordner, const QStringList& vor = {}, const QString& plattform = QStringLiteral("offscreen")) {
  // Gives the exit code of the child, or -1 when it fails to start, crashes or runs longer than
  // two minutes.
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Set in the child's environment only; this test process keeps its own platform.
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), plattform);
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.setStandardInputFile(QProcess::nullDevice());
  QStringList argumente = vor;
  argumente << QStringLiteral(STIL_MUSTER) << ordner;
  // The first element becomes the program and the rest its arguments. With `vor` set to xvfb-run
  // and -a, that wrapper is started and receives the renderer and the folder. start() takes the
  // list by reference and so sees it without the removed first element.
  p.start(argumente.takeFirst(), argumente);
  if (!p.waitForFinished(120000)) return -1;
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

}  // namespace

// Each side is rounded on its own to the nearest pixel, not up: 10.2 * 1.5 = 15.3 gives 15, while
// 240.25 * 2 = 480.5 gives 481.
TEST(Abbildner, PixelgroesseIstPassendeGroesseMalSkala) {
  const struct {
    QSizeF groesse;
    double skala;
    QSize pixel;
  } faelle[] = {
      {{380, 240.5}, 2, {760, 481}},
      {{380, 240.25}, 2, {760, 481}},  // 480.5 rounds away from zero
      {{100, 50}, 1, {100, 50}},
      {{100, 50}, 3, {300, 150}},
      {{10.2, 10.2}, 1.5, {15, 15}},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(testing::Message() << f.groesse.width() << "x" << f.groesse.height() << " @" << f.skala);
    Probe probe(f.groesse);
    const auto png = Abbildner::png(probe, Erscheinung::hell, f.skala);
    ASSERT_TRUE(png.has_value());
    const QImage b = QImage::fromData(*png, "PNG");
    EXPECT_EQ(b.size(), f.pixel);
    EXPECT_TRUE(b.hasAlphaChannel());
  }
}

// Covers the separate ways to get no picture: no area, a single side of zero, a plain widget
// without content, and a scale of zero or below.
TEST(Abbildner, LeereAnsichtGibtNichts) {
  Probe leer(QSizeF(0, 0));
  EXPECT_FALSE(Abbildner::png(leer, Erscheinung::hell, 2).has_value());
  Probe flach(QSizeF(100, 0));
  EXPECT_FALSE(Abbildner::png(flach, Erscheinung::hell, 2).has_value());
  QWidget ohneGroesse;
  EXPECT_FALSE(Abbildner::png(ohneGroesse, Erscheinung::hell, 2).has_value());
  Probe probe(QSizeF(10, 10));
  EXPECT_FALSE(Abbildner::png(probe, Erscheinung::hell, 0).has_value());
  EXPECT_FALSE(Abbildner::png(probe, Erscheinung::hell, -1).has_value());
}

TEST(Abbildner, ZweimalDieselbenBytes) {
  Probe a(QSizeF(380, 240.5));
  const auto eins = Abbildner::png(a, Erscheinung::dunkel, 2);
  // The second picture of the same widget shows that rendering leaves nothing behind in it; the
  // fresh widget below shows that the bytes do not depend on the object.
  const auto zwei = Abbildner::png(a, Erscheinung::dunkel, 2);
  Probe b(QSizeF(380, 240.5));
  const auto drei = Abbildner::png(b, Erscheinung::dunkel, 2);
  ASSERT_TRUE(eins && zwei && drei);
  EXPECT_EQ(*eins, *zwei);
  EXPECT_EQ(*eins, *drei);
  // No window stays on screen.
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->isVisible());
}

TEST(Abbildner, ErscheinungBestimmtDieFarben) {
  for (Erscheinung e : {Erscheinung::hell, Erscheinung::dunkel}) {
    SCOPED_TRACE(Erscheinungen::name(e));
    Probe probe(QSizeF(200, 60));
    const QImage b = qttest::bildVon(probe, e, 2);
    // This point lies in the gold half, where a deviation of 1 is allowed. The one below lies at
    // the lower right, away from the text, and must match the background exactly.
    EXPECT_LE(qttest::abstand(qttest::punkt(b, 20, 20), Markenfarbe::gold(e)), 1);
    // The window background of the appearance.
    EXPECT_EQ(qttest::punkt(b, 190, 55), Systemfarben::fenster(e));
    // The widget still reports the requested appearance after it has been rendered.
    EXPECT_EQ(Erscheinungen::von(&probe), e);
  }
}

TEST(Abbildner, LayoutUndWartendeEreignisseSindErledigt) {
  // A label in a layout (size from the layout), with a text set by a timer
  // that fires during the settle time.
  QWidget fenster;
  auto* spalte = new QVBoxLayout(&fenster);
  spalte->setContentsMargins(0, 0, 0, 0);
  auto* text = new QLabel(QStringLiteral("vorher"), &fenster);
  text->setFont(Schriften::system(13));
  spalte->addWidget(text);
  // The label is the timer's context object, so the call is dropped should the label be destroyed
  // first.
  QTimer::singleShot(50, text, [text] { text->setText(QStringLiteral("nachher")); });
  QElapsedTimer uhr;
  uhr.start();
  const QSizeF g = Abbildner::passendeGroesse(fenster);
  EXPECT_EQ(g, QSizeF(text->sizeHint()));
  const auto png = Abbildner::png(fenster, Erscheinung::hell, 1);
  ASSERT_TRUE(png.has_value());
  // The call must last at least the settle time and let events run meanwhile; without that the
  // timer would not fire and the label would still read "vorher".
  EXPECT_GE(uhr.elapsed(), Abbildner::ruhezeit.count());
  EXPECT_EQ(text->text(), QStringLiteral("nachher"));
  // The size is the one the view fitted before it settled.
  EXPECT_EQ(QImage::fromData(*png, "PNG").size(), g.toSize());
}

TEST(Abbildner, ZweiProzesseUndZweiPlattformenGebenDieselbenBilder) {
  QTemporaryDir a, b, x;
  ASSERT_EQ(muster(a.path()), 0);
  ASSERT_EQ(muster(b.path()), 0);
  const QStringList namen = pngs(a.path());
  // Guards the comparisons below: with no pictures at all, equal empty lists would pass and the
  // loops would check nothing.
  ASSERT_GE(namen.size(), 20);
  EXPECT_EQ(pngs(b.path()), namen);
  for (const QString& n : namen) EXPECT_EQ(lies(a.path() + "/" + n), lies(b.path() + "/" + n)) << n.toStdString();
  // The same pictures on a real X display (Xvfb, installed by scripts/install-deps).
  const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
  // A missing xvfb-run fails the test instead of skipping it, so the second platform cannot go
  // unchecked unnoticed.
  ASSERT_FALSE(xvfb.isEmpty()) << "xvfb-run fehlt (scripts/install-deps installiert es)";
  // The option -a lets xvfb-run pick a free display number, so a server that is already running
  // does not get in the way.
  ASSERT_EQ(muster(x.path(), {xvfb, QStringLiteral("-a")}, QStringLiteral("xcb")), 0);
  EXPECT_EQ(pngs(x.path()), namen);
  for (const QString& n : namen) EXPECT_EQ(lies(a.path() + "/" + n), lies(x.path() + "/" + n)) << n.toStdString();
}

#include "Abbildner_test.moc"
