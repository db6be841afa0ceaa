#include "QuenlarConverter/fenster/Fensterstart.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>

#include "QuenlarConverter/fenster/Hauptfenster.h"
#include "QuenlarConverter/fenster/plattform/Anzeige.h"
#include "QuenlarConverter/fenster/plattform/QtTexte.h"
#include "QuenlarVersion.h"
#include "TovraneCore/Texte.h"
#include "TovraneCore/Stil/Erscheinung.h"
#include "TovraneCore/Stil/Schriften.h"

// The window's icon, compiled in (fenstersymbol.qrc); a resource of a
// static library is registered by hand, from outside any namespace.
static void ladeFenstersymbol() { Q_INIT_RESOURCE(fenstersymbol); }

namespace Fensterstart {

namespace {

// The sizes of the window's own icon, in pixels.
constexpr int symbolgroessen[] = {16, 32, 48, 64, 128, 256};

}  // namespace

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
  // The installed application icon; where the icon theme lacks it (a program
  // run from the build tree, a copy moved elsewhere, a prefix outside
  // XDG_DATA_DIRS) the ring of the brand mark compiled into the program, as
  // the installed icon is cut from it, at the sizes a desktop's panels and
  // switchers ask for.
  ladeFenstersymbol();
  QIcon ring;
  for (const int seite : symbolgroessen) ring.addFile(QStringLiteral(":/fenstersymbol/%1.png").arg(seite));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(QUENLAR_ANWENDUNG), ring));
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
