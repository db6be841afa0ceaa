/*
 * Finds a module's resource folder on disk and gives out paths inside it, on top of the text
 * tables Paket inherits from Texttabelle. The short constructor derives the candidate roots from
 * the running program's location; the longer one takes them from the caller. The folder is looked
 * up once during construction, and pfad() builds on that result.
 */
#include "TovraneCore/Paket.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "QuenlarVersion.h"
#include "TovraneCore/Pfadteile.h"
#include "TovraneCore/Dateien.h"

namespace Ressourcenordner {

std::string programmPfad() {
  std::string puffer(4096, '\0');
  // readlink writes no terminating zero and returns the length, so the buffer is cut to it below.
  // On failure the path is empty, and kandidaten() leaves out the entries beside the program.
  ssize_t n = ::readlink("/proc/self/exe", puffer.data(), puffer.size() - 1);
  if (n <= 0) return {};
  puffer.resize(static_cast<size_t>(n));
  return puffer;
}

std::vector<std::string> kandidaten(const std::string& programm) {
  const std::string wurzel(wurzelName);
  std::vector<std::string> out;
  // Order is priority, so a repeated root keeps its first, higher place.
  auto dazu = [&](const std::string& p) {
    if (p.empty()) return;
    std::string g = Pfadteile::geglaettet(p);
    if (std::find(out.begin(), out.end(), g) == out.end()) out.push_back(g);
  };
  const std::string exeOrdner = programm.empty() ? std::string() : Pfadteile::ordner(programm);
  if (!exeOrdner.empty()) dazu(exeOrdner + "/../share/" + wurzel);
  dazu(QUENLAR_INSTALL_DATADIR);
  if (!exeOrdner.empty()) dazu(exeOrdner + "/" + wurzel);
  return out;
}

std::optional<std::string> finde(const std::vector<std::string>& wurzeln, std::string_view modul) {
  // The name must be a single path component, or the result could lie outside the root.
  if (modul.empty() || modul.find('/') != std::string_view::npos || modul == "." || modul == "..") {
    return std::nullopt;
  }
  for (const auto& w : wurzeln) {
    std::string kandidat = w + "/" + std::string(modul);
    if (Dateien::istOrdner(kandidat)) return kandidat;
  }
  return std::nullopt;
}

}  // namespace Ressourcenordner

Paket::Paket(std::string modul, const TexteRoh& roh)
    : Paket(std::move(modul), roh, Ressourcenordner::kandidaten(Ressourcenordner::programmPfad())) {}

// `ordner_` is looked up with the member `modul_`, as the parameter has been moved from; `modul_`
// must therefore be declared before it in the class.
Paket::Paket(std::string modul, const TexteRoh& roh, const std::vector<std::string>& wurzeln)
    : Texttabelle(roh), modul_(std::move(modul)), ordner_(Ressourcenordner::finde(wurzeln, modul_)) {}

std::optional<std::string> Paket::pfad(std::string_view name) const {
  if (!ordner_ || name.empty() || name.front() == '/') return std::nullopt;
  // A resource name never climbs out of the module's folder.
  std::string_view rest = name;
  while (!rest.empty()) {
    size_t ende = rest.find('/');
    std::string_view teil = rest.substr(0, ende);
    // Whole components are compared: "a/../b" is refused, "a..b" is allowed.
    if (teil == "..") return std::nullopt;
    rest = ende == std::string_view::npos ? std::string_view{} : rest.substr(ende + 1);
  }
  std::string p = *ordner_ + "/" + std::string(name);
  if (!Dateien::istDatei(p) && !Dateien::istOrdner(p)) return std::nullopt;
  return p;
}

std::vector<std::string> Paket::bevorzugteSprachen() const {
  std::vector<std::string> alle = sprachen();
  const std::string& jetzt = Texte::sprache();
  auto it = std::find(alle.begin(), alle.end(), jetzt);
  // Moves only the current language to the front: de, en, fr with en current becomes en, de, fr.
  // If it has no table, the order stays.
  if (it != alle.end()) std::rotate(alle.begin(), it, it + 1);
  return alle;
}
