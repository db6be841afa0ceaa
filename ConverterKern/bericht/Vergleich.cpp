/*
 * Pairs source files with their converted results and reports how far the results lie from the
 * target pitch and what changed on the way. fuehreAus scans both folders, matches files by the key
 * that kennung makes from their names, and fills one Befund per pair; sources without a partner
 * are kept by name. text then turns groups of such findings into the report and opens no audio
 * file itself. A pitch, length or peak that cannot be read becomes an empty value or 0, so the
 * report tests these before using them.
 */
#include "ConverterKern/bericht/Vergleich.h"

#include <fmt/format.h>
#include <fmt/printf.h>
#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <unordered_map>

#include "ConverterKern/auftrag/Auftrag.h"
#include "ConverterKern/allgemein/Sprache.h"
#include "ConverterKern/umrechnung/Messung.h"
#include "Etiketten/Metadaten.h"
#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/allgemein/Schrift.h"
#include "ConverterKern/audio/Tondatei.h"
#include "TovraneCore/Utf8.h"
#include "TovraneCore/Pfadteile.h"

namespace Vergleich {

namespace {

// The two patterns of the pairing key, compiled once. A compiled pattern may
// be shared between threads; each use makes its own matcher.
struct Muster {
  std::unique_ptr<icu::RegexPattern> klammerAmEnde;
  std::unique_ptr<icu::RegexPattern> stimmungAmEnde;

  // A pattern that fails to compile is left null, and kennung then skips that step instead of
  // failing.
  Muster() {
    UParseError pe;
    UErrorCode st = U_ZERO_ERROR;
    klammerAmEnde.reset(icu::RegexPattern::compile(
        icu::UnicodeString::fromUTF8("\\s*\\([^()]*h?z?\\)\\s*$"), 0, pe, st));
    if (U_FAILURE(st)) klammerAmEnde.reset();
    // ICU calls return at once when handed a failure code, so an error from the first pattern
    // would otherwise block the second.
    st = U_ZERO_ERROR;
    // Matches a three-digit number starting with 4 at the end, with separators before it and an
    // optional "hz". The flags are 0, so case matters; kennung passes the name through
    // Pfad::nfcKlein first.
    stimmungAmEnde.reset(icu::RegexPattern::compile(
        icu::UnicodeString::fromUTF8("[\\s_\\-]*4\\d{2}\\s*(hz)?$"), 0, pe, st));
    if (U_FAILURE(st)) stimmungAmEnde.reset();
  }
};

const Muster& muster() {
  static const Muster m;
  return m;
}

// Combining marks count too, so accents that have no composed form stay in the key. Spaces and
// punctuation do not.
bool istBuchstabeOderZiffer(UChar32 c) {
  const int32_t maske = U_GET_GC_MASK(c);
  return (maske & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

std::string aufgefuellt(std::string_view s, size_t breite) {
  std::string r(s);
  for (size_t n = Utf8::zeichenzahl(s); n < breite; ++n) r += ' ';
  return r;
}

std::string hz(const std::optional<double>& wert) {
  return wert ? fmt::sprintf("%.2f", *wert) : std::string("—");
}

std::string strich() {
  std::string s;
  for (int i = 0; i < 59; ++i) s += "─";
  return s;
}

constexpr size_t labelBreite = 33;

// A signed figure in printf form; a value that rounds to zero is shown as
// "+0.00", never as "-0.00" (a tiny negative rest of the arithmetic is no
// deviation below the target).
std::string mitVorzeichen(const char* format, double wert) {
  std::string s = fmt::sprintf(format, wert);
  const size_t minus = s.find('-');
  // Both tests are needed: -0.004 prints as "-0.00" and has no digit from 1 to 9, so its sign is
  // turned, while "-0.04" keeps its minus.
  if (minus != std::string::npos && s.find_first_of("123456789") == std::string::npos) s[minus] = '+';
  return s;
}

}  // namespace

std::optional<double> Befund::centVomZiel(double zielHz) const {
  // Written as !(x > 0) so that NaN is turned away along with zero and negative values, for which
  // the logarithm gives no usable figure.
  if (!ergebnisHz || !(*ergebnisHz > 0) || !(zielHz > 0)) return std::nullopt;
  // An octave has 1200 cents: 433 Hz against 432 Hz gives about +4.00, an equal pitch 0.
  return 1200.0 * std::log2(*ergebnisHz / zielHz);
}

// Reduces a file name to what source and result have in common: extension, trailing brackets,
// trailing pitch and punctuation go. "01 Lied (432 Hz).flac" and "01-Lied_432Hz.wav" both become
// "01lied".
std::string kennung(std::string_view name) {
  const std::string ohneEndung = Pfadteile::stamm(name);
  // Composed form as well, so that a name written decomposed pairs with the
  // same name written composed.
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(Pfad::nfcKlein(ohneEndung));

  const Muster& m = muster();
  UErrorCode st = U_ZERO_ERROR;
  if (m.klammerAmEnde) {
    std::unique_ptr<icu::RegexMatcher> treffer(m.klammerAmEnde->matcher(u, st));
    // Removes bracket groups from the end one by one, so "lied (live) (432 hz)" shrinks to "lied".
    // Each round shortens the text, which ends the loop; the matcher must be reset because its
    // input has changed.
    while (U_SUCCESS(st) && treffer && treffer->find()) {
      const int32_t ab = treffer->start(st);
      if (U_FAILURE(st)) break;
      u.truncate(ab);
      treffer->reset(u);
    }
  }
  st = U_ZERO_ERROR;
  if (m.stimmungAmEnde) {
    std::unique_ptr<icu::RegexMatcher> treffer(m.stimmungAmEnde->matcher(u, st));
    if (U_SUCCESS(st) && treffer) {
      // The matcher still reads `u`, so the result goes to a separate string and replaces `u` only
      // on success.
      icu::UnicodeString ohne = treffer->replaceAll(icu::UnicodeString(), st);
      if (U_SUCCESS(st)) u = ohne;
    }
  }

  icu::UnicodeString behalten;
  for (int32_t i = 0; i < u.length();) {
    const UChar32 c = u.char32At(i);
    if (istBuchstabeOderZiffer(c)) behalten.append(c);
    // Advances by one or two UTF-16 units, so a character outside the basic plane is not split.
    i += U16_LENGTH(c);
  }
  std::string r;
  behalten.toUTF8String(r);
  return r;
}

// Returns the largest absolute sample over all channels, read block by block so that memory use
// does not grow with the file. A file that cannot be opened or has no channels gives 0. Float
// samples can exceed 1.0, which the report counts as overdriven.
float spitze(const std::string& von) {
  std::unique_ptr<Tondatei::Leser> leser;
  try {
    leser = std::make_unique<Tondatei::Leser>(von, 4096);
  } catch (...) {
    return 0;
  }
  const int kanaele = leser->kopf().kanalzahl;
  if (kanaele <= 0) return 0;
  std::vector<std::vector<float>> puffer(size_t(kanaele), std::vector<float>(4096));
  float groesste = 0;
  for (;;) {
    const int n = leser->lies(puffer, 4096);
    if (n <= 0) break;
    // Only the first n values are looked at: a short last block leaves older samples behind them
    // in the buffer.
    for (const auto& k : puffer)
      for (int i = 0; i < n; ++i) groesste = std::max(groesste, std::fabs(k[size_t(i)]));
  }
  return groesste;
}

Ausgang fuehreAus(const std::string& quellordner, const std::string& ergebnisordner, const Datenquelle& quelle,
                  const Fortschritt& fortschritt) {
  const std::vector<Eintrag> quellen = Auftrag::sammleGenau({quellordner}, quelle).eintraege;
  const std::vector<Eintrag> ergebnisse = Auftrag::sammleGenau({ergebnisordner}, quelle).eintraege;

  // Of two results with the same key, the later one in scan order wins.
  std::unordered_map<std::string, const Eintrag*> index;
  // The index points into `ergebnisse`, which must therefore stay alive and unchanged until the
  // loop below is done.
  for (const Eintrag& e : ergebnisse) index[kennung(e.name)] = &e;

  const auto gemessen = [](const std::string& pfad) -> std::optional<double> {
    try {
      return Messung::miss(pfad, 90).a4Hz;
    } catch (...) {
      return std::nullopt;
    }
  };
  // 0 stands for an unknown length; the report compares lengths only when that of the source is
  // above 0.
  const auto laenge = [](const std::string& pfad) -> int64_t {
    try {
      return Tondatei::kopf(pfad).laenge;
    } catch (...) {
      return 0;
    }
  };

  Ausgang aus;
  const int n = int(quellen.size());
  for (int i = 0; i < n; ++i) {
    const Eintrag& e = quellen[size_t(i)];
    // Called before the filters below, so skipped files count as well and the last call reaches n
    // of n.
    if (fortschritt) fortschritt(i + 1, n);
    // A file whose extension maps to no known format is neither compared nor listed as missing.
    if (!Tondatei::formatVon(e.endung())) continue;
    const auto it = index.find(kennung(e.name));
    // A source that was never converted is named, in scan order.
    if (it == index.end()) {
      aus.ohneGegenstueck.push_back(e.name);
      continue;
    }
    const std::string& ergebnis = it->second->pfad;
    Befund b;
    b.name = e.name;
    b.quelleHz = gemessen(e.pfad);
    b.ergebnisHz = gemessen(ergebnis);
    b.quelleLaenge = laenge(e.pfad);
    b.ergebnisLaenge = laenge(ergebnis);
    b.spitze = spitze(ergebnis);
    b.etiketten = int(Metadaten::etiketten(ergebnis).size());
    b.bilder = Metadaten::bilderAnzahl(ergebnis);
    b.quellEtiketten = int(Metadaten::etiketten(e.pfad).size());
    b.quellBilder = Metadaten::bilderAnzahl(e.pfad);
    aus.befunde.push_back(std::move(b));
  }
  return aus;
}

std::string text(const std::vector<Gruppe>& gruppen, double zielHz, const std::string& zielName) {
  std::string t;
  const auto zeile = [&t](std::string_view s) {
    t += s;
    t += '\n';
  };
  const std::string trenner = strich();

  const auto rahmen = [](std::string_view links, std::string_view rechts) {
    std::string r(links);
    for (int i = 0; i < 59; ++i) r += "═";
    return r += rechts;
  };
  zeile(rahmen("╔", "╗"));
  zeile(lok("vergleich.titel"));
  zeile(rahmen("╚", "╝"));
  zeile("");
  zeile(lok("vergleich.ziel", zielName, zielHz));
  zeile(lok("vergleich.einleitung"));
  zeile("");

  for (const Gruppe& g : gruppen) {
    zeile(trenner);
    zeile(Schrift::sichtbar(Utf8::gross(g.name)));
    zeile("");

    std::vector<double> abweichungen;
    for (const Befund& b : g.befunde)
      if (const std::optional<double> c = b.centVomZiel(zielHz)) abweichungen.push_back(*c);
    // The front() calls below need at least one value, so a group without any measurable result
    // ends with a notice.
    if (abweichungen.empty()) {
      zeile(lok("vergleich.nichts"));
      zeile("");
      continue;
    }

    double summe = 0;
    double schlimmste = abweichungen.front();
    double kleinste = abweichungen.front();
    double groesste = abweichungen.front();
    for (double a : abweichungen) {
      summe += a;
      // Compares magnitudes but keeps the sign. For -3, +1 and +2 cents the worst is -3, the mean
      // 0 and the spread 2 - (-3) = 5.
      if (std::fabs(a) > std::fabs(schlimmste)) schlimmste = a;
      kleinste = std::min(kleinste, a);
      groesste = std::max(groesste, a);
    }
    const double mittel = summe / double(abweichungen.size());
    zeile(lok("vergleich.mittel", mitVorzeichen("%+6.2f", mittel)));
    zeile(lok("vergleich.schlimmste", mitVorzeichen("%+6.2f", schlimmste)));
    zeile(lok("vergleich.streuung", groesste - kleinste));

    int uebersteuert = 0, laengeAnders = 0, etikettenWeg = 0, bilderWeg = 0;
    for (const Befund& b : g.befunde) {
      if (b.spitze > 1.0f) ++uebersteuert;
      // A result of unknown length counts as different once the source length is known.
      if (b.quelleLaenge > 0 && b.ergebnisLaenge != b.quelleLaenge) ++laengeAnders;
      // Only losses count here and for pictures; a result with more tags than its source is no
      // finding.
      if (b.quellEtiketten > 0 && b.etiketten < b.quellEtiketten) ++etikettenWeg;
      if (b.quellBilder > 0 && b.bilder < b.quellBilder) ++bilderWeg;
    }
    // The base is all pairs of the group, including those without a pitch, so it can exceed the
    // number of values behind the mean.
    const std::string von = lok("vergleich.von", static_cast<long long>(g.befunde.size()));
    zeile(aufgefuellt(lok("vergleich.uebersteuert"), labelBreite) + std::to_string(uebersteuert) + von);
    zeile(aufgefuellt(lok("vergleich.laenge"), labelBreite) + std::to_string(laengeAnders) + von);
    zeile(aufgefuellt(lok("vergleich.etiketten"), labelBreite) + std::to_string(etikettenWeg) + von);
    zeile(aufgefuellt(lok("vergleich.bilder"), labelBreite) + std::to_string(bilderWeg) + von);
    if (!g.fehlen.empty()) zeile(aufgefuellt(lok("vergleich.ohneGegenstueck"), labelBreite) + std::to_string(g.fehlen.size()));
    zeile("");

    // Sorting pointers leaves the group untouched and avoids copying the findings.
    std::vector<const Befund*> sortiert;
    for (const Befund& b : g.befunde) sortiert.push_back(&b);
    std::stable_sort(sortiert.begin(), sortiert.end(),
                     [](const Befund* a, const Befund* b) { return Pfad::schlichtVor(a->name, b->name); });
    for (const Befund* b : sortiert) {
      zeile("  " + Schrift::fuerAnzeige(Schrift::sichtbar(b->name)));
      const std::optional<double> cent = b->centVomZiel(zielHz);
      std::string z = "     " + hz(b->quelleHz) + " Hz → " + hz(b->ergebnisHz) + " Hz   " +
                      (cent ? mitVorzeichen("%+.2f", *cent) + " ct" : std::string("—"));
      if (b->spitze > 1.0f) z += lok("vergleich.stueckUebersteuert", double(b->spitze));
      // The conditions for these remarks repeat those of the totals above; change both together,
      // or the marked lines no longer add up to the counts.
      if (b->quelleLaenge > 0 && b->ergebnisLaenge != b->quelleLaenge) {
        const int64_t d = b->ergebnisLaenge - b->quelleLaenge;
        // to_string writes only a minus, so the plus is added by hand: 1000 against 1024 gives
        // "+24".
        z += lok("vergleich.stueckLaenge", std::string(d > 0 ? "+" : "") + std::to_string(d));
      }
      if (b->quellBilder > 0 && b->bilder < b->quellBilder) z += lok("vergleich.stueckOhneBild");
      if (b->quellEtiketten > 0 && b->etiketten < b->quellEtiketten) z += lok("vergleich.stueckOhneEtiketten");
      zeile(z);
    }

    if (!g.fehlen.empty()) {
      zeile("");
      zeile(lok("vergleich.keinGegenstueck"));
      for (const std::string& n : g.fehlen) zeile("     " + Schrift::fuerAnzeige(Schrift::sichtbar(n)));
    }
    zeile("");
  }

  zeile(trenner);
  zeile(lok("vergleich.schluss"));
  return t;
}

}  // namespace Vergleich
