#pragma once
// A module's resources: its compiled-in text tables plus, when installed, a
// folder of further resource files (pictures, tables).
//
// Resource folders live under a root named "quenlar-converter", one
// sub-folder per module ("<root>/TovraneCore", "<root>/QuenlarConverter", ...).
// Roots are searched in this order, the first that holds the module's folder
// wins:
//   1. the install folder of the running program: <exe dir>/../share/quenlar-converter
//      (for a program in the build tree this is <build>/share/quenlar-converter,
//      where the build stages each module's ressourcen/ folder);
//   2. the configured install folder (<prefix>/share/quenlar-converter);
//   3. beside the executable: <exe dir>/quenlar-converter.
// A program run from the build tree (<build>/bin) finds its build's staged
// resources by the first rule; the program holds no path of the build.
// The texts never depend on that folder, so a lookup cannot fail at run time.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TovraneCore/Texte.h"

namespace Ressourcenordner {

inline constexpr std::string_view wurzelName = "quenlar-converter";

// Path of the running executable ("" when it cannot be told).
std::string programmPfad();
// The candidate roots for an executable at `programm`, in search order,
// without duplicates.
std::vector<std::string> kandidaten(const std::string& programm);
// The first root of `wurzeln` that holds a folder named `modul`: that folder.
std::optional<std::string> finde(const std::vector<std::string>& wurzeln, std::string_view modul);

}  // namespace Ressourcenordner

class Paket : public Texttabelle {
 public:
  // `modul` names the resource sub-folder; the folder is searched once, here.
  Paket(std::string modul, const TexteRoh& roh);
  Paket(std::string modul, const TexteRoh& roh, const std::vector<std::string>& wurzeln);

  const std::string& modul() const { return modul_; }
  // The module's resource folder, when one was found.
  const std::optional<std::string>& ordner() const { return ordner_; }
  // Path of the resource file `name` inside the folder, when it exists.
  std::optional<std::string> pfad(std::string_view name) const;
  // The languages in the order the user prefers them: the process language
  // first (when the tables hold it), then the others; empty without tables.
  std::vector<std::string> bevorzugteSprachen() const;

 private:
  std::string modul_;
  std::optional<std::string> ordner_;
};
