// Build step: draws the brand mark (an SVG kept in the repository) into the
// PNG pictures of the shared core's resource folder.
//   marke-zeichnen <svg> <png> hoehe|breite <pixels>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "Aufruf: %s <svg> <png> hoehe|breite <pixel>\n", argv[0]);
    return 2;
  }
  QSvgRenderer zeichner(QString::fromLocal8Bit(argv[1]));
  if (!zeichner.isValid()) {
    std::fprintf(stderr, "✘ %s ist kein lesbares SVG\n", argv[1]);
    return 1;
  }
  const std::string mass = argv[3];
  const int pixel = std::atoi(argv[4]);
  const QSizeF natur = zeichner.viewBoxF().size();
  if (pixel <= 0 || natur.isEmpty() || (mass != "hoehe" && mass != "breite")) {
    std::fprintf(stderr, "✘ falsches Mass: %s %s\n", argv[3], argv[4]);
    return 2;
  }
  const double faktor = mass == "hoehe" ? pixel / natur.height() : pixel / natur.width();
  const QSize groesse(static_cast<int>(std::lround(natur.width() * faktor)),
                      static_cast<int>(std::lround(natur.height() * faktor)));
  QImage bild(groesse, QImage::Format_ARGB32_Premultiplied);
  bild.fill(Qt::transparent);
  {
    QPainter p(&bild);
    p.setRenderHint(QPainter::Antialiasing);
    zeichner.render(&p, QRectF(QPointF(0, 0), QSizeF(groesse)));
  }
  // Written under a hidden name and moved into place.
  const QString ziel = QString::fromLocal8Bit(argv[2]);
  const int schnitt = ziel.lastIndexOf(QLatin1Char('/'));
  const QString teil = ziel.left(schnitt + 1) + QStringLiteral(".") + ziel.mid(schnitt + 1) + QStringLiteral(".teil");
  QImageWriter schreiber(teil, "png");
  if (!schreiber.write(bild)) {
    std::fprintf(stderr, "✘ %s: %s\n", qPrintable(teil), qPrintable(schreiber.errorString()));
    return 1;
  }
  if (std::rename(teil.toLocal8Bit().constData(), argv[2]) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
