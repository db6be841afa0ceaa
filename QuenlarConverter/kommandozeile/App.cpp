#include "QuenlarConverter/kommandozeile/App.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <locale.h>

#include "QuenlarConverter/kommandozeile/Abgeschnitten.h"
#include "QuenlarConverter/kommandozeile/Ausgabe.h"
#include "QuenlarConverter/kommandozeile/Ausschnittslauf.h"
#include "ConverterKern/auftrag/Auftrag.h"
#include "ConverterKern/ablage/Einpflegen.h"
#include "QuenlarConverter/kommandozeile/Messen.h"
#include "ConverterKern/allgemein/Pfad.h"
#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "QuenlarConverter/kommandozeile/Speicherprobe.h"
#include "QuenlarConverter/kommandozeile/Spitzen.h"
#include "TovraneCore/Dateien.h"
#include "TovraneCore/TuningPreset.h"
#include "QuenlarConverter/kommandozeile/Umschau.h"
#include "QuenlarConverter/kommandozeile/Umwandeln.h"
#include "QuenlarConverter/kommandozeile/Vergleichslauf.h"
#include "QuenlarConverter/kommandozeile/Zahlwort.h"
#include "QuenlarConverter/gemeinsam/Warnung.h"
#include "ConverterKern/allgemein/Schrift.h"
#include "ConverterKern/ablage/Verschieben.h"
#include "QuenlarConverter/kommandozeile/plattform/Unterbrechung.h"

namespace {

bool beginntMit(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool istDoppelstrich(std::string_view s) { return beginntMit(s, "--"); }

}  // namespace

// ---------------------------------------------------------------------------
// Reading the arguments.

namespace Aufruf {

const std::vector<Schalter>& werkzeuge() {
  static const std::vector<Schalter> t = {
      {Werkzeug::ausschnitt, "--ausschnitt", 2, 3, [] { return QuenlarConverter::lok("aufruf.ausschnitt"); }},
      {Werkzeug::umschau, "--umschau", 1, 1, [] { return QuenlarConverter::lok("aufruf.ordner"); }},
      {Werkzeug::vergleich, "--vergleich", 1, -1, [] { return QuenlarConverter::lok("aufruf.vergleich"); }},
      {Werkzeug::spitzen, "--spitzen", 1, 2, [] { return QuenlarConverter::lok("aufruf.spitzen"); }},
      {Werkzeug::umwandeln, "--umwandeln", 1, 3, [] { return QuenlarConverter::lok("aufruf.umwandeln"); }},
      {Werkzeug::probelauf, "--probelauf", 1, 3, [] { return QuenlarConverter::lok("aufruf.umwandeln"); }},
      {Werkzeug::abgeschnitten, "--abgeschnitten", 1, 1, [] { return QuenlarConverter::lok("aufruf.ordner"); }},
      {Werkzeug::messen, "--messen", 1, 2, [] { return QuenlarConverter::lok("aufruf.messen"); }},
      {Werkzeug::speicherprobe, "--speicherprobe", 1, 2, [] { return QuenlarConverter::lok("aufruf.speicherprobe"); }},
      {Werkzeug::abbildStore, "--abbild-store", 0, 1, [] { return QuenlarConverter::lok("aufruf.bildordner"); }},
      {Werkzeug::abbild, "--abbild", 0, 1, [] { return QuenlarConverter::lok("aufruf.bildordner"); }},
  };
  return t;
}

const std::vector<std::string_view>& unteroptionen() {
  static const std::vector<std::string_view> t = {"--quelle",         "--einpflegen", "--muster",
                                                  "--eingang-leeren", "--ersetzen",   "--sicherung"};
  return t;
}

namespace {

const Schalter* schalterFuer(std::string_view wort) {
  for (const auto& s : werkzeuge())
    if (s.wort == wort) return &s;
  return nullptr;
}

bool istUnteroption(std::string_view wort) {
  for (auto u : unteroptionen())
    if (u == wort) return true;
  return false;
}

// The positional arguments after index i: up to the first "--" word, at
// most `hoechstens` (-1: no limit).
std::vector<std::string> positionen(const std::vector<std::string>& a, size_t i, int hoechstens) {
  std::vector<std::string> out;
  for (size_t k = i + 1; k < a.size(); ++k) {
    if (istDoppelstrich(a[k])) break;
    if (hoechstens >= 0 && out.size() >= static_cast<size_t>(hoechstens)) break;
    out.push_back(a[k]);
  }
  return out;
}

bool istHilfe(std::string_view w) { return w == "--hilfe" || w == "-h"; }
bool zaehltAlsSchalter(std::string_view w) { return beginntMit(w, "-") && !beginntMit(w, "-psn_"); }

}  // namespace

Plan deute(const std::vector<std::string>& argumente) {
  Plan plan;
  for (const auto& a : argumente)
    if (istDoppelstrich(a)) {
      plan.warnen = true;
      break;
    }

  // Every word first: what each word is, and which words are taken as the
  // values of an option. Help or an unknown word stops everything, whatever
  // tools are asked for as well.
  bool hilfe = false;
  bool fremd = false;
  std::vector<bool> genommen(argumente.size(), false);
  std::vector<std::string> nichtVerstanden;  // unknown words and options without their values, in order
  for (size_t i = 1; i < argumente.size(); ++i) {
    const std::string& w = argumente[i];
    if (const Schalter* s = schalterFuer(w)) {
      const size_t n = positionen(argumente, i, s->hoechstens).size();
      if (n < static_cast<size_t>(s->pflicht)) nichtVerstanden.push_back(w);
      for (size_t k = 1; k <= n; ++k) genommen[i + k] = true;
      i += n;
    } else if (istUnteroption(w)) {
      if (i + 1 < argumente.size() && !istDoppelstrich(argumente[i + 1])) {
        genommen[++i] = true;
      } else {
        nichtVerstanden.push_back(w);
      }
    } else if (istHilfe(w)) {
      hilfe = true;
    } else if (zaehltAlsSchalter(w)) {
      fremd = true;
      nichtVerstanden.push_back(w);
    }
  }
  if (hilfe) {
    plan.fall = Plan::Fall::hilfe;
    return plan;
  }

  // The first tool of the table whose first occurrence has its positions.
  const Schalter* laeuft = nullptr;
  for (const auto& s : werkzeuge()) {
    size_t i = 0;
    for (; i < argumente.size(); ++i)
      if (argumente[i] == s.wort) break;
    if (i == argumente.size()) continue;
    std::vector<std::string> werte = positionen(argumente, i, s.hoechstens);
    if (werte.size() < static_cast<size_t>(s.pflicht)) continue;
    laeuft = &s;
    plan.werkzeug = s.werkzeug;
    plan.werte = std::move(werte);
    break;
  }

  if (!laeuft) {
    // No tool runs: every word that looks like an option is unknown here,
    // also a tool option that lacked its arguments.
    for (size_t i = 1; i < argumente.size(); ++i)
      if (zaehltAlsSchalter(argumente[i])) plan.unbekannt.push_back(argumente[i]);
    plan.fall = plan.unbekannt.empty() ? Plan::Fall::fenster : Plan::Fall::unbekannt;
    plan.werte.clear();
    return plan;
  }
  if (fremd) {
    // Every word that was not understood, not only the first.
    plan.fall = Plan::Fall::unbekannt;
    plan.unbekannt = std::move(nichtVerstanden);
    plan.werte.clear();
    return plan;
  }
  plan.fall = Plan::Fall::werkzeug;
  // Words that no option takes: too many positions, or words between the
  // options that belong to none.
  for (size_t i = 1; i < argumente.size(); ++i)
    if (!genommen[i] && !zaehltAlsSchalter(argumente[i]) && !beginntMit(argumente[i], "-psn_"))
      plan.ueberzaehlig.push_back(argumente[i]);
  return plan;
}

std::optional<double> zahlAn(const std::vector<std::string>& werte, size_t position) {
  if (position >= werte.size() || istDoppelstrich(werte[position])) return std::nullopt;
  return zahl(werte[position]);
}

Wert unteroption(const std::vector<std::string>& argumente, std::string_view option) {
  Wert w;
  for (size_t i = 0; i < argumente.size(); ++i) {
    if (argumente[i] != option) continue;
    w.gegeben = true;
    if (i + 1 < argumente.size() && !istDoppelstrich(argumente[i + 1])) w.wert = argumente[i + 1];
    return w;
  }
  return w;
}

}  // namespace Aufruf

// ---------------------------------------------------------------------------
// Texts and checks of the start-up.

const std::string& hilfetext() {
  static const std::string t = QuenlarConverter::lok("hilfe.text");
  return t;
}

bool ordnerDa(const std::string& pfad) {
  struct stat st {};
  if (::stat(pfad.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    Ausgabe::fehlerZeile(QuenlarConverter::lok("ordner.istDatei", Schrift::sichtbar(Pfadteile::name(pfad))));
    return false;
  }
  if (errno == EACCES) {
    Ausgabe::fehlerZeile(QuenlarConverter::lok("ordner.keinZugang", Schrift::sichtbar(pfad)));
    return false;
  }
  Ausgabe::fehlerZeile(QuenlarConverter::lok("ordner.gibtEsNicht", Schrift::sichtbar(pfad)));
  return false;
}

std::optional<double> quelleVonHand(const std::vector<std::string>& argumente) {
  for (size_t i = 0; i < argumente.size(); ++i) {
    if (argumente[i] != "--quelle") continue;
    if (i + 1 >= argumente.size()) return std::nullopt;
    return Aufruf::zahl(argumente[i + 1]);
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// The dispatch.

namespace QuenlarConverterApp {

namespace {

using Aufruf::Werkzeug;

// A sub-option's value: false (after the "✘ " line) when it is given without one.
bool hole(const std::vector<std::string>& a, std::string_view option, std::string_view was,
          std::optional<std::string>& ziel) {
  const Aufruf::Wert w = Aufruf::unteroption(a, option);
  if (!w.gegeben) {
    ziel.reset();
    return true;
  }
  if (!w.wert) {
    Ausgabe::fehlerZeile(QuenlarConverter::lok("aufruf.wertFehlt", std::string(option), std::string(was)));
    return false;
  }
  ziel = w.wert;
  return true;
}

// "--quelle": absent, or a positive finite number; false after the "✘ " line.
bool holeQuelle(const std::vector<std::string>& a, std::optional<double>& ziel) {
  std::optional<std::string> wort;
  if (!hole(a, "--quelle", QuenlarConverter::lok("wert.quelle"), wort)) return false;
  ziel.reset();
  if (!wort) return true;
  const std::optional<double> hz = Aufruf::zahl(*wort);
  if (!hz || !std::isfinite(*hz) || *hz <= 0) {
    Ausgabe::fehlerZeile(QuenlarConverter::lok("aufruf.quelleFalsch", Schrift::sichtbar(*wort)));
    return false;
  }
  ziel = hz;
  return true;
}

// Target of position `position` (default 432 when the position is absent),
// refused when it is no number or lies outside 400 ... 470 Hz.
bool holeZiel(const std::vector<std::string>& werte, size_t position, double& ziel) {
  ziel = 432.0;
  if (position >= werte.size()) return true;
  const std::optional<double> hz = Aufruf::zahlAn(werte, position);
  if (!hz) {
    Ausgabe::fehlerZeile(*Aufruf::pruefeZiel(NAN, Schrift::sichtbar(werte[position])));
    return false;
  }
  if (auto m = Aufruf::pruefeZiel(*hz, Schrift::sichtbar(werte[position]))) {
    Ausgabe::fehlerZeile(*m);
    return false;
  }
  ziel = *hz;
  return true;
}

// Name of position 3 (index 2): refused when it cannot stand in a file name.
bool holeName(const std::vector<std::string>& werte, std::optional<std::string>& name) {
  name.reset();
  if (werte.size() < 3 || werte[2].rfind("--", 0) == 0) return true;
  if (auto m = Auftrag::pruefeZielName(werte[2])) {
    Ausgabe::fehlerZeile("✘ " + Schrift::sichtbar(*m));
    return false;
  }
  name = werte[2];
  return true;
}

// The positions of a conversion and of a dry run: the folder, the target A4
// (432 Hz when absent) and the target's name; false after the "✘ " line.
struct OrdnerUndZiel {
  std::string ordner;
  double ziel = 432.0;
  std::optional<std::string> name;
};
bool holeOrdnerUndZiel(const std::vector<std::string>& werte, OrdnerUndZiel& w) {
  w.ordner = werte[0];
  return ordnerDa(w.ordner) && holeZiel(werte, 1, w.ziel) && holeName(werte, w.name);
}

// "--umwandeln" and "--probelauf" read the same options: the dry run shows
// what the run with them would do.
int umwandeln(const std::vector<std::string>& a, const std::vector<std::string>& werte, bool probelauf) {
  OrdnerUndZiel w;
  if (!holeOrdnerUndZiel(werte, w)) return 2;
  const auto& [ordner, ziel, name] = w;
  std::optional<std::string> einpflegen, musterWort, erledigt, ersetzen, sicherung;
  if (!hole(a, "--einpflegen", QuenlarConverter::lok("wert.sammlung"), einpflegen)) return 2;
  if (einpflegen && !ordnerDa(*einpflegen)) return 2;
  if (!hole(a, "--muster", QuenlarConverter::lok("wert.muster"), musterWort)) return 2;
  if (musterWort) {
    if (auto m = Einpflegen::pruefeMuster(*musterWort)) {
      Ausgabe::fehlerZeile("✘ " + Schrift::sichtbar(*m));
      return 2;
    }
  }
  if (!hole(a, "--eingang-leeren", QuenlarConverter::lok("wert.erledigt"), erledigt)) return 2;
  // A done folder and a backup root that do not exist yet are created by
  // the run; something else of that name is refused.
  if (erledigt && Dateien::gibtEs(*erledigt) && !ordnerDa(*erledigt)) return 2;
  if (!hole(a, "--ersetzen", QuenlarConverter::lok("wert.sammlung"), ersetzen)) return 2;
  if (ersetzen && !ordnerDa(*ersetzen)) return 2;
  if (!hole(a, "--sicherung", QuenlarConverter::lok("wert.sicherung"), sicherung)) return 2;
  if (sicherung && Dateien::gibtEs(*sicherung) && !ordnerDa(*sicherung)) return 2;
  std::optional<double> quelle;
  if (!holeQuelle(a, quelle)) return 2;
  return Umwandeln::lauf({.ordner = ordner,
                          .zielA4 = ziel,
                          .zielName = name,
                          .quelleVonHand = quelle,
                          .einpflegenNach = einpflegen,
                          .muster = musterWort.value_or(std::string(Einpflegen::musterVorgabe)),
                          .erledigtNach = erledigt,
                          .ersetzenIn = ersetzen,
                          .sicherungNach = sicherung,
                          .probelauf = probelauf});
}

// The current working directory ("." when it cannot be named).
std::string arbeitsordner() {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::current_path(ec);
  return ec ? std::string(".") : p.string();
}

int fuehreAus(Werkzeug w, const std::vector<std::string>& a, const std::vector<std::string>& werte,
              const Fenster& fenster) {
  switch (w) {
    case Werkzeug::ausschnitt:
      return Ausschnittslauf::lauf(werte[0], werte[1], Aufruf::zahlAn(werte, 2).value_or(90.0));
    case Werkzeug::umschau:
      if (!ordnerDa(werte[0])) return 2;
      return Umschau::lauf(werte[0]);
    case Werkzeug::vergleich:
      return Vergleichslauf::lauf(werte);
    case Werkzeug::spitzen: {
      if (!ordnerDa(werte[0])) return 2;
      double ziel = 432.0;
      if (!holeZiel(werte, 1, ziel)) return 2;
      return Spitzenprobe::lauf(werte[0], ziel);
    }
    case Werkzeug::umwandeln:
      return umwandeln(a, werte, false);
    case Werkzeug::probelauf:
      return umwandeln(a, werte, true);
    case Werkzeug::abgeschnitten:
      if (!ordnerDa(werte[0])) return 2;
      return Abschnittsprobe::lauf(werte[0]);
    case Werkzeug::messen:
      return Messvergleich::lauf(werte[0], Aufruf::zahlAn(werte, 1).value_or(90.0));
    case Werkzeug::speicherprobe: {
      long long anzahl = 100;
      if (werte.size() > 1) anzahl = Aufruf::ganzzahl(werte[1]).value_or(100);
      return Speicherprobe::lauf(werte[0], anzahl);
    }
    case Werkzeug::abbildStore:
    case Werkzeug::abbild: {
      const auto& zeichne = w == Werkzeug::abbild ? fenster.abbild : fenster.abbildStore;
      if (!zeichne) {
        Ausgabe::fehlerZeile(QuenlarConverter::lok("abbild.ohneFenster"));
        return 2;
      }
      return zeichne(werte.empty() ? arbeitsordner() : werte[0]);
    }
  }
  return 2;
}

// Words no option takes are refused before anything runs.
bool ohneUeberzaehliges(const Aufruf::Plan& plan) {
  if (plan.ueberzaehlig.empty()) return true;
  std::string woerter;
  for (const auto& w : plan.ueberzaehlig)
    woerter += (woerter.empty() ? "" : " ") + QuenlarConverter::lok("aufruf.wort", Schrift::sichtbar(w));
  std::string_view wort;
  std::string aufruf;
  for (const auto& s : Aufruf::werkzeuge())
    if (s.werkzeug == plan.werkzeug) {
      wort = s.wort;
      aufruf = s.aufruf();
    }
  Ausgabe::fehlerZeile(QuenlarConverter::lok(plan.ueberzaehlig.size() == 1 ? "aufruf.ueberzaehlig" : "aufruf.ueberzaehligMehr",
                                             woerter, std::string(wort), aufruf));
  return false;
}

// A tool's results that could not be written to standard output make the
// run a failure, even when the tool itself succeeded.
int mitAusgabe(int code) {
  const int e = Ausgabe::ausFehler();
  if (e == 0) return code;
  Ausgabe::fehlerZeile(QuenlarConverter::lok("ausgabe.nichtGeschrieben", Verschieben::ursache(e)));
  return code == 0 ? 1 : code;
}

}  // namespace

int starte(const std::vector<std::string>& argumente, const Fenster& fenster) {
  const Aufruf::Plan plan = Aufruf::deute(argumente);
  // The snippet tool promises an empty standard error: no warning there.
  const bool json = plan.fall == Aufruf::Plan::Fall::werkzeug && plan.werkzeug == Werkzeug::ausschnitt;
  // A conversion stops cleanly on Ctrl-C, SIGTERM or SIGHUP, and a closed
  // pipe never ends it, from its first line on (see Umwandeln.h).
  const bool umwandeln = plan.fall == Aufruf::Plan::Fall::werkzeug && plan.werkzeug == Werkzeug::umwandeln;
  if (umwandeln) Unterbrechung::fangeAb();
  if (plan.warnen && !json) warneAusserhalbDesBuendels();
  switch (plan.fall) {
    case Aufruf::Plan::Fall::hilfe:
      Ausgabe::fehler(hilfetext());
      return 0;
    case Aufruf::Plan::Fall::unbekannt: {
      std::string woerter;
      for (const auto& w : plan.unbekannt) woerter += (woerter.empty() ? "" : " ") + Schrift::sichtbar(w);
      Ausgabe::fehler(hilfetext() + QuenlarConverter::lok("aufruf.unbekannt", woerter));
      return 2;
    }
    case Aufruf::Plan::Fall::fenster:
      if (fenster.oeffnen) return fenster.oeffnen();
      Ausgabe::fehlerZeile(QuenlarConverter::lok("fenster.fehlt"));
      return 2;
    case Aufruf::Plan::Fall::werkzeug:
      break;
  }
  if (!ohneUeberzaehliges(plan)) return 2;
  return mitAusgabe(fuehreAus(plan.werkzeug, argumente, plan.werte, fenster));
}

int main(int argc, char** argv, const Fenster& fenster) {
  std::vector<std::string> argumente;
  argumente.reserve(argc > 0 ? static_cast<size_t>(argc) : 0);
  for (int i = 0; i < argc; ++i) argumente.emplace_back(argv[i] ? argv[i] : "");
  return starte(argumente, fenster);
}

}  // namespace QuenlarConverterApp
