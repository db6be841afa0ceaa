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

bool istHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool hexAb(std::string_view z, size_t i, size_t n) {
  if (z.size() < i + n) return false;
  for (size_t k = i; k < i + n; ++k)
    if (!istHex(z[k])) return false;
  return true;
}
bool zwischen(char c, char von, char bis) { return c >= von && c <= bis; }

// The length of the sequence after a control sequence introducer at `i`
// (ECMA-48: parameter bytes, intermediate bytes, a final byte).
size_t csiRest(std::string_view z, size_t i) {
  size_t k = i;
  while (k < z.size() && zwischen(z[k], 0x30, 0x3F)) ++k;
  while (k < z.size() && zwischen(z[k], 0x20, 0x2F)) ++k;
  if (k < z.size() && zwischen(z[k], 0x40, 0x7E)) ++k;
  return k - i;
}

// The length of the control sequence at `i`, raw or as Utf8::sichtbar shows
// it, 0 for none: a terminal's escape sequence (ESC "[31m" and the like, ESC
// with its intermediate and final bytes, the C1 introducer U+009B with its
// parameters) or a shown character ("\n", "\r", "\t", "\x1B", "\u2028").
// A colour code ends in a letter and a shown byte in a digit, yet neither
// belongs to the word that follows.
size_t steuerfolge(std::string_view z, size_t i) {
  size_t esc = 0;
  if (z[i] == '\x1B') esc = 1;
  else if (z.substr(i, 2) == "\\x" && z.size() >= i + 4 && (z.substr(i + 2, 2) == "1B" || z.substr(i + 2, 2) == "1b"))
    esc = 4;
  if (esc > 0) {
    const size_t k = i + esc;
    if (k < z.size() && z[k] == '[') return esc + 1 + csiRest(z, k + 1);
    size_t m = k;
    while (m < z.size() && zwischen(z[m], 0x20, 0x2F)) ++m;
    if (m < z.size() && zwischen(z[m], 0x30, 0x7E)) ++m;
    return m - i;
  }
  if (z.substr(i, 2) == "\xC2\x9B") return 2 + csiRest(z, i + 2);
  if (z[i] != '\\' || i + 1 >= z.size()) return 0;
  switch (z[i + 1]) {
    case 'n':
    case 'r':
    case 't': return 2;
    case 'x': return hexAb(z, i + 2, 2) ? 4 : 0;
    case 'u':
      if (!hexAb(z, i + 2, 4)) return 0;
      if (z.substr(i + 2, 4) == "009B" || z.substr(i + 2, 4) == "009b") return 6 + csiRest(z, i + 6);
      return 6;
    default: return 0;
  }
}

bool schemazeichen(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
         c == '.';
}
bool buchstabe(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Where the location whose colon stands at `doppelpunkt` begins: the scheme
// before it (a letter, then letters, digits, "+", "-", ".", not reaching
// before `ab`) when "://" follows it, in any letter case, or the scheme is
// "file" (as in "file:/home/…"); npos for none.
size_t ortsanfang(std::string_view z, size_t ab, size_t doppelpunkt) {
  if (z.substr(doppelpunkt, 2) != ":/") return std::string_view::npos;
  size_t s = doppelpunkt;
  while (s > ab && schemazeichen(z[s - 1])) --s;
  while (s < doppelpunkt && !buchstabe(z[s])) ++s;
  if (s == doppelpunkt) return std::string_view::npos;
  const std::string_view schema = z.substr(s, doppelpunkt - s);
  const bool datei = schema.size() == 4 && Utf8::klein(schema) == "file";
  return z.substr(doppelpunkt, 3) == "://" || datei ? s : std::string_view::npos;
}

// Whether a path begins with `rest`, where a word may begin: "/" and a
// character that is no space, "~/", or "~", a user name and "/" ("~anna/").
bool beginntPfad(std::string_view rest) {
  if (rest.size() >= 2 && rest[0] == '/') return leerraum.find(rest[1]) == std::string_view::npos;
  if (rest.empty() || rest[0] != '~') return false;
  const auto imNamen = [](char c) {
    return buchstabe(c) || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-' ||
           static_cast<unsigned char>(c) >= 0x80;
  };
  size_t k = 1;
  while (k < rest.size() && imNamen(rest[k])) ++k;
  return k < rest.size() && rest[k] == '/';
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
  size_t fest = 0;     // what lies before it is settled: no scheme reaches back past it
  bool wortanfang = true;  // a path may begin here
  const auto ersetze = [&](size_t anfang) {
    const size_t ende = pfadEnde(zeile, anfang, markeVor(zeile, anfang, oeffnende) > 0);
    aus += ersatz;
    fest = ende;
    wortanfang = true;
    return ende;
  };
  for (size_t i = 0; i < zeile.size();) {
    // A path begins where a word may: at the line's start, after a space,
    // punctuation, symbol, control or invisible character, after a letter
    // of a script that sets no spaces, after a colour code or a shown
    // control character. After a letter or digit it is none ("A/B", "1/2").
    // Inside such a sequence every byte counts as a separator: one that is
    // cut short or unusual must not carry the path behind it into a word.
    if (const size_t n = steuerfolge(zeile, i)) {
      for (const size_t ende = i + n; i < ende && !beginntPfad(zeile.substr(i));) aus += zeile[i++];
      fest = i;
      wortanfang = true;
      continue;
    }
    // A location names a place of some file as well, whatever its scheme
    // ("smb://", "SFTP://", "FILE:///", "file:/"): the scheme already
    // copied goes with it.
    if (zeile[i] == ':') {
      if (const size_t s = ortsanfang(zeile, fest, i); s != std::string_view::npos) {
        aus.resize(aus.size() - (i - s));
        i = ersetze(s);
        continue;
      }
    }
    if (wortanfang && beginntPfad(zeile.substr(i))) {
      i = ersetze(i);
      continue;
    }
    size_t n = 1;
    wortanfang = Z::trenntAb(zeile, i, n);
    aus.append(zeile.substr(i, n));
    i += n;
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
  // in the mail is shown, and paths are taken out as the notice says. No
  // filter can tell a file name standing alone from any other word, so the
  // notice promises no more than that and asks the user to read the text.
  const std::string technik = zeilenweise(diagnose, [](std::string_view zeile) { return Utf8::sichtbar(zeile); });
  return "Was ist passiert?\n\n\nWas hattest du davor getan?\n\n\n"
         "Passiert es wieder, wenn du es noch einmal versuchst?\n\n\n"
         "────────────────────────────────\n"
         "Technische Angaben — bitte stehen lassen, sie helfen beim Suchen.\n"
         "Pfade sind daraus entfernt; lies sie vor dem Senden durch, ein Dateiname kann noch darin stehen.\n\n" +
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
