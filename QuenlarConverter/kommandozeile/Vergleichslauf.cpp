/*
 * Turns the words after the source folder into name=folder pairs and an optional target pitch at
 * the end, compares each folder with the source folder and prints one report. The target is taken
 * off the list first; then each pair is split and measured in the order given, and its findings
 * are collected until the last one is done. A word that is not a pair therefore ends the run with
 * 2 and no report, even after earlier pairs were measured.
 */
#include "QuenlarConverter/kommandozeile/Vergleichslauf.h"

#include <pwd.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>

#include "QuenlarConverter/kommandozeile/Zahlwort.h"
#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "QuenlarConverter/kommandozeile/Ausgabe.h"
#include "ConverterKern/auftrag/Datenquelle.h"
#include "ConverterKern/allgemein/Schrift.h"
#include "TovraneCore/Texte.h"
#include "ConverterKern/bericht/Vergleich.h"
#include "TovraneCore/plattform/Heimordner.h"

namespace Vergleichslauf {

// Without the special case 443.99 would read "444", as 443.97 does, being 0.02 away.
std::string zielName(double zielHz) {
  if (std::fabs(zielHz - 443.99) <= 0.01) return "528";
  return Texte::formatiere("%.0f", zielHz);
}

namespace {

// Splits at the first "=" that ends a non-empty piece, leaving empty pieces
// out: "a=b=c" gives "a" and "b=c", "=b" and "b=" give one piece.
std::vector<std::string> teile(const std::string& s) {
  std::vector<std::string> out;
  size_t anfang = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '=') continue;
    const bool angehaengt = i > anfang;
    if (angehaengt) out.push_back(s.substr(anfang, i - anfang));
    anfang = i + 1;
    // Any later "=" stays in the second piece, so a folder path may contain one.
    if (angehaengt) break;
  }
  if (anfang < s.size()) out.push_back(s.substr(anfang));
  return out;
}

// A leading "~" or "~name" becomes that user's home folder.
std::string ohneTilde(const std::string& pfad) {
  if (pfad.empty() || pfad.front() != '~') return pfad;
  const size_t strich = pfad.find('/');
  // For "~gast/Musik" strich is 5 and the name is the 4 characters from 1; for "~/Musik" it is
  // empty, which means the own home folder.
  const std::string nutzer = pfad.substr(1, strich == std::string::npos ? std::string::npos : strich - 1);
  const std::string heim = nutzer.empty() ? Heimordner::eigener() : Heimordner::von(nutzer);
  if (heim.empty()) return pfad;
  return strich == std::string::npos ? heim : heim + pfad.substr(strich);
}

}  // namespace

int lauf(const std::vector<std::string>& argumente) {
  using Ausgabe::ausZeile;
  if (argumente.size() < 2) {
    ausZeile(QuenlarConverter::lok("vergleich.aufruf"));
    return 2;
  }
  const std::string& quellordner = argumente[0];
  std::vector<std::string> paare(argumente.begin() + 1, argumente.end());
  double ziel = 432.0;
  // Only the last word can be the target, and only without "="; "a=440" stays a pair.
  if (!paare.empty() && paare.back().find('=') == std::string::npos) {
    if (const auto hz = Aufruf::zahl(paare.back())) {
      if (auto m = Aufruf::pruefeZiel(*hz, paare.back())) {
        Ausgabe::fehlerZeile(*m);
        return 2;
      }
      ziel = *hz;
      paare.pop_back();
    } else if (Aufruf::mitPunkt(paare.back())) {
      // "440,5" is no number for zahl(). NAN makes pruefeZiel refuse for certain, so the
      // dereferenced message exists.
      Ausgabe::fehlerZeile(*Aufruf::pruefeZiel(NAN, Schrift::sichtbar(paare.back())));
      return 2;
    }
  }
  std::vector<Vergleich::Gruppe> saetze;
  for (const auto& element : paare) {
    const std::vector<std::string> t = teile(element);
    if (t.size() != 2) {
      ausZeile(QuenlarConverter::lok("vergleich.erwartet", Schrift::sichtbar(element)));
      return 2;
    }
    const std::string ordner = ohneTilde(t[1]);
    ausZeile(QuenlarConverter::lok("vergleich.messe", Schrift::sichtbar(t[0])));
    Vergleich::Ausgang a = Vergleich::fuehreAus(quellordner, ordner, LokalerOrdner(), [](int fertig, int gesamt) {
      Ausgabe::stand("  " + std::to_string(fertig) + "/" + std::to_string(gesamt));
    });
    Ausgabe::standEnde();
    saetze.push_back(Vergleich::Gruppe{t[0], std::move(a.befunde), std::move(a.ohneGegenstueck)});
  }
  ausZeile("");
  Ausgabe::aus(Vergleich::text(saetze, ziel, zielName(ziel)));
  return 0;
}

}  // namespace Vergleichslauf
