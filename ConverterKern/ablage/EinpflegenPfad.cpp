// Library paths: the naming pattern, cleaning tag values into path
// components, fallbacks for missing tags, and the absolute target of an item.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <set>

#include "ConverterKern/ablage/Einpflegen.h"
#include "Etiketten/FremdeEtiketten.h"
#include "Etiketten/Metadaten.h"
#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/allgemein/Sprache.h"
#include "ConverterKern/audio/Tondatei.h"
#include "ConverterKern/allgemein/Zuschnitt.h"
#include "TovraneCore/Dateien.h"
#include "TovraneCore/Utf8.h"

namespace Einpflegen {

const std::string musterVorgabe = "{kuenstler}/{album} ({stimmung} Hz)/{nr} {titel}.{endung}";

std::vector<Platzhalter> platzhalter() {
  return {
      {"{kuenstler}", lok("platz.kuenstler")}, {"{album}", lok("platz.album")},
      {"{nr}", lok("platz.nr")},               {"{titel}", lok("platz.titel")},
      {"{stimmung}", lok("platz.stimmung")},   {"{endung}", lok("platz.endung")},
  };
}

namespace {

constexpr std::array<const char*, 6> platzhalterNamen = {"{kuenstler}", "{album}", "{nr}", "{titel}", "{stimmung}", "{endung}"};

const std::vector<std::string> nummernFelder = {"TRACKNUMBER", "TRACK"};
const std::vector<std::string> kuenstlerFelder = {"ALBUMARTIST", "ARTIST"};
const std::vector<std::string> albumFelder = {"ALBUM"};
const std::vector<std::string> titelFelder = {"TITLE"};

bool existiert(const std::string& pfad) {
  struct stat st {};
  return ::stat(pfad.c_str(), &st) == 0;
}

// The first key of the preference list whose value, trimmed of blanks and
// tabs, is not empty.
std::optional<std::string> tag(const std::map<std::string, std::string>& etiketten, const std::vector<std::string>& schluessel) {
  for (const std::string& s : schluessel) {
    const auto it = etiketten.find(s);
    if (it == etiketten.end()) continue;
    std::string w = Zuschnitt::ohneBlanks(it->second);
    if (!w.empty()) return w;
  }
  return std::nullopt;
}

// The file that stands for an item: its result, or the source for decisions
// whose files are filed unconverted; none when there is nothing to file.
std::optional<std::string> dateiFuer(const Auftrag::Posten& p) {
  if (p.ergebnisPfad) return p.ergebnisPfad;
  using A = Auftrag::Absicht;
  switch (p.absicht) {
    case A::schonAmZiel:
    case A::sprache:
    case A::unsicher:
    case A::bereitsUmgestimmt:
      return p.pfad;
    default:
      return std::nullopt;
  }
}

// The first non-empty piece before a "/", read as a decimal integer with an
// optional sign.
std::optional<int64_t> ganzzahl(const std::string& wert) {
  size_t a = 0;
  while (a < wert.size() && wert[a] == '/') ++a;
  const size_t e = wert.find('/', a);
  const std::string stueck = wert.substr(a, e == std::string::npos ? std::string::npos : e - a);
  if (stueck.empty()) return std::nullopt;
  size_t i = 0;
  bool negativ = false;
  if (stueck[0] == '+' || stueck[0] == '-') {
    negativ = stueck[0] == '-';
    i = 1;
  }
  if (i >= stueck.size()) return std::nullopt;
  int64_t w = 0;
  for (; i < stueck.size(); ++i) {
    const char c = stueck[i];
    if (c < '0' || c > '9') return std::nullopt;
    const int z = c - '0';
    if (w > (INT64_MAX - z) / 10) return std::nullopt;
    w = w * 10 + z;
  }
  return negativ ? -w : w;
}

// Splits at "/", trims blanks and tabs of each piece and drops empty, "."
// and ".." pieces, so that no pattern can climb out of the library root.
std::string bereinigeKomponenten(const std::string& pfad) {
  std::string aus;
  size_t start = 0;
  while (start <= pfad.size()) {
    size_t ende = pfad.find('/', start);
    if (ende == std::string::npos) ende = pfad.size();
    const std::string teil = Zuschnitt::ohneBlanks(std::string_view(pfad).substr(start, ende - start));
    if (!teil.empty() && teil != "." && teil != "..") {
      if (!aus.empty()) aus += '/';
      aus += teil;
    }
    start = ende + 1;
  }
  return aus;
}

// A pattern is a path without the extension, or one that names it: the
// file's extension is added when the last component does not end with it
// ("{titel}" and "{titel}.{endung}" give the same name).
std::string mitEndung(std::string relativ, const std::string& endung) {
  if (relativ.empty() || endung.empty()) return relativ;
  const std::string hinten = "." + Pfad::klein(endung);
  const std::string letzter = Pfad::klein(Pfadteile::name(relativ));
  if (letzter.size() > hinten.size() && letzter.compare(letzter.size() - hinten.size(), hinten.size(), hinten) == 0)
    return relativ;
  return relativ + "." + endung;
}

std::string ersetzeUeberall(std::string text, std::string_view was, std::string_view durch) {
  return Zuschnitt::ersetze(text, was, durch);
}

// Tag values make long names: every folder name is cut to 255 bytes and the
// file name to 249 (so that its hidden partial name during a move across
// volumes, "." + name + ".teil", fits as well), at a character boundary, the
// file name keeping its extension.
std::string aufNamenslaenge(const std::string& relativ) {
  constexpr size_t ordnerHoechstens = 255, dateiHoechstens = 255 - 6;
  std::string aus;
  size_t start = 0;
  while (start < relativ.size()) {
    size_t ende = relativ.find('/', start);
    const bool letztes = ende == std::string::npos;
    if (letztes) ende = relativ.size();
    std::string teil = relativ.substr(start, ende - start);
    if (!letztes && teil.size() > ordnerHoechstens) {
      teil = Zuschnitt::ohneWeiss(Utf8::gekuerzt(teil, ordnerHoechstens));
    } else if (letztes && teil.size() > dateiHoechstens) {
      const std::string endung = Pfadteile::endung(teil);
      const std::string hinten = endung.empty() ? std::string() : "." + endung;
      const std::string stamm = endung.empty() ? teil : teil.substr(0, teil.size() - hinten.size());
      teil = hinten.size() < dateiHoechstens
                 ? Zuschnitt::ohneWeiss(Utf8::gekuerzt(stamm, dateiHoechstens - hinten.size())) + hinten
                 : std::string(Utf8::gekuerzt(teil, dateiHoechstens));
    }
    if (!aus.empty()) aus += '/';
    aus += teil;
    start = ende + 1;
  }
  return aus;
}

}  // namespace

std::string sauber(std::string_view wert) {
  // White space at the ends goes first, so that only control characters
  // inside the value turn into "-".
  std::string s = Zuschnitt::ersetze(Zuschnitt::ohneWeiss(wert), ": ", " ");
  // Control characters (C0 and DEL) never reach a path name either.
  for (char& c : s)
    if (c == '/' || c == ':' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '-';
  while (s.find("  ") != std::string::npos) s = Zuschnitt::ersetze(s, "  ", " ");
  s = Zuschnitt::ohneWeiss(s);
  size_t punkte = 0;
  while (punkte < s.size() && s[punkte] == '.') ++punkte;
  s.erase(0, punkte);
  if (s.empty()) return lok("platz.unbekannt");
  return s;
}

std::map<std::string, std::string> etikettenLesen(const std::string& pfad) {
  const std::string klein = Pfad::klein(pfad);
  if (klein.size() >= 5 && klein.compare(klein.size() - 5, 5, ".flac") == 0) return Metadaten::etiketten(pfad);
  if (existiert(pfad)) return FremdeEtiketten::lies(pfad).etiketten;
  return {};
}

std::optional<std::string> pruefeMuster(std::string_view muster) {
  // A placeholder the filing does not know would become a folder or file
  // literally named like it.
  for (size_t auf = muster.find('{'); auf != std::string_view::npos; auf = muster.find('{', auf + 1)) {
    const size_t zu = muster.find_first_of("{}/", auf + 1);
    if (zu == std::string_view::npos || muster[zu] != '}') continue;
    const std::string_view kandidat = muster.substr(auf, zu - auf + 1);
    if (std::none_of(platzhalterNamen.begin(), platzhalterNamen.end(),
                     [&](const char* n) { return kandidat == n; }))
      return lok("fehler.musterUnbekannt", std::string(muster), std::string(kandidat));
  }
  // With every placeholder standing for a plain value, the pattern must
  // still name a file.
  std::string probe(muster);
  for (const char* p : platzhalterNamen) probe = Zuschnitt::ersetze(probe, p, "x");
  probe = Zuschnitt::ersetze(probe, "//", "/");
  if (bereinigeKomponenten(probe).empty()) return lok("fehler.musterOhneDatei", std::string(muster));
  return std::nullopt;
}

std::optional<std::string> pfad(const Auftrag::Posten& posten, const std::string& muster,
                                 const std::string& zielAnzeige) {
  const std::optional<std::string> datei = dateiFuer(posten);
  if (!datei) return std::nullopt;
  const std::string& f = *datei;
  // A result that is not there yet (the decision asks before converting)
  // takes its tags and neighbours from the source.
  const std::string etikettenVon = existiert(f) ? f : posten.pfad;
  const std::map<std::string, std::string> etiketten = etikettenLesen(etikettenVon);
  const std::string ordnername = Pfadteile::name(Pfadteile::ohneName(f));
  const std::string dateiname = Pfadteile::name(f);

  std::optional<int64_t> nummer;
  if (const auto n = tag(etiketten, nummernFelder)) nummer = ganzzahl(*n);

  std::string kuenstler;
  if (const auto k = tag(etiketten, kuenstlerFelder)) kuenstler = *k;
  else if (const auto n = Nachbarn::wert(etikettenVon, kuenstlerFelder)) kuenstler = *n;
  else kuenstler = lok("platz.unbekannt");

  std::string album;
  if (const auto a = tag(etiketten, albumFelder)) album = *a;
  else if (const auto n = Nachbarn::wert(etikettenVon, albumFelder)) album = *n;
  else album = ordnername;

  std::string titel;
  if (const auto t = tag(etiketten, titelFelder)) {
    titel = *t;
  } else {
    titel = Pfadteile::stamm(dateiname);
    // The result name's marker is no part of the title.
    for (const std::string& anzeige : {zielAnzeige, Auftrag::alsNamensteil(zielAnzeige)}) {
      const std::string marke = " (" + anzeige + " Hz)";
      if (titel.size() >= marke.size() && titel.compare(titel.size() - marke.size(), marke.size(), marke) == 0) {
        titel.erase(titel.size() - marke.size());
        break;
      }
    }
  }

  std::string s = muster;
  s = ersetzeUeberall(s, "{kuenstler}", sauber(kuenstler));
  s = ersetzeUeberall(s, "{album}", sauber(album));
  s = ersetzeUeberall(s, "{nr}", nummer ? Texte::formatiere("%02d", *nummer) : std::string());
  s = ersetzeUeberall(s, "{titel}", sauber(titel));
  s = ersetzeUeberall(s, "{stimmung}", sauber(zielAnzeige));
  s = ersetzeUeberall(s, "{endung}", Pfadteile::endung(dateiname));
  s = Zuschnitt::ersetze(s, "//", "/");
  return bereinigeKomponenten(aufNamenslaenge(mitEndung(bereinigeKomponenten(s), Pfadteile::endung(dateiname))));
}

Ziel ziel(const Auftrag::Posten& posten, const std::string& nach, const std::string& muster,
          const std::string& zielAnzeige) {
  Ziel z;
  // Only audio files go into the library, each under its own extension.
  if (const std::optional<std::string> datei = dateiFuer(posten);
      datei && !Tondatei::formatVon(Pfadteile::endung(Pfadteile::name(*datei)))) {
    z.grund = lok("fehler.keineTonEndung", Pfadteile::name(*datei));
    return z;
  }
  if (const std::optional<std::string> liste = listenordner(posten.pfad)) {
    const std::optional<std::string> datei = dateiFuer(posten);
    if (!datei) return z;
    std::string name = Pfadteile::stamm(posten.name);
    if (const auto nummer = listenplatz(name)) {
      if (const auto platz = listenplatzFuer(posten.pfad); platz && *platz != *nummer) {
        size_t v = 0;
        while (v < name.size() && name[v] >= '0' && name[v] <= '9') ++v;
        const int breite = v < 3 ? 2 : static_cast<int>(v);
        name = Texte::formatiere("%0" + std::to_string(breite) + "d", *platz) + name.substr(v);
      }
    }
    // A hidden source name must not give a hidden library file.
    size_t punkte = 0;
    while (punkte < name.size() && name[punkte] == '.') ++punkte;
    name.erase(0, punkte);
    if (name.empty()) name = lok("platz.unbekannt");
    const std::string endung = Pfadteile::endung(Pfadteile::name(*datei));
    z.weg = Pfad::verbinde(Pfad::verbinde(listenwurzel(nach), *liste), endung.empty() ? name : name + "." + endung);
  } else {
    const std::optional<std::string> relativ = pfad(posten, muster, zielAnzeige);
    if (!relativ) return z;
    if (relativ->empty()) {
      // The library root itself is never the place of a file.
      z.grund = lok("fehler.musterLeerFuer", posten.name);
      return z;
    }
    z.weg = Pfad::verbinde(nach, *relativ);
  }
  if (Dateien::istOrdner(*z.weg)) {
    z.grund = lok("fehler.musterOrdnerFuer", posten.name, *z.weg);
    z.weg.reset();
  }
  return z;
}

std::optional<std::string> zielweg(const Auftrag::Posten& posten, const std::string& nach, const std::string& muster,
                                   const std::string& zielAnzeige) {
  return ziel(posten, nach, muster, zielAnzeige).weg;
}

}  // namespace Einpflegen

namespace Nachbarn {

std::optional<std::string> wert(const std::string& neben, const std::vector<std::string>& schluessel) {
  const std::string ordner = Pfadteile::ohneName(neben);
  DIR* d = ::opendir(ordner.empty() ? "." : ordner.c_str());
  if (!d) return std::nullopt;
  std::vector<std::string> namen;
  while (struct dirent* e = ::readdir(d)) {
    std::string n(e->d_name);
    if (n.empty() || n[0] == '.') continue;
    namen.push_back(std::move(n));
  }
  ::closedir(d);
  const std::string selbst = Pfadteile::name(neben);
  std::set<std::string> werte;
  for (const std::string& n : namen) {
    if (n == selbst) continue;
    if (!Tondatei::formatVon(Pfadteile::endung(n))) continue;
    const std::map<std::string, std::string> etiketten = Einpflegen::etikettenLesen(Pfad::verbinde(ordner, n));
    std::optional<std::string> w;
    for (const std::string& s : schluessel) {
      const auto it = etiketten.find(s);
      if (it == etiketten.end()) continue;
      std::string t = Zuschnitt::ohneBlanks(it->second);
      if (!t.empty()) {
        w = std::move(t);
        break;
      }
    }
    if (!w) continue;
    werte.insert(*w);
    if (werte.size() > 1) return std::nullopt;
  }
  if (werte.size() == 1) return *werte.begin();
  return std::nullopt;
}

}  // namespace Nachbarn
