// quenlar-converter: every command-line tool is dispatched here, before
// anything else of the program exists; without an option the window starts.
#include <cstdlib>

#include "QuenlarConverter/fenster/Fensterstart.h"
#include "QuenlarConverter/kommandozeile/App.h"

int main(int argc, char** argv) {
  std::exit(QuenlarConverterApp::main(argc, argv, [argc, argv] { return Fensterstart::lauf(argc, argv); }));
}
