#include "QuenlarConverter/gemeinsam/Warnung.h"

#include <unistd.h>

#include <mutex>

#include "QuenlarConverter/gemeinsam/plattform/Installation.h"
#include "TovraneCore/Dateien.h"

const std::string& warnungAusserhalbText() {
  static const std::string t =
      "ACHTUNG: Dieser Lauf kommt NICHT aus einer Installation (cmake --install).\n"
      "         Bilder und Tabellen des Programms kommen dann aus dem Bauordner\n"
      "         oder fehlen; Texte, Sprache und Version sind einkompiliert und\n"
      "         stimmen trotzdem. Was hier herauskommt, zeigt den Stand dieses\n"
      "         Bauordners, nicht unbedingt das, was ein installiertes Programm tut.\n"
      "         Richtig:  cmake --install <bauordner> --prefix <präfix>, dann\n"
      "                   <präfix>/bin/quenlar-converter ...\n";
  return t;
}

void warneAusserhalbDesBuendels() {
  static std::once_flag einmal;
  std::call_once(einmal, [] {
    if (Installation::laeuftInstalliert()) return;
    const std::string& t = warnungAusserhalbText();
    (void)Dateien::schreibeGanz(STDERR_FILENO, t.data(), t.size());
  });
}
