/*
 * Holds the fixed table of tunings and the arithmetic between pitch, factor and cents. Lookups by
 * id go through kennung(), which maps an old id to the current one, and then search the table.
 * Keywords and backgrounds are not stored in a preset but fetched from the text tables by a key
 * built from its id, so an id is also part of those keys.
 */
#include "TovraneCore/TuningPreset.h"

#include <algorithm>
#include <cmath>

#include "TovraneCore/Kerntexte.h"
#include "TovraneCore/Texte.h"

namespace {

TuningPreset eintrag(const char* id, double zielHz, const char* note, double notenHz, double faktor) {
  return TuningPreset{id, std::string(id) + " Hz", zielHz, std::string(note), notenHz, faktor};
}

// "432" with "keyword" gives "preset.432.keyword", the form the text tables must use for their
// keys.
std::string schluessel(std::string_view id, std::string_view suffix) {
  std::string s = "preset.";
  s += id;
  s += '.';
  s += suffix;
  return s;
}

// Shifts the running hash into the mix, so the result depends on the order of the values and equal
// values in swapped fields do not cancel out.
void mische(std::size_t& h, std::size_t wert) {
  h ^= wert + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
}

}  // namespace

// The order here is also the order of the buttons from knoepfe(). The table is built on the first
// call and lives on, so references into it stay valid.
const std::vector<TuningPreset>& TuningPreset::all() {
  // The factors are the table's stored values; for 528, 285 and 852 they
  // differ from targetHz / referenceHz in the sixth decimal and stay so.
  static const std::vector<TuningPreset> tabelle{
      eintrag("432", 432.0, "A4", 440.0, 0.981818),
      eintrag("528", 528.0, "C5", 523.251, 1.009074),
      eintrag("174", 174.0, "F3", 174.614, 0.996484),
      eintrag("285", 285.0, "C#4", 277.183, 1.028206),
      eintrag("396", 396.0, "G4", 391.995, 1.010217),
      eintrag("417", 417.0, "G#4", 415.305, 1.004081),
      eintrag("639", 639.0, "D#5", 622.254, 1.026912),
      eintrag("741", 741.0, "F#5", 739.989, 1.001366),
      eintrag("852", 852.0, "G#5", 830.609, 1.025752),
      eintrag("963", 963.0, "B5", 987.767, 0.974926),
      eintrag("440", 440.0, "A4", 440.0, 1.0),
  };
  return tabelle;
}

const TuningPreset& TuningPreset::kammerton() {
  // The result is dereferenced unchecked, so the table must keep its "440" entry.
  static const TuningPreset& p = *std::find_if(all().begin(), all().end(),
                                               [](const TuningPreset& t) { return t.id == "440"; });
  return p;
}

std::string TuningPreset::kennung(std::string_view id) {
  if (id == alteKennung440) return kammerton().id;
  return std::string(id);
}

// Returns a copy of the entry, or nothing for an unknown id.
std::optional<TuningPreset> TuningPreset::preset(std::string_view id) {
  const std::string gesucht = kennung(id);
  for (const auto& p : all()) {
    if (p.id == gesucht) return p;
  }
  return std::nullopt;
}

std::string TuningPreset::localized(std::string_view id, std::string_view suffix,
                                    const std::optional<std::string>& language) {
  const std::string key = schluessel(id, suffix);
  if (!language) return TovraneCore::lok(key);
  // A text missing in the requested language yields the key itself; no other language is tried.
  if (const std::string* t = TovraneCore::Ressourcen::paket().text(*language, key)) return *t;
  return key;
}

std::vector<std::string> TuningPreset::availableLanguages() {
  std::vector<std::string> s = TovraneCore::Ressourcen::paket().sprachen();
  std::sort(s.begin(), s.end());
  return s;
}

std::string TuningPreset::keyword() const { return localized(id, "keyword"); }

std::string TuningPreset::background() const { return localized(id, "background"); }

double TuningPreset::cents() const { return TuningMath::cents(factor); }

std::optional<std::string> TuningPreset::referenceDescription() const {
  // Needs both the note and its frequency. For "432" the result is "A4 = 440.000 Hz".
  if (!referenceNote || !referenceHz) return std::nullopt;
  return Texte::formatiere("%@ = %.3f Hz", *referenceNote, *referenceHz);
}

Stimmungsknopf TuningPreset::alsKnopf() const {
  // The id serves as the name as well, without "Hz"; the last value sets mitHz. 432 and 528 are
  // the highlighted ones.
  return Stimmungsknopf{id, id, localized(id, "keyword"), id == "432" || id == "528", true};
}

std::vector<Stimmungsknopf> TuningPreset::knoepfe() {
  std::vector<Stimmungsknopf> out;
  out.reserve(all().size());
  for (const auto& p : all()) out.push_back(p.alsKnopf());
  return out;
}

// Fields hashed here must also count in the comparison of presets, or equal presets could get
// different hashes.
std::size_t std::hash<TuningPreset>::operator()(const TuningPreset& p) const noexcept {
  std::size_t h = std::hash<std::string>{}(p.id);
  mische(h, std::hash<std::string>{}(p.title));
  mische(h, std::hash<std::optional<double>>{}(p.targetHz));
  mische(h, std::hash<std::optional<std::string>>{}(p.referenceNote));
  mische(h, std::hash<std::optional<double>>{}(p.referenceHz));
  mische(h, std::hash<double>{}(p.factor));
  return h;
}

namespace TuningMath {

double factor(double forA4) {
  // std::clamp would pass NaN through, since its comparisons are false for it. Infinities need no
  // check, as they end at a bound of the range.
  if (std::isnan(forA4)) return 1.0;
  return std::clamp(forA4, freeA4Range.lowerBound, freeA4Range.upperBound) / standardA4;
}

double cents(double forFactor) {
  if (!std::isfinite(forFactor) || forFactor <= 0) return 0.0;
  // An octave, factor 2, is 1200 cents; 0.981818 gives about -31.8. The check above keeps zero and
  // negative factors away from the logarithm.
  return 1200.0 * std::log2(forFactor);
}

std::string formatCents(double cents) {
  // A value that is no number shows as no offset rather than as "nan".
  const double gerundet = std::isfinite(cents) ? std::round(cents * 10.0) / 10.0 : 0.0;
  const char* zeichen = gerundet > 0 ? "+" : gerundet < 0 ? "\u2212" : "\u00B1";
  // The sign is already in the text, so the number goes in without its own; otherwise -31.77 would
  // show two minus signs.
  return Texte::formatiere("%@%.1f ct", std::string(zeichen), std::fabs(gerundet));
}

}  // namespace TuningMath
