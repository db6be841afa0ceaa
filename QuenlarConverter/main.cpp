// quenlar-converter: every command-line tool is dispatched here, before
// anything else of the program exists; without an option the window starts.
// The window pictures ("--abbild", "--abbild-store") are drawn by the window
// part, with their lines through the command line's output. A write past the
// process's file-size limit fails like one on a full disk instead of ending
// the process.
#include <cstdlib>

#include "QuenlarConverter/fenster/Fensterstart.h"
#include "QuenlarConverter/fenster/abbild/Abbild.h"
#include "QuenlarConverter/gemeinsam/plattform/Dateigrenze.h"
#include "QuenlarConverter/kommandozeile/App.h"
#include "QuenlarConverter/kommandozeile/Ausgabe.h"

int main(int argc, char** argv) {
  Dateigrenze::ohneSignal();
  const Abbild::Ausgaben ausgaben{Ausgabe::ausZeile, Ausgabe::fehlerZeile};
  const QuenlarConverterApp::Fenster fenster{
      .oeffnen = [argc, argv] { return Fensterstart::lauf(argc, argv); },
      .abbild = [&ausgaben](const std::string& ordner) { return Abbild::schreibe(ordner, ausgaben); },
      .abbildStore = [&ausgaben](const std::string& ordner) { return Abbild::schreibeStore(ordner, ausgaben); },
  };
  std::exit(QuenlarConverterApp::main(argc, argv, fenster));
}
