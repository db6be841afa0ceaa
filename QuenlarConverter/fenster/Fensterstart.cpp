#include "QuenlarConverter/fenster/Fensterstart.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>

#include <cstdio>

#include "QuenlarConverter/fenster/Hauptfenster.h"
#include "QuenlarConverter/fenster/plattform/Anzeige.h"
#include "TovraneCore/Stil/Erscheinung.h"
#include "TovraneCore/Stil/Marke.h"
#include "TovraneCore/Stil/Schriften.h"

namespace Fensterstart {

int lauf(int argc, char** argv) {
  if (const auto grund = Anzeige::fehlt()) {
    std::fprintf(stderr, "✘ %s\n", grund->c_str());
    return 2;
  }
  QApplication anwendung(argc, argv);
  QApplication::setApplicationName(QStringLiteral("quenlar-converter"));
  QApplication::setQuitOnLastWindowClosed(true);
  Schriften::einrichten();
  Erscheinungen::setzeStandard(Erscheinungen::desSystems());
  const QImage marke = Marke::bildGross();
  if (!marke.isNull()) QApplication::setWindowIcon(QIcon(QPixmap::fromImage(marke)));

  Hauptfenster fenster;
  fenster.resize(fenster.sizeHint());
  fenster.show();
  return anwendung.exec();
}

}  // namespace Fensterstart
