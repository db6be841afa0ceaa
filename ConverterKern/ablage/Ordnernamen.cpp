// Names of the program's own folders and the folders a run must be able to
// write.
#include "ConverterKern/ablage/Ordnernamen.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/allgemein/Sprache.h"
#include "TovraneCore/Dateien.h"

namespace Ordnernamen {

const Paar wiedergabelisten{"Wiedergabelisten", "Playlists"};
const Paar berichte{"QUENLAR-Berichte", "QUENLAR Reports"};
const Paar labellogos{"Labellogos", "Label logos"};
// waehle adds no separator, so the space at the end here, and the one at the start of `erledigt`,
// is part of the name: "Originale vor " and "432" give "Originale vor 432".
const Paar sicherung{"Originale vor ", "Originals before "};
const Paar erledigt{" erledigt", " done"};

std::string sprache() {
  const std::vector<std::string> bevorzugt = Sprachen::bevorzugt();
  if (bevorzugt.empty()) return "de";
  return bevorzugt.front();
}

std::string waehle(const Paar& paar, const std::string& in, std::string_view vorne, std::string_view hinten,
                   const std::optional<std::string>& sprache) {
  const std::string deutsch = std::string(vorne) + paar.deutsch + std::string(hinten);
  const std::string englisch = std::string(vorne) + paar.englisch + std::string(hinten);
  // An existing folder outranks the language, so a change of language does not split the contents
  // over two folders. If both exist, the German one wins.
  if (Dateien::istOrdner(Pfad::verbinde(in, deutsch))) return deutsch;
  if (Dateien::istOrdner(Pfad::verbinde(in, englisch))) return englisch;
  const std::string code = sprache ? *sprache : Ordnernamen::sprache();
  // Tests the start of the code only: "de" and "de-AT" choose German, anything else English.
  return code.rfind("de", 0) == 0 ? deutsch : englisch;
}

std::string aeussereBasis(const std::string& sammlung) {
  const std::string p = Pfadteile::ohneName(Pfad::standardisiert(sammlung));
  const std::string g = Pfadteile::ohneName(p);
  // For "/m/musik/sammlung", `p` is "/m/musik" and `g` is "/m". For "/musik/sammlung" nothing
  // usable lies above "/musik", so `p` is the answer.
  if (!g.empty() && g != "/") {
    struct stat st {};
    if (::stat(g.c_str(), &st) != 0) return g;  // not there (yet): it will be created
    // A folder that exists but is not writable falls through to `p`.
    if (::access(g.c_str(), W_OK) == 0) return g;
  }
  return p;
}

}  // namespace Ordnernamen

namespace Ablage {

std::vector<std::string> noetigeFreigaben(const std::optional<std::string>& sammlung,
                                          const std::optional<std::string>& eingang,
                                          const std::optional<std::string>& erledigt, bool einsortieren,
                                          bool ersetzen, bool eingangLeeren) {
  std::vector<std::string> liste;
  auto fuegeHinzu = [&liste](const std::string& ordner) {
    const std::string s = Pfad::standardisiert(ordner);
    // Neither the root nor a bare relative "." is ever asked for.
    if (s.empty() || s == "/" || s == ".") return;
    if (std::find(liste.begin(), liste.end(), s) != liste.end()) return;
    liste.push_back(s);
  };
  // If library and inbox share a parent, as "/m/a" and "/m/b" do, "/m" is listed once.
  if ((einsortieren || ersetzen) && sammlung) fuegeHinzu(Pfadteile::ohneName(Pfad::standardisiert(*sammlung)));
  // With `erledigt` given, the inbox's parent is not requested.
  if (eingangLeeren && !erledigt && eingang) fuegeHinzu(Pfadteile::ohneName(Pfad::standardisiert(*eingang)));
  return liste;
}

}  // namespace Ablage
