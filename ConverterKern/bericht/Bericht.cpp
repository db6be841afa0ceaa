// The plain-text report of a run, its counters, its folder and its file.
#include "ConverterKern/bericht/Bericht.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <set>
#include <system_error>

#include "ConverterKern/ablage/Ordnernamen.h"
#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/allgemein/Schrift.h"
#include "ConverterKern/allgemein/Sprache.h"
#include "TovraneCore/Utf8.h"
#include "TovraneCore/Zeit.h"
#include "TovraneCore/Dateien.h"
#include "TovraneCore/Zwischendatei.h"
#include "TovraneCore/plattform/Deskriptor.h"

namespace Bericht {

namespace {

using Auftrag::Absicht;
using Auftrag::Posten;

// Pads by code points, not bytes, so a label with an umlaut still lines up. Longer text is
// returned whole, never cut.
std::string rechtsAuffuellen(std::string_view s, size_t breite) {
  std::string r(s);
  const size_t n = Utf8::zeichenzahl(s);
  if (n < breite) r.append(breite - n, ' ');
  return r;
}

// The counterpart for right-aligned figures; a number wider than the column also stays whole.
std::string linksAuffuellen(std::string_view s, size_t breite) {
  const size_t n = Utf8::zeichenzahl(s);
  std::string r;
  if (n < breite) r.append(breite - n, ' ');
  r += s;
  return r;
}

std::string wiederhole(std::string_view s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// Built on first use and shared from then on. Its 59 repeats match the inner width of the banner.
const std::string& regel() {
  static const std::string r = wiederhole("\xE2\x94\x80", 59) + "\n";
  return r;
}

std::string zeitpunkt() { return Zeit::ortszeit("%d.%m.%Y, %H:%M"); }

std::string fmt1(const char* format, double wert) { return Texte::formatiere(format, wert); }

// The item's path relative to the run's folder, else its name.
std::string anzeigepfad(const Posten& p, const std::string& ordnerMitStrich) {
  const std::string s = Pfad::standardisiert(p.pfad);
  // The prefix ends in a slash, so "/in-lib/a.flac" does not count as inside "/in/", while
  // "/in/CD2/c.flac" becomes "CD2/c.flac". The strict size test keeps the remainder from being
  // empty.
  if (s.size() > ordnerMitStrich.size() && s.compare(0, ordnerMitStrich.size(), ordnerMitStrich) == 0)
    return s.substr(ordnerMitStrich.size());
  return p.name;
}

// An item decided umrechnen that a run did not get to (it was stopped).
bool nichtErledigt(const Posten& p, bool probelauf) {
  // A dry run produces no results, so without the first test each planned conversion would be
  // reported as left undone.
  return !probelauf && p.absicht == Absicht::umrechnen && !p.ergebnisPfad;
}

}  // namespace

std::string zeile(const std::string& label, int zahl, bool immer) {
  if (zahl <= 0 && !immer) return {};
  return "  " + rechtsAuffuellen(label, 32) + " " + linksAuffuellen(std::to_string(zahl), 5) + "\n";
}

Zusammenfassung zaehle(const std::vector<Posten>& posten, bool probelauf) {
  Zusammenfassung z;
  for (const Posten& p : posten) {
    ++z.gesamt;
    // There is no default branch: an Absicht value added without a case here would raise only
    // `gesamt`, and the sum promised in the header would no longer hold.
    switch (p.absicht) {
      case Absicht::umrechnen:
        if (nichtErledigt(p, probelauf)) {
          ++z.nichtErledigt;
        } else {
          ++z.umgerechnet;
        }
        break;
      case Absicht::schonAmZiel: ++z.schonAmZiel; break;
      case Absicht::ausgenommen: ++z.ausgenommen; break;
      case Absicht::sprache: ++z.sprache; break;
      case Absicht::unsicher: ++z.unsicher; break;
      case Absicht::keinTon: ++z.keinTon; break;
      case Absicht::bereitsUmgestimmt: ++z.bereitsUmgestimmt; break;
      case Absicht::formatUnbekannt: ++z.formatUnbekannt; break;
      case Absicht::zielVorhanden: ++z.zielVorhanden; break;
      case Absicht::fehler: ++z.fehler; break;
    }
    // These three look at properties of the item, not at its decision, so one item can raise
    // several of them on top of its decision counter.
    if (p.quelleGesagt) ++z.quelleGesagt;
    if (p.gedaempftUm > 0) ++z.gedaempft;
    if (p.quelleUnvollstaendig) ++z.abgeschnitten;
  }
  return z;
}

// Builds the report from top to bottom in one string and touches no file. Wording comes from lok,
// the figures from zaehle, and the clock is read once for the time line.
std::string text(const std::vector<Posten>& posten, const Auftrag::Einstellungen& einstellungen,
                 const std::string& ordner, bool probelauf) {
  std::string t;
  // The banner.
  t += "\xE2\x95\x94" + wiederhole("\xE2\x95\x90", 59) + "\xE2\x95\x97\n";
  t += "\xE2\x95\x91   Q U E N L A R   \xC2\xB7   C O N V E R T E R                   \xE2\x95\x91\n";
  t += "\xE2\x95\x9A" + wiederhole("\xE2\x95\x90", 59) + "\xE2\x95\x9D\n";
  t += "\n";

  // Where the results went.
  const std::string laufOrdner = Pfad::standardisiert(ordner);
  if (probelauf) {
    t += lok("bericht.probelauf") + "\n\n";
  } else {
    // The distinct parent folders of the results pick one of four openings: no result, all within
    // the run's folder, one folder elsewhere, or several. Results in "/in/a" and "/in/b" for a run
    // on "/in" still count as lying beside their sources.
    std::set<std::string> ordnerSatz;
    for (const Posten& p : posten)
      if (p.ergebnisPfad) ordnerSatz.insert(Pfadteile::ohneName(*p.ergebnisPfad));
    const bool alleDaneben = std::all_of(ordnerSatz.begin(), ordnerSatz.end(), [&](const std::string& o) {
      // By whole path components: a library "…/in-lib" is not beside "…/in".
      return Pfad::standardisiert(o) == laufOrdner || Pfad::liegtUnter(o, laufOrdner);
    });
    // Tested first because all_of is true for an empty set; otherwise a run without results would
    // claim that they lie beside the sources.
    if (ordnerSatz.empty()) {
      t += lok("bericht.lauf") + "\n\n";
    } else if (alleDaneben) {
      t += lok("bericht.laufDaneben") + "\n\n";
    } else if (ordnerSatz.size() == 1) {
      t += lok("bericht.laufDort", Schrift::sichtbar(*ordnerSatz.begin())) + "\n\n";
    } else {
      t += lok("bericht.laufVerteilt", static_cast<int>(ordnerSatz.size())) + "\n\n";
      // The set is ordered by raw bytes. The copy brings the folders into the same order that the
      // file blocks use further down.
      std::vector<std::string> sortiert(ordnerSatz.begin(), ordnerSatz.end());
      std::stable_sort(sortiert.begin(), sortiert.end(), Pfad::schlichtVor);
      for (const std::string& o : sortiert) t += "   " + Schrift::sichtbar(o) + "\n";
      t += "\n";
    }
  }

  // The settings of the run: folder, target, tolerance, time, program.
  t += lok("bericht.ordner") + "      " + Schrift::sichtbar(ordner) + "\n";
  t += lok("bericht.zielstimmung") + " " + Schrift::sichtbar(einstellungen.zielAnzeige()) + " Hz";
  // The A4 figure is added only for a named target, where the display text need not show the
  // frequency itself.
  if (einstellungen.zielName) t += fmt1("  (A4 = %.2f Hz)", einstellungen.zielA4);
  t += "\n";
  // No line break is appended here, unlike at the neighbouring lines; a break after this text has
  // to come from the translated entry.
  t += lok("bericht.toleranz", einstellungen.toleranzHz);
  if (!einstellungen.ausnehmen.empty()) {
    std::string liste;
    for (size_t i = 0; i < einstellungen.ausnehmen.size(); ++i) {
      if (i > 0) liste += ", ";
      liste += fmt1("%.1f Hz", einstellungen.ausnehmen[i]);
    }
    t += lok("bericht.ausgenommen") + "  " + liste + "\n";
  }
  t += lok("bericht.zeitpunkt") + "    " + zeitpunkt() + "\n";
  t += lok("bericht.programm") + "     " + Auftrag::programmkennung() + "\n\n";

  // The counts, and how many files stay untouched.
  t += regel();
  t += lok("bericht.uebersicht") + "\n\n";
  // Takes the same `probelauf` as the label choice below, so that "would be converted" and its
  // figure mean the same thing.
  const Zusammenfassung z = zaehle(posten, probelauf);
  // The total is printed even when it is 0; the other lines vanish at 0.
  t += zeile(lok("zahl.gefunden"), z.gesamt, true);
  t += zeile(lok(probelauf ? "zahl.wuerden" : "zahl.umgerechnet"), z.umgerechnet, false);
  t += zeile(lok("zahl.nichtErledigt"), z.nichtErledigt, false);
  t += zeile(lok("zahl.amZiel"), z.schonAmZiel, false);
  t += zeile(lok("zahl.ausgenommen"), z.ausgenommen, false);
  t += zeile(lok("zahl.sprache"), z.sprache, false);
  t += zeile(lok("zahl.unsicher"), z.unsicher, false);
  t += zeile(lok("zahl.keinTon"), z.keinTon, false);
  t += zeile(lok("zahl.bereits"), z.bereitsUmgestimmt, false);
  t += zeile(lok("zahl.format"), z.formatUnbekannt, false);
  t += zeile(lok("zahl.zielVorhanden"), z.zielVorhanden, false);
  t += zeile(lok("zahl.fehler"), z.fehler, false);
  t += zeile(lok("zahl.gesagt"), z.quelleGesagt, false);
  t += zeile(lok("zahl.gedaempft"), z.gedaempft, false);
  t += zeile(lok("zahl.abgeschnitten"), z.abgeschnitten, false);
  if (z.gesamt > 0) {
    // Whatever was not converted counts as untouched, including items left undone. With 200 found
    // and 50 converted this gives 150 of 200, or 75 %. The enclosing test also prevents a division
    // by zero.
    const int unberuehrt = z.gesamt - z.umgerechnet;
    t += lok("bericht.unberuehrt", unberuehrt, z.gesamt,
             static_cast<double>(unberuehrt) / static_cast<double>(z.gesamt) * 100.0);
    t += lok("bericht.merksatz");
  }

  // One block per file, sorted by display path.
  t += "\n" + regel() + lok("bericht.jedeDatei");
  // Closes the prefix with a slash for anzeigepfad, without doubling it for the root "/". An empty
  // folder stays empty, and then the full path is shown.
  const std::string mitStrich = laufOrdner.empty() || laufOrdner.back() == '/' ? laufOrdner : laufOrdner + "/";
  // Display paths are computed once here instead of in each comparison. The pointers refer into
  // `posten`, which must stay unchanged while they are used.
  std::vector<std::pair<std::string, const Posten*>> bloecke;
  bloecke.reserve(posten.size());
  for (const Posten& p : posten) bloecke.emplace_back(anzeigepfad(p, mitStrich), &p);
  // Stable, because items outside the run's folder show only their names and may tie; ties keep
  // the order of the input.
  std::stable_sort(bloecke.begin(), bloecke.end(),
                   [](const auto& a, const auto& b) { return Pfad::schlichtVor(a.first, b.first); });
  for (const auto& [anzeige, p] : bloecke) {
    t += Schrift::fuerAnzeige(Schrift::sichtbar(anzeige)) + "\n";
    t += "   " + rechtsAuffuellen(Schrift::sichtbar(p->format), 5);
    // An item without sound is listed as not measured even if it carries a frequency.
    if (!p->gemessenHz || p->absicht == Absicht::keinTon) {
      t += lok("zeile.nichtGemessen");
    } else {
      t += lok("zeile.gemessen", *p->gemessenHz);
      // The confidence is stored as a fraction and shown in percent: 0.87 becomes 87.
      if (p->sicherheit) t += lok("zeile.sicher", *p->sicherheit * 100.0);
    }
    t += "\n";
    if (p->quelleUnvollstaendig) t += "   ! " + lok("zeile.endetFrueh") + "\n";
    t += "   \xE2\x86\x92 ";
    // An unfinished item must not show the text for umrechnen, which would read like a completed
    // conversion. The other texts are looked up under a key made from the raw value, so a new or
    // renamed Absicht needs a matching "absicht." entry.
    t += nichtErledigt(*p, probelauf) ? lok("zeile.nichtErledigt") : lok("absicht." + Auftrag::rawValue(p->absicht));
    if (p->bemerkung) t += ": " + Schrift::sichtbar(*p->bemerkung);
    t += "\n";
    if (p->ergebnisPfad) t += "   \xE2\x9C\x94 " + Schrift::fuerAnzeige(Schrift::sichtbar(Pfadteile::name(*p->ergebnisPfad))) + "\n";
    t += "\n";
  }

  // The closing lines.
  t += regel();
  t += lok("bericht.schluss");
  return t;
}

std::string ordner(const std::string& neben, const std::optional<std::string>& sammlung,
                   const std::optional<std::string>& sprache) {
  // The last component is dropped because the report folder goes next to the given folder, not
  // into it: "/m/in" leads to "/m".
  const std::string basis = Pfadteile::ohneName(Pfad::standardisiert(sammlung ? *sammlung : neben));
  // The search for an existing report folder and the final path must use the same base, or a
  // folder found in one place would be joined to another.
  return Pfad::verbinde(basis, Ordnernamen::waehle(Ordnernamen::berichte, basis, "", "", sprache));
}

namespace {

// Writes the text into `in` under the first free name stem.txt, stem-2.txt,
// ...; never replaces a file (a name taken meanwhile moves on to the next).
// Returns the path or the error number.
std::string schreibeIn(const std::string& in, const std::string& stamm, const std::string& text, int& fehler) {
  fehler = 0;
  // The first round tries the bare stem, the second "-2". The bound ends the search after 99999
  // names.
  for (int nr = 1; nr < 100000; ++nr) {
    const std::string name = stamm + (nr == 1 ? std::string() : "-" + std::to_string(nr)) + ".txt";
    const std::string ziel = Pfad::verbinde(in, name);
    // Only a shortcut past names already taken. Another process can still create the file after
    // this test, so the protection against replacing it lies in the rename below.
    if (Dateien::gibtEs(ziel)) continue;
    // In the same folder as the target, since neither a rename nor a hard link can cross file
    // systems.
    const std::string teil = Pfad::verbinde(in, "." + name + ".teil");
    // Locked until it has its name (TovraneCore/Zwischendatei.h); what an
    // interrupted writer left under that name goes first.
    (void)Zwischendatei::entferneFrei(teil);
    Deskriptor fd(Zwischendatei::legeAn(teil, O_WRONLY, 0644));
    if (!fd.offen()) {
      if (errno == EEXIST) continue;  // another writer is on this name
      fehler = errno;
      return {};
    }
    // The data is synced before the file gets its final name, so that a crash does not leave a
    // finished-looking report with missing content.
    if (!Dateien::schreibeGanz(fd.get(), text.data(), text.size()) || ::fsync(fd.get()) != 0) {
      // Saved before unlink, which may change errno.
      fehler = errno;
      ::unlink(teil.c_str());
      return {};
    }
    // With RENAME_NOREPLACE the kernel checks and renames in one step and fails with EEXIST if the
    // target has appeared meanwhile.
    if (::renameat2(AT_FDCWD, teil.c_str(), AT_FDCWD, ziel.c_str(), RENAME_NOREPLACE) == 0) return ziel;
    const int e = errno;
    if (e == EINVAL || e == ENOSYS) {
      // No such flag on this file system: a hard link never replaces either.
      if (::link(teil.c_str(), ziel.c_str()) == 0) {
        ::unlink(teil.c_str());
        return ziel;
      }
      // Taken before the cleanup for the same reason; EEXIST again moves on to the next number,
      // anything else ends the attempt.
      const int e2 = errno;
      ::unlink(teil.c_str());
      if (e2 == EEXIST) continue;
      fehler = e2;
      return {};
    }
    ::unlink(teil.c_str());
    if (e == EEXIST) continue;
    fehler = e;
    return {};
  }
  // Reached only when no number led to a file, so the caller still gets a real error code along
  // with the empty path.
  fehler = EEXIST;
  return {};
}

}  // namespace

std::string schreibe(const std::string& text, const std::string& neben, bool probelauf,
                     const std::optional<std::string>& sammlung) {
  // The stamp is fixed once and serves both attempts below. It resolves to seconds, so two reports
  // within one second differ by the number schreibeIn appends.
  const std::string stamm = std::string("QUENLAR-") + (probelauf ? "Probelauf" : "Bericht") + "-" +
                            Zeit::ortszeit("%Y-%m-%d-%H%M%S");
  int fehler = 0;
  const std::string zielOrdner = ordner(neben, sammlung);
  std::error_code ec;
  // The error_code form does not throw, so a failure here leads to the fallback. A folder that
  // already exists is no error.
  std::filesystem::create_directories(zielOrdner, ec);
  if (!ec) {
    const std::string pfad = schreibeIn(zielOrdner, stamm, text, fehler);
    if (!pfad.empty()) return pfad;
  }
  // Resets `fehler`, so the exception below reports why writing to `neben` failed, not why the
  // report folder could not be used.
  const std::string pfad = schreibeIn(neben, stamm, text, fehler);
  if (!pfad.empty()) return pfad;
  throw std::system_error(fehler, std::generic_category(), lok("fehler.berichtSchreiben", neben));
}

}  // namespace Bericht
