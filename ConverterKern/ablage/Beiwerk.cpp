// Companion pictures follow their albums into the library.
#include "ConverterKern/ablage/Beiwerk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/allgemein/Sprache.h"
#include "ConverterKern/ablage/Verschieben.h"
#include "TovraneCore/Pfadteile.h"

namespace Einpflegen {

const std::vector<std::string>& bildnamen() {
  static const std::vector<std::string> namen{"cover",  "folder",      "front",     "album",        "albumart",
                                              "front cover", "cover art", "albumartsmall", "coverart"};
  return namen;
}

const std::vector<std::string>& beiwerknamen() {
  static const std::vector<std::string> namen{"back",   "rueckseite", "rückseite", "back cover", "backcover", "disc",
                                              "disk",   "cd",         "media",     "matrix",     "booklet",   "beiheft",
                                              "inlay",  "inside",     "artist",    "band"};
  return namen;
}

const std::vector<std::string>& bildendungen() {
  static const std::vector<std::string> endungen{"jpg", "jpeg", "png", "webp"};
  return endungen;
}

const std::set<std::string, std::less<>>& beiwerk() {
  // Built once, on the first call: 9 cover names and 16 companion names, each with 4 extensions,
  // give 100 entries.
  static const std::set<std::string, std::less<>> alle = [] {
    std::set<std::string, std::less<>> s;
    for (const auto* liste : {&bildnamen(), &beiwerknamen()})
      for (const std::string& n : *liste)
        for (const std::string& e : bildendungen()) s.insert(n + "." + e);
    return s;
  }();
  return alle;
}

namespace {
std::mutex vorgabeSchloss;
std::string vorgabe = "folder";

// The extension lower-cased ("" when there is none).
std::string endungKlein(std::string_view name) { return Pfad::klein(Pfadteile::endung(name)); }

bool istBildendung(const std::string& endung) {
  const auto& e = bildendungen();
  return std::find(e.begin(), e.end(), endung) != e.end();
}

// The set covers plain names with a picture extension; istBeiwerk adds numbered companion names
// and other extensions. Cover names get no such leniency: "cover 2.jpg" is unknown.
bool bekannterName(const std::string& name) { return beiwerk().count(Pfad::klein(name)) > 0 || istBeiwerk(name); }
}  // namespace

std::string bildVorgabe() {
  std::lock_guard<std::mutex> halt(vorgabeSchloss);
  // The copy is made while the lock is held, so no caller keeps a reference into the guarded
  // string.
  return vorgabe;
}

void setzeBildVorgabe(std::string name) {
  std::lock_guard<std::mutex> halt(vorgabeSchloss);
  vorgabe = std::move(name);
}

bool istBeiwerk(std::string_view name) {
  std::string s = Pfad::klein(Pfadteile::stamm(name));
  // A trailing number with the separators before it: "Booklet 2", "cd_1".
  size_t ende = s.size();
  while (ende > 0 && s[ende - 1] >= '0' && s[ende - 1] <= '9') --ende;
  // Separators go only when digits went first: "cd_1" becomes "cd", but "cd_" stays and matches
  // nothing. A stem of digits alone shrinks to the empty string, which is in no list.
  if (ende < s.size()) {
    while (ende > 0 && (s[ende - 1] == ' ' || s[ende - 1] == '_' || s[ende - 1] == '-')) --ende;
    s.erase(ende);
  }
  size_t a = 0;
  size_t b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  s = s.substr(a, b - a);
  const auto& namen = beiwerknamen();
  return std::find(namen.begin(), namen.end(), s) != namen.end();
}

std::optional<std::string> fremdesBild(const std::vector<std::string>& inhalt) {
  // This needs a pass of its own, because a known name anywhere in the listing rules out the lone
  // picture, even one that comes later or is no picture, such as "cd.log".
  for (const std::string& n : inhalt)
    if (bekannterName(n)) return std::nullopt;
  std::optional<std::string> einziges;
  int anzahl = 0;
  for (const std::string& n : inhalt) {
    if (!istBildendung(endungKlein(n))) continue;
    ++anzahl;
    einziges = n;
  }
  // With two or more unknown pictures nothing tells which is the cover, so none is chosen.
  if (anzahl == 1) return einziges;
  return std::nullopt;
}

std::vector<Mitgenommen> beiwerkNachziehen(const std::vector<Auftrag::Posten>& posten) {
  const auto schlicht = [](const std::string& a, const std::string& b) { return Pfad::schlichtVor(a, b); };
  // Source folder to the set of its target folders. Ten tracks going from one folder to the same
  // target leave one entry, so each picture is tried there once.
  std::map<std::string, std::set<std::string, decltype(schlicht)>, decltype(schlicht)> ziele(schlicht);
  for (const Auftrag::Posten& p : posten) {
    if (!p.ergebnisPfad) continue;
    const std::string s = Pfadteile::ohneName(p.pfad);
    const std::string t = Pfadteile::ohneName(*p.ergebnisPfad);
    // Results beside their sources already have the pictures next to them.
    if (s == t) continue;
    // The set needs the comparator when it is created; for a source folder already present,
    // try_emplace keeps the existing set and the target is added to it.
    ziele.try_emplace(s, schlicht).first->second.insert(t);
  }

  std::vector<Mitgenommen> protokoll;
  for (const auto& [s, zielordner] : ziele) {
    // A bare file name has an empty folder part, which opendir would reject; it means the current
    // directory.
    DIR* d = ::opendir(s.empty() ? "." : s.c_str());
    if (!d) continue;
    std::vector<std::string> namen;
    while (struct dirent* e = ::readdir(d)) {
      // Copied at once, since the next readdir may overwrite the entry.
      const std::string n = e->d_name;
      if (n.empty() || n[0] == '.') continue;  // hidden entries never take part
      namen.push_back(n);
    }
    ::closedir(d);

    std::vector<std::string> wahl;
    // Both tests are needed: bekannterName alone would also accept "cd.log".
    for (const std::string& n : namen)
      if (istBildendung(endungKlein(n)) && bekannterName(n)) wahl.push_back(n);
    std::sort(wahl.begin(), wahl.end(), schlicht);
    std::vector<std::pair<std::string, std::string>> kopien;  // source name, target name
    for (const std::string& n : wahl) kopien.emplace_back(n, n);
    // A value comes back only when no name is known, so wahl is empty then and this is the sole
    // copy. With the initial default, a lone "scan.PNG" arrives as "folder.png".
    if (const std::optional<std::string> fremd = fremdesBild(namen))
      kopien.emplace_back(*fremd, bildVorgabe() + "." + endungKlein(*fremd));

    for (const auto& [quellname, zielname] : kopien) {
      const std::string von = Pfad::verbinde(s, quellname);
      for (const std::string& t : zielordner) {
        const std::string nach = Pfad::verbinde(t, zielname);
        struct stat st {};
        // lstat also sees a dangling symbolic link, so that counts as occupied too. When two
        // source folders share a target, the first in order supplies the picture and the later one
        // gets this record.
        if (::lstat(nach.c_str(), &st) == 0) {
          protokoll.push_back(Mitgenommen{von, nach, lok("beiwerk.dortSchon")});
          continue;
        }
        try {
          Verschieben::kopiere(von, nach);
          protokoll.push_back(Mitgenommen{von, nach, std::nullopt});
        } catch (const Verschieben::Fehler& f) {
          // A failed copy becomes a record carrying the error's text, and the remaining targets
          // and pictures are still tried.
          protokoll.push_back(Mitgenommen{von, nach, std::string(f.what())});
        }
      }
    }
  }
  return protokoll;
}

}  // namespace Einpflegen
