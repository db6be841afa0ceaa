// quenlar-converter: every command-line tool is dispatched here, before
// anything else of the program exists.
#include <cstdlib>

#include "QuenlarConverter/kommandozeile/App.h"

int main(int argc, char** argv) { std::exit(QuenlarConverterApp::main(argc, argv)); }
