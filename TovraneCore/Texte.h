#pragma once
// Text tables compiled into the binary and locale-independent printf-style
// formatting. Every module keeps its own tables (texte/<lang>.tsv, one
// "key<TAB>text" line each; "\n", "\t" and "\\" are escapes in the text) and
// exposes its own lookup on top of this engine.

#include <fmt/printf.h>

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Language code -> raw table contents, as embedded by quenlar_texte().
using TexteRoh = std::vector<std::pair<std::string, std::string>>;

class Texttabelle {
 public:
  explicit Texttabelle(const TexteRoh& roh);

  // Text of `schluessel` in `sprache`, or nullptr when that table lacks it.
  const std::string* text(std::string_view sprache, std::string_view schluessel) const;
  // Text in the process language (falls back to the key itself).
  std::string text(std::string_view schluessel) const;
  // Language codes with a table, in plain string order.
  std::vector<std::string> sprachen() const;
  bool hatSprache(std::string_view sprache) const;

 private:
  std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> tabellen_;
};

namespace Texte {

// The process language: the first of LANGUAGE (its first ':' entry), LC_ALL,
// LC_MESSAGES, LANG that is set and not "C"/"POSIX"; "de..." gives "de",
// anything else "en"; nothing set gives "de". Read once.
const std::string& sprache();
// For tests: force a language ("" returns to the environment's choice).
void setzeSprache(std::string_view sprache);
// The rule of sprache() over given values (null or "" counts as unset).
std::string spracheAus(const char* language, const char* lcAll, const char* lcMessages, const char* lang);

// printf-style format: "%@" stands for a string. Never consults the process
// locale, so "." is always the decimal separator. A format that does not fit
// its arguments yields the format text itself.
std::string ersetzeObjektPlatzhalter(std::string_view format);

template <class... A>
std::string formatiere(std::string_view format, const A&... args) {
  if constexpr (sizeof...(A) == 0) {
    return std::string(format);
  } else {
    const std::string f = ersetzeObjektPlatzhalter(format);
    try {
      return fmt::sprintf(f, args...);
    } catch (const std::exception&) {
      return std::string(format);
    }
  }
}

}  // namespace Texte
