#include "TovraneCore/Fernsteuerung/Diagnosebericht.h"

#include "TovraneCore/Fernsteuerung/Zeichen.h"
#include "TovraneCore/Fernsteuerung/plattform/Prozentkodierung.h"
#include "TovraneCore/Kerntexte.h"
#include "TovraneCore/Utf8.h"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <cmath>
#include <span>
#include <limits>

namespace Diagnosebericht {

namespace {

std::string feld(std::string_view name, size_t breite) {
  std::string s(name);
  if (s.size() < breite) s.append(breite - s.size(), ' ');
  return s;
}

}  // namespace

std::string laufzeitText(double sekunden) {
  std::int64_t s = 0;
  if (sekunden > 0) {
    // Converting a double beyond the 64-bit range would be undefined.
    s = sekunden >= 9223372036854775807.0 ? std::numeric_limits<std::int64_t>::max()
                                          : static_cast<std::int64_t>(sekunden);
  }
  if (s < 60) return fmt::format("{} s", s);
  if (s < 3600) return fmt::format("{} min", s / 60);
  return fmt::format("{} h {} min", s / 3600, (s % 3600) / 60);
}

std::string text(const Zustand& z) {
  // Every text the caller hands in stays on its one line: a line feed in a
  // device name must not start a block of its own.
  const auto v = [](std::string_view s) { return Utf8::sichtbar(s); };
  std::string t = "QUENLAR TUNER — BERICHT\n═══════════════════════\n\n";
  t += "Version    " + v(z.version) + " (Bau " + v(z.bauzahl) + ")\n";
  t += feld("System", 11) + v(z.systemversion) + "\n";
  t += feld("Rechner", 11) + v(z.modell) + "\n";
  t += feld("Laufzeit", 11) + laufzeitText(z.laufzeitSekunden) + "\n\n";

  t += "EINSTELLUNG\n";
  t += feld("Zustand", 11) + (z.aktiv ? "aktiv" : "ausgeschaltet") + "\n";
  t += feld("Stimmung", 11) + v(z.stimmung) + "\n";
  t += fmt::sprintf("Faktor     ×%.6f\n", z.faktor);
  t += feld("Engine", 11) + v(z.engine) + "\n";
  t += feld("Automatik", 11) + (z.automatik ? "an" : "aus") + "\n\n";

  t += "TON\n";
  t += feld("Ausgabe", 11) + v(z.ausgabegeraet) + "\n";
  t += fmt::sprintf("Samplerate %.0f Hz\n", z.samplerate);
  t += fmt::sprintf("Pegel      %.0f %% → %.0f %%\n", z.pegelEin * 100, z.pegelAus * 100);
  if (z.aktiv && z.pegelEin < 0.005) {
    t += "           ⚠ Eingang stumm — entweder spielt nichts,\n";
    t += "             oder die Verbindung zum Systemton ist weg.\n";
  }

  t += "\nZAEHLER\n";
  t += feld("Aussetzer", 21) + std::to_string(z.aussetzer) + "\n";
  t += fmt::sprintf("Fristverletzungen    %llu (Spitze %.0f %%)\n",
                    static_cast<unsigned long long>(z.fristverletzungen), z.spitzenlastProzent);
  t += fmt::sprintf("Weckverzug           %llu (bis %.1f ms)\n",
                    static_cast<unsigned long long>(z.weckverzoegerungen), z.groessteVerspaetungMillis);
  t += feld("Neuaufbauten", 21) + std::to_string(z.neuaufbauten);
  if (z.letzterGrund) t += " — zuletzt: " + v(*z.letzterGrund);
  t += "\n";

  if (z.fehlermeldung && !z.fehlermeldung->empty()) t += "\nFEHLERMELDUNG\n" + v(*z.fehlermeldung) + "\n";
  if (!z.ereignisse.empty()) {
    t += "\nVERLAUF\n";
    for (const std::string& e : z.ereignisse) t += "  " + v(e) + "\n";
  }

  t += "\n───────────────────────\n";
  t += "Bitte beschreibe noch kurz, was du gehoert hast\n";
  t += "und was du davor gemacht hast.\n";
  return t;
}

}  // namespace Diagnosebericht

namespace Fehlermeldung {

namespace {

namespace Z = Fernsteuerung::Zeichen;

constexpr std::string_view leerraum = " \t";
// Quotation marks and brackets a path may stand in.
constexpr std::string_view oeffnende[] = {"\"", "'", "`", "(", "[", "{", "<", "=", "„", "“", "‚", "‘", "«", "»", "‹", "›"};
constexpr std::string_view schliessende[] = {"\"", "'", "`", ")", "]", "}", ">", "“", "”", "‘", "’", "«", "»", "‹", "›"};
constexpr std::string_view satzzeichen = ".,;:!?)]";
// A space, line break or tab as Utf8::sichtbar shows it separates words too.
constexpr std::string_view gezeigteTrenner[] = {"\\n",    "\\r",     "\\t",     "\\x0B",
                                                "\\x0C", "\\u0085", "\\u2028", "\\u2029"};

// The length of the mark of `marken` that ends right before `i`, 0 for none.
size_t markeVor(std::string_view zeile, size_t i, std::span<const std::string_view> marken) {
  for (std::string_view m : marken)
    if (i >= m.size() && zeile.substr(i - m.size(), m.size()) == m) return m.size();
  return 0;
}
size_t markeAb(std::string_view zeile, size_t i, std::span<const std::string_view> marken) {
  for (std::string_view m : marken)
    if (zeile.substr(i, m.size()) == m) return m.size();
  return 0;
}

bool beginntPfad(std::string_view rest) {
  if (rest.starts_with("file:/") || rest.starts_with("~/")) return true;
  return rest.size() >= 2 && rest[0] == '/' && leerraum.find(rest[1]) == std::string_view::npos;
}

// Where the path that begins at `anfang` ends. In quotation marks or brackets
// it ends at the closing one (one that a space, punctuation or the line's end
// follows; an apostrophe inside a name does not end it), otherwise before
// ": " or at the line's end: a name may hold spaces, and too much taken out
// is better than a name left in.
size_t pfadEnde(std::string_view zeile, size_t anfang, bool eingefasst) {
  for (size_t i = anfang + 1; i < zeile.size(); ++i) {
    if (eingefasst) {
      const size_t n = markeAb(zeile, i, schliessende);
      if (n > 0) {
        const size_t nach = i + n;
        if (nach == zeile.size() || leerraum.find(zeile[nach]) != std::string_view::npos ||
            satzzeichen.find(zeile[nach]) != std::string_view::npos || markeAb(zeile, nach, schliessende) > 0)
          return i;
      }
    } else if (zeile.substr(i, 2) == ": ") {
      return i;
    }
  }
  return zeile.size();
}

// Each line of the text through `f`, the line feeds kept.
template <class F>
std::string zeilenweise(std::string_view text, F f) {
  std::string aus;
  for (size_t anfang = 0;;) {
    const size_t ende = text.find('\n', anfang);
    aus += f(text.substr(anfang, ende - anfang));
    if (ende == std::string_view::npos) return aus;
    aus += '\n';
    anfang = ende + 1;
  }
}

std::string zeileOhnePfade(std::string_view zeile, const std::string& ersatz) {
  std::string aus;
  for (size_t i = 0; i < zeile.size();) {
    // A path begins a word: at the line's start, after any space, punctuation
    // or symbol ("Datei:/home/…", "x=/tmp/…", after a no-break space) or a
    // shown line break. After a letter or digit it is none ("A/B", "1/2"),
    // nor is the "//" of a link or a slash that continues one.
    const size_t marke = markeVor(zeile, i, oeffnende);
    const bool verweis = i > 0 && zeile[i - 1] == ':' && zeile.substr(i, 2) == "//";
    const bool wortanfang = markeVor(zeile, i, gezeigteTrenner) > 0 ||
                            (Z::trenntVor(zeile, i) && (i == 0 || zeile[i - 1] != '/') && !verweis);
    if (wortanfang && beginntPfad(zeile.substr(i))) {
      const size_t ende = pfadEnde(zeile, i, marke > 0);
      aus += ersatz;
      i = ende;
      continue;
    }
    aus += zeile[i++];
  }
  return aus;
}

}  // namespace

std::string betreff(std::string_view programm, std::string_view version) {
  return Utf8::sichtbar(programm) + " " + Utf8::sichtbar(version) + " — Fehlermeldung";
}

std::string ohnePfade(std::string_view text) {
  const std::string ersatz = TovraneCore::lok("fehlermeldung.pfad");
  return zeilenweise(text, [&ersatz](std::string_view zeile) { return zeileOhnePfade(zeile, ersatz); });
}

std::string text(std::string_view diagnose) {
  // The report keeps its lines; anything else that could move text around
  // in the mail is shown, and paths are taken out as the notice promises.
  const std::string technik = zeilenweise(diagnose, [](std::string_view zeile) { return Utf8::sichtbar(zeile); });
  return "Was ist passiert?\n\n\nWas hattest du davor getan?\n\n\n"
         "Passiert es wieder, wenn du es noch einmal versuchst?\n\n\n"
         "────────────────────────────────\n"
         "Technische Angaben — bitte stehen lassen, sie helfen beim Suchen.\n"
         "Sie enthalten keine Dateinamen und nichts darüber, was du hörst.\n\n" +
         ohnePfade(technik);
}

std::optional<std::string> kodiere(std::string_view t) {
  // The query characters without & + ? = /, which would end or split a
  // field: letters, digits and - . _ ~ ! $ ' ( ) * , ; : @.
  return Fernsteuerung::Prozentkodierung::kodiere(t, "-._~!$'()*,;:@");
}

std::optional<std::string> Adresse::operator()(std::string_view programm, std::string_view version,
                                               std::string_view diagnose) const {
  // Text that is no UTF-8 gives no link (rather than one with escapes).
  if (!Utf8::gueltig(programm) || !Utf8::gueltig(version) || !Utf8::gueltig(diagnose)) return std::nullopt;
  auto b = kodiere(betreff(programm, version));
  auto k = kodiere(text(diagnose));
  if (!b || !k) return std::nullopt;
  return "mailto:" + std::string(postfach) + "?subject=" + *b + "&body=" + *k;
}

}  // namespace Fehlermeldung
