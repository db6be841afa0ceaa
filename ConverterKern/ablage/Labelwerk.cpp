// Record labels for converted FLAC files: from the file, else from the label
// table beside the library; optionally with the label's logo.
#include "ConverterKern/ablage/Labelwerk.h"

#include <fstream>
#include <iterator>

#include "Etiketten/Metadaten.h"
#include "ConverterKern/ablage/Ordnernamen.h"
#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/allgemein/Zuschnitt.h"
#include "TovraneCore/Dateien.h"

namespace Labelwerk {

namespace {

// Length of a line break at `i` (0 when none): LF, VT, FF, CR, NEL,
// LINE SEPARATOR, PARAGRAPH SEPARATOR. A CR LF pair counts as two breaks, so
// it leaves an empty line between them, which is skipped like any other.
size_t umbruchBei(std::string_view s, size_t i) {
  // Plain char may be signed, and then a byte such as 0xC2 would be negative and never equal the
  // constants below.
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c == '\n' || c == '\v' || c == '\f' || c == '\r') return 1;
  // NEL is the UTF-8 pair C2 85. The length test comes first, so a text ending in a lone C2 is not
  // read past its end.
  if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x85) return 2;
  if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
      (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9))
    return 3;
  return 0;
}

// Only the first value of a field counts. The pointer leads into `etiketten` and is valid only
// while that map lives unchanged; a missing field and an empty value list both give null.
const std::string* erster(const std::map<std::string, std::vector<std::string>>& etiketten, const std::string& name) {
  const auto it = etiketten.find(name);
  if (it == etiketten.end() || it->second.empty()) return nullptr;
  return &it->second.front();
}

}  // namespace

const std::vector<std::string>& endungen() {
  static const std::vector<std::string> e{"png", "jpg", "jpeg"};
  return e;
}

std::string ordner(const std::string& neben, const std::optional<std::string>& sprache) {
  const std::string basis = Ordnernamen::aeussereBasis(neben);
  return Pfad::verbinde(basis, Ordnernamen::waehle(Ordnernamen::labellogos, basis, "", "", sprache));
}

// Table rows and file tags both pass through here, so "Foo " with "Bar" and "foo" with "BAR" meet
// at the same key, "foo", TAB, "bar".
std::string schluessel(std::string_view interpret, std::string_view album) {
  return Pfad::klein(Zuschnitt::ohneLeerzeichen(interpret)) + "\t" + Pfad::klein(Zuschnitt::ohneLeerzeichen(album));
}

Zuordnung zuordnungAusText(std::string_view text) {
  // Left in place, the mark would become part of the first line: a "#" there would not be seen, or
  // the first artist would never match.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  Zuordnung z;
  size_t anfang = 0;
  const auto zeile = [&z](std::string_view zeileRoh) {
    const std::string getrimmt = Zuschnitt::ohneBlanks(zeileRoh);
    if (getrimmt.empty() || getrimmt.front() == '#') return;
    // A view into `getrimmt`, which must outlive every use of `roh` below.
    const std::string_view roh = getrimmt;
    const size_t tab1 = roh.find('\t');
    if (tab1 == std::string_view::npos) return;
    // Only the first two TABs separate. In "A\tB\tC\tD" they sit at 1 and 3, so the album is
    // substr(2, 1) = "B" and the label is "C\tD".
    const size_t tab2 = roh.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos) return;
    const std::string kuenstler = Zuschnitt::ohneBlanks(roh.substr(0, tab1));
    const std::string album = Zuschnitt::ohneBlanks(roh.substr(tab1 + 1, tab2 - tab1 - 1));
    const std::string label = Zuschnitt::ohneBlanks(roh.substr(tab2 + 1));
    if (kuenstler.empty() || album.empty() || label.empty()) return;
    z[schluessel(kuenstler, album)] = label;
  };
  // The header has no increment because a break is one to three bytes long. For "a\r\nb" the lines
  // passed on are "a", an empty one and, after the loop, "b".
  for (size_t i = 0; i < text.size();) {
    const size_t n = umbruchBei(text, i);
    if (n == 0) {
      ++i;
      continue;
    }
    zeile(text.substr(anfang, i - anfang));
    i += n;
    anfang = i;
  }
  // A last line without a line break is still pending here.
  if (anfang < text.size()) zeile(text.substr(anfang));
  return z;
}

Zuordnung zuordnung(const std::string& aus) {
  const auto daten = Dateien::liesBytes(Pfad::verbinde(aus, tabelle));
  if (!daten) return {};
  return zuordnungAusText(std::string_view(reinterpret_cast<const char*>(daten->data()), daten->size()));
}

std::optional<FremdeEtiketten::Bild> logo(const std::string& fuer, const std::string& in) {
  if (fuer.empty() || fuer.find('/') != std::string::npos) return std::nullopt;
  // An empty file does not count and the next extension is tried; the first file with content ends
  // the search.
  for (const std::string& endung : endungen()) {
    const auto daten = Dateien::liesBytes(Pfad::verbinde(in, fuer + "." + endung));
    if (daten && !daten->empty()) return FremdeEtiketten::masse(*daten, bildart);
  }
  return std::nullopt;
}

Ergebnis anreichern(const std::string& datei, const std::string& ordner, const std::optional<Zuordnung>& zuordnung,
                    bool zeichenEinbetten) {
  // Filled step by step, so an early return or an exception still reports what was reached before
  // it.
  Ergebnis e;
  try {
    if (!Pfadteile::endetAuf(datei, ".flac")) {
      e.hinweis = "nurFlac";
      return e;
    }
    const std::map<std::string, std::vector<std::string>> etiketten = Metadaten::etikettenMehrfach(datei);
    const std::string name(feld);
    const std::string* vorhanden = erster(etiketten, name);

    std::string label;
    // A field holding only blanks counts as missing and leads to the table.
    if (vorhanden && !Zuschnitt::ohneBlanks(*vorhanden).empty()) {
      label = Zuschnitt::ohneBlanks(*vorhanden);
    } else {
      // A mapping that is passed in is used even when empty; the table is read only without one.
      // The parameter hides the function of the same name, hence the qualified call.
      const Zuordnung tafel = zuordnung ? *zuordnung : Labelwerk::zuordnung(ordner);
      const std::string* albumWert = erster(etiketten, "ALBUM");
      // The presence of ALBUMARTIST decides, not its content: if it is there but blank, ARTIST is
      // not consulted and the file gets no label.
      const std::string* kuenstlerWert =
          etiketten.count("ALBUMARTIST") ? erster(etiketten, "ALBUMARTIST") : erster(etiketten, "ARTIST");
      const std::string album = albumWert ? Zuschnitt::ohneLeerzeichen(*albumWert) : std::string();
      const std::string kuenstler = kuenstlerWert ? Zuschnitt::ohneLeerzeichen(*kuenstlerWert) : std::string();
      if (album.empty() || kuenstler.empty()) return e;
      const auto it = tafel.find(schluessel(kuenstler, album));
      if (it == tafel.end()) return e;
      label = it->second;
    }
    // Rows of the table never have an empty label, but a mapping passed in by the caller may.
    if (label.empty()) return e;
    e.label = label;

    // An exact match leaves the file's tags untouched. "Foo " differs from its trimmed form "Foo"
    // and is rewritten.
    if (!(vorhanden && *vorhanden == label)) {
      std::map<std::string, std::vector<std::string>> neu = etiketten;
      // Works on a copy because `vorhanden` points into `etiketten`. Further ORGANIZATION values
      // are dropped here, the other fields are carried over.
      neu[name] = {label};
      try {
        Metadaten::setzeEtiketten(neu, datei);
        e.labelGeschrieben = true;
      } catch (const std::exception& f) {
        e.hinweis = f.what();
        // No logo is tried after a failed write. `label` stays set while `labelGeschrieben`
        // remains false.
        return e;
      }
    }

    if (zeichenEinbetten) {
      // Reached also when the label was already in the file. A missing logo is no error and leaves
      // no hint.
      if (const auto bild = logo(label, ordner)) {
        try {
          Metadaten::setzeBild(*bild, datei);
          e.zeichenGesetzt = true;
        } catch (const std::exception& f) {
          e.hinweis = f.what();
        }
      }
    }
  } catch (const std::exception& f) {
    e.hinweis = f.what();
  } catch (...) {
    // Exceptions not derived from std::exception end here too, which keeps the promise never to
    // throw.
    e.hinweis = "?";
  }
  return e;
}

}  // namespace Labelwerk
