/*
 * Stores an appearance on a widget as a dynamic property holding 0 or 1 and finds it again by
 * walking up the parents, so a value set on a window reaches its children unless one carries its
 * own. When the walk finds nothing, a process-wide atomic default decides. Setting also installs a
 * palette whose text colours are first laid over the window colour.
 */
#include "TovraneCore/Stil/Erscheinung.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>
#include <atomic>

#include "TovraneCore/Stil/Stilfarben.h"

namespace Erscheinungen {

namespace {

constexpr const char* eigenschaft = "quenlarErscheinung";
std::atomic<Erscheinung> standardWert{Erscheinung::hell};

}  // namespace

Erscheinung von(const QWidget* w) {
  for (const QWidget* x = w; x; x = x->parentWidget()) {
    const QVariant v = x->property(eigenschaft);
    if (v.isValid()) return v.toInt() == 1 ? Erscheinung::dunkel : Erscheinung::hell;
  }
  return standard();
}

void setze(QWidget* w, Erscheinung e) {
  if (!w) return;
  // Light is written as 0 rather than left unset, so a light widget can sit inside a dark window.
  w->setProperty(eigenschaft, e == Erscheinung::dunkel ? 1 : 0);
  w->setPalette(palette(e));
  w->update();
}

Erscheinung standard() { return standardWert.load(); }

void setzeStandard(Erscheinung e) { standardWert.store(e); }

Erscheinung desSystems() {
  const QColor fenster = QApplication::palette().color(QPalette::Window);
  // Grey 127 (about 0.498) counts as dark, grey 128 (about 0.502) as light.
  return fenster.lightnessF() < 0.5 ? Erscheinung::dunkel : Erscheinung::hell;
}

QPalette palette(Erscheinung e) {
  const QColor fenster = Systemfarben::fenster(e);
  const QColor text = daruber(Systemfarben::text(e), fenster);
  const QColor leise = daruber(Systemfarben::textLeise(e), fenster);
  const QColor feld = e == Erscheinung::dunkel ? QColor(30, 30, 30) : QColor(255, 255, 255);
  const QColor knopf = e == Erscheinung::dunkel ? QColor(80, 80, 80) : QColor(250, 250, 250);
  QPalette p(text, knopf, knopf.lighter(120), knopf.darker(160), knopf.darker(120), text, text, feld, fenster);
  p.setColor(QPalette::PlaceholderText, leise);
  p.setColor(QPalette::ToolTipBase, feld);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::Highlight, Systemfarben::fokus(e));
  p.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
  p.setColor(QPalette::Link, Systemfarben::fokus(e));
  // The constructor gives all colour groups the same text colour, so disabled widgets get the
  // quiet one here.
  p.setColor(QPalette::Disabled, QPalette::WindowText, leise);
  p.setColor(QPalette::Disabled, QPalette::Text, leise);
  p.setColor(QPalette::Disabled, QPalette::ButtonText, leise);
  return p;
}

std::string_view name(Erscheinung e) { return e == Erscheinung::dunkel ? "dunkel" : "hell"; }

}  // namespace Erscheinungen
