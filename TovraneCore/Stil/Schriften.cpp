/*
 * Builds fonts from fixed family lists, and at start-up makes those families known to Qt.
 * einrichten() looks up each family, loads files for the ones not listed, reports what is still
 * absent and then sets the application font through system(). system() combines the family list,
 * the weight from gezeichnet() and a size converted from pixels to points. It works without
 * einrichten() having run, but then families known only from the files are not found.
 */
#include "TovraneCore/Stil/Schriften.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QScreen>
#include <cstdio>
#include <string>

#include "TovraneCore/Kerntexte.h"

namespace Schriften {

namespace {

// Rows may name fewer than five files; the unfilled entries are null pointers, which einrichten()
// skips.
struct Familie {
  const char* name;
  const char* dateien[5];  // Debian's files, for when fontconfig does not list the family
};

// Noto Sans in the weights the window uses: regular and bold (fonts-noto-core),
// medium, semibold and black (fonts-noto-extra).
const Familie alleFamilien[] = {
    {"Noto Sans",
     {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf",
      "/usr/share/fonts/truetype/noto/NotoSans-Medium.ttf", "/usr/share/fonts/truetype/noto/NotoSans-SemiBold.ttf",
      "/usr/share/fonts/truetype/noto/NotoSans-Black.ttf"}},
    {"DejaVu Sans", {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"}},
    {"DejaVu Sans Mono",
     {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"}},
    {"Noto Sans CJK JP",
     {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"}},
    {"Noto Sans Mono CJK JP", {nullptr, nullptr}},  // in the same files as Noto Sans CJK
    {"Noto Color Emoji", {"/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf", nullptr}},
};

// Set on the first call of einrichten(), so the font files are not registered twice. It has no
// lock.
bool eingerichtet = false;

// Logical pixels per point of the screen the widgets are laid out on (and
// of the images the renderer paints into, which take the same resolution).
double punkteJePixel() {
  // Falls back to 96 dpi without a screen or with a resolution of zero or less, which also avoids
  // a division by zero.
  const QScreen* s = QGuiApplication::primaryScreen();
  const double dpi = s ? s->logicalDotsPerInchY() : 96.0;
  return 72.0 / (dpi > 0 ? dpi : 96.0);
}

}  // namespace

QStringList familien(Art art) {
  if (art == Art::festbreit) return {"DejaVu Sans Mono", "Noto Sans Mono CJK JP", "Noto Color Emoji"};
  return {"Noto Sans", "DejaVu Sans", "Noto Sans CJK JP", "Noto Color Emoji"};
}

bool vollstaendig() {
  // Asks the font database anew, so the answer covers fonts added since the last call.
  const QStringList bekannt = QFontDatabase::families();
  for (const auto& f : alleFamilien) {
    if (!bekannt.contains(QString::fromLatin1(f.name))) return false;
  }
  return true;
}

void einrichten() {
  if (eingerichtet) return;
  eingerichtet = true;
  // This list is taken before the loop and does not see what the loop adds, so it has to be read
  // again before the check below.
  QStringList bekannt = QFontDatabase::families();
  for (const auto& f : alleFamilien) {
    if (bekannt.contains(QString::fromLatin1(f.name))) continue;
    for (const char* datei : f.dateien) {
      if (datei && QFile::exists(QString::fromLatin1(datei))) QFontDatabase::addApplicationFont(QString::fromLatin1(datei));
    }
  }
  bekannt = QFontDatabase::families();
  for (const auto& f : alleFamilien) {
    if (!bekannt.contains(QString::fromLatin1(f.name))) {
      // A missing family is only reported on stderr; setup goes on and Qt substitutes what it has.
      std::fputs(TovraneCore::lok("schrift.fehlt", std::string(f.name)).c_str(), stderr);
    }
  }
  // Comes after the loading, so that the application font can resolve to the families just added.
  QApplication::setFont(system(13));
}

// Each weight has its own Qt weight; the return after the switch only serves values outside the
// enumeration.
QFont::Weight gezeichnet(Gewicht gewicht) {
  switch (gewicht) {
    case Gewicht::duenn: return QFont::Thin;
    case Gewicht::leicht: return QFont::Light;
    case Gewicht::normal: return QFont::Normal;
    case Gewicht::mittel: return QFont::Medium;
    case Gewicht::halbfett: return QFont::DemiBold;
    case Gewicht::fett: return QFont::Bold;
    case Gewicht::schwer: return QFont::Black;
  }
  return QFont::Normal;
}

QFont system(double groesse, Gewicht gewicht, Art art) {
  // Starts as a copy of the application font, so properties not set below, such as italics, come
  // from there.
  QFont f;
  f.setFamilies(familien(art));
  f.setStyleHint(art == Art::festbreit ? QFont::Monospace : QFont::SansSerif);
  // Qt converts points back to pixels with the same resolution: at 96 dpi, 13 pixels become 13 *
  // 0.75 = 9.75 points and draw as 13 again. The size must be above zero, or Qt rejects it.
  f.setPointSizeF(groesse * punkteJePixel());
  f.setWeight(gezeichnet(gewicht));
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
  f.setKerning(true);
  return f;
}

}  // namespace Schriften
