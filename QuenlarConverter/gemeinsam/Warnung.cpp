/*
 * Joins the installed-layout check to a cached text and a once-only write.
 */
#include "QuenlarConverter/gemeinsam/Warnung.h"

#include <unistd.h>

#include <mutex>

#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "QuenlarConverter/gemeinsam/plattform/Installation.h"
#include "TovraneCore/Dateien.h"

const std::string& warnungAusserhalbText() {
  // Looked up once, so later calls return the same text.
  static const std::string t = QuenlarConverter::lok("warnung.ausserhalb");
  return t;
}

void warneAusserhalbDesBuendels() {
  static std::once_flag einmal;
  // An installed run uses up the flag too, so the check is not repeated.
  std::call_once(einmal, [] {
    if (Installation::laeuftInstalliert()) return;
    const std::string& t = warnungAusserhalbText();
    (void)Dateien::schreibeGanz(STDERR_FILENO, t.data(), t.size());
  });
}
