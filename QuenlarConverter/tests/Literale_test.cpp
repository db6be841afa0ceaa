// Every text a user reads comes from the text tables, never from a literal
// in the code: otherwise an English window or tool mixes languages. This
// test reads the sources of every module of the program (all sub-folders
// but tests, test fixtures, fuzz targets, benchmarks and build tools) and
// lists each string literal that reads like text: words with spaces
// between them, a letter beyond ASCII, or a "✘ " / "✔ " line. Lookup keys,
// includes and compile-time assertions are no texts; nor are the names and
// data below, which stay the same in every language.
#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "QuenlarConverter/tests/Quelltexte.h"
#include "Testhilfe/Testhilfe.h"
#include "TovraneCore/Utf8.h"

namespace fs = std::filesystem;

namespace {

const fs::path quelle = fs::path(QUENLAR_TEST_DIR) / "../..";

const char* const module[] = {"ConverterKern", "Etiketten",  "QuenlarConverter", "TovraneCore",
                              "TNErkenner",    "TNFFT",      "TovraneStretch"};

// Folders and files that hold no texts of this program.
const std::vector<std::pair<std::string, const char*>> ohneTexte = {
    // The tuner's remote-control rules: not linked into this program; their
    // refusals are sentences of the tuner's protocol.
    {"TovraneCore/Fernsteuerung/", "tuner protocol"},
    // The invented files, tags and notes the window's fixed pictures show.
    {"QuenlarConverter/fenster/abbild/Beispiele.cpp", "sample data of the pictures"},
};

// Literals that read like text but are names or data, the same in every
// language.
const std::set<std::string> namen = {
    // The program's name; with its version after it, the program's mark in
    // the provenance data a result carries.
    "QUENLAR Converter", "QUENLAR Converter ",
    // Codec names as the trade writes them, in the format column.
    "Dolby Digital", "Dolby Digital Plus",
    // Four-character codes of containers and codecs (a WAV chunk, an AIFF
    // chunk, an MP4 sample entry), compared with the bytes of a file.
    "aac ", "mp3 ", "fmt ", "id3 ", "ID3 ",
    // The tag names another library gives a RIFF/AIFF text chunk, looked up
    // as keys.
    "info-recorded date", "info-track number", "form:(c) ",
    // The transliterator a tag name is made ASCII with, by its library id.
    "Any-Latin; Latin-ASCII",
    // The picture types of ID3v2 by the names the tag library gives them: the
    // value of a picture's attribute, compared and written, not shown.
    "Front Cover", "Back Cover", "File Icon", "Other File Icon", "Leaflet Page", "Lead Artist",
    "Recording Location", "During Recording", "During Performance", "Movie Screen Capture", "Coloured Fish",
    "Band Logo", "Publisher Logo",
    // The keys of pictures in an APEv2 tag, upper case as the tag library
    // gives them: compared, not shown.
    "COVER ART", "COVER ART (FRONT)",
    // Font families.
    "Noto Sans", "DejaVu Sans", "DejaVu Sans Mono", "Noto Sans CJK JP", "Noto Sans Mono CJK JP", "Noto Color Emoji",
    // Picture descriptions in tags, as other programs write them.
    "front cover", "cover art", "back cover", "rückseite",
    // A cue sheet's keyword, a WebP chunk's name.
    "FILE ", "VP8 ",
    // Folders of other music programs in a library.
    "Automatically Add to Music.localized", "Automatically Add to iTunes.localized", "Music/iTunes/iTunes Media",
    // Folders the program makes, known by both their German and English
    // names, whatever the language (ConverterKern/ablage/Ordnernamen.h).
    "QUENLAR Reports", "Label logos", "Originale vor ", "Originals before ", " erledigt", " done",
    // The invented album of the filing sheet's example.
    "Clara Wendt", "Lichter über dem Wasser",
};

// Units and signs that need no translation.
const std::set<std::string> einheiten = {"Hz", "kHz", "dB", "kB", "MB", "GB", "ct", "A4"};

struct Literal {
  std::string text;     // as written, escapes undone
  size_t zeile = 0;
  std::string vorher;   // the code right before it, on its line
};

std::string entkommen(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out += s[i];
      continue;
    }
    const char c = s[++i];
    if (c == 'x') {
      size_t j = i + 1;
      while (j < s.size() && std::isxdigit(static_cast<unsigned char>(s[j]))) ++j;
      out += static_cast<char>(std::stoi(s.substr(i + 1, j - i - 1), nullptr, 16));
      i = j - 1;
    } else if (c == 'n') {
      out += '\n';
    } else if (c == 't') {
      out += '\t';
    } else {
      out += c;
    }
  }
  return out;
}

// The string literals of a C++ source, without those in comments and
// character literals; raw strings included.
std::vector<Literal> literale(const std::string& t) {
  std::vector<Literal> out;
  size_t zeile = 1, zeilenAnfang = 0;
  auto zaehle = [&](size_t von, size_t bis) {
    for (size_t k = von; k < bis && k < t.size(); ++k)
      if (t[k] == '\n') {
        ++zeile;
        zeilenAnfang = k + 1;
      }
  };
  for (size_t i = 0; i < t.size();) {
    if (t.compare(i, 2, "//") == 0) {
      i = std::min(t.find('\n', i), t.size());
    } else if (t.compare(i, 2, "/*") == 0) {
      const size_t e = std::min(t.find("*/", i + 2), t.size());
      zaehle(i, e);
      i = e + 2;
    } else if (t[i] == '\'' && (i == 0 || !std::isalnum(static_cast<unsigned char>(t[i - 1])))) {
      size_t j = i + 1;
      while (j < t.size() && t[j] != '\'') j += t[j] == '\\' ? 2 : 1;
      i = j + 1;
    } else if (t[i] == '"') {
      Literal l{"", zeile, t.substr(zeilenAnfang, i - zeilenAnfang)};
      if (i > 0 && t[i - 1] == 'R') {
        const size_t klammer = t.find('(', i);
        const std::string ende = ")" + t.substr(i + 1, klammer - i - 1) + "\"";
        const size_t e = std::min(t.find(ende, klammer), t.size());
        l.text = t.substr(klammer + 1, e - klammer - 1);
        zaehle(i, e);
        i = e + ende.size();
      } else {
        size_t j = i + 1;
        while (j < t.size() && t[j] != '"' && t[j] != '\n') j += t[j] == '\\' ? 2 : 1;
        l.text = entkommen(t.substr(i + 1, j - i - 1));
        i = j + 1;
      }
      out.push_back(std::move(l));
    } else {
      zaehle(i, i + 1);
      ++i;
    }
  }
  return out;
}

// Whether a literal reads like text: after its printf conversions and
// fmt fields are taken out, it has a word of two letters or more, and a
// space, a letter beyond ASCII or a check mark; words that are all units
// do not count.
bool liestSichWieText(const std::string& roh) {
  static const std::regex umwandlung(R"(%%|%[0-9]*\$?[-+ #0']*[0-9.*]*[hlLqjzt]*[diouxXeEfFgGaAcs@]|\{[^}]*\})");
  const icu::UnicodeString s = Utf8::alsUnicode(std::regex_replace(roh, umwandlung, ""));
  std::vector<std::string> woerter;
  bool nichtAscii = false, leer = false, haken = false;
  icu::UnicodeString wort;
  auto schliesse = [&] {
    if (wort.countChar32() >= 2) woerter.push_back(Utf8::alsUtf8(wort));
    wort.remove();
  };
  for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1)) {
    const UChar32 c = s.char32At(i);
    if (c == 0x2718 || c == 0x2714 || c == 0x26A0) haken = true;
    if (u_isalpha(c)) {
      wort.append(c);
      if (c > 0x7F) nichtAscii = true;
      continue;
    }
    schliesse();
    if (c == ' ') leer = true;
  }
  schliesse();
  if (std::all_of(woerter.begin(), woerter.end(), [](const std::string& w) { return einheiten.count(w) > 0; }))
    return false;
  return leer || nichtAscii || haken;
}

// Code right before a literal that makes it no text: an include, a key
// looked up, a compile-time assertion.
bool keinTextDavor(const std::string& vorher) {
  static const std::regex davor(R"((#\s*include\s*|\blok\s*\(\s*|\btext\s*\(\s*|static_assert\s*\(.*)$)");
  return std::regex_search(vorher, davor);
}

std::vector<std::string> quelldateien() {
  std::vector<std::string> out;
  for (const char* m : module)
    for (const fs::path& p : quelltexte::unter(quelle / m)) out.push_back(fs::relative(p, quelle).string());
  std::sort(out.begin(), out.end());
  return out;
}

bool ausgenommen(const std::string& datei) {
  return std::any_of(ohneTexte.begin(), ohneTexte.end(),
                     [&](const auto& a) { return datei.rfind(a.first, 0) == 0; });
}

// The literals of a source that read like text, as "file:line: text".
std::vector<std::string> texteIn(const std::string& datei) {
  std::vector<std::string> out;
  for (const Literal& l : literale(testhilfe::liesText(quelle / datei)))
    if (!keinTextDavor(l.vorher) && !namen.count(l.text) && liestSichWieText(l.text))
      out.push_back(datei + ":" + std::to_string(l.zeile) + ": \"" + l.text + "\"");
  return out;
}

}  // namespace

TEST(Literale, KeinTextAusserhalbDerTabellen) {
  const std::vector<std::string> dateien = quelldateien();
  ASSERT_GT(dateien.size(), 100u) << "no sources below " << quelle;
  std::ostringstream gefunden;
  int zahl = 0;
  for (const auto& d : dateien) {
    if (ausgenommen(d)) continue;
    for (const auto& z : texteIn(d)) {
      ++zahl;
      gefunden << "  " << z << "\n";
    }
  }
  EXPECT_EQ(zahl, 0) << zahl << " literal text(s); look them up with lok(\"key\") and give the key a German and an "
                     << "English text in <Module>/texte/de.<area>.tsv and en.<area>.tsv:\n"
                     << gefunden.str();
}

// The checker itself.
TEST(Literale, WasAlsTextZaehlt) {
  struct Fall {
    const char* literal;
    bool text;
  };
  const Fall faelle[] = {
      {"Nicht lesbar: ", true},
      {" von ", true},
      {"Aussteuerung ", true},
      {"✘ %@", false},  // no word
      {"✘ Fehler", true},
      {"Größe", true},
      {"%.1f → %.1f Hz", false},
      {"  (A4 = %.2f Hz)", false},
      {"{kuenstler}/{album} ({stimmung} Hz)/{nr} {titel}.{endung}", false},
      {"%d von %d Dateien", true},
      {"fehler", false},
      {"grund.unsicher", false},
      {"--umwandeln", false},
      {"QUENLAR", false},
      {"image/jpeg", false},
      {"Datei: ", true},
      {"<ordner> [hz]", true},
      {"  %4d   %8.2f", false},
  };
  for (const auto& f : faelle) EXPECT_EQ(liestSichWieText(f.literal), f.text) << f.literal;

  const auto l = literale(
      "// \"im Kommentar\"\n#include \"a/b.h\"\nx = lok(\"a.b\"); y = \"zwei Worte\"; c = '\"';\n"
      "/* \"auch nicht\" */ z = R\"x(roh \"text\")x\"; w = \"\\xC3\\xA4\";");
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[0].text, "a/b.h");
  EXPECT_TRUE(keinTextDavor(l[0].vorher));
  EXPECT_EQ(l[1].text, "a.b");
  EXPECT_TRUE(keinTextDavor(l[1].vorher));
  EXPECT_EQ(l[2].text, "zwei Worte");
  EXPECT_EQ(l[2].zeile, 3u);
  EXPECT_FALSE(keinTextDavor(l[2].vorher));
  EXPECT_EQ(l[3].text, "roh \"text\"");
  EXPECT_EQ(l[3].zeile, 4u);
  EXPECT_EQ(l[4].text, "ä");
}
