/*
 * Narrows a folder down to audio files without signs of an earlier conversion, measures them and
 * ranks the albums they form. Every kept reading goes into a map keyed by album name; each album
 * is then reduced to one scored row, and the rows are sorted by score. The table shows the top of
 * that order, and its first row is printed again with all its titles. Files that fail a check,
 * cannot be measured or hold too little sound drop out silently on the way.
 */
#include "QuenlarConverter/kommandozeile/Umschau.h"

#include <fmt/printf.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "ConverterKern/auftrag/Auftrag.h"
#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "QuenlarConverter/kommandozeile/Ausgabe.h"
#include "ConverterKern/auftrag/Datenquelle.h"
#include "ConverterKern/ablage/Einpflegen.h"
#include "ConverterKern/ablage/EinpflegenLauf.h"
#include "ConverterKern/umrechnung/Messung.h"
#include "Etiketten/Metadaten.h"
#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/allgemein/Schrift.h"
#include "ConverterKern/audio/Tondatei.h"
#include "ConverterKern/allgemein/Zuschnitt.h"

namespace Umschau {

// Four titles at 432, 432, 433 and 433 Hz with confidence 0.8 have mean 432.5 and spread 1. The
// distance 7.5 is capped at 6, so the score is (6 + 3 * 1) * 0.8 = 7.2. The cap keeps a far-off
// mean from outweighing the spread, and a low confidence shrinks the whole score.
std::optional<Zeile> zeileFuer(const Album& album) {
  if (album.werte.size() < mindestensTitel) return std::nullopt;
  Zeile z;
  z.a = album;
  double summe = 0, summeSicher = 0;
  // front() needs at least one value, which the size check above guarantees.
  double lo = album.werte.front().hz, hi = lo;
  for (const auto& w : album.werte) {
    summe += w.hz;
    summeSicher += w.sicher;
    lo = std::min(lo, w.hz);
    hi = std::max(hi, w.hz);
  }
  const double n = static_cast<double>(album.werte.size());
  z.mittel = summe / n;
  z.spanne = hi - lo;
  z.sicher = summeSicher / n;
  z.abstand = std::fabs(z.mittel - 440.0);
  z.punkte = (std::min(z.abstand, abstandHoechstens) + spanneGewicht * z.spanne) * z.sicher;
  return z;
}

int lauf(const std::string& ordner) {
  using Ausgabe::ausZeile;
  const Auftrag::Sammlung sammlung = Auftrag::sammleGenau({ordner}, LokalerOrdner());
  if (sammlung.wurzelUnlesbar) {
    Ausgabe::fehlerZeile(QuenlarConverter::lok("ordner.unlesbar", Schrift::sichtbar(ordner)));
    return 2;
  }
  // Both lists point into sammlung.eintraege, which must stay alive and unchanged until the
  // measuring loop is done.
  std::vector<const Eintrag*> ton, frisch;
  for (const auto& e : sammlung.eintraege)
    if (Tondatei::formatVon(e.endung())) ton.push_back(&e);
  // One sign is enough to leave a file out: a recorded origin in its metadata or a target pitch in
  // its name.
  for (const Eintrag* e : ton)
    if (!Metadaten::herkunft(e->pfad) && !Einpflegen::zielstimmungImNamen(e->pfad)) frisch.push_back(e);

  if (ton.size() > frisch.size()) {
    ausZeile(QuenlarConverter::lok("umschau.uebergangen", static_cast<long long>(ton.size() - frisch.size()),
                                   static_cast<long long>(ton.size())));
  }
  if (frisch.empty()) {
    ausZeile(QuenlarConverter::lok("umschau.nichtsFrisches"));
    return 2;
  }

  // The name alone is the key, so folders whose albums share a name merge into one album, which
  // keeps the folder of its first file.
  std::map<std::string, Album> alben;
  const size_t n = frisch.size();
  for (size_t i = 0; i < n; ++i) {
    const Eintrag& e = *frisch[i];
    Ausgabe::stand("  " + std::to_string(i + 1) + "/" + std::to_string(n));
    if (Tondatei::pruefe(e.pfad)) continue;
    Messung::Ergebnis m;
    try {
      m = Messung::miss(e.pfad, sekunden);
    } catch (const std::exception&) {
      continue;
    }
    if (m.anteilMitTon < mindestensTon) continue;
    // The tags of every format: ALAC, MP3, WAV and AIFF albums group by
    // their album tag as FLAC albums do.
    const auto tags = Einpflegen::etikettenLesen(e.pfad);
    std::string name;
    if (auto it = tags.find("ALBUM"); it != tags.end()) name = Zuschnitt::ohneBlanks(it->second);
    const std::string halter = Pfadteile::ohneName(e.pfad);
    // A tag that is missing or consists of blanks falls back to the folder's name.
    if (name.empty()) name = Pfadteile::name(halter);
    auto [it, neu] = alben.try_emplace(name);
    if (neu) {
      it->second.name = name;
      it->second.ordner = halter;
    }
    it->second.werte.push_back({e.name, m.a4Hz, m.sicherheit});
    // An unknown size adds 0, so the total may be lower than the real one.
    it->second.bytes += e.groesse.value_or(0);
  }
  Ausgabe::standEnde();

  std::vector<Zeile> zeilen;
  for (const auto& [_, a] : alben)
    if (auto z = zeileFuer(a)) zeilen.push_back(std::move(*z));
  // Files were found but no album reached four titles; the survey still ends with 0.
  if (zeilen.empty()) {
    ausZeile(QuenlarConverter::lok("umschau.keinAlbum"));
    ausZeile("");
    return 0;
  }
  // Highest score first; equal scores keep the map's order, which is by name.
  std::stable_sort(zeilen.begin(), zeilen.end(), [](const Zeile& x, const Zeile& y) { return x.punkte > y.punkte; });

  ausZeile(QuenlarConverter::lok("umschau.alben"));
  ausZeile(QuenlarConverter::lok("umschau.kopf"));
  std::string regel = "  ";
  for (int i = 0; i < 61; ++i) regel += "─";
  ausZeile(regel);
  // The limit of 12 applies to the printed rows only. Sizes are divided as integers, so an album
  // under 1 MB shows 0.
  for (size_t i = 0; i < zeilen.size() && i < hoechstensZeilen; ++i) {
    const Zeile& z = zeilen[i];
    ausZeile(fmt::sprintf("  %4d   %8.2f   %6.2f   %4.0f %%  %4d  ", static_cast<long long>(z.a.werte.size()), z.mittel,
                          z.spanne, z.sicher * 100, z.a.bytes / 1048576) +
             Ausgabe::spalte(Schrift::sichtbar(z.a.name), 38, 38));
  }
  ausZeile("");

  const Zeile& beste = zeilen.front();
  ausZeile(QuenlarConverter::lok("umschau.beste", Schrift::sichtbar(beste.a.name)));
  ausZeile("  " + Schrift::sichtbar(beste.a.ordner));
  ausZeile(QuenlarConverter::lok("umschau.werte", beste.mittel, beste.spanne, beste.sicher * 100));
  ausZeile("");
  // A copy, since the row is const; the titles are listed by name here instead of in the order
  // met.
  std::vector<Wert> titel = beste.a.werte;
  std::stable_sort(titel.begin(), titel.end(), [](const Wert& x, const Wert& y) { return Pfad::schlichtVor(x.name, y.name); });
  for (const auto& t : titel)
    ausZeile("    " + Ausgabe::spalte(Schrift::sichtbar(t.name), 44, 44) + fmt::sprintf("%7.2f Hz  %3.0f %%", t.hz, t.sicher * 100));
  return 0;
}

}  // namespace Umschau
