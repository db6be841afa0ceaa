// Every key that the code looks up with a literal must have a text in both
// the German and the English table of its module, and the two texts must
// take the same printf conversions; otherwise a user sees a bare key or a
// text that swallows its arguments.
#include <fmt/args.h>
#include <fmt/printf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "QuenlarConverter/tests/Quelltexte.h"
#include "Testhilfe/Testhilfe.h"
#include "TovraneCore/Texte.h"

// Raw text tables of four modules are parsed into maps by language and key, and the first two
// tests share them. One scans source text for literal lookups and asks the tables for each key
// found; the other pairs the German and English entries of a key and compares the printf
// conversions read from them. Missing keys and mismatches are gathered in a stream and fail one
// expectation at the end, so a single run shows the whole list. The scanner and the conversion
// reader are hand-written parsers, so the last test feeds them fixed strings.
const TexteRoh& converterKernTexteRoh();
const TexteRoh& etikettenTexteRoh();
const TexteRoh& tovraneCoreTexteRoh();
const TexteRoh& quenlarConverterTexteRoh();

namespace fs = std::filesystem;

namespace {

// Module folder names are appended to this root, and reported places are relative to it.
const std::string quelle = std::string(QUENLAR_TEST_DIR) + "/../..";

// key -> text per language; duplicates with differing texts noted.
struct Tabellen {
  std::map<std::string, std::map<std::string, std::string>> texte;  // sprache -> key -> text
  // Entries read "de: a.b". A key repeated with the same text is not noted.
  std::vector<std::string> widersprueche;
};

// Each line is a key, a tab and a text. The first tab splits, so the text may hold further tabs;
// empty lines, "#" lines and lines without a tab are skipped.
Tabellen lies(const TexteRoh& roh) {
  Tabellen t;
  for (const auto& [sprache, inhalt] : roh) {
    auto& tab = t.texte[sprache];
    std::istringstream zeilen(inhalt);
    std::string zeile;
    while (std::getline(zeilen, zeile)) {
      if (!zeile.empty() && zeile.back() == '\r') zeile.pop_back();
      if (zeile.empty() || zeile[0] == '#') continue;
      auto tab_ = zeile.find('\t');
      if (tab_ == std::string::npos) continue;
      std::string key = zeile.substr(0, tab_), text = zeile.substr(tab_ + 1);
      // emplace keeps the first text of a repeated key. "a.b" with "Eins" and later "Zwei" stays
      // "Eins" and adds one entry to widersprueche.
      auto [it, neu] = tab.emplace(key, text);
      if (!neu && it->second != text) t.widersprueche.push_back(sprache + ": " + key);
    }
  }
  return t;
}

struct Modul {
  const char* name;
  const TexteRoh& (*roh)();
};
// The names serve both as table keys and as the qualifiers found in front of a lookup, so they
// must match the namespace and folder spelling exactly.
const Modul module[] = {
    {"ConverterKern", &converterKernTexteRoh},
    {"Etiketten", &etikettenTexteRoh},
    {"TovraneCore", &tovraneCoreTexteRoh},
    {"QuenlarConverter", &quenlarConverterTexteRoh},
};

const std::map<std::string, Tabellen>& alleTabellen() {
  // Built on the first call and kept for the rest of the run, so the references handed out stay
  // valid.
  static const std::map<std::string, Tabellen> m = [] {
    std::map<std::string, Tabellen> out;
    for (const auto& mod : module) out[mod.name] = lies(mod.roh());
    return out;
  }();
  return m;
}

// Tells keys from other literals: a lower-case first letter, at least one dot, and otherwise only
// letters, digits and dots. "a.b" passes, "KEIN" does not.
bool istSchluessel(const std::string& s) {
  if (s.empty() || !std::islower(static_cast<unsigned char>(s[0])) || s.find('.') == std::string::npos) return false;
  // A trailing dot marks a prefix that is completed at run time; such keys are covered by familien
  // instead.
  if (s.back() == '.') return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.'; });
}

bool bezeichnerZeichen(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

struct Fund {
  std::string key;
  std::string qualifizierer;  // "Etiketten", "TovraneCore", ... or "" for a plain call
  std::string ort;            // file:line
  std::string funktion;       // "lok" or "text"
};

// Calls NAME("key" ...) in `text`, with the namespace qualifier in front.
void suche(const std::string& text, const std::string& datei, const std::string& name, std::vector<Fund>& out) {
  for (size_t pos = text.find(name); pos != std::string::npos; pos = text.find(name, pos + 1)) {
    // Without this, "blok(" would count as a call of "lok". A longer name such as "lokal(" drops
    // out below, because only spaces may stand before the parenthesis.
    if (pos > 0 && bezeichnerZeichen(text[pos - 1])) continue;
    size_t i = pos + name.size();
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= text.size() || text[i] != '(') continue;
    ++i;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= text.size() || text[i] != '"') continue;
    // Escapes are not interpreted. A literal with an escaped quote ends early, but the backslash
    // left in it makes istSchluessel refuse it.
    size_t ende = text.find('"', i + 1);
    if (ende == std::string::npos) continue;
    std::string key = text.substr(i + 1, ende - i - 1);
    if (!istSchluessel(key)) continue;
    std::string qual;
    // Only the innermost qualifier is taken. For "Etiketten::lok" the name is found at 11, the
    // walk runs back from 9 to 0, and the nine letters between are the qualifier.
    if (pos >= 2 && text.compare(pos - 2, 2, "::") == 0) {
      size_t a = pos - 2;
      while (a > 0 && bezeichnerZeichen(text[a - 1])) --a;
      qual = text.substr(a, pos - 2 - a);
    }
    const auto zeile = 1 + std::count(text.begin(), text.begin() + static_cast<long>(pos), '\n');
    out.push_back({key, qual, datei + ":" + std::to_string(zeile), name});
  }
}

// Sources of one module folder, without tests, fuzz targets and benchmarks.
std::vector<fs::path> quellen(const std::string& ordner) {
  const fs::path wurzel = fs::path(quelle) / ordner;
  if (!fs::exists(wurzel)) return {};
  return quelltexte::unter(wurzel);
}

// The conversions of a printf-style text, in argument order, each without
// its position ("%2$@" and "%@" both give "@").
std::vector<std::string> umwandlungen(const std::string& f, bool& falsch) {
  std::vector<std::pair<int, std::string>> liste;
  int naechste = 1;
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') continue;
    // "%%" prints a percent sign and takes no argument, so both characters are passed over.
    if (i + 1 < f.size() && f[i + 1] == '%') {
      ++i;
      continue;
    }
    size_t j = i + 1;
    int position = 0;
    size_t k = j;
    while (k < f.size() && std::isdigit(static_cast<unsigned char>(f[k]))) ++k;
    // Digits are an argument position only when "$" follows. In "%5.2f" they are a width, so j
    // stays in front of them and the result keeps "5.2f".
    if (k > j && k < f.size() && f[k] == '$') {
      position = std::stoi(f.substr(j, k - j));
      j = k + 1;
    }
    size_t anfang = j;
    while (j < f.size() && std::string_view("-+ #0'").find(f[j]) != std::string_view::npos) ++j;
    while (j < f.size() && (std::isdigit(static_cast<unsigned char>(f[j])) || f[j] == '.')) ++j;
    while (j < f.size() && std::string_view("hlLqjzt").find(f[j]) != std::string_view::npos) ++j;
    // Reached by a lone "%" at the end, an unknown letter, or a "*" width. The flag is only ever
    // set here, so callers must clear it before reuse.
    if (j >= f.size() || std::string_view("diouxXeEfFgGaAcs@").find(f[j]) == std::string_view::npos) {
      falsch = true;
      return {};
    }
    // Conversions without a position are numbered in order of appearance. "%2$@ vor %1$d" yields
    // (2, "@") and (1, "d"), which the sort turns into "d", "@".
    liste.push_back({position ? position : naechste++, f.substr(anfang, j - anfang + 1)});
    i = j;
  }
  std::stable_sort(liste.begin(), liste.end(), [](auto& a, auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (auto& [_, s] : liste) out.push_back(s);
  return out;
}

// Fills the conversions with values of their type: the engine must accept it.
bool formatierbar(const std::string& text, const std::vector<std::string>& umw) {
  fmt::dynamic_format_arg_store<fmt::printf_context> args;
  for (const auto& u : umw) {
    const char c = u.back();
    // The last letter alone picks the sample value: an int here, a double for floating-point
    // letters, a string for "s" and "@".
    if (std::string_view("diouxXc").find(c) != std::string_view::npos) {
      args.push_back(1);
    } else if (std::string_view("eEfFgGaA").find(c) != std::string_view::npos) {
      args.push_back(1.5);
    } else {
      args.push_back(std::string("s"));
    }
  }
  // "%@" is not printf syntax, so the text goes through ersetzeObjektPlatzhalter first. fmt throws
  // when an argument is missing or does not suit its conversion, and that becomes false.
  try {
    (void)fmt::vsprintf(fmt::string_view(Texte::ersetzeObjektPlatzhalter(text)), args);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Keys made at run time from a literal prefix; checked as soon as the
// module's code holds the prefix literal.
struct Familie {
  const char* modul;
  const char* praefix;
  std::vector<const char*> endungen;
};
// The endings are listed by hand; one that the code adds later is checked only once it is entered
// here.
const Familie familien[] = {
    {"ConverterKern", "absicht.",
     {"umrechnen", "schonAmZiel", "ausgenommen", "sprache", "unsicher", "keinTon", "bereitsUmgestimmt",
      "formatUnbekannt", "zielVorhanden", "fehler"}},
};

// Returns "de", "en", "de, en", or an empty string when both texts exist. An unknown module makes
// at() throw, so callers must pass one that has a table.
std::string fehltIn(const std::string& modul, const std::string& key) {
  const auto& t = alleTabellen().at(modul).texte;
  std::string out;
  for (const char* sprache : {"de", "en"}) {
    auto s = t.find(sprache);
    if (s == t.end() || !s->second.count(key)) out += out.empty() ? sprache : std::string(", ") + sprache;
  }
  return out;
}

}  // namespace

TEST(Textschluessel, JederVerwendeteSchluesselSteht) {
  std::vector<Fund> funde;
  std::map<std::string, std::string> modulTexte;  // module -> all its code, for the families
  // TovraneCore is not scanned itself, but its table is loaded, so lookups qualified with its name
  // in these three folders are still checked.
  for (const char* ordner : {"ConverterKern", "Etiketten", "QuenlarConverter"}) {
    for (const auto& p : quellen(ordner)) {
      const std::string text = testhilfe::liesText(p);
      const std::string rel = fs::relative(p, quelle).string();
      modulTexte[ordner] += text;
      std::vector<Fund> hier;
      suche(text, rel, "lok", hier);
      // The tags module's FLAC side reaches its lookup through Metadaten::text.
      if (std::string(ordner) == "Etiketten") suche(text, rel, "text", hier);
      for (auto& f : hier) {
        // An unqualified call belongs to the module whose folder holds it.
        if (f.qualifizierer.empty() || f.qualifizierer == "Metadaten") f.qualifizierer = ordner;
        funde.push_back(f);
      }
    }
  }
  // With a wrong root path nothing would be scanned and the test would pass without checking a
  // single key.
  ASSERT_FALSE(funde.empty()) << "no lookups found below " << quelle;
  for (const auto& fam : familien) {
    if (modulTexte[fam.modul].find(std::string("\"") + fam.praefix + "\"") == std::string::npos) continue;
    for (const char* e : fam.endungen) {
      funde.push_back({std::string(fam.praefix) + e, fam.modul, std::string("\"") + fam.praefix + "\" + …", "lok"});
    }
  }

  std::set<std::string> gemeldet;
  std::ostringstream fehlend;
  int zahl = 0;
  for (const auto& f : funde) {
    std::string modul = f.qualifizierer;
    if (!alleTabellen().count(modul)) continue;  // some other lookup named lok
    std::string fehlt = fehltIn(modul, f.key);
    // The program's own code may also use the converter core's keys.
    if (!fehlt.empty() && modul == "QuenlarConverter" && fehltIn("ConverterKern", f.key).empty()) fehlt.clear();
    // A missing key is reported once per module, with the first place that uses it; insert refuses
    // the repeats.
    if (fehlt.empty() || !gemeldet.insert(modul + "/" + f.key).second) continue;
    ++zahl;
    fehlend << "  " << modul << ": \"" << f.key << "\" missing in " << fehlt << "  (used at " << f.ort << ")\n";
  }
  EXPECT_EQ(zahl, 0) << zahl << " key(s) without text; add them to <Module>/texte/de.<area>.tsv and en.<area>.tsv:\n"
                     << fehlend.str();
}

TEST(Textschluessel, DeutschUndEnglischPassenZueinander) {
  std::ostringstream probleme;
  int zahl = 0;
  for (const auto& mod : module) {
    const Tabellen& t = alleTabellen().at(mod.name);
    for (const auto& w : t.widersprueche) {
      ++zahl;
      probleme << "  " << mod.name << ": key defined twice with different texts: " << w << "\n";
    }
    // A language that is absent altogether counts as an empty table, so each key of the other one
    // is reported below.
    const auto de = t.texte.count("de") ? t.texte.at("de") : std::map<std::string, std::string>{};
    const auto en = t.texte.count("en") ? t.texte.at("en") : std::map<std::string, std::string>{};
    std::set<std::string> keys;
    for (auto& [k, _] : de) keys.insert(k);
    for (auto& [k, _] : en) keys.insert(k);
    for (const auto& k : keys) {
      auto d = de.find(k), e = en.find(k);
      if (d == de.end() || e == en.end()) {
        ++zahl;
        probleme << "  " << mod.name << ": \"" << k << "\" only in " << (d == de.end() ? "en" : "de") << "\n";
        continue;
      }
      // Fresh flags for each key, since umwandlungen never resets them.
      bool falschD = false, falschE = false;
      auto ud = umwandlungen(d->second, falschD), ue = umwandlungen(e->second, falschE);
      if (falschD || falschE || !formatierbar(d->second, ud) || !formatierbar(e->second, ue)) {
        ++zahl;
        probleme << "  " << mod.name << ": \"" << k << "\" has a conversion the formatter rejects ("
                 << (falschD || !formatierbar(d->second, ud) ? "de" : "en") << ")\n";
        continue;
      }
      // The comparison is exact, flags, width and precision included: ".1f" against ".2f" is a
      // mismatch. Word order may differ as long as positions are given, because both lists are in
      // argument order.
      if (ud != ue) {
        auto zeige = [](const std::vector<std::string>& v) {
          std::string s;
          for (auto& x : v) s += "%" + x + " ";
          return s.empty() ? std::string("none ") : s;
        };
        ++zahl;
        probleme << "  " << mod.name << ": \"" << k << "\" conversions differ: de " << zeige(ud) << "/ en " << zeige(ue)
                 << "\n";
      }
    }
  }
  EXPECT_EQ(zahl, 0) << probleme.str();
}

// The checker itself: conversions are read the way the formatter reads them.
TEST(Textschluessel, UmwandlungenLesen) {
  bool falsch = false;
  EXPECT_EQ(umwandlungen("%@ hat %d Dateien, %.1f%% davon", falsch), (std::vector<std::string>{"@", "d", ".1f"}));
  EXPECT_EQ(umwandlungen("%2$@ vor %1$d", falsch), (std::vector<std::string>{"d", "@"}));
  EXPECT_EQ(umwandlungen("nichts", falsch), std::vector<std::string>{});
  EXPECT_EQ(umwandlungen("%lld und %5.2f", falsch), (std::vector<std::string>{"lld", "5.2f"}));
  EXPECT_FALSE(falsch);
  umwandlungen("kaputt %", falsch);
  EXPECT_TRUE(falsch);
  falsch = false;
  umwandlungen("%k", falsch);
  EXPECT_TRUE(falsch);
  EXPECT_TRUE(formatierbar("%@: %.1f", {"@", ".1f"}));
  // Two conversions but only one value: this shows that the formatter really rejects a missing
  // argument.
  EXPECT_FALSE(formatierbar("%d %d", {"d"}));

  std::vector<Fund> f;
  // Five candidates, two hits: "blok" is a longer name, lok(name) has no literal, and "KEIN" is
  // not shaped like a key.
  suche("x = lok(\"a.b\", 3); Etiketten::lok( \"c.d\"); blok(\"e.f\"); lok(name); lok(\"KEIN\");", "d.cpp", "lok", f);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].key, "a.b");
  EXPECT_EQ(f[0].qualifizierer, "");
  EXPECT_EQ(f[1].key, "c.d");
  EXPECT_EQ(f[1].qualifizierer, "Etiketten");
}
