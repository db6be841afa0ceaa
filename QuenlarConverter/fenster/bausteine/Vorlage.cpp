/*
 * Keeps the flag as a dynamic property and searches upwards for it, so false on a child overrides
 * true on its parent.
 */
#include "QuenlarConverter/fenster/bausteine/Vorlage.h"

#include <QVariant>
#include <QWidget>

namespace {
constexpr const char* eigenschaft = "quenlarZeichnetVorlage";
}

namespace Vorlage {

bool zeichnet(const QWidget* w) {
  for (; w; w = w->parentWidget()) {
    const QVariant v = w->property(eigenschaft);
    if (v.isValid()) return v.toBool();
  }
  return false;
}

void setze(QWidget* w, bool zeichnet) {
  if (w) w->setProperty(eigenschaft, zeichnet);
}

}  // namespace Vorlage
