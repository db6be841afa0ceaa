/*
 * Draws named pictograms from SVG resources in a given colour and stroke width. A name is looked
 * up in a fixed table, the SVG text is patched with colour and stroke, and male() renders it into
 * a centred square. bild() and the icon engine both draw through male(), so pictures, icons and
 * direct painting look alike.
 */
#include "TovraneCore/Stil/Symbol.h"

#include <QFile>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>
#include <mutex>

// Stands outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
static void ladeSymbolRessourcen() { Q_INIT_RESOURCE(symbole); }

namespace Symbol {

namespace {

struct Eintrag {
  std::string_view name;
  const char* datei;
};

// Sorted by name.
constexpr Eintrag tabelle[] = {
    {"arrow.right", "arrow-right.svg"},
    {"checkmark", "check.svg"},
    {"doc.on.doc", "copy.svg"},
    {"doc.text", "file-text.svg"},
    {"exclamationmark", "exclamation-mark.svg"},
    {"exclamationmark.triangle.fill", "alert-triangle-filled.svg"},
    {"folder", "folder.svg"},
    {"minus", "minus.svg"},
    {"music.note", "music.svg"},
    {"pause.fill", "player-pause-filled.svg"},
    {"questionmark", "question-mark.svg"},
    {"speaker.slash", "volume-off.svg"},
    {"stop.fill", "player-stop-filled.svg"},
    {"text.bubble", "message.svg"},
    {"tray.and.arrow.down", "inbox.svg"},
    {"tray.and.arrow.down.fill", "inbox-filled.svg"},
    {"waveform", "waveform.svg"},
    {"xmark", "x.svg"},
};

// The match is exact and case-sensitive. The search does not need the table's order, but namen()
// passes that order on to its callers.
const Eintrag* finde(std::string_view name) {
  for (const auto& e : tabelle) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

// The SVG text with the colour and stroke filled in; empty when unknown.
QByteArray quelle(std::string_view name, const QColor& farbe, Schriften::Gewicht gewicht) {
  const Eintrag* e = finde(name);
  if (!e) return {};
  static std::once_flag geladen;
  std::call_once(geladen, ladeSymbolRessourcen);
  QFile f(QStringLiteral(":/symbole/") + QString::fromLatin1(e->datei));
  if (!f.open(QIODevice::ReadOnly)) return {};
  QByteArray svg = f.readAll();
  const QColor deckend = farbe.toRgb();
  // The name in HexRgb form carries no alpha; male() applies that later to the finished pictogram.
  svg.replace("currentColor", deckend.name(QColor::HexRgb).toLatin1());
  // Replaces only this exact attribute text, so halbfett turns a width of 2 into 2.5, and a file
  // without it keeps its shapes.
  svg.replace("stroke-width=\"2\"", "stroke-width=\"" + QByteArray::number(strich(gewicht)) + "\"");
  return svg;
}

// A target of 40 by 24 at the origin gives a side of 24 and the square from x = 8 to 32.
QRectF quadratIn(const QRectF& ziel) {
  const double s = std::min(ziel.width(), ziel.height());
  return QRectF(ziel.center().x() - s / 2, ziel.center().y() - s / 2, s, s);
}

// Keeps name, colour and weight and draws afresh for each requested size. Mode and state are
// ignored, so this engine draws a disabled icon like an enabled one.
class Symbolmaschine : public QIconEngine {
 public:
  Symbolmaschine(std::string name, QColor farbe, Schriften::Gewicht gewicht)
      : name_(std::move(name)), farbe_(farbe), gewicht_(gewicht) {}
  void paint(QPainter* maler, const QRect& rect, QIcon::Mode, QIcon::State) override {
    male(*maler, rect, name_, farbe_, gewicht_);
  }
  QIconEngine* clone() const override { return new Symbolmaschine(name_, farbe_, gewicht_); }

 private:
  std::string name_;
  QColor farbe_;
  Schriften::Gewicht gewicht_;
};

}  // namespace

bool vorhanden(std::string_view name) { return finde(name) != nullptr; }

std::vector<std::string> namen() {
  std::vector<std::string> out;
  for (const auto& e : tabelle) out.emplace_back(e.name);
  return out;
}

double seite(double schriftgroesse) { return schriftgroesse * 1.2; }

double strich(Schriften::Gewicht gewicht) {
  switch (gewicht) {
    case Schriften::Gewicht::duenn: return 1.0;
    case Schriften::Gewicht::leicht: return 1.5;
    case Schriften::Gewicht::normal: return 2.0;
    case Schriften::Gewicht::mittel: return 2.25;
    case Schriften::Gewicht::halbfett: return 2.5;
    case Schriften::Gewicht::fett: return 2.75;
    case Schriften::Gewicht::schwer: return 3.0;
  }
  return 2.0;
}

bool male(QPainter& maler, const QRectF& ziel, std::string_view name, const QColor& farbe,
          Schriften::Gewicht gewicht) {
  const QByteArray svg = quelle(name, farbe, gewicht);
  if (svg.isEmpty()) return false;
  QSvgRenderer zeichner(svg);
  if (!zeichner.isValid()) return false;
  const QRectF quadrat = quadratIn(ziel);
  // The pictogram exists and there is merely no room for it, so this counts as success, unlike an
  // unknown name.
  if (quadrat.isEmpty()) return true;
  const double alpha = farbe.alphaF();
  if (alpha >= 1.0) {
    maler.save();
    maler.setRenderHint(QPainter::Antialiasing);
    zeichner.render(&maler, quadrat);
    maler.restore();
    return true;
  }
  // A translucent colour is applied to the whole pictogram at once, so that
  // crossing strokes do not show darker.
  const QTransform t = maler.deviceTransform();
  // The length of one horizontal unit step after the transform, which a rotation leaves unchanged.
  // At a scale of 1.5 a square 20 wide gets a layer of 30 pixels; below 1 the layer keeps the
  // logical size.
  const double massstab = std::max(1.0, std::hypot(t.m11(), t.m12()));
  const int pixel = std::max(1, static_cast<int>(std::ceil(quadrat.width() * massstab)));
  QImage ebene(pixel, pixel, QImage::Format_ARGB32_Premultiplied);
  ebene.fill(Qt::transparent);
  {
    // The inner scope ends this painter before the layer is drawn as an image.
    QPainter p(&ebene);
    p.setRenderHint(QPainter::Antialiasing);
    zeichner.render(&p, QRectF(0, 0, pixel, pixel));
  }
  maler.save();
  maler.setRenderHint(QPainter::SmoothPixmapTransform);
  // Multiplied with the painter's own opacity: 0.5 there and an alpha of 0.5 give 0.25.
  maler.setOpacity(maler.opacity() * alpha);
  maler.drawImage(quadrat, ebene);
  maler.restore();
  return true;
}

QPixmap bild(std::string_view name, double seite, const QColor& farbe, double skala, Schriften::Gewicht gewicht) {
  if (!vorhanden(name) || seite <= 0 || skala <= 0) return {};
  const int pixel = std::max(1, static_cast<int>(std::lround(seite * skala)));
  QImage b(pixel, pixel, QImage::Format_ARGB32_Premultiplied);
  b.fill(Qt::transparent);
  b.setDevicePixelRatio(skala);
  {
    QPainter p(&b);
    // Uses the rounded pixel count, not `seite`, so the drawing fills the picture to its edge: 13
    // at 1.5 is 19.5, rounded to 20 pixels, which are 13.33 logical ones.
    male(p, QRectF(0, 0, pixel / skala, pixel / skala), name, farbe, gewicht);
  }
  return QPixmap::fromImage(std::move(b));
}

QIcon icon(std::string_view name, const QColor& farbe, Schriften::Gewicht gewicht) {
  if (!vorhanden(name)) return {};
  // The icon takes ownership of the engine. The name is copied into a string, since the icon may
  // outlive the text behind the view.
  return QIcon(new Symbolmaschine(std::string(name), farbe, gewicht));
}

}  // namespace Symbol
