// Leftover intermediate files of interrupted runs.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <unordered_set>

#include "ConverterKern/ablage/Beiwerk.h"
#include "ConverterKern/ablage/Einpflegen.h"
#include "ConverterKern/ablage/EinpflegenLauf.h"
#include "ConverterKern/ablage/Ersetzen.h"
#include "ConverterKern/ablage/Meldung.h"
#include "ConverterKern/auftrag/Auftrag.h"
#include "ConverterKern/lauf/AuftragReste.h"
#include "ConverterKern/lauf/Signalvorrat.h"
#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/audio/Tondatei.h"
#include "TovraneCore/Dateien.h"
#include "TovraneCore/Pfadteile.h"
#include "TovraneCore/Zwischendatei.h"

namespace Auftrag {

namespace {

bool istHex8(std::string_view s) {
  if (s.size() != 8) return false;
  for (char c : s) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    if (!hex) return false;
  }
  return true;
}

bool hatTonEndung(std::string_view name) {
  const std::string endung = Pfadteile::endung(name);
  return !endung.empty() && Tondatei::formatVon(endung).has_value();
}

// The kinds of file this program writes under a hidden name first: audio,
// cue sheets, texts (notices, reports) and the pictures it copies.
bool hatEigeneEndung(std::string_view name) {
  if (hatTonEndung(name)) return true;
  const std::string endung = Pfad::klein(Pfadteile::endung(name));
  if (endung == "cue" || endung == "txt") return true;
  const std::vector<std::string>& bilder = Einpflegen::bildendungen();
  return std::find(bilder.begin(), bilder.end(), endung) != bilder.end();
}

bool istUuid(std::string_view s) {
  if (s.size() != 36) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

// "." + name + "." + 8 hex digits + ".teil": the name (none when the form
// does not fit).
std::optional<std::string_view> vorMarkeUndTeil(std::string_view rest) {
  constexpr std::string_view teilEnde = ".teil";
  if (rest.size() <= teilEnde.size() + 9 || rest.substr(rest.size() - teilEnde.size()) != teilEnde) return std::nullopt;
  const std::string_view vorn = rest.substr(0, rest.size() - teilEnde.size());
  if (vorn.size() <= 9 || vorn[vorn.size() - 9] != '.' || !istHex8(vorn.substr(vorn.size() - 8))) return std::nullopt;
  return vorn.substr(0, vorn.size() - 9);
}

}  // namespace

bool istZwischenordner(std::string_view name) {
  if (name.size() < 2 || name[0] != '.') return false;
  const std::optional<std::string_view> vorn = vorMarkeUndTeil(name.substr(1));
  return vorn && !vorn->empty();
}

bool istZwischenname(std::string_view name) {
  if (name.size() < 2 || name[0] != '.') return false;
  const std::string_view rest = name.substr(1);
  // Tag rewrite of an M4A result: ".quenlar-" + UUID + ".m4a".
  constexpr std::string_view m4aVorn = "quenlar-", m4aHinten = ".m4a";
  if (rest.size() == m4aVorn.size() + 36 + m4aHinten.size() && rest.substr(0, m4aVorn.size()) == m4aVorn &&
      rest.substr(rest.size() - m4aHinten.size()) == m4aHinten && istUuid(rest.substr(m4aVorn.size(), 36)))
    return true;
  // FLAC head rewrite, cue sheets, notice files: "." + name + "." + 8 hex
  // digits + ".teil".
  if (const std::optional<std::string_view> vorn = vorMarkeUndTeil(rest)) return hatEigeneEndung(*vorn);
  // Copies across volumes, reports: "." + name + ".teil".
  constexpr std::string_view teilEnde = ".teil";
  if (rest.size() > teilEnde.size() && rest.substr(rest.size() - teilEnde.size()) == teilEnde &&
      hatEigeneEndung(rest.substr(0, rest.size() - teilEnde.size())))
    return true;
  // Conversion intermediate "." + stem + ".teil." + audio extension, the kept
  // signal "." + stem + ".teil.f32", and the head rewrite's other form "." +
  // name + ".teil." + 8 hex digits.
  constexpr std::string_view teil = ".teil.";
  const size_t pos = rest.rfind(teil);
  if (pos == std::string_view::npos || pos == 0) return false;
  const std::string_view nach = rest.substr(pos + teil.size());
  if (nach.empty() || nach.find('.') != std::string_view::npos) return false;
  if (Tondatei::formatVon(nach) || nach == signalEndung) return true;
  return istHex8(nach) && hatTonEndung(rest.substr(0, pos));
}

// ---------------------------------------------------------------------------
// The sweep
//
// Every writer of a name recognised above holds the file's lock from the
// moment the name exists until the file has its final name or is gone, and
// the sweep removes only what it has locked itself and, so locked, still
// finds under the name: the rule and its reasoning are in
// TovraneCore/Zwischendatei.h. So a leftover nobody holds is an interrupted
// writer's and goes at once, however young; a writer's file never goes.

namespace {

bool istSignal(std::string_view name) {
  const std::string hinten = ".teil." + std::string(signalEndung);
  return name.size() > hinten.size() && name.substr(name.size() - hinten.size()) == hinten;
}

}  // namespace

int raeumeReste(const std::vector<Posten>& posten, std::chrono::system_clock::time_point jetzt,
                const std::vector<std::string>& weitereOrdner) {
  std::unordered_set<std::string> ordner;
  for (const Posten& p : posten) ordner.insert(Pfadteile::ohneName(p.pfad));
  for (const std::string& o : weitereOrdner) ordner.insert(Pfad::standardisiert(o));

  int entfernt = 0;
  for (const std::string& o : ordner) {
    const std::string liste = o.empty() ? "." : o;
    const std::optional<std::vector<std::string>> namen = Dateien::namen(liste);
    if (!namen) continue;
    for (const std::string& name : *namen) {
      if (!istZwischenname(name) && !istZwischenordner(name)) continue;
      const std::string pfad = Pfad::verbinde(liste, name);
      struct stat st {};
      if (::lstat(pfad.c_str(), &st) != 0) continue;
      // Never a link or a device; a folder only of the partial form.
      const bool passt = S_ISREG(st.st_mode) ? istZwischenname(name) : S_ISDIR(st.st_mode) && istZwischenordner(name);
      if (!passt) continue;
      // A kept signal goes by its own rule: it may wait for a later run.
      if (S_ISREG(st.st_mode) && istSignal(name) && !signalVerfallen(pfad, jetzt)) continue;
      if (Zwischendatei::entferneFrei(pfad, &st) == Zwischendatei::Entfernt::ja) ++entfernt;
    }
  }
  return entfernt;
}

namespace {
// Deeper than the folders of any album moved into the done folder.
constexpr int erledigtTiefe = 8;
}  // namespace

std::vector<std::string> schreibordner(const std::vector<Posten>& posten, const Einstellungen& einstellungen,
                                       const Schreibziele& ziele) {
  std::set<std::string> aus;
  const auto dazu = [&aus](const std::string& o) {
    if (!o.empty()) aus.insert(Pfad::standardisiert(o));
  };
  // The done folder with every folder below it: an entry moved there by an
  // older version of the program may have carried leftovers along.
  if (ziele.erledigt) {
    dazu(*ziele.erledigt);
    std::error_code ec;
    namespace fs = std::filesystem;
    for (fs::recursive_directory_iterator it(*ziele.erledigt, fs::directory_options::skip_permission_denied, ec), ende;
         !ec && it != ende; it.increment(ec)) {
      std::error_code e2;
      if (it.depth() >= erledigtTiefe) it.disable_recursion_pending();
      if (it->is_directory(e2) && !it->is_symlink(e2)) dazu(it->path().string());
    }
  }
  if (ziele.sicherung) dazu(*ziele.sicherung);
  const std::optional<std::string>& sammlung = einstellungen.einpflegenNach;
  std::optional<std::string> sammlungsSicherung;
  if (sammlung) {
    dazu(Meldung::ordner(*sammlung));
    dazu(Meldung::ordnerWeg(*sammlung));
    sammlungsSicherung = Ersetzen::sicherungswurzel(*sammlung, einstellungen.zielAnzeige());
  }
  const std::string muster = einstellungen.einpflegenMuster.value_or(Einpflegen::musterVorgabe);
  for (const Posten& p : posten) {
    // The backup folder of an original replaced in place.
    if (ziele.sicherung && ziele.ersetzenIn) {
      const std::string q = Pfad::standardisiert(p.pfad), w = Pfad::standardisiert(*ziele.ersetzenIn);
      if (!w.empty() && q.size() > w.size() + 1 && q.compare(0, w.size() + 1, w + "/") == 0)
        dazu(Pfadteile::ohneName(Pfad::verbinde(*ziele.sicherung, q.substr(w.size() + 1))));
    }
    // The item's folder in the library, and the backup folder of an
    // original displaced there.
    if (sammlung) {
      Posten kopie = p;
      if (p.absicht == Absicht::umrechnen && !kopie.ergebnisPfad) kopie.ergebnisPfad = zielFuer(p, einstellungen);
      if (const std::optional<std::string> z = Einpflegen::zielweg(kopie, *sammlung, muster, einstellungen.zielAnzeige())) {
        dazu(Pfadteile::ohneName(*z));
        dazu(Pfadteile::ohneName(Pfad::verbinde(*sammlungsSicherung, Einpflegen::sicherungsweg(*z, *sammlung))));
      }
    }
  }
  return std::vector<std::string>(aus.begin(), aus.end());
}

}  // namespace Auftrag
