/*
 * Works out the attenuation twice for the files a conversion would take: once for each file by
 * itself, once as applied per album. The folder is scanned and decided first, and only items
 * marked for conversion become candidates. The first pass computes each candidate's shifted peak
 * and derives a gain from it; the second hands the whole candidate list over together, because an
 * album's attenuation depends on its files jointly.
 */
#include "QuenlarConverter/kommandozeile/Spitzen.h"

#include <fmt/printf.h>

#include <cmath>
#include <vector>

#include "ConverterKern/auftrag/Auftrag.h"
#include "ConverterKern/lauf/AuftragAlbum.h"
#include "ConverterKern/lauf/AuftragEntscheidung.h"
#include "ConverterKern/lauf/AuftragLauf.h"
#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "QuenlarConverter/kommandozeile/Ausgabe.h"
#include "ConverterKern/auftrag/Datenquelle.h"
#include "ConverterKern/allgemein/Schrift.h"
#include "QuenlarConverter/kommandozeile/Messreihe.h"
#include "ConverterKern/umrechnung/Umrechnung.h"

namespace Spitzenprobe {

// A gain of 0.5 gives about 6.02 dB. From 1 upwards the result is 0, so no negative attenuation is
// printed.
double dezibel(float gain) { return gain < 1.0f ? -20.0 * std::log10(static_cast<double>(gain)) : 0.0; }

namespace {
std::string namensspalte(const std::string& name) { return Ausgabe::spalte(Schrift::sichtbar(name), 38, 40); }
}  // namespace

int lauf(const std::string& ordner, double zielA4) {
  using Ausgabe::ausZeile;
  const Auftrag::Einstellungen einstellungen(zielA4, 1.0, {}, std::nullopt, std::nullopt);
  const Auftrag::Sammlung sammlung = Auftrag::sammleGenau({ordner}, LokalerOrdner());
  if (sammlung.wurzelUnlesbar) {
    Ausgabe::fehlerZeile(QuenlarConverter::lok("ordner.unlesbar", Schrift::sichtbar(ordner)));
    return 2;
  }
  std::vector<Auftrag::Posten> kandidaten;
  // The returned vector lives until the loop ends and is not const, so its items can be moved out.
  for (Auftrag::Posten& p : Messreihe::entscheide(sammlung.eintraege, einstellungen))
    if (p.absicht == Auftrag::Absicht::umrechnen) kandidaten.push_back(std::move(p));
  if (kandidaten.empty()) {
    ausZeile(QuenlarConverter::lok("spitzen.nichts"));
    return 0;
  }
  ausZeile(QuenlarConverter::lok("spitzen.jeDatei", static_cast<long long>(zielA4)));
  ausZeile("");
  const int n = static_cast<int>(kandidaten.size());
  int k = 0;
  for (const auto& p : kandidaten) {
    Ausgabe::stand(Ausgabe::zaehler(QuenlarConverter::lok("spitzen.zaehler"), ++k, n));
    // Without a measured pitch there is no ratio to shift by. The file is missing from this table
    // but stays a candidate for the album pass.
    if (!p.gemessenHz) continue;
    float spitze = 0;
    try {
      // The ratio is target over measured pitch: 432 / 440 is about 0.982, a shift downwards. A
      // file that throws is left out and the loop goes on.
      spitze = Umrechnung::rechne(p.pfad, "", zielA4 / *p.gemessenHz, std::nullopt, true, std::nullopt).spitzeNachher;
    } catch (const std::exception&) {
      continue;
    }
    const float gain = Umrechnung::daempfungFuer(spitze);
    std::string album;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (Auftrag::albumkennung(p).rfind("datei:", 0) == 0) {
      album = QuenlarConverter::lok("spitzen.fuerSich");
    } else {
      album = QuenlarConverter::lok("spitzen.album", Schrift::sichtbar(Auftrag::albumname(p).value_or("?")));
    }
    ausZeile("  " + namensspalte(p.name) + fmt::sprintf("%5.2f → %4.1f dB   ", spitze, dezibel(gain)) + album);
  }
  Ausgabe::standEnde();
  Ausgabe::Zaehlwerk jeAlbum(QuenlarConverter::lok("spitzen.jeAlbum"));
  const Auftrag::Daempfungen je = Auftrag::daempfungJeAlbum(
      kandidaten, einstellungen, [&jeAlbum](int fertig, int gesamt) { jeAlbum.zeige(fertig, gesamt); });
  Ausgabe::standEnde();
  ausZeile("");
  ausZeile(QuenlarConverter::lok("spitzen.angewandt"));
  for (const auto& p : kandidaten) {
    const std::optional<float> g = Auftrag::daempfung(p, je);
    // A file that has no attenuation in the result gets no line, rather than a line with 0 dB.
    if (!g) continue;
    ausZeile("  " + namensspalte(p.name) + fmt::sprintf("%4.1f dB", dezibel(*g)));
  }
  return 0;
}

}  // namespace Spitzenprobe
