// Request reader under arbitrary bytes: never crashes, and a complete request
// keeps its promises (within the limit, body exactly as announced and taken
// from right behind the blank line).

#include "TovraneCore/Fernsteuerung/Befehlspruefung.h"
#include "TovraneCore/Fernsteuerung/HTTPAnfrage.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

[[noreturn]] void bruch(const char* was) {
  std::fprintf(stderr, "Invariante verletzt: %s\n", was);
  std::abort();
}

// The announced body length, read independently of the reader.
std::int64_t angekuendigt(const HTTPAnfrage& a) {
  auto wert = a.kopfzeile("content-length");
  if (!wert) return 0;
  std::string_view s = *wert;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  std::int64_t n = -1;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc() || p != s.data() + s.size()) bruch("Laenge nicht lesbar, aber fertig");
  return n;
}

void pruefe(std::span<const std::uint8_t> b, std::int64_t grenze) {
  const HTTPAnfrage::Ergebnis e = HTTPAnfrage::lies(b, grenze);
  if (e.fall != HTTPAnfrage::Ergebnis::Fall::fertig) {
    if (e.anfrage) bruch("Anfrage ohne fertig");
    if (grenze >= 0 && b.size() > static_cast<std::uint64_t>(grenze) && e.fall != HTTPAnfrage::Ergebnis::Fall::zuGross)
      bruch("zu viele Bytes nicht abgewiesen");
    // "Incomplete" with the head already there promises that the body fits:
    // filled up to the limit, the request must complete.
    static const std::uint8_t leerzeile[] = {13, 10, 13, 10};
    if (e.fall == HTTPAnfrage::Ergebnis::Fall::unvollstaendig && grenze <= 65536 &&
        std::search(b.begin(), b.end(), std::begin(leerzeile), std::end(leerzeile)) != b.end()) {
      std::vector<std::uint8_t> voll(b.begin(), b.end());
      voll.resize(static_cast<std::size_t>(grenze), 0);
      if (HTTPAnfrage::lies(voll, grenze).fall != HTTPAnfrage::Ergebnis::Fall::fertig)
        bruch("unvollstaendig, aber innerhalb der Grenze nie fertig");
    }
    return;
  }
  if (!e.anfrage) bruch("fertig ohne Anfrage");
  const HTTPAnfrage& a = *e.anfrage;
  if (grenze < 0 || b.size() > static_cast<std::uint64_t>(grenze)) bruch("Grenze ueberschritten");

  static const std::uint8_t leer[] = {13, 10, 13, 10};
  auto trenner = std::search(b.begin(), b.end(), std::begin(leer), std::end(leer));
  if (trenner == b.end()) bruch("fertig ohne Leerzeile");
  const std::size_t kopf = static_cast<std::size_t>(trenner - b.begin());
  const std::int64_t laenge = angekuendigt(a);
  if (laenge < 0 || static_cast<std::uint64_t>(laenge) != a.rumpf().size()) bruch("Rumpf nicht so lang wie angekuendigt");
  if (kopf + 4 + a.rumpf().size() > static_cast<std::uint64_t>(grenze)) bruch("Anfrage groesser als die Grenze");
  if (!std::equal(a.rumpf().begin(), a.rumpf().end(), b.begin() + static_cast<std::ptrdiff_t>(kopf + 4)))
    bruch("Rumpf nicht hinter der Leerzeile");
  if (a.pfad().find('?') != std::string::npos) bruch("Pfad mit Fragezeichen");

  // Exactly the request's bytes read alone give the same request.
  auto genau = HTTPAnfrage::lies(b.first(kopf + 4 + a.rumpf().size()), grenze);
  if (genau != e) bruch("gekuerzte Anfrage liest sich anders");
  if (!a.rumpf().empty()) {
    auto kuerzer = HTTPAnfrage::lies(b.first(kopf + 4 + a.rumpf().size() - 1), grenze);
    if (kuerzer.fall != HTTPAnfrage::Ergebnis::Fall::unvollstaendig) bruch("fehlendes Rumpfbyte nicht bemerkt");
  }

  // The admission tests take whatever the request carries.
  (void)Anfragepruefung::hostErlaubt(a.kopfzeile("host"), 8123);
  (void)Anfragepruefung::diagnoseErlaubt(a.kopfzeile("sec-fetch-site"), a.kopfzeile("sec-fetch-mode"));
  if (auto o = a.kopfzeile("origin")) (void)EigeneHerkunft::holtNachVorn(*o);
  (void)Befehlspruefung::pruefe(a.methode(), a.kopfzeile("origin"), a.kopfzeile("x-quenlar"),
                                a.kopfzeile("content-type"), true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> b(data, size);
  pruefe(b, HTTPAnfrage::hoechstensBytes);
  pruefe(b, static_cast<std::int64_t>(size));
  pruefe(b, static_cast<std::int64_t>(size / 2));
  return 0;
}
