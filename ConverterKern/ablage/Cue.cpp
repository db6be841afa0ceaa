#include "ConverterKern/ablage/Cue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <set>
#include <string_view>

#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/ablage/Verschieben.h"
#include "TovraneCore/Utf8.h"
#include "TovraneCore/Dateien.h"
#include "TovraneCore/Zwischendatei.h"
#include "TovraneCore/plattform/Deskriptor.h"

namespace Cue {

namespace {

// Cue sheets are a few kilobytes; anything far beyond that is no sheet, and
// reading it whole would only cost memory.
constexpr size_t hoechsteGroesse = 16 * 1024 * 1024;

// Longest file name the file systems take, in bytes.
constexpr size_t hoechsteNamenslaenge = 255;

struct Wandler {
  UConverter* c = nullptr;
  Wandler() {
    UErrorCode st = U_ZERO_ERROR;
    c = ucnv_open("ISO-8859-1", &st);
    if (U_FAILURE(st)) c = nullptr;
  }
  ~Wandler() {
    if (c) ucnv_close(c);
  }
};

std::optional<std::string> ausLatin1(const std::string& bytes) {
  Wandler w;
  if (!w.c) return std::nullopt;
  UErrorCode st = U_ZERO_ERROR;
  icu::UnicodeString u(bytes.data(), int32_t(bytes.size()), w.c, st);
  if (U_FAILURE(st)) return std::nullopt;
  std::string text;
  u.toUTF8String(text);
  return text;
}

// The UTF-8 text in ISO 8859-1; none when a character lies outside it.
std::optional<std::string> inLatin1(const std::string& text) {
  Wandler w;
  if (!w.c) return std::nullopt;
  UErrorCode st = U_ZERO_ERROR;
  ucnv_setFromUCallBack(w.c, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &st);
  if (U_FAILURE(st)) return std::nullopt;
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  std::string bytes(size_t(u.length()) + 1, '\0');
  const int32_t n = u.extract(bytes.data(), int32_t(bytes.size()), w.c, st);
  if (U_FAILURE(st) || n < 0 || size_t(n) > bytes.size()) return std::nullopt;
  bytes.resize(size_t(n));
  return bytes;
}

// Writes `bytes` as a new file at `ziel`: first under a hidden name of its
// own in the same folder, synced, then moved to `ziel` by a rename that
// refuses an existing target. False when anything fails; the hidden file is
// gone then, and whatever lay at `ziel` is untouched.
bool schreibeNeu(const std::string& ziel, const std::string& bytes) {
  const std::string ordner = Pfadteile::ohneName(ziel);
  const std::string name = Pfadteile::name(ziel);
  // A name of its own per call, so that two writers never share one and a
  // stale partial file of an interrupted run is never reused.
  std::string teil;
  int offen = -1;
  for (int versuch = 0; versuch < 4 && offen < 0; ++versuch) {
    const std::string ende = "." + Auftrag::Kennung::neu().text().substr(0, 8) + ".teil";
    teil = Pfad::verbinde(ordner, "." + std::string(Utf8::gekuerzt(name, hoechsteNamenslaenge - 1 - ende.size())) + ende);
    // Locked until it has its name (TovraneCore/Zwischendatei.h).
    offen = Zwischendatei::legeAn(teil, O_WRONLY, 0666);
    if (offen < 0 && errno != EEXIST) return false;
  }
  Deskriptor fd(offen);
  if (fd.get() < 0) return false;
  bool gut = Dateien::schreibeGanz(fd.get(), bytes.data(), bytes.size());
  if (gut && ::fsync(fd.get()) != 0) gut = false;
  if (gut) {
    try {
      // Refuses an existing target (and syncs the folder).
      Verschieben::verschiebe(teil, ziel, false);
      return true;
    } catch (const std::exception&) {
      gut = false;
    }
  }
  ::unlink(teil.c_str());
  return false;
}

bool existiert(const std::string& pfad) {
  struct stat st {};
  return ::lstat(pfad.c_str(), &st) == 0;
}

bool endetAufCue(const std::string& name) {
  const std::string klein = Pfad::klein(name);
  return klein.size() >= 4 && klein.compare(klein.size() - 4, 4, ".cue") == 0;
}

}  // namespace

std::optional<Gelesen> lies(const std::string& pfad) {
  std::optional<std::string> bytes = Dateien::lies(pfad, hoechsteGroesse);
  if (!bytes) return std::nullopt;
  if (Utf8::gueltig(*bytes)) return Gelesen{std::move(*bytes), Kodierung::utf8};
  std::optional<std::string> text = ausLatin1(*bytes);
  if (!text) return std::nullopt;
  return Gelesen{std::move(*text), Kodierung::latin1};
}

int dateiZeilenIn(const std::string& text) {
  int zahl = 0;
  // A byte-order mark in front of the first line is no part of that line.
  size_t ab = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (ab <= text.size()) {
    size_t bis = text.find_first_of("\r\n", ab);
    if (bis == std::string::npos) bis = text.size();
    std::string_view zeile(text.data() + ab, bis - ab);
    const size_t vorn = zeile.find_first_not_of(" \t");
    if (vorn != std::string_view::npos) {
      zeile.remove_prefix(vorn);
      if (zeile.size() >= 5 && zeile.substr(0, 5) == "FILE ") {
        // "FILE " followed only by blanks ends in "FILE" once trimmed.
        if (zeile.find_first_not_of(" \t", 5) != std::string_view::npos) ++zahl;
      }
    }
    if (bis == text.size()) break;
    ab = bis + 1;
  }
  return zahl;
}

int dateiZeilen(const std::string& pfad) {
  const std::optional<Gelesen> g = lies(pfad);
  return g ? dateiZeilenIn(g->text) : 0;
}

std::string ersetzeNamen(const std::string& text, const Umbenennungen& umbenennungen, int& gefunden) {
  // Names holding a double quote cannot be found as the text between two
  // neighbouring quotes; they are tried one by one at every quote.
  std::vector<const Umbenennungen::value_type*> mitAnfuehrung;
  for (const auto& e : umbenennungen)
    if (e.first.find('"') != std::string::npos) mitAnfuehrung.push_back(&e);

  std::set<const std::string*> getroffen;
  std::string aus;
  aus.reserve(text.size());
  size_t kopiertBis = 0;
  size_t i = text.find('"');
  while (i != std::string::npos) {
    const size_t j = text.find('"', i + 1);
    if (j == std::string::npos) break;
    const Umbenennungen::value_type* treffer = nullptr;
    size_t laenge = 0;
    if (j > i + 1) {
      const auto it = umbenennungen.find(text.substr(i + 1, j - i - 1));
      if (it != umbenennungen.end()) {
        treffer = &*it;
        laenge = j - i + 1;
      }
    }
    for (const auto* e : mitAnfuehrung) {
      const size_t n = e->first.size();
      if (n + 2 > laenge && i + 1 + n < text.size() && text.compare(i + 1, n, e->first) == 0 &&
          text[i + 1 + n] == '"') {
        treffer = e;
        laenge = n + 2;
      }
    }
    if (treffer) {
      aus.append(text, kopiertBis, i - kopiertBis);
      aus += '"';
      aus += treffer->second;
      aus += '"';
      getroffen.insert(&treffer->first);
      kopiertBis = i + laenge;
      i = text.find('"', kopiertBis);
    } else {
      // The closing quote may open the next name.
      i = j;
    }
  }
  aus.append(text, kopiertBis, std::string::npos);
  gefunden = int(getroffen.size());
  return aus;
}

std::string neuerName(const std::string& cueName, const std::string& zusatz) {
  return Pfadteile::stamm(cueName) + " " + Auftrag::alsNamensteil(zusatz) + ".cue";
}

std::optional<Ergebnis> ziehNach(const std::string& cue, const Umbenennungen& umbenennungen, const std::string& zusatz,
                                 const std::optional<std::string>& zielordner) {
  const std::optional<Gelesen> gelesen = lies(cue);
  if (!gelesen) return std::nullopt;
  int ersetzt = 0;
  const std::string neu = ersetzeNamen(gelesen->text, umbenennungen, ersetzt);
  if (ersetzt == 0) return std::nullopt;

  const std::string name = Pfadteile::name(cue);
  const std::string zielName = neuerName(name, zusatz);
  const std::string ordner = zielordner ? *zielordner : Pfadteile::ohneName(cue);
  const std::string zielPfad = Pfad::verbinde(ordner, zielName);
  if (existiert(zielPfad)) return std::nullopt;

  std::string bytes;
  if (gelesen->kodierung == Kodierung::latin1) {
    std::optional<std::string> latin1 = inLatin1(neu);
    bytes = latin1 ? std::move(*latin1) : neu;
  } else {
    bytes = neu;
  }
  if (!schreibeNeu(zielPfad, bytes)) return std::nullopt;
  return Ergebnis{name, zielName, ersetzt, dateiZeilen(cue)};
}

std::vector<Ergebnis> ziehNachImOrdner(const std::string& ordner, const Umbenennungen& umbenennungen,
                                       const std::string& zusatz, const std::optional<std::string>& zielordner) {
  // A name that stays the same still counts when the sheet goes into
  // another folder (a result filed under its source's name).
  const bool woanders = zielordner && Pfad::standardisiert(*zielordner) != Pfad::standardisiert(ordner);
  Umbenennungen tabelle;
  for (const auto& [alt, neu] : umbenennungen)
    if ((alt != neu || woanders) && !alt.empty()) tabelle.emplace(alt, neu);
  if (tabelle.empty()) return {};

  std::optional<std::vector<std::string>> namen = Dateien::namen(ordner);
  if (!namen) return {};
  std::vector<std::string> cues;
  for (std::string& n : *namen)
    if (endetAufCue(n) && (zusatz.empty() || n.find(zusatz) == std::string::npos)) cues.push_back(std::move(n));
  std::stable_sort(cues.begin(), cues.end(),
                   [](const std::string& a, const std::string& b) { return Pfad::schlichtVor(a, b); });

  std::vector<Ergebnis> ergebnisse;
  for (const std::string& n : cues)
    if (std::optional<Ergebnis> e = ziehNach(Pfad::verbinde(ordner, n), tabelle, zusatz, zielordner))
      ergebnisse.push_back(std::move(*e));
  return ergebnisse;
}

std::string zusatz(const Auftrag::Einstellungen& einstellungen) {
  return "(" + Auftrag::zielAnzeigeImNamen(einstellungen) + " Hz)";
}

}  // namespace Cue

namespace Auftrag {

std::vector<Cue::Ergebnis> cuesNachziehen(const std::vector<Posten>& posten, const Einstellungen& einstellungen) {
  const std::string zusatz = Cue::zusatz(einstellungen);
  std::map<Cue::Paar, Cue::Umbenennungen> tabellen;
  for (const Posten& p : posten) {
    if (p.absicht != Absicht::umrechnen || !p.ergebnisPfad) continue;
    const std::string alt = Pfadteile::name(p.pfad);
    const std::string neu = Pfadteile::name(*p.ergebnisPfad);
    if (alt == neu && Pfadteile::ohneName(p.pfad) == Pfadteile::ohneName(*p.ergebnisPfad)) continue;
    // A later item with the same old name in the same pair wins.
    tabellen[Cue::Paar{Pfadteile::ohneName(p.pfad), Pfadteile::ohneName(*p.ergebnisPfad)}][alt] = neu;
  }
  std::vector<std::pair<Cue::Paar, Cue::Umbenennungen>> gruppen(std::make_move_iterator(tabellen.begin()),
                                                                 std::make_move_iterator(tabellen.end()));
  std::stable_sort(gruppen.begin(), gruppen.end(), [](const auto& a, const auto& b) {
    const int q = Pfad::vergleicheSchlicht(a.first.quelle, b.first.quelle);
    if (q != 0) return q < 0;
    return Pfad::schlichtVor(a.first.ziel, b.first.ziel);
  });

  std::vector<Cue::Ergebnis> ergebnisse;
  for (const auto& [paar, tabelle] : gruppen) {
    std::vector<Cue::Ergebnis> e = Cue::ziehNachImOrdner(paar.quelle, tabelle, zusatz, paar.ziel);
    ergebnisse.insert(ergebnisse.end(), std::make_move_iterator(e.begin()), std::make_move_iterator(e.end()));
  }
  return ergebnisse;
}

}  // namespace Auftrag
