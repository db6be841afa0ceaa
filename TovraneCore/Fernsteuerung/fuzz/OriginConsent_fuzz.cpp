// Consent files under arbitrary bytes: never crashes; what is read is written
// back sorted and reads again as the same entries. The bytes are taken as an
// origin as well: one that may be decided must go into the file unchanged.

#include "TovraneCore/Fernsteuerung/OriginConsent.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void bruch(const char* was) {
  std::fprintf(stderr, "Invariante verletzt: %s\n", was);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> b(data, size);
  // Whatever may be decided can be written to the file and read back.
  const std::string origin(reinterpret_cast<const char*>(data), size);
  if (OriginConsent::istFragbar(origin)) {
    const OriginConsent::Entry e{origin, OriginConsent::Decision::allowed, OriginConsent::Datum{}};
    auto text = OriginConsent::dateiText({e});
    if (!text) bruch("fragbarer Ursprung laesst sich nicht schreiben");
    auto zurueck = OriginConsent::eintraegeAus(std::span(reinterpret_cast<const std::uint8_t*>(text->data()), text->size()));
    if (!zurueck || *zurueck != std::vector<OriginConsent::Entry>{e}) bruch("fragbarer Ursprung liest sich anders zurueck");
  }

  auto eintraege = OriginConsent::eintraegeAus(b);
  if (!eintraege) return 0;
  auto text = OriginConsent::dateiText(*eintraege);
  if (!text) bruch("gelesene Eintraege lassen sich nicht schreiben");
  auto zurueck = OriginConsent::eintraegeAus(std::span(reinterpret_cast<const std::uint8_t*>(text->data()), text->size()));
  if (!zurueck) bruch("geschriebene Datei nicht lesbar");
  auto sortiert = *eintraege;
  std::stable_sort(sortiert.begin(), sortiert.end(), [](const auto& x, const auto& y) { return x.origin < y.origin; });
  if (*zurueck != sortiert) bruch("Datei liest sich anders zurueck");
  return 0;
}
