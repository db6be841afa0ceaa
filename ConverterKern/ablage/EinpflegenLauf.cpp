// The filing run: moving results into the library by the collision rules.
#include "ConverterKern/ablage/EinpflegenLauf.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "ConverterKern/ablage/AblageProbe.h"
#include "ConverterKern/ablage/Ersetzen.h"
#include "Etiketten/Metadaten.h"
#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/allgemein/Sprache.h"
#include "ConverterKern/audio/Tondatei.h"
#include "ConverterKern/ablage/Verschieben.h"
#include "TovraneCore/Dateien.h"
#include "TovraneCore/plattform/Heimordner.h"

namespace Einpflegen {

void Lauf::merke(const std::string& pfad) {
  const std::string form = Pfad::vergleichsform(pfad);
  std::lock_guard<std::mutex> halt(schloss_);
  vergeben_.insert(form);
}

bool Lauf::hat(const std::string& pfad) const {
  const std::string form = Pfad::vergleichsform(pfad);
  std::lock_guard<std::mutex> halt(schloss_);
  return vergeben_.count(form) > 0;
}

std::set<std::string> Lauf::vergeben() const {
  std::lock_guard<std::mutex> halt(schloss_);
  return vergeben_;
}

namespace {

bool unverwandelt(Auftrag::Absicht a) {
  using A = Auftrag::Absicht;
  return a == A::schonAmZiel || a == A::sprache || a == A::unsicher || a == A::bereitsUmgestimmt;
}

bool existiert(const std::string& pfad) {
  struct stat st {};
  return ::stat(pfad.c_str(), &st) == 0;
}

bool etwasDa(const std::string& pfad) {
  struct stat st {};
  return ::lstat(pfad.c_str(), &st) == 0;
}

bool beginntMit(const std::string& text, const std::string& praefix) {
  return text.size() > praefix.size() && text.compare(0, praefix.size(), praefix) == 0;
}

std::string ordnerPraefix(const std::string& ordner) { return ordner == "/" ? "/" : ordner + "/"; }

// A name in the target's folder that differs from the target's name only
// by case or composition; none when there is none (or the folder cannot be
// listed).
std::optional<std::string> andereSchreibweise(const std::string& ziel) {
  const std::string ordner = Pfadteile::ohneName(ziel);
  const std::string name = Pfadteile::name(ziel);
  const std::string form = Pfad::nfcKlein(name);
  DIR* d = ::opendir(ordner.empty() ? "." : ordner.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> gefunden;
  while (struct dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    if (n == name || n == "." || n == "..") continue;
    if (Pfad::nfcKlein(n) == form) {
      gefunden = n;
      break;
    }
  }
  ::closedir(d);
  return gefunden;
}

Ergebnis uebersprungen(const std::string& von, const std::string& nach, std::string grund,
                       std::optional<std::string> sicherung = std::nullopt) {
  return Ergebnis{von, nach, true, std::move(grund), std::move(sicherung)};
}

// The source `f` of an item filed with its source is gone, and its target
// is the very file the item was decided on (the same device and inode: moved
// there within the volume). A copy across volumes cannot be told from
// another file of the same size and time, so it does not count.
bool vonAnderemLaufAbgelegt(const Auftrag::Posten& posten, const std::string& f, const std::string& z) {
  if (posten.ergebnisPfad || f != posten.pfad || !posten.quellstand) return false;
  const std::optional<Auftrag::Dateistand> dort = Auftrag::Dateistand::von(z);
  return dort && dort->geraet == posten.quellstand->geraet && dort->knoten == posten.quellstand->knoten;
}

}  // namespace

bool darfEinsortiertWerden(const Auftrag::Posten& posten) {
  if (unverwandelt(posten.absicht)) return true;
  return posten.absicht == Auftrag::Absicht::umrechnen && posten.ergebnisPfad.has_value();
}

std::optional<Ergebnis> sortiere(const Auftrag::Posten& posten, const std::string& nach, const std::string& muster,
                                 const std::string& zielAnzeige, Lauf* lauf) {
  std::string f;
  if (posten.ergebnisPfad)
    f = *posten.ergebnisPfad;
  else if (unverwandelt(posten.absicht))
    f = posten.pfad;
  else
    return std::nullopt;

  const Ziel ziel = Einpflegen::ziel(posten, nach, muster, zielAnzeige);
  if (!ziel.weg) {
    // A pattern that names no place (or names a folder) is worth a word:
    // the file stays, and the user learns why.
    if (ziel.grund) return uebersprungen(f, "", *ziel.grund);
    return std::nullopt;
  }
  const std::string z = *ziel.weg;

  if (Pfad::gleicherOrt(f, z)) return uebersprungen(f, z, lok("einpflegen.liegtSchonDort"));
  if (!existiert(f)) {
    // Another run over the same files has filed it meanwhile: done.
    if (vonAnderemLaufAbgelegt(posten, f, z)) {
      return Ergebnis{f, z, false, std::nullopt, std::nullopt, true};
    }
    return uebersprungen(f, z, lok("einpflegen.quelleWeg"));
  }
  // A file this run did not make that another run holds locked is that
  // run's result, stored and not yet filed: that run files it.
  if (!posten.ergebnisPfad && Dateien::gesperrt(f)) {
    Ergebnis r = uebersprungen(f, z, lok("einpflegen.andererLauf"));
    r.andererLauf = true;
    return r;
  }

  // The filed file is complete: the registry, and the cover of an
  // unconverted FLAC filed with its source.
  const auto abgelegt = [&](std::optional<std::string> sicherung) {
    if (lauf) lauf->merke(z);
    if (!posten.ergebnisPfad && Pfad::klein(z).size() >= 5 &&
        Pfad::klein(z).compare(Pfad::klein(z).size() - 5, 5, ".flac") == 0)
      Metadaten::alsTitelbildVorOrt(z);
    return Ergebnis{f, z, false, std::nullopt, std::move(sicherung)};
  };

  std::optional<std::string> sicherung;
  std::vector<std::string> angelegt;  // folders made here, taken back when the file does not arrive
  if (etwasDa(z)) {
    if (lauf && lauf->hat(z))
      return uebersprungen(f, z, lok("einpflegen.zielwegVergeben"));
    // A byte-identical copy at the target is what a move across volumes
    // leaves when it is cut short before the inbox copy goes: completed now.
    if (Verschieben::vollendeDateiKopie(f, z)) return abgelegt(std::nullopt);
    if (Metadaten::herkunft(z)) return uebersprungen(f, z, lok("einpflegen.liegtDortSchon"));
    // Only a regular file is ever displaced.
    struct stat st {};
    if (::lstat(z.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
      return uebersprungen(f, z, lok("einpflegen.keineDatei", z));
    const std::string s =
        Pfad::verbinde(Ersetzen::sicherungswurzel(nach, zielAnzeige, std::nullopt), sicherungsweg(z, nach));
    std::vector<std::string> sicherungsordner;
    try {
      Verschieben::ordnerAnlegen(Pfadteile::ohneName(s), &sicherungsordner);
    } catch (const Verschieben::Fehler& fehler) {
      return uebersprungen(f, z, lok("einpflegen.liegtDortSchonWeil", std::string(fehler.what())));
    }
    // The same for the displaced original: a byte-identical copy in the
    // backup means it is backed up already, and only leaves the target.
    if (etwasDa(s) && !Verschieben::vollendeDateiKopie(z, s)) return uebersprungen(f, z, lok("einpflegen.sicherungBesetzt"));
    try {
      if (etwasDa(z)) Verschieben::verschiebe(z, s);
    } catch (const Verschieben::Fehler& fehler) {
      // A complete copy whose source stayed: the original is still at the
      // target, so the copy made here goes again.
      if (fehler.zielAngelegt() && ::unlink(s.c_str()) != 0)
        return uebersprungen(f, z, lok("einpflegen.kopieBleibt", lok("einpflegen.liegtDortSchonWeil", std::string(fehler.what())), s), s);
      Verschieben::ordnerZurueck(sicherungsordner);
      return uebersprungen(f, z, lok("einpflegen.liegtDortSchonWeil", std::string(fehler.what())));
    }
    sicherung = s;
  } else if (const std::optional<std::string> variante = andereSchreibweise(z)) {
    // On a case-sensitive file system a name that differs only by case is
    // a different file; it keeps its place, and no near-twin is made.
    if (lauf && lauf->hat(z))
      return uebersprungen(f, z, lok("einpflegen.zielwegVergeben"));
    return uebersprungen(f, z, lok("einpflegen.andereSchreibweise", *variante));
  }

  // From here on a failure puts the displaced original back; when that
  // fails as well the reason says where it lies.
  const auto zurueck = [&](const std::string& grund) -> Ergebnis {
    Verschieben::ordnerZurueck(angelegt);
    if (!sicherung) return uebersprungen(f, z, grund);
    try {
      Verschieben::verschiebe(*sicherung, z);
      return uebersprungen(f, z, grund);
    } catch (const Verschieben::Fehler& fehler) {
      if (fehler.zielAngelegt()) return uebersprungen(f, z, grund, sicherung);
      return uebersprungen(f, z, lok("einpflegen.originalLiegt", grund, *sicherung), sicherung);
    }
  };

  if (sicherung && AblageProbe::nachSicherung) AblageProbe::nachSicherung(*sicherung);

  try {
    Verschieben::ordnerAnlegen(Pfadteile::ohneName(z), &angelegt);
  } catch (const Verschieben::Fehler& fehler) {
    return zurueck(fehler.what());
  }
  try {
    Verschieben::verschiebe(f, z);
  } catch (const Verschieben::Fehler& fehler) {
    if (fehler.zielAngelegt()) {
      // The copy is complete but the file stayed in the inbox: take the
      // copy back, so that the item is plainly not filed.
      if (::unlink(z.c_str()) != 0) {
        const std::string grund = lok("einpflegen.kopieBleibt", std::string(fehler.what()), z);
        if (!sicherung) return uebersprungen(f, z, grund);
        return uebersprungen(f, z, lok("einpflegen.originalLiegt", grund, *sicherung), sicherung);
      }
    }
    return zurueck(fehler.what());
  }
  return abgelegt(sicherung);
}

std::string sicherungsweg(const std::string& fuer, const std::string& wurzel) {
  const std::string d = Pfad::standardisiert(fuer);
  const std::string w = Pfad::standardisiert(wurzel);
  if (!w.empty() && beginntMit(d, ordnerPraefix(w))) return d.substr(ordnerPraefix(w).size());
  const std::string p = Pfad::standardisiert(listenwurzel(wurzel));
  if (!p.empty() && beginntMit(d, ordnerPraefix(p))) {
    const std::string oben = ordnerPraefix(Pfadteile::ohneName(p));
    return d.substr(oben.size());
  }
  return Pfadteile::name(d);
}

const std::array<std::string, 2>& mediathekMarken() {
  static const std::array<std::string, 2> marken{"Automatically Add to Music.localized",
                                                  "Automatically Add to iTunes.localized"};
  return marken;
}

std::string echterHeimordner() { return Heimordner::ausDerBenutzerdatenbank(); }

std::vector<std::string> konfigurierteMedienordner() { return {}; }

bool inAppleMusicMediathek(const std::string& pfad) {
  std::string p = Pfad::standardisiert(pfad);
  while (!p.empty()) {
    if (p == "/") return false;
    for (const std::string& marke : mediathekMarken())
      if (etwasDa(Pfad::verbinde(p, marke))) return true;
    const std::string oben = Pfadteile::ohneName(p);
    if (oben == p) return false;
    p = oben;
  }
  return false;
}

std::optional<std::string> warnungFuer(const std::string& wurzel, const std::vector<std::string>& weitereMedienordner) {
  const std::string h = echterHeimordner();
  std::vector<std::string> medien;
  if (!h.empty()) {
    medien.push_back(Pfad::verbinde(h, "Music/Music/Media"));
    medien.push_back(Pfad::verbinde(h, "Music/iTunes/iTunes Media"));
    medien.push_back(Pfad::verbinde(h, "Musik/Musik/Media"));
  }
  medien.insert(medien.end(), weitereMedienordner.begin(), weitereMedienordner.end());

  std::string r = wurzel;
  if (!r.empty() && r[0] != '/' && r[0] != '~') {
    std::vector<char> hier(4096);
    if (::getcwd(hier.data(), hier.size())) r = Pfad::verbinde(hier.data(), r);
  }
  r = Pfad::standardisiert(r);
  for (const std::string& m : medien) {
    const std::string ms = Pfad::standardisiert(m);
    if (ms.empty()) continue;
    if (r == ms || beginntMit(r, ordnerPraefix(ms))) return lok("warnung.appleMusic");
  }
  if (inAppleMusicMediathek(r)) return lok("warnung.appleMusic");

  DIR* d = ::opendir(r.c_str());
  if (!d) return std::nullopt;
  bool album = false;
  while (struct dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    if (n.empty() || n[0] == '.') continue;
    if (Tondatei::formatVon(Pfadteile::endung(n))) {
      album = true;
      break;
    }
  }
  ::closedir(d);
  if (album) return lok("warnung.wurzelIstAlbum", Pfadteile::name(r));
  return std::nullopt;
}

bool zielstimmungImNamen(const std::string& pfad) {
  std::vector<std::string> teile;
  size_t start = 0;
  while (start <= pfad.size()) {
    const size_t ende = pfad.find('/', start);
    const std::string teil = pfad.substr(start, ende == std::string::npos ? std::string::npos : ende - start);
    if (!teil.empty()) teile.push_back(teil);
    if (ende == std::string::npos) break;
    start = ende + 1;
  }
  const size_t ab = teile.size() > 2 ? teile.size() - 2 : 0;
  for (size_t i = ab; i < teile.size(); ++i) {
    const std::string k = Pfad::klein(teile[i]);
    for (const char* marke : {"432", "528", "444"}) {
      if (k.rfind(marke, 0) == 0) return true;
      if (k.find(std::string("(") + marke) != std::string::npos) return true;
    }
  }
  return false;
}

bool vomConverter(const std::string& pfad) { return Metadaten::herkunft(pfad).has_value(); }

}  // namespace Einpflegen
