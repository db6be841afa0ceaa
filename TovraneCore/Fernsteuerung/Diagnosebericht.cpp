#include "TovraneCore/Fernsteuerung/Diagnosebericht.h"

#include "TovraneCore/Fernsteuerung/Zeichen.h"
#include "TovraneCore/Fernsteuerung/plattform/Prozentkodierung.h"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <cmath>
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
  std::string t = "QUENLAR TUNER — BERICHT\n═══════════════════════\n\n";
  t += "Version    " + z.version + " (Bau " + z.bauzahl + ")\n";
  t += feld("System", 11) + z.systemversion + "\n";
  t += feld("Rechner", 11) + z.modell + "\n";
  t += feld("Laufzeit", 11) + laufzeitText(z.laufzeitSekunden) + "\n\n";

  t += "EINSTELLUNG\n";
  t += feld("Zustand", 11) + (z.aktiv ? "aktiv" : "ausgeschaltet") + "\n";
  t += feld("Stimmung", 11) + z.stimmung + "\n";
  t += fmt::sprintf("Faktor     ×%.6f\n", z.faktor);
  t += feld("Engine", 11) + z.engine + "\n";
  t += feld("Automatik", 11) + (z.automatik ? "an" : "aus") + "\n\n";

  t += "TON\n";
  t += feld("Ausgabe", 11) + z.ausgabegeraet + "\n";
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
  if (z.letzterGrund) t += " — zuletzt: " + *z.letzterGrund;
  t += "\n";

  if (z.fehlermeldung && !z.fehlermeldung->empty()) t += "\nFEHLERMELDUNG\n" + *z.fehlermeldung + "\n";
  if (!z.ereignisse.empty()) {
    t += "\nVERLAUF\n";
    for (const std::string& e : z.ereignisse) t += "  " + e + "\n";
  }

  t += "\n───────────────────────\n";
  t += "Bitte beschreibe noch kurz, was du gehoert hast\n";
  t += "und was du davor gemacht hast.\n";
  return t;
}

}  // namespace Diagnosebericht

namespace Fehlermeldung {

std::string betreff(std::string_view programm, std::string_view version) {
  return std::string(programm) + " " + std::string(version) + " — Fehlermeldung";
}

std::string text(std::string_view diagnose) {
  return "Was ist passiert?\n\n\nWas hattest du davor getan?\n\n\n"
         "Passiert es wieder, wenn du es noch einmal versuchst?\n\n\n"
         "────────────────────────────────\n"
         "Technische Angaben — bitte stehen lassen, sie helfen beim Suchen.\n"
         "Sie enthalten keine Dateinamen und nichts darüber, was du hörst.\n\n" +
         std::string(diagnose);
}

std::optional<std::string> kodiere(std::string_view t) {
  // The query characters without & + ? = /, which would end or split a
  // field: letters, digits and - . _ ~ ! $ ' ( ) * , ; : @.
  return Fernsteuerung::Prozentkodierung::kodiere(t, "-._~!$'()*,;:@");
}

std::optional<std::string> Adresse::operator()(std::string_view programm, std::string_view version,
                                               std::string_view diagnose) const {
  auto b = kodiere(betreff(programm, version));
  auto k = kodiere(text(diagnose));
  if (!b || !k) return std::nullopt;
  return "mailto:" + std::string(postfach) + "?subject=" + *b + "&body=" + *k;
}

}  // namespace Fehlermeldung
