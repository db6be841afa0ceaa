// Playlist folders: recognising them, their root beside the library, and the
// position of each track, with a process-wide cache of position tables.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <unordered_map>

#include "ConverterKern/ablage/AblageProbe.h"
#include "ConverterKern/auftrag/Auftrag.h"
#include "ConverterKern/ablage/Einpflegen.h"
#include "ConverterKern/ablage/Ordnernamen.h"
#include "ConverterKern/allgemein/Pfad.h"

namespace Einpflegen {

const std::vector<std::string>& listenMarken() {
  static const std::vector<std::string> marken = {"wiedergabeliste", "playliste", "playlist"};
  return marken;
}

std::optional<std::string> listenordner(const std::string& von) {
  const std::string ordner = Pfadteile::name(Pfadteile::ohneName(von));
  if (ordner.empty() || ordner == "/") return std::nullopt;
  const std::string klein = Pfad::klein(ordner);
  for (const std::string& marke : listenMarken())
    if (klein.find(marke) != std::string::npos) return ordner;
  return std::nullopt;
}

std::string listenwurzel(const std::string& neben, const std::optional<std::string>& sprache) {
  const std::string eltern = Pfadteile::ohneName(neben);
  return Pfad::verbinde(eltern, Ordnernamen::waehle(Ordnernamen::wiedergabelisten, eltern, "", "", sprache));
}

std::optional<int64_t> listenplatz(std::string_view name) {
  // The leading run of characters that are numbers in the Unicode sense;
  // only a run of ASCII digits reads as a number.
  const auto* b = reinterpret_cast<const uint8_t*>(name.data());
  const int32_t n = static_cast<int32_t>(std::min<size_t>(name.size(), INT32_MAX));
  int32_t i = 0;
  bool nurZiffern = true;
  while (i < n) {
    const int32_t vorher = i;
    UChar32 c;
    U8_NEXT(b, i, n, c);
    if (c < 0) {
      i = vorher;
      break;
    }
    const int8_t art = u_charType(c);
    if (art != U_DECIMAL_DIGIT_NUMBER && art != U_LETTER_NUMBER && art != U_OTHER_NUMBER) {
      i = vorher;
      break;
    }
    if (c < '0' || c > '9') nurZiffern = false;
  }
  if (i == 0 || !nurZiffern) return std::nullopt;
  int64_t wert = 0;
  for (int32_t k = 0; k < i; ++k) {
    const int ziffer = name[static_cast<size_t>(k)] - '0';
    if (wert > (INT64_MAX - ziffer) / 10) return std::nullopt;
    wert = wert * 10 + ziffer;
  }
  return wert;
}

namespace {

struct Speicher {
  std::mutex schloss;  // guards tabellen; never held while the disk is read
  std::unordered_map<std::string, std::map<std::string, int64_t>> tabellen;
};

Speicher& platzSpeicher() {
  static Speicher s;
  return s;
}

bool nimmtTeil(const std::string& name) {
  if (name.empty() || name[0] == '.' || Auftrag::istStreudatei(name)) return false;
  const std::string endung = Pfad::klein(Pfadteile::endung(name));
  return !Auftrag::begleitendeEndungen().count(endung);
}

std::optional<std::chrono::system_clock::time_point> erstellt(int dfd, const std::string& name) {
  struct statx sx {};
  if (::statx(dfd, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) != 0) return std::nullopt;
  if (!(sx.stx_mask & STATX_BTIME)) return std::nullopt;
  using namespace std::chrono;
  return system_clock::time_point(
      duration_cast<system_clock::duration>(seconds(sx.stx_btime.tv_sec) + nanoseconds(sx.stx_btime.tv_nsec)));
}

// The stem of the source whose result beside it `name` would be: "4 E
// (432 Hz).flac" gives "4 E"; none for a name of another form.
std::optional<std::string> quellstammVon(const std::string& name) {
  const std::string stamm = Pfadteile::stamm(name);
  constexpr std::string_view hinten = " Hz)";
  if (stamm.size() <= hinten.size() || stamm.compare(stamm.size() - hinten.size(), hinten.size(), hinten) != 0)
    return std::nullopt;
  const size_t auf = stamm.rfind(" (");
  if (auf == std::string::npos || auf == 0) return std::nullopt;
  return stamm.substr(0, auf);
}

// The names as the user left the folder: without the results a run writes
// beside their sources (and moves away when filing), so that the positions
// are the same before, during and after a run.
std::vector<std::string> ohneErgebnisse(std::vector<std::string> namen) {
  std::set<std::string> staemme;
  for (const std::string& n : namen) staemme.insert(Pfadteile::stamm(n));
  std::erase_if(namen, [&](const std::string& n) {
    const std::optional<std::string> quelle = quellstammVon(n);
    return quelle && staemme.count(*quelle);
  });
  return namen;
}

}  // namespace

std::map<std::string, int64_t> listenplaetzeAus(const std::vector<std::string>& namen,
                                               const std::vector<std::optional<std::chrono::system_clock::time_point>>& erstellt) {
  std::map<std::string, int64_t> nummern;
  bool alleVerschieden = true;
  std::set<int64_t> gesehen;
  for (const std::string& n : namen) {
    if (const auto z = listenplatz(n)) {
      nummern[n] = *z;
      if (!gesehen.insert(*z).second) alleVerschieden = false;
    }
  }
  if (alleVerschieden && nummern.size() == namen.size()) return nummern;

  // Numbers repeat or are missing: the order of creation may tell the
  // playlist order, when every name has a distinct creation time and at
  // least four fifths of the numbers agree with it.
  if (erstellt.size() != namen.size() || namen.empty()) return nummern;
  std::vector<std::pair<std::chrono::system_clock::time_point, size_t>> folge;
  for (size_t i = 0; i < namen.size(); ++i) {
    if (!erstellt[i]) return nummern;
    folge.emplace_back(*erstellt[i], i);
  }
  std::sort(folge.begin(), folge.end());
  for (size_t i = 1; i < folge.size(); ++i)
    if (folge[i].first == folge[i - 1].first) return nummern;
  std::map<std::string, int64_t> rang;
  size_t einig = 0;
  for (size_t r = 0; r < folge.size(); ++r) {
    const std::string& n = namen[folge[r].second];
    rang[n] = static_cast<int64_t>(r + 1);
    const auto it = nummern.find(n);
    if (it != nummern.end() && it->second == static_cast<int64_t>(r + 1)) ++einig;
  }
  if (5 * einig < 4 * namen.size()) return nummern;
  return rang;
}

std::map<std::string, int64_t> listenplaetze(const std::string& ordner) {
  std::vector<std::string> namen;
  std::vector<std::optional<std::chrono::system_clock::time_point>> daten;
  DIR* d = ::opendir(ordner.empty() ? "." : ordner.c_str());
  if (d) {
    while (struct dirent* e = ::readdir(d)) {
      std::string n(e->d_name);
      if (nimmtTeil(n)) namen.push_back(std::move(n));
    }
  }
  namen = ohneErgebnisse(std::move(namen));
  std::vector<std::string> sortiert = namen;
  std::sort(sortiert.begin(), sortiert.end(), [](const std::string& a, const std::string& b) { return Pfad::schlichtVor(a, b); });
  std::string schluessel = ordner + "|";
  for (size_t i = 0; i < sortiert.size(); ++i) {
    if (i > 0) schluessel += '|';
    schluessel += sortiert[i];
  }
  Speicher& s = platzSpeicher();
  {
    std::lock_guard<std::mutex> sperre(s.schloss);
    const auto it = s.tabellen.find(schluessel);
    if (it != s.tabellen.end()) {
      if (d) ::closedir(d);
      return it->second;
    }
  }
  if (d) {
    const int dfd = ::dirfd(d);
    for (const std::string& n : namen)
      daten.push_back(AblageProbe::erstelltAm ? AblageProbe::erstelltAm(ordner, n) : erstellt(dfd, n));
    ::closedir(d);
  }
  std::map<std::string, int64_t> tabelle = listenplaetzeAus(namen, daten);
  std::lock_guard<std::mutex> sperre(s.schloss);
  s.tabellen[schluessel] = tabelle;
  return tabelle;
}

std::optional<int64_t> listenplatzFuer(const std::string& pfad) {
  const std::string name = Pfadteile::name(pfad);
  const std::map<std::string, int64_t> tabelle = listenplaetze(Pfadteile::ohneName(pfad));
  if (const auto it = tabelle.find(name); it != tabelle.end()) return it->second;
  return listenplatz(name);
}

}  // namespace Einpflegen

namespace AblageProbe {
std::function<std::optional<std::chrono::system_clock::time_point>(const std::string&, const std::string&)> erstelltAm;
}  // namespace AblageProbe
