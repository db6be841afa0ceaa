/*
 * Parses tab-separated text tables into one map per language, decides the process language and
 * prepares format strings for printf-style output. A lookup by key alone asks Texte::sprache(),
 * which prefers a forced language over the choice read from the environment. The forced language
 * is shared by all threads behind one mutex, while the tables are filled in the constructor and
 * read without a lock.
 */
#include "TovraneCore/Texte.h"

#include <cstdlib>
#include <initializer_list>
#include <mutex>

namespace {

// Consumes an escape as a pair, so two backslashes followed by n give a backslash and an n, not a
// line break. An unknown escape or a lone backslash at the end stays as it is.
std::string entschluesseln(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char c = s[i + 1];
      if (c == 'n') { out += '\n'; ++i; continue; }
      if (c == 't') { out += '\t'; ++i; continue; }
      if (c == '\\') { out += '\\'; ++i; continue; }
    }
    out += s[i];
  }
  return out;
}

std::string spracheAusUmgebung() {
  return Texte::spracheAus(std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                           std::getenv("LANG"));
}

// The first usable value decides: "de_AT.UTF-8:en" is cut to "de_AT.UTF-8" and gives "de", while
// "fr:de" gives "en" because entries after the colon are not looked at.
std::string spracheAusWerten(std::initializer_list<const char*> werte) {
  for (const char* v : werte) {
    if (!v || !*v) continue;
    std::string wert(v);
    if (auto doppel = wert.find(':'); doppel != std::string::npos) wert.resize(doppel);
    // Also skips "C.UTF-8" and the like, and a value such as ":de" whose first entry is empty.
    if (wert.empty() || wert == "C" || wert == "POSIX" || wert.rfind("C.", 0) == 0) continue;
    return wert.rfind("de", 0) == 0 ? "de" : "en";
  }
  return "de";
}

std::mutex& sprachSchloss() {
  static std::mutex m;
  return m;
}
std::string& gesetzteSprache() {
  static std::string s;
  return s;
}

}  // namespace

Texttabelle::Texttabelle(const TexteRoh& roh) {
  for (const auto& [sprache, inhalt] : roh) {
    // Creates the table even for empty contents, so hatSprache() is true for a language without a
    // single line. A language listed twice fills the same table.
    auto& tabelle = tabellen_[sprache];
    std::string_view rest(inhalt);
    while (!rest.empty()) {
      size_t ende = rest.find('\n');
      std::string_view zeile = rest.substr(0, ende);
      rest = ende == std::string_view::npos ? std::string_view{} : rest.substr(ende + 1);
      if (!zeile.empty() && zeile.back() == '\r') zeile.remove_suffix(1);
      if (zeile.empty() || zeile.front() == '#') continue;
      size_t tab = zeile.find('\t');
      if (tab == std::string_view::npos) continue;
      // Splits at the first tab, so later tabs belong to the text. With a duplicate key emplace
      // keeps the first line.
      tabelle.emplace(std::string(zeile.substr(0, tab)), entschluesseln(zeile.substr(tab + 1)));
    }
  }
}

// The pointer leads into the table itself and must not outlive it. An unknown language and an
// unknown key both give nullptr.
const std::string* Texttabelle::text(std::string_view sprache, std::string_view schluessel) const {
  auto t = tabellen_.find(sprache);
  if (t == tabellen_.end()) return nullptr;
  auto e = t->second.find(schluessel);
  return e == t->second.end() ? nullptr : &e->second;
}

std::string Texttabelle::text(std::string_view schluessel) const {
  if (const std::string* t = text(Texte::sprache(), schluessel)) return *t;
  return std::string(schluessel);
}

std::vector<std::string> Texttabelle::sprachen() const {
  std::vector<std::string> out;
  for (const auto& [s, _] : tabellen_) out.push_back(s);
  return out;  // std::map keeps byte order, which is plain order for ASCII codes
}

bool Texttabelle::hatSprache(std::string_view sprache) const {
  return tabellen_.find(sprache) != tabellen_.end();
}

namespace Texte {

const std::string& sprache() {
  static const std::string ausUmgebung = spracheAusUmgebung();
  std::lock_guard lock(sprachSchloss());
  // The caller gets a reference to this thread's own copy, which stays readable after the lock is
  // released while another thread sets a language. The next call on the same thread overwrites it.
  static thread_local std::string kopie;
  kopie = gesetzteSprache().empty() ? ausUmgebung : gesetzteSprache();
  return kopie;
}

std::string spracheAus(const char* language, const char* lcAll, const char* lcMessages, const char* lang) {
  return spracheAusWerten({language, lcAll, lcMessages, lang});
}

void setzeSprache(std::string_view s) {
  std::lock_guard lock(sprachSchloss());
  gesetzteSprache() = std::string(s);
}

std::string ersetzeObjektPlatzhalter(std::string_view format) {
  std::string out;
  out.reserve(format.size());
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      if (format[i + 1] == '@') { out += "%s"; ++i; continue; }
      // Taking "%%" as a pair keeps "%%@" a literal percent sign followed by "@". Otherwise its
      // second half would be read as "%@".
      if (format[i + 1] == '%') { out += "%%"; ++i; continue; }
    }
    out += format[i];
  }
  return out;
}

}  // namespace Texte
