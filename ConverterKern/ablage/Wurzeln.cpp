// The roots of a run made absolute once, and the settings refused before
// anything changes.
#include "ConverterKern/ablage/Wurzeln.h"

#include <sys/stat.h>

#include <algorithm>

#include "ConverterKern/ablage/Einpflegen.h"
#include "ConverterKern/ablage/Ersetzen.h"
#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/allgemein/Schrift.h"
#include "ConverterKern/allgemein/Sprache.h"
#include "ConverterKern/auftrag/Auftrag.h"
#include "TovraneCore/Dateien.h"

namespace Ablage {

namespace {

// A source given as a link to a file keeps its name: its result goes beside
// the link, where the user looks for it. Every other root is resolved whole.
std::string alsQuelle(const std::string& pfad) {
  struct stat st {};
  if (::lstat(pfad.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && !Dateien::istOrdner(pfad))
    return Pfad::verbinde(Pfad::aufgeloest(Pfadteile::ohneName(Pfad::standardisiert(pfad))), Pfadteile::name(Pfad::standardisiert(pfad)));
  return Pfad::aufgeloest(pfad);
}

void normalisiere(std::optional<std::string>& pfad) {
  if (pfad) pfad = Pfad::aufgeloest(*pfad);
}

// The same folder, or one inside the other (`a` in `b`), after resolving.
bool gleich(const std::string& a, const std::string& b) { return a == b; }
bool innen(const std::string& a, const std::string& b) { return Pfad::liegtUnter(a, b); }

std::string zeige(const std::string& pfad) { return Schrift::sichtbar(pfad); }

// A library must exist: a mistyped one would be created and filled.
std::optional<std::string> keinOrdner(const std::optional<std::string>& sammlung) {
  if (!sammlung || Dateien::istOrdner(*sammlung)) return std::nullopt;
  return lok("wurzel.sammlungFehlt", zeige(*sammlung));
}

std::optional<std::string> sicherungInSammlung(const std::optional<std::string>& sammlung,
                                               const std::optional<std::string>& sicherung) {
  if (!sammlung || !sicherung) return std::nullopt;
  if (gleich(*sicherung, *sammlung) || innen(*sicherung, *sammlung))
    return lok("wurzel.sicherungInSammlung", zeige(*sicherung), zeige(*sammlung));
  if (innen(*sammlung, *sicherung)) return lok("wurzel.sammlungInSicherung", zeige(*sammlung), zeige(*sicherung));
  return std::nullopt;
}

std::optional<std::string> erledigtImEingang(const std::optional<std::string>& eingang,
                                             const std::optional<std::string>& erledigt) {
  if (!eingang || !erledigt) return std::nullopt;
  if (gleich(*erledigt, *eingang) || innen(*erledigt, *eingang))
    return lok("wurzel.erledigtImEingang", zeige(*erledigt), zeige(*eingang));
  return std::nullopt;
}

// The originals moved out of the inbox would sit among the library's results.
std::optional<std::string> erledigtInSammlung(const std::optional<std::string>& sammlung,
                                              const std::optional<std::string>& eingang,
                                              const std::optional<std::string>& erledigt) {
  if (!sammlung || !eingang || !erledigt) return std::nullopt;
  if (gleich(*erledigt, *sammlung) || innen(*erledigt, *sammlung))
    return lok("wurzel.erledigtInSammlung", zeige(*erledigt), zeige(*sammlung));
  return std::nullopt;
}

// Emptying the inbox would carry a library in it (or around it) away. Case
// is ignored here: refusing a folder that merely looks alike is harmless.
std::optional<std::string> sammlungImEingang(const std::optional<std::string>& sammlung,
                                             const std::optional<std::string>& eingang,
                                             const std::optional<std::string>& erledigt) {
  if (!sammlung || !eingang || !erledigt) return std::nullopt;
  if (!Pfad::gleicherOrt(*sammlung, *eingang) && !Pfad::liegtUnterOhneFall(*sammlung, *eingang) &&
      !Pfad::liegtUnterOhneFall(*eingang, *sammlung))
    return std::nullopt;
  return lok("wurzel.sammlungImEingang", zeige(*sammlung), zeige(*eingang));
}

}  // namespace

Wurzelpruefung pruefeWurzeln(Wurzeln w) {
  for (std::string& q : w.quellen) q = alsQuelle(q);
  normalisiere(w.sammlung);
  normalisiere(w.ersetzenIn);
  normalisiere(w.sicherung);
  normalisiere(w.eingang);
  normalisiere(w.erledigt);

  Wurzelpruefung p;
  if (w.zielName) p.nein = Auftrag::pruefeZielName(*w.zielName);
  if (!p.nein && w.sammlung && w.muster) p.nein = Einpflegen::pruefeMuster(*w.muster);
  if (!p.nein) p.nein = keinOrdner(w.sammlung);
  if (!p.nein) p.nein = keinOrdner(w.ersetzenIn);
  if (!p.nein) p.nein = sicherungInSammlung(w.ersetzenIn, w.sicherung);
  // Without a backup root of its own the originals go beside the library:
  // a library named like that folder, or inside it, is its own backup.
  if (!p.nein && w.ersetzenIn && !w.sicherung && w.zielAnzeige)
    p.nein = sicherungInSammlung(w.ersetzenIn, Pfad::aufgeloest(Ersetzen::sicherungswurzel(*w.ersetzenIn, *w.zielAnzeige)));
  if (!p.nein) p.nein = erledigtImEingang(w.eingang, w.erledigt);
  if (!p.nein) p.nein = sammlungImEingang(w.sammlung, w.eingang, w.erledigt);
  if (!p.nein) p.nein = erledigtInSammlung(w.sammlung ? w.sammlung : w.ersetzenIn, w.eingang, w.erledigt);
  p.wurzeln = std::move(w);
  return p;
}

std::vector<std::string> sicherungswurzeln(const Wurzeln& w, const std::string& zielAnzeige) {
  std::vector<std::string> aus;
  const auto dazu = [&aus](const std::string& o) {
    if (std::find(aus.begin(), aus.end(), o) == aus.end()) aus.push_back(o);
  };
  if (w.sicherung) {
    dazu(*w.sicherung);
  } else if (w.ersetzenIn) {
    dazu(Ersetzen::sicherungswurzel(*w.ersetzenIn, zielAnzeige));
  }
  if (w.sammlung) dazu(Ersetzen::sicherungswurzel(*w.sammlung, zielAnzeige));
  return aus;
}

}  // namespace Ablage
