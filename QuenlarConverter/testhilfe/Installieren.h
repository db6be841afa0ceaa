#pragma once
// Installing the build into a prefix as `cmake --install` does, for the
// tests, from a build folder of their own: cmake writes the install manifest
// (the list uninstalling goes by) into the folder the install runs from, and
// the build folder's install_manifest.txt belongs to the user's own last
// install. The tests' folder holds a copy of the build's install script that
// writes the manifest there instead; everything else it installs is the
// build's.
#include <optional>
#include <regex>
#include <string>

#include "Testhilfe/Testhilfe.h"

namespace installtest {

// The manifest of an install made from `eigenerBau`.
inline std::string manifest(const std::string& eigenerBau) { return eigenerBau + "/install_manifest.txt"; }

#ifdef QUENLAR_CMAKE
// Installs the build in `bauordner` into `praefix` from the folder
// `eigenerBau` (made when missing; empty: a temporary one, removed again),
// which then holds the manifest. False, with cmake's output (or what went
// wrong before it ran) in `protokoll`, when that fails.
inline bool installiere(const std::string& bauordner, const std::string& praefix, std::string* protokoll,
                        const std::string& eigenerBau = {}) {
  std::optional<testhilfe::TempOrdner> vorlaeufig;
  std::string bau = eigenerBau;
  if (bau.empty()) {
    vorlaeufig.emplace("quenlar-installbau");
    bau = vorlaeufig->pfad();
  }
  const std::string skript = testhilfe::liesText(bauordner + "/cmake_install.cmake");
  // The one line of the script that names the manifest's folder.
  static const std::regex zeile(R"re(file\(WRITE "[^"]*/\$\{CMAKE_INSTALL_MANIFEST\}")re");
  const auto treffer = std::distance(std::sregex_iterator(skript.begin(), skript.end(), zeile), std::sregex_iterator());
  if (treffer != 1) {
    if (protokoll) *protokoll = bauordner + "/cmake_install.cmake: expected one line writing the manifest, found " +
                                std::to_string(treffer);
    return false;
  }
  std::smatch m;
  std::regex_search(skript, m, zeile);
  const std::string eigenes = m.prefix().str() + "file(WRITE \"" + bau + "/${CMAKE_INSTALL_MANIFEST}\"" + m.suffix().str();
  testhilfe::schreibeText(bau + "/cmake_install.cmake", eigenes);
  return testhilfe::fuehreAus(testhilfe::zitiere(QUENLAR_CMAKE) + " --install " + testhilfe::zitiere(bau) +
                                  " --prefix " + testhilfe::zitiere(praefix),
                              protokoll) == 0;
}
#endif

}  // namespace installtest
