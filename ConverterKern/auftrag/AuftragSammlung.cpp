// The folder scan: every visible file with an extension below one or several
// roots, companions left out, each physical file once, sorted by path.
#include <sys/stat.h>

#include <algorithm>
#include <unordered_set>

#include "ConverterKern/auftrag/Auftrag.h"
#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/allgemein/Sprache.h"

namespace Auftrag {

const std::set<std::string, std::less<>>& begleitendeEndungen() {
  static const std::set<std::string, std::less<>> endungen = {
      "cue", "log", "accurip", "sfv", "md5", "ffp",                 // cue sheets, rip logs, checksums
      "m3u", "m3u8", "pls",                                          // playlists
      "nfo", "txt", "md", "pdf", "url", "xml", "json",               // texts and documents
      "jpg", "jpeg", "png", "gif", "webp", "bmp", "tif", "tiff",     // pictures
      "ds_store",                                                    // folder metadata
  };
  return endungen;
}

bool istStreudatei(std::string_view name) {
  const std::string klein = Pfad::klein(name);
  return klein == ".ds_store" || klein == "thumbs.db" || klein == "desktop.ini";
}

namespace {

void sortiereNachPfad(std::vector<Eintrag>& eintraege) {
  std::stable_sort(eintraege.begin(), eintraege.end(),
                   [](const Eintrag& a, const Eintrag& b) { return Pfad::schlichtVor(a.pfad, b.pfad); });
}

// Depth-first walk below one root folder. Folders and files are keyed by
// their resolved path, so a folder loop through a symbolic link ends and a
// file reachable under two names is taken once (under the name met first).
// `gesehen` may be shared between roots, so that overlapping roots do not
// yield one file twice.
// Folders in `meiden` (resolved paths) are not entered below the root.
std::vector<Eintrag> durchsuche(const std::string& wurzel, const Datenquelle& quelle,
                                std::vector<std::string>& unlesbar, std::unordered_set<std::string>& gesehen,
                                const std::unordered_set<std::string>& meiden = {}) {
  std::vector<std::string> stapel{wurzel};
  std::unordered_set<std::string> besuchteOrdner;
  std::vector<Eintrag> ergebnis;
  while (!stapel.empty()) {
    const std::string ordner = std::move(stapel.back());
    stapel.pop_back();
    const std::string echt = Pfad::aufgeloest(ordner);
    if (ordner != wurzel && meiden.count(echt)) continue;
    if (!besuchteOrdner.insert(echt).second) continue;
    std::vector<Eintrag> inhalt;
    try {
      inhalt = quelle.ordnerInhalt(ordner);
    } catch (...) {
      unlesbar.push_back(ordner);
      continue;
    }
    for (Eintrag& e : inhalt) {
      if (e.istOrdner) {
        stapel.push_back(e.pfad);
        continue;
      }
      const std::string endung = e.endung();
      if (endung.empty() || begleitendeEndungen().count(endung) || istStreudatei(e.name)) continue;
      if (!gesehen.insert(Pfad::aufgeloest(e.pfad)).second) continue;
      ergebnis.push_back(std::move(e));
    }
  }
  sortiereNachPfad(ergebnis);
  return ergebnis;
}

}  // namespace

std::vector<Eintrag> sammle(const std::string& ordner, const Datenquelle& quelle) {
  (void)quelle.ordnerInhalt(ordner);  // an unreadable root throws here
  std::vector<std::string> unlesbar;
  std::unordered_set<std::string> gesehen;
  return durchsuche(ordner, quelle, unlesbar, gesehen);
}

std::vector<Eintrag> sammle(const std::vector<std::string>& wurzeln, const Datenquelle& quelle) {
  return sammleGenau(wurzeln, quelle).eintraege;
}

Sammlung sammleGenau(const std::vector<std::string>& wurzeln, const Datenquelle& quelle,
                     const std::vector<std::string>& meiden) {
  Sammlung s;
  std::unordered_set<std::string> gemieden;
  for (const std::string& m : meiden) gemieden.insert(Pfad::aufgeloest(m));
  // Resolved paths of every file taken so far, over all roots: two roots
  // naming one folder (one of them through a symbolic link) must not give
  // two items for one file, since both would write the same result.
  std::unordered_set<std::string> gesehen;
  for (const std::string& wurzel : wurzeln) {
    struct stat st {};
    if (::stat(wurzel.c_str(), &st) != 0) {
      s.unlesbar.push_back(wurzel);
      s.wurzelUnlesbar = true;
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      std::vector<std::string> unlesbar;
      std::vector<Eintrag> gefunden = durchsuche(wurzel, quelle, unlesbar, gesehen, gemieden);
      if (!unlesbar.empty() && unlesbar.front() == wurzel) s.wurzelUnlesbar = true;
      s.unlesbar.insert(s.unlesbar.end(), unlesbar.begin(), unlesbar.end());
      for (Eintrag& e : gefunden) s.eintraege.push_back(std::move(e));
      continue;
    }
    // A file given as a root is taken whatever its extension, as long as it
    // has one.
    const std::string name = Pfadteile::name(wurzel);
    if (Pfadteile::endung(name).empty()) continue;
    if (!gesehen.insert(Pfad::aufgeloest(wurzel)).second) continue;
    std::optional<int64_t> groesse;
    struct stat eigen {};
    if (::lstat(wurzel.c_str(), &eigen) == 0) groesse = static_cast<int64_t>(eigen.st_size);
    s.eintraege.emplace_back(name, wurzel, false, groesse, std::nullopt);
  }
  sortiereNachPfad(s.eintraege);
  return s;
}

std::vector<Posten> fehlerposten(const std::vector<std::string>& unlesbar) {
  std::vector<Posten> aus;
  aus.reserve(unlesbar.size());
  for (const std::string& pfad : unlesbar) {
    const std::string name = Pfadteile::name(pfad);
    const std::string note = lok("fehler.ordnerUnlesbar", name);
    aus.push_back(Posten{.pfad = pfad, .name = name, .absicht = Absicht::fehler, .bemerkung = note, .grundbemerkung = note});
  }
  return aus;
}

bool istUnlesbarerOrdner(const Posten& posten) {
  return posten.absicht == Absicht::fehler && posten.format.empty() &&
         posten.grundbemerkung == lok("fehler.ordnerUnlesbar", posten.name);
}

Posten nichtGeprueft(const Eintrag& eintrag) {
  const std::string grund = lok("grund.nichtGeprueft");
  return Posten{
      .pfad = eintrag.pfad, .name = eintrag.name, .absicht = Absicht::fehler, .bemerkung = grund, .grundbemerkung = grund};
}

}  // namespace Auftrag
