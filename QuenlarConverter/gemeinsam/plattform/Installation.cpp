/*
 * Decides from the executable's real path whether its prefix is an installed layout: the marker
 * must exist, and no sign of a build folder may.
 */
#include "QuenlarConverter/gemeinsam/plattform/Installation.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "TovraneCore/Paket.h"
#include "QuenlarVersion.h"
#include "TovraneCore/Pfadteile.h"
#include "TovraneCore/Dateien.h"

namespace Installation {

namespace {

// A path that cannot be resolved comes back unchanged.
std::string echt(const std::string& p) {
  char puffer[PATH_MAX];
  if (::realpath(p.c_str(), puffer)) return puffer;
  return p;
}

}  // namespace

bool istInstalliert(const std::string& programm, const std::string& bauordner) {
  if (programm.empty()) return false;
  // Links are resolved first: /usr/bin/x linking to /opt/q/bin/x gives the prefix /opt/q.
  const std::string bin = Pfadteile::ordner(echt(programm));
  const std::string praefix = Pfadteile::ordner(bin);
  const std::string wurzel = praefix + "/share/" + std::string(Ressourcenordner::wurzelName);
  if (!Dateien::istDatei(wurzel + "/" + std::string(markenName))) return false;
  if (Dateien::gibtEs(praefix + "/CMakeCache.txt")) return false;
  if (!bauordner.empty() && echt(praefix) == echt(bauordner)) return false;
  return true;
}

// The empty build folder skips the last comparison in istInstalliert.
bool laeuftInstalliert() { return istInstalliert(Ressourcenordner::programmPfad(), ""); }

}  // namespace Installation
