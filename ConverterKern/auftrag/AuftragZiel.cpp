// Names and checks of results that the decision, the run and filing share:
// the result's name and location, name limits, and whether an intermediate
// is a usable conversion.
#include <sys/stat.h>

#include <cstdlib>

#include "ConverterKern/auftrag/Auftrag.h"
#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/audio/Tondatei.h"
#include "Etiketten/Metadaten.h"
#include "TovraneCore/Pfadteile.h"

namespace Auftrag {

bool nameZuLang(std::string_view name) { return name.size() > hoechsteNamenslaenge; }

std::string ergebnisName(std::string_view stamm, const Einstellungen& einstellungen, std::string_view endung) {
  std::string n(stamm);
  n += " (";
  n += zielAnzeigeImNamen(einstellungen);
  n += " Hz).";
  n += endung;
  return n;
}

std::string zielendung(const Posten& posten, const std::string& quellweg) {
  const std::string endung = Pfadteile::endung(Pfadteile::name(quellweg));
  if (posten.quelleVerlustbehaftet) return "flac";
  const std::string klein = Pfad::klein(endung);
  if (klein == "wav" || klein == "wave" || klein == "aif" || klein == "aiff") return "flac";
  return endung;
}

std::string zielFuer(const Posten& posten, const Einstellungen& einstellungen) {
  const std::string ordner = Pfadteile::ohneName(posten.pfad);
  const std::string name = ergebnisName(Pfadteile::stamm(Pfadteile::name(posten.pfad)), einstellungen,
                                        zielendung(posten, posten.pfad));
  return Pfad::verbinde(ordner, name);
}

std::optional<std::string> ergebnisDaneben(const Posten& posten, const Einstellungen& einstellungen) {
  const std::string e = zielFuer(posten, einstellungen);
  struct stat st {};
  if (::lstat(e.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !Metadaten::herkunft(e)) return std::nullopt;
  return e;
}

bool ergebnisPlausibel(const std::string& quelle, const std::string& ergebnis) {
  int64_t e = 0;
  try {
    e = Tondatei::kopf(ergebnis).laenge;
  } catch (...) {
    return false;
  }
  if (e <= 0) return false;
  try {
    const int64_t q = Tondatei::kopf(quelle).laenge;
    if (q > 0) {
      const int64_t erlaubt = q < 409600 ? 4096 : q / 100;
      if (std::llabs(e - q) > erlaubt) return false;
    }
  } catch (...) {
    // The source's header cannot be read: only the result's own checks count.
  }
  return Tondatei::endeLesbar(ergebnis);
}

}  // namespace Auftrag
