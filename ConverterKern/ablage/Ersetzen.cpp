// In-place replacement: the original into the backup, the result into its
// place.
#include "ConverterKern/ablage/Ersetzen.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "ConverterKern/ablage/AblageProbe.h"
#include "ConverterKern/ablage/Ordnernamen.h"
#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/allgemein/Sprache.h"
#include "ConverterKern/ablage/Verschieben.h"
#include "ConverterKern/audio/Tondatei.h"
#include "ConverterKern/auftrag/Auftrag.h"
#include "TovraneCore/Dateien.h"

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

}  // namespace

std::string neuerPlatz(const std::string& original, const std::string& ergebnis) {
  const std::string endung = Pfadteile::endung(Pfadteile::name(ergebnis));
  if (endung.empty()) return original;
  return Pfad::verbinde(Pfadteile::ohneName(original), Pfadteile::stamm(Pfadteile::name(original)) + "." + endung);
}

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
  // A byte-identical copy of the original in the backup is the one an
  // interrupted move across volumes left there: the original counts as
  // backed up. Anything else at that place is in the way.
  const bool schonGesichert = ::lstat(b.c_str(), &da) == 0 && Verschieben::gleicherInhalt(q, b);
  if (!schonGesichert && ::lstat(b.c_str(), &da) == 0) return abgelehnt(q, lok("ersetzen.sicherungBesetzt"), b);

  const std::string n = neuerPlatz(q, e);
  // Any other file at the new place is in the way -- also one whose name
  // differs from the original's only by case, which on a case-sensitive
  // file system is a file of its own.
  if (n != q && ::lstat(n.c_str(), &da) == 0 && !Dateien::gleicheDatei(da, original))
    return abgelehnt(q, lok("ersetzen.zielBesetzt"));

  std::vector<std::string> angelegt;  // backup folders made here, taken back when the original does not arrive
  try {
    Verschieben::ordnerAnlegen(Pfadteile::ohneName(b), &angelegt);
  } catch (const Verschieben::Fehler& f) {
    Verschieben::ordnerZurueck(angelegt);
    return abgelehnt(q, f.what());
  }
  try {
    if (schonGesichert) {
      // Complete that move: the original goes from its place.
      if (!Verschieben::vollendeDateiKopie(q, b)) throw Verschieben::Fehler(Verschieben::Fehler::Schritt::entfernen, errno ? errno : EBUSY, q, b);
    } else {
      Verschieben::verschiebe(q, b);
    }
  } catch (const Verschieben::Fehler& f) {
    // A complete copy whose source could not be removed: the original is
    // still in place, so the copy made here goes again.
    if (f.zielAngelegt() && ::unlink(b.c_str()) != 0) return abgelehnt(q, lok("einpflegen.kopieBleibt", f.what(), b), b);
    Verschieben::ordnerZurueck(angelegt);
    return abgelehnt(q, f.what());
  }

  if (AblageProbe::nachSicherung) AblageProbe::nachSicherung(b);

  try {
    Verschieben::verschiebe(e, n);
  } catch (const Verschieben::Fehler& f) {
    // The result could not take the place: the original goes back.
    try {
      Verschieben::verschiebe(b, q);
      Verschieben::ordnerZurueck(angelegt);
      return abgelehnt(q, f.what());
    } catch (const Verschieben::Fehler& zurueck) {
      if (zurueck.zielAngelegt()) return abgelehnt(q, f.what(), b);  // back in place; the backup holds a copy too
      return abgelehnt(e, lok("ersetzen.originalLiegt", f.what(), b), b);
    }
  }
  return Getauscht{n, b, std::nullopt};
}

namespace {

// The original in the backup of which the result `e` (lying in the library
// folder `ordner`) was made: the one file of the matching backup folder
// whose result would carry e's name, while neither the original's place nor
// the result's new place is taken. None when there is none or more than one.
std::optional<std::string> originalInDerSicherung(const std::string& e, const std::string& rel,
                                                  const std::string& sicherungswurzel,
                                                  const Auftrag::Einstellungen& einstellungen) {
  const std::string ordner = Pfadteile::ohneName(e);
  const std::string sicherungsordner = Pfad::verbinde(sicherungswurzel, Pfadteile::ohneName(rel));
  const std::optional<std::vector<std::string>> namen = Dateien::namen(sicherungsordner);
  if (!namen) return std::nullopt;
  std::optional<std::string> gefunden;
  for (const std::string& n : *namen) {
    if (n.empty() || n[0] == '.' || !Tondatei::formatVon(Pfadteile::endung(n))) continue;
    const std::string b = Pfad::verbinde(sicherungsordner, n);
    if (!Dateien::istDatei(b)) continue;
    Auftrag::Posten original{.pfad = b, .name = n, .absicht = Auftrag::Absicht::umrechnen};
    original.quelleVerlustbehaftet = Tondatei::istVerlustbehaftet(b);
    if (Auftrag::ergebnisName(Pfadteile::stamm(n), einstellungen, Auftrag::zielendung(original, b)) !=
        Pfadteile::name(e))
      continue;
    if (gefunden) return std::nullopt;  // two originals for one result: not ours to choose
    gefunden = b;
  }
  if (!gefunden) return std::nullopt;
  const std::string q = Pfad::verbinde(ordner, Pfadteile::name(*gefunden));
  const std::string n = neuerPlatz(q, e);
  if (Dateien::gibtEs(q) || Dateien::gibtEs(n)) return std::nullopt;
  return gefunden;
}

}  // namespace

std::optional<Getauscht> nachholen(const Auftrag::Posten& posten, const Auftrag::Einstellungen& einstellungen,
                                   const std::string& sicherungswurzel, const std::string& unterhalb) {
  using Auftrag::Absicht;
  // Only inside the library can a replacement have begun.
  const std::string ws = Pfad::standardisiert(unterhalb);
  const std::string praefix = ws == "/" ? "/" : ws + "/";
  const std::string qs = Pfad::standardisiert(posten.pfad);
  if (ws.empty() || qs.size() <= praefix.size() || qs.compare(0, praefix.size(), praefix) != 0) return std::nullopt;
  if (posten.absicht == Absicht::zielVorhanden) {
    // The original with its result beside it, not swapped.
    const std::optional<std::string> e = Auftrag::ergebnisDaneben(posten, einstellungen);
    if (!e) return std::nullopt;
    if (!Auftrag::ergebnisPlausibel(posten.pfad, *e)) return abgelehnt(posten.pfad, lok("ersetzen.unplausibel"));
    Auftrag::Posten mitErgebnis = posten;
    mitErgebnis.ergebnisPfad = *e;
    return tausche(mitErgebnis, sicherungswurzel, unterhalb);
  }
  if (posten.absicht != Absicht::bereitsUmgestimmt) return std::nullopt;
  // A result whose original already went into the backup.
  const std::string& e = posten.pfad;
  const std::optional<std::string> b = originalInDerSicherung(e, qs.substr(praefix.size()), sicherungswurzel, einstellungen);
  if (!b) return std::nullopt;
  if (!Auftrag::ergebnisPlausibel(*b, e)) return abgelehnt(e, lok("ersetzen.unplausibel"), *b);
  const std::string n = neuerPlatz(Pfad::verbinde(Pfadteile::ohneName(e), Pfadteile::name(*b)), e);
  try {
    Verschieben::verschiebe(e, n);
  } catch (const Verschieben::Fehler& f) {
    return abgelehnt(e, lok("ersetzen.originalLiegt", f.what(), *b), *b);
  }
  return Getauscht{n, *b, std::nullopt};
}

std::vector<std::pair<size_t, Getauscht>> holeNach(std::vector<Auftrag::Posten>& liste,
                                                   const Auftrag::Einstellungen& einstellungen,
                                                   const std::string& sicherungswurzel, const std::string& unterhalb,
                                                   const std::function<bool()>& abbrechen) {
  std::vector<std::pair<size_t, Getauscht>> getan;
  for (size_t i = 0; i < liste.size(); ++i) {
    if (abbrechen && abbrechen()) break;
    Auftrag::Posten& p = liste[i];
    std::optional<Getauscht> t = nachholen(p, einstellungen, sicherungswurzel, unterhalb);
    if (!t) continue;
    if (t->grund) {
      p.haengeBemerkungAn(*t->grund);
    } else {
      p.ergebnisPfad = t->ziel;
      p.haengeBemerkungAn(::lok("ersetzen.nachgeholt", t->sicherung.value_or("")));
    }
    getan.emplace_back(i, std::move(*t));
  }
  return getan;
}

}  // namespace Ersetzen
