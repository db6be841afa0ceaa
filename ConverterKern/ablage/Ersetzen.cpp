// In-place replacement: the original into the backup, the result into its
// place.
#include "ConverterKern/ablage/Ersetzen.h"

#include <sys/stat.h>
#include <unistd.h>

#include "ConverterKern/ablage/AblageProbe.h"
#include "ConverterKern/ablage/Ordnernamen.h"
#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/allgemein/Sprache.h"
#include "ConverterKern/ablage/Verschieben.h"

namespace AblageProbe {
std::function<void(const std::string& sicherung)> nachSicherung;
}  // namespace AblageProbe

namespace Ersetzen {

const std::string sicherungsPraefix = "Originale vor ";

const std::vector<std::string>& sicherungsPraefixe() {
  static const std::vector<std::string> praefixe = Ordnernamen::sicherung.beide();
  return praefixe;
}

std::string sicherungswurzel(const std::string& neben, const std::string& zielAnzeige,
                             const std::optional<std::string>& sprache) {
  const std::string basis = Ordnernamen::aeussereBasis(neben);
  // The target display becomes part of one folder name: a "/" in it must
  // not send the backup somewhere else.
  const std::string name =
      Ordnernamen::waehle(Ordnernamen::sicherung, basis, "", Auftrag::alsNamensteil(zielAnzeige), sprache);
  return Pfad::verbinde(basis, name);
}

namespace {

Getauscht abgelehnt(const std::string& ziel, std::string grund, std::optional<std::string> sicherung = std::nullopt) {
  return Getauscht{ziel, std::move(sicherung), std::move(grund)};
}

bool gleicheDatei(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

std::optional<Getauscht> tausche(const Auftrag::Posten& posten, const std::string& sicherungswurzel,
                                 const std::string& unterhalb) {
  if (!posten.ergebnisPfad) return std::nullopt;
  const std::string& e = *posten.ergebnisPfad;
  const std::string& q = posten.pfad;

  struct stat ergebnis {};
  if (::stat(e.c_str(), &ergebnis) != 0) return abgelehnt(q, lok("ersetzen.keinErgebnis"));
  if (Pfadteile::ohneName(q) != Pfadteile::ohneName(e)) return abgelehnt(q, lok("ersetzen.nichtDaneben"));

  const std::string qs = Pfad::standardisiert(q);
  const std::string ws = Pfad::standardisiert(unterhalb);
  const std::string praefix = ws == "/" ? "/" : ws + "/";
  if (ws.empty() || qs.size() <= praefix.size() || qs.compare(0, praefix.size(), praefix) != 0)
    return abgelehnt(q, lok("ersetzen.nichtInSammlung"));

  // Only a regular file is ever displaced; a link or a folder at the
  // original's place stays as it is.
  struct stat original {};
  if (::lstat(q.c_str(), &original) != 0)
    return abgelehnt(q, Verschieben::Fehler(Verschieben::Fehler::Schritt::pruefen, errno, q, "").what());
  if (!S_ISREG(original.st_mode)) return abgelehnt(q, lok("ersetzen.keineDatei"));

  const std::string b = Pfad::verbinde(sicherungswurzel, qs.substr(praefix.size()));
  struct stat da {};
  if (::lstat(b.c_str(), &da) == 0) return abgelehnt(q, lok("ersetzen.sicherungBesetzt"), b);

  const std::string qName = Pfadteile::name(q);
  const std::string eEndung = Pfadteile::endung(Pfadteile::name(e));
  const std::string n = eEndung.empty() ? q : Pfad::verbinde(Pfadteile::ohneName(q), Pfadteile::stamm(qName) + "." + eEndung);
  // Any other file at the new place is in the way -- also one whose name
  // differs from the original's only by case, which on a case-sensitive
  // file system is a file of its own.
  if (n != q && ::lstat(n.c_str(), &da) == 0 && !gleicheDatei(da, original))
    return abgelehnt(q, lok("ersetzen.zielBesetzt"));

  try {
    Verschieben::ordnerAnlegen(Pfadteile::ohneName(b));
  } catch (const Verschieben::Fehler& f) {
    return abgelehnt(q, f.what());
  }
  try {
    Verschieben::verschiebe(q, b);
  } catch (const Verschieben::Fehler& f) {
    // A complete copy whose source could not be removed: the original is
    // still in place, so the copy made here goes again.
    if (f.zielAngelegt() && ::unlink(b.c_str()) != 0) return abgelehnt(q, lok("einpflegen.kopieBleibt", f.what(), b), b);
    return abgelehnt(q, f.what());
  }

  if (AblageProbe::nachSicherung) AblageProbe::nachSicherung(b);

  try {
    Verschieben::verschiebe(e, n);
  } catch (const Verschieben::Fehler& f) {
    // The result could not take the place: the original goes back.
    try {
      Verschieben::verschiebe(b, q);
      return abgelehnt(q, f.what());
    } catch (const Verschieben::Fehler& zurueck) {
      if (zurueck.zielAngelegt()) return abgelehnt(q, f.what(), b);  // back in place; the backup holds a copy too
      return abgelehnt(e, lok("ersetzen.originalLiegt", f.what(), b), b);
    }
  }
  return Getauscht{n, b, std::nullopt};
}

}  // namespace Ersetzen
