/*
 * Derives the concert pitch each tuning preset implies and offers the results as one fixed list.
 * Building, lookup by id and the pitch formula share that list and rule, and the hash mixes the
 * same five fields that equality compares, so equal targets hash alike.
 */
#include "ConverterKern/umrechnung/Zielstimmung.h"

#include "ConverterKern/allgemein/Sprache.h"

namespace {

std::string ohneHz(std::string titel) {
  const std::string hz = " Hz";
  // Erasing pulls the rest of the title to pos, so the search resumes there: "174 Hz" becomes
  // "174".
  for (size_t pos = titel.find(hz); pos != std::string::npos; pos = titel.find(hz, pos)) {
    titel.erase(pos, hz.size());
  }
  return titel;
}

std::vector<Zielstimmung> baue() {
  std::vector<Zielstimmung> out;
  out.push_back({"432", "432", 432.0, lok("ziel.432"), true});
  if (auto p528 = TuningPreset::preset("528")) {
    if (auto a4 = Zielstimmung::a4Fuer(*p528)) {
      out.push_back({"528", "528", *a4, lok("ziel.528", *a4), true});
    }
  }
  for (const auto& p : TuningPreset::all()) {
    // These ids get their places by hand, outside the loop; without the skip they could appear
    // twice.
    if (p.id == "440" || p.id == "432" || p.id == "528") continue;
    auto a4 = Zielstimmung::a4Fuer(p);
    // The text below dereferences referenceNote; a value in a4 already proves that targetHz is
    // set.
    if (!a4 || !p.referenceNote) continue;
    out.push_back({p.id, ohneHz(p.title), *a4,
                   lok("ziel.solfeggio", static_cast<int>(*p.targetHz), *p.referenceNote, *a4), false});
  }
  out.push_back({"440", "440", 440.0, lok("ziel.440"), false});
  return out;
}

}  // namespace

const std::vector<Zielstimmung>& Zielstimmung::alle() {
  static const std::vector<Zielstimmung> liste = baue();
  return liste;
}

std::optional<Zielstimmung> Zielstimmung::mitID(std::string_view id) {
  for (const auto& z : alle()) {
    if (z.id == id) return z;
  }
  return std::nullopt;
}

std::optional<double> Zielstimmung::a4Fuer(const TuningPreset& preset) {
  // The negated comparison also turns away NaN.
  if (!preset.targetHz || !preset.referenceHz || !(*preset.referenceHz > 0)) return std::nullopt;
  return *preset.targetHz / *preset.referenceHz * 440.0;
}

std::size_t std::hash<Zielstimmung>::operator()(const Zielstimmung& z) const noexcept {
  std::size_t h = std::hash<std::string>{}(z.id);
  auto mische = [&h](std::size_t w) { h ^= w + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mische(std::hash<std::string>{}(z.name));
  mische(std::hash<double>{}(z.a4Hz));
  mische(std::hash<std::string>{}(z.erklaerung));
  mische(std::hash<bool>{}(z.hervorgehoben));
  return h;
}
