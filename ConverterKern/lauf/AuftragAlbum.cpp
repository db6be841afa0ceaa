// Album identity (which items form one album) and the two orders of items
// within a group: album order and playlist order.
#include <algorithm>
#include <climits>

#include "ConverterKern/auftrag/Auftrag.h"
#include "ConverterKern/lauf/AuftragAlbum.h"
#include "ConverterKern/ablage/Einpflegen.h"
#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/allgemein/Zuschnitt.h"

namespace Auftrag {

Albumetiketten albumetikettenAus(const std::map<std::string, std::string>& etiketten) {
  Albumetiketten a;
  if (const auto it = etiketten.find("ALBUM"); it != etiketten.end()) {
    std::string album = Zuschnitt::ohneWeiss(it->second);
    if (!album.empty()) a.album = std::move(album);
  }
  if (const auto it = etiketten.find("ALBUMARTIST"); it != etiketten.end()) {
    a.kuenstler = it->second;  // present, even when empty
  } else if (const auto it2 = etiketten.find("ARTIST"); it2 != etiketten.end()) {
    a.kuenstler = it2->second;
  }
  a.kuenstler = Zuschnitt::ohneWeiss(a.kuenstler);
  return a;
}

namespace {

// The tags of every readable format (FLAC blocks, and what the foreign-tags
// reader finds in ALAC, MP3, WAV and AIFF files), so that an album keeps one
// identity whatever its files are: as the decision read them, else read now.
Albumetiketten albumetikettenVon(const Posten& posten) {
  if (posten.albumetiketten) return *posten.albumetiketten;
  return albumetikettenAus(Einpflegen::etikettenLesen(posten.pfad));
}

}  // namespace

std::string albumkennung(const Posten& posten) {
  if (Einpflegen::listenordner(posten.pfad)) return "datei:" + posten.pfad;
  const Albumetiketten a = albumetikettenVon(posten);
  if (!a.album) return "datei:" + posten.pfad;
  return "album:" + Pfad::klein(a.kuenstler) + "|" + Pfad::klein(*a.album);
}

std::optional<std::string> albumname(const Posten& posten) { return albumetikettenVon(posten).album; }

bool stehtFuerSich(const Posten& posten) { return albumkennung(posten).rfind("datei:", 0) == 0; }

namespace {

// The first non-empty piece of `wert` split at "/" (the whole value when
// there is none); then a decimal integer with an optional sign.
std::string erstesStueck(const std::string& wert) {
  size_t start = 0;
  while (start <= wert.size()) {
    size_t ende = wert.find('/', start);
    if (ende == std::string::npos) ende = wert.size();
    if (ende > start) return wert.substr(start, ende - start);
    start = ende + 1;
  }
  return wert;
}

std::optional<int64_t> alsGanzzahl(std::string_view s) {
  if (s.empty()) return std::nullopt;
  size_t i = 0;
  bool negativ = false;
  if (s[0] == '+' || s[0] == '-') {
    negativ = s[0] == '-';
    i = 1;
  }
  if (i >= s.size()) return std::nullopt;
  // Accumulate negatively so that the smallest 64-bit value reads too.
  int64_t w = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c < '0' || c > '9') return std::nullopt;
    const int z = c - '0';
    if (w < (INT64_MIN + z) / 10) return std::nullopt;
    w = w * 10 - z;
  }
  if (!negativ) {
    if (w == INT64_MIN) return std::nullopt;
    return -w;
  }
  return w;
}

int64_t platz(const Posten& p) {
  if (const auto z = Einpflegen::listenplatzFuer(p.pfad)) return *z;
  if (p.stueckNr) {
    // Without trimming: a leading blank gives no number.
    if (const auto z = alsGanzzahl(erstesStueck(*p.stueckNr))) return *z;
  }
  return INT64_MAX;
}

}  // namespace

std::optional<int64_t> zahl(const std::optional<std::string>& wert) {
  if (!wert) return std::nullopt;
  const std::string stueck = Zuschnitt::ohneLeerzeichen(erstesStueck(*wert));
  return alsGanzzahl(stueck);
}

bool vorImAlbum(const Posten& a, const Posten& b) {
  const int64_t cdA = zahl(a.cdNr).value_or(0), cdB = zahl(b.cdNr).value_or(0);
  if (cdA != cdB) return cdA < cdB;
  const int64_t nrA = zahl(a.stueckNr).value_or(INT64_MAX), nrB = zahl(b.stueckNr).value_or(INT64_MAX);
  if (nrA != nrB) return nrA < nrB;
  return Pfad::schlichtVor(a.pfad, b.pfad);
}

bool vorInListe(const Posten& a, const Posten& b) {
  const int64_t pa = platz(a), pb = platz(b);
  if (pa != pb) return pa < pb;
  return Pfad::schlichtVor(a.name, b.name);
}

std::vector<Posten> inAlbumReihenfolge(std::vector<Posten> posten) {
  std::stable_sort(posten.begin(), posten.end(), vorImAlbum);
  return posten;
}

std::vector<Posten> inListenReihenfolge(std::vector<Posten> posten) {
  // Positions are worked out once per item rather than at every comparison;
  // the folder tables are cached anyway, and the order is the same.
  std::vector<std::pair<int64_t, size_t>> plaetze;
  plaetze.reserve(posten.size());
  for (size_t i = 0; i < posten.size(); ++i) plaetze.emplace_back(platz(posten[i]), i);
  std::stable_sort(plaetze.begin(), plaetze.end(), [&posten](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return Pfad::schlichtVor(posten[a.second].name, posten[b.second].name);
  });
  std::vector<Posten> aus;
  aus.reserve(posten.size());
  for (const auto& [p, i] : plaetze) aus.push_back(std::move(posten[i]));
  return aus;
}

}  // namespace Auftrag
