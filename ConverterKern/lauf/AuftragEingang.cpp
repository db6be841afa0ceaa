// Emptying the inbox: finished entries to the done folder, empty ones away.
#include "ConverterKern/lauf/AuftragEingang.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <set>
#include <utility>

#include "ConverterKern/ablage/Einpflegen.h"
#include "ConverterKern/auftrag/Durchreise.h"
#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/allgemein/Sprache.h"
#include "ConverterKern/ablage/Verschieben.h"
#include "ConverterKern/lauf/AuftragReste.h"
#include "TovraneCore/Dateien.h"

namespace Auftrag {

namespace {

// Deeper than any real music folder; a chain of links ends here at the latest.
constexpr int tiefeHoechstens = 64;

// Clutter (".DS_Store", "Thumbs.db", "desktop.ini") that is a plain file.
bool istStreudateiIn(const std::string& ordner, const std::string& name) {
  if (!istStreudatei(name)) return false;
  struct stat st {};
  return ::lstat(Pfad::verbinde(ordner, name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool nurNochLeer(const std::string& pfad, std::set<std::pair<dev_t, ino_t>>& kette, int tiefe) {
  if (tiefe > tiefeHoechstens) return false;
  struct stat st {};
  if (::stat(pfad.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // A folder met again on the way down is a loop of links.
  const auto schluessel = std::make_pair(st.st_dev, st.st_ino);
  if (!kette.insert(schluessel).second) return false;
  bool leer = true;
  if (const auto namen = Dateien::namen(pfad)) {
    for (const std::string& n : *namen) {
      if (istStreudateiIn(pfad, n)) continue;
      if (!nurNochLeer(Pfad::verbinde(pfad, n), kette, tiefe + 1)) {
        leer = false;
        break;
      }
    }
  } else {
    leer = false;
  }
  kette.erase(schluessel);
  return leer;
}

// Removes what is empty, bottom-up: the litter files by name and the folders
// that are empty then. Never recursive removal: a file that arrived after
// the test keeps its folders. Links are left alone, and so are the folders
// that hold them.
void raeumeLeeres(const std::string& pfad) {
  struct stat st {};
  if (::lstat(pfad.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  if (const auto namen = Dateien::namen(pfad)) {
    for (const std::string& n : *namen) {
      const std::string kind = Pfad::verbinde(pfad, n);
      if (istStreudateiIn(pfad, n)) {
        ::unlink(kind.c_str());
        continue;
      }
      struct stat k {};
      if (::lstat(kind.c_str(), &k) == 0 && S_ISDIR(k.st_mode)) raeumeLeeres(kind);
    }
  }
  ::rmdir(pfad.c_str());
}

// The done folder holds a complete copy of the entry (file or folder): what
// an interrupted move across volumes leaves; the rest of the entry goes now.
bool schonUebertragen(const std::string& von, const std::string& ziel) {
  struct stat st {};
  if (::lstat(von.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) return Verschieben::vollendeOrdnerKopie(von, ziel);
  return Verschieben::vollendeDateiKopie(von, ziel);
}

// The folders of an entry (itself included) that hold a hidden file or
// partial folder of a run; links are not followed.
std::vector<std::string> ordnerMitZwischendateien(const std::string& eintrag) {
  std::vector<std::string> ordner;
  std::vector<std::pair<std::string, int>> stapel{{eintrag, 0}};
  while (!stapel.empty()) {
    auto [o, tiefe] = std::move(stapel.back());
    stapel.pop_back();
    const auto namen = Dateien::namen(o);
    if (!namen) continue;
    bool darin = false;
    for (const std::string& n : *namen) {
      const std::string kind = Pfad::verbinde(o, n);
      struct stat st {};
      if (::lstat(kind.c_str(), &st) != 0) continue;
      if (istZwischenname(n) || (S_ISDIR(st.st_mode) && istZwischenordner(n))) {
        darin = true;
      } else if (S_ISDIR(st.st_mode) && tiefe < tiefeHoechstens) {
        stapel.emplace_back(kind, tiefe + 1);
      }
    }
    if (darin) ordner.push_back(o);
  }
  return ordner;
}

// Leftovers of a run inside an entry never travel into the done folder:
// those nobody holds go now (counted in `weg`); false when nothing is left,
// true when a writer still holds one.
bool haeltZwischendateien(const std::string& eintrag, int& weg) {
  struct stat st {};
  if (::lstat(eintrag.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  const std::vector<std::string> ordner = ordnerMitZwischendateien(eintrag);
  if (ordner.empty()) return false;
  weg += raeumeReste({}, std::chrono::system_clock::now(), ordner);
  return !ordnerMitZwischendateien(eintrag).empty();
}

// Whether a regular file of the entry (itself included; links are not
// followed) is locked by another run: its result, stored and not yet filed.
bool haeltGesperrte(const std::string& eintrag) {
  std::vector<std::pair<std::string, int>> stapel{{eintrag, 0}};
  while (!stapel.empty()) {
    auto [o, tiefe] = std::move(stapel.back());
    stapel.pop_back();
    struct stat st {};
    if (::lstat(o.c_str(), &st) != 0) continue;
    if (S_ISREG(st.st_mode)) {
      if (Dateien::gesperrt(o)) return true;
      continue;
    }
    if (!S_ISDIR(st.st_mode) || tiefe >= tiefeHoechstens) continue;
    if (const auto namen = Dateien::namen(o))
      for (const std::string& n : *namen) stapel.emplace_back(Pfad::verbinde(o, n), tiefe + 1);
  }
  return false;
}

// Why an entry with these items is not finished: the folders in it that
// could not be read, and the tracks not finished, counted among its tracks;
// none when everything is finished.
std::optional<std::string> nichtFertig(const std::vector<const Posten*>& gruppe,
                                       const std::optional<std::string>& sammlung) {
  std::vector<const Posten*> ordner, offen;
  int stuecke = 0;
  for (const Posten* p : gruppe) {
    if (istUnlesbarerOrdner(*p)) {
      ordner.push_back(p);
      continue;
    }
    ++stuecke;
    if (!istFertig(*p, sammlung)) offen.push_back(p);
  }
  std::vector<std::string> teile;
  if (ordner.size() == 1) teile.push_back(lok("eingang.ordnerUnlesbar", ordner.front()->name));
  if (ordner.size() > 1)
    teile.push_back(lok("eingang.ordnerUnlesbarMehr", static_cast<int>(ordner.size()), ordner.front()->name));
  if (!offen.empty())
    teile.push_back(lok(offen.size() == 1 ? "eingang.nichtFertigEins" : "eingang.nichtFertig",
                        static_cast<int>(offen.size()), stuecke, offen.front()->name));
  if (teile.empty()) return std::nullopt;
  std::string grund = teile.front();
  for (size_t i = 1; i < teile.size(); ++i) grund += " " + teile[i];
  return grund;
}

}  // namespace

bool istFertig(const Posten& posten, const std::optional<std::string>& sammlung) {
  switch (posten.absicht) {
    case Absicht::zielVorhanden:
      // Its target was there already; a result another run left beside it,
      // which this run took up, is finished once it lies in the library.
      if (!posten.ergebnisPfad || !sammlung || sammlung->empty()) return true;
      [[fallthrough]];
    case Absicht::umrechnen:
    case Absicht::schonAmZiel:
    case Absicht::sprache:
    case Absicht::unsicher:
    case Absicht::bereitsUmgestimmt: {
      if (!sammlung || sammlung->empty() || !posten.ergebnisPfad) return false;
      const std::string e = Pfad::standardisiert(*posten.ergebnisPfad);
      const std::string s = Pfad::standardisiert(*sammlung);
      // A track of a playlist folder is filed into the playlists folder
      // beside the library.
      if (e != s && !Pfad::liegtUnter(e, s) && !Pfad::liegtUnter(e, Einpflegen::listenwurzel(s)))
        return false;
      struct stat st {};
      return ::stat(posten.ergebnisPfad->c_str(), &st) == 0;
    }
    default: return false;
  }
}

bool nurNochLeer(const std::string& pfad) {
  std::set<std::pair<dev_t, ino_t>> kette;
  return nurNochLeer(pfad, kette, 0);
}

std::vector<Geraeumt> leereEingang(const std::vector<Posten>& posten, const std::string& eingang,
                                   const std::string& nach, const std::optional<std::string>& sammlung,
                                   int* resteWeg) {
  int weg = 0;
  const std::string es = Pfad::standardisiert(eingang);
  Durchreise::markiere(eingang, sammlung);

  std::map<std::string, std::vector<const Posten*>> gruppen;
  for (const Posten& p : posten) {
    const std::string ps = Pfad::standardisiert(p.pfad);
    if (es.empty() || !Pfad::liegtUnter(ps, es)) continue;
    const std::string rest = ps.substr(es == "/" ? 1 : es.size() + 1);
    std::string name;
    size_t start = 0;
    while (start <= rest.size()) {
      const size_t ende = rest.find('/', start);
      const std::string teil = rest.substr(start, ende == std::string::npos ? std::string::npos : ende - start);
      if (!teil.empty()) {
        name = teil;
        break;
      }
      if (ende == std::string::npos) break;
      start = ende + 1;
    }
    if (name.empty()) name = rest;
    gruppen[name].push_back(&p);
  }
  std::vector<std::string> namen;
  for (const auto& [n, _] : gruppen) namen.push_back(n);
  std::stable_sort(namen.begin(), namen.end(), [](const std::string& a, const std::string& b) { return Pfad::schlichtVor(a, b); });

  std::vector<Geraeumt> protokoll;
  for (const std::string& name : namen) {
    const std::vector<const Posten*>& gruppe = gruppen[name];
    const std::string von = Pfad::verbinde(eingang, name);
    const std::string ziel = Pfad::verbinde(nach, name);
    struct stat st {};
    // Nothing of the entry is left in the inbox: every file of it was filed
    // (moved into the library), or another run over the same inbox moved it
    // to the done folder. Nothing stays, so nothing is reported.
    if (::lstat(von.c_str(), &st) != 0 && errno == ENOENT) continue;
    // Another run still files from it: it stays for that run (or a later one).
    if (haeltGesperrte(von)) {
      protokoll.push_back(Geraeumt{von, ziel, lok("eingang.andererLauf"), true});
      continue;
    }
    if (std::optional<std::string> grund = nichtFertig(gruppe, sammlung)) {
      protokoll.push_back(Geraeumt{von, ziel, std::move(grund), true});
      continue;
    }
    if (nurNochLeer(von)) {
      raeumeLeeres(von);
      continue;
    }
    if (haeltZwischendateien(von, weg)) {
      protokoll.push_back(Geraeumt{von, ziel, lok("eingang.zwischendateien"), true});
      continue;
    }
    if (::lstat(ziel.c_str(), &st) == 0) {
      if (schonUebertragen(von, ziel)) {
        protokoll.push_back(Geraeumt{von, ziel, std::nullopt});
      } else {
        protokoll.push_back(Geraeumt{von, ziel, lok("eingang.dortSchon")});
      }
      continue;
    }
    try {
      Verschieben::ordnerAnlegen(nach);
      Durchreise::markiere(nach, sammlung);
      Verschieben::verschiebe(von, ziel);
      protokoll.push_back(Geraeumt{von, ziel, std::nullopt});
    } catch (const Verschieben::Fehler& f) {
      // Gone from the inbox meanwhile (another run over the same inbox
      // moved it): nothing is left to move, as above.
      if (::lstat(von.c_str(), &st) != 0 && errno == ENOENT) continue;
      protokoll.push_back(Geraeumt{von, ziel, std::string(f.what())});
    }
  }

  if (const auto alle = Dateien::namen(eingang)) {
    for (const std::string& n : *alle) {
      const std::string kind = Pfad::verbinde(eingang, n);
      struct stat st {};
      if (::stat(kind.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && nurNochLeer(kind)) raeumeLeeres(kind);
    }
  }
  if (resteWeg) *resteWeg = weg;
  return protokoll;
}

}  // namespace Auftrag
