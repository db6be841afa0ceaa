#include "QuenlarConverter/fenster/Fensterstart.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>

#include <cstdio>

#include "QuenlarConverter/fenster/Hauptfenster.h"
#include "QuenlarConverter/fenster/plattform/Anzeige.h"
#include "QuenlarConverter/fenster/plattform/QtTexte.h"
#include "QuenlarVersion.h"
#include "TovraneCore/Texte.h"
#include "TovraneCore/Stil/Erscheinung.h"
#include "TovraneCore/Stil/Marke.h"
#include "TovraneCore/Stil/Schriften.h"

namespace Fensterstart {

void richteEin(QApplication& anwendung) {
  // The application name is the class of the window (WM_CLASS), the desktop
  // file name its Wayland app id: a desktop matches both to the installed
  // launcher, shows its icon and groups the window with it.
  QApplication::setApplicationName(QStringLiteral(QUENLAR_FENSTERKLASSE));
  QApplication::setApplicationVersion(QStringLiteral(QUENLAR_VERSION));
  QGuiApplication::setDesktopFileName(QStringLiteral(QUENLAR_ANWENDUNG));
  QtTexte::lade(anwendung, Texte::sprache());
  QApplication::setQuitOnLastWindowClosed(true);
  Schriften::einrichten();
  Erscheinungen::setzeStandard(Erscheinungen::desSystems());
  // Every window's stock parts (a text field's focus frame and selection,
  // the caret) in the window's colours, not the platform's blue; the
  // pictures set the same palette on what they draw.
  QApplication::setPalette(Erscheinungen::palette(Erscheinungen::standard()));
  // The installed application icon; the brand mark where the theme lacks it
  // (a program run from the build tree).
  const QImage marke = Marke::bildGross();
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(QUENLAR_ANWENDUNG),
                                               marke.isNull() ? QIcon() : QIcon(QPixmap::fromImage(marke))));
}

int lauf(int argc, char** argv) {
  if (const auto grund = Anzeige::fehlt()) {
    std::fprintf(stderr, "✘ %s\n", grund->c_str());
    return 2;
  }
  QApplication anwendung(argc, argv);
  richteEin(anwendung);
  Hauptfenster fenster;
  fenster.resize(fenster.sizeHint());
  fenster.show();
  return anwendung.exec();
}

}  // namespace Fensterstart
