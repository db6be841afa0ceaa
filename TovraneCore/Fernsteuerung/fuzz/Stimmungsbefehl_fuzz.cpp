// Command bodies under arbitrary bytes: never crashes; a command that is read
// is meaningful, keeps its limits and reads back the same from its own JSON.

#include "TovraneCore/Fernsteuerung/Stimmungsbefehl.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Aborting makes libFuzzer record the current input as a crash.
[[noreturn]] void bruch(const char* was) {
  std::fprintf(stderr, "Invariante verletzt: %s\n", was);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Stimmungsbefehl::Gelesen g = Stimmungsbefehl::aus(std::span<const std::uint8_t>(data, size));
  if (g.fall == Stimmungsbefehl::Gelesen::Fall::mangel) {
    if (g.befehl || g.text.empty()) bruch("Mangel ohne Text");
    return 0;
  }
  if (!g.befehl) bruch("Befehl fehlt");
  const Stimmungsbefehl& b = *g.befehl;
  if (b.mangel()) bruch("gelesener Befehl hat einen Mangel");
  // vertreten and gewuenscht do not count here, since they only qualify an `an: false`.
  if (!b.preset && !b.freierA4 && !b.an && !b.ausnehmen) bruch("leerer Befehl");
  if (b.preset && b.freierA4) bruch("preset und freierA4");
  // The bounds are written out again instead of using freierA4Von and freierA4Bis, so changing
  // those means changing this line too.
  if (b.freierA4 && !(std::isfinite(*b.freierA4) && *b.freierA4 >= 380 && *b.freierA4 <= 500)) bruch("freierA4 ausserhalb");
  if (b.ausnehmen && *b.ausnehmen < 0) bruch("ausnehmen negativ");
  if (b.vertreten && (b.vertreten->empty() || !b.an || *b.an)) bruch("vertreten ohne an: false");
  if (b.gewuenscht && !b.vertreten) bruch("gewuenscht ohne vertreten");

  // Absent fields get no key, so the second read has to find them absent again.
  nlohmann::json j = nlohmann::json::object();
  if (b.preset) j["preset"] = *b.preset;
  if (b.freierA4) j["freierA4"] = *b.freierA4;
  if (b.an) j["an"] = *b.an;
  if (b.vertreten) j["vertreten"] = *b.vertreten;
  if (b.gewuenscht) j["gewuenscht"] = *b.gewuenscht;
  if (b.ausnehmen) j["ausnehmen"] = *b.ausnehmen;
  // The dumped string selects the string_view overload, while the first read used the span. dump()
  // throws on text that is not UTF-8, so a command holding such a string would end the run as
  // well.
  const Stimmungsbefehl::Gelesen zurueck = Stimmungsbefehl::aus(j.dump());
  if (zurueck != g) bruch("Befehl liest sich aus seinem JSON anders");
  return 0;
}
