#include "QuenlarConverter/kommandozeile/Ausschnittslauf.h"

#include <cerrno>
#include <stdexcept>
#include <nlohmann/json.hpp>
#include <vector>

#include "ConverterKern/auftrag/Auftrag.h"
#include "QuenlarConverter/kommandozeile/Ausgabe.h"
#include "ConverterKern/audio/Ausschnitt.h"
#include "ConverterKern/auftrag/Datenquelle.h"
#include "ConverterKern/umrechnung/Messung.h"
#include "ConverterKern/audio/Tondatei.h"
#include "ConverterKern/ablage/Verschieben.h"
#include "ConverterKern/allgemein/Schrift.h"
#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "QuenlarConverter/kommandozeile/Messen.h"
#include "QuenlarConverter/kommandozeile/plattform/Wegwerfordner.h"
#include "TovraneCore/Dateien.h"

namespace Ausschnittslauf {

namespace {

void heraus(const nlohmann::json& objekt) {
  std::string text;
  try {
    // Keys come sorted (the object is an ordered map); text that is not
    // UTF-8 is replaced rather than failing the line.
    text = objekt.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const std::exception&) {
    text = "{}";
  }
  Ausgabe::ausZeile(text);
}

std::vector<uint8_t> liesGanz(const std::string& pfad) {
  if (Dateien::istOrdner(pfad))
    throw std::runtime_error(QuenlarConverter::lok("messen.istOrdner", pfad));
  return LokalerOrdner().ganz(pfad);
}

}  // namespace

int lauf(const std::string& kopf, const std::string& mitte, double sekunden) {
  if (auto fehler = Messvergleich::sekundenFehler(sekunden)) {
    heraus({{"fehler", *fehler}});
    return 1;
  }
  try {
    const std::vector<uint8_t> kopfBytes = liesGanz(kopf);
    const std::vector<uint8_t> mitteBytes = liesGanz(mitte);
    // The snippet lies in a folder of its own that goes however the run
    // ends (also on Ctrl-C or SIGTERM; a killed run's by the next start).
    const Wegwerfordner platz("quenlar-ausschnitt-");
    if (platz.pfad().empty()) throw std::runtime_error(Verschieben::ursache(errno));
    const std::string datei = platz.pfad() + "/ausschnitt.flac";
    const Ausschnitt::Ergebnis a = Ausschnitt::baue(kopfBytes, mitteBytes, datei);
    const Messung::Ergebnis m = Messung::miss(datei, sekunden);
    nlohmann::json j = nlohmann::json::object();
    j["a4Hz"] = m.a4Hz;
    j["anteilMitTon"] = m.anteilMitTon;
    j["bytes"] = a.bytes;
    j["cent"] = m.cent;
    j["rahmenAb"] = a.rahmenAb;
    j["sicherheit"] = m.sicherheit;
    j["streuungCent"] = m.streuungCent;
    heraus(j);
    return 0;
  } catch (const std::exception& e) {
    heraus({{"fehler", Schrift::sichtbar(e.what())}});
  }
  return 1;
}

}  // namespace Ausschnittslauf
