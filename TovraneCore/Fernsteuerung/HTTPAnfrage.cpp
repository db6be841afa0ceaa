#include "TovraneCore/Fernsteuerung/HTTPAnfrage.h"

#include "TovraneCore/Fernsteuerung/Zeichen.h"
#include "TovraneCore/Utf8.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

namespace Z = Fernsteuerung::Zeichen;

HTTPAnfrage::HTTPAnfrage(std::string methode, std::string pfad,
                         std::map<std::string, std::string> kopfzeilen, std::vector<std::uint8_t> rumpf)
    : methode_(std::move(methode)),
      pfad_(std::move(pfad)),
      kopfzeilen_(std::move(kopfzeilen)),
      rumpf_(std::move(rumpf)) {}

namespace {

// A decimal integer with an optional sign and nothing else, within the signed
// 64-bit range.
std::optional<std::int64_t> ganzzahl(std::string_view s) {
  if (s.empty()) return std::nullopt;
  bool negativ = false;
  if (s.front() == '+' || s.front() == '-') {
    negativ = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  for (char c : s)
    if (c < '0' || c > '9') return std::nullopt;
  // Magnitude up to 2^63 so that the smallest value parses too.
  std::uint64_t betrag = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), betrag);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  constexpr std::uint64_t grenze = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (!negativ) {
    if (betrag > grenze) return std::nullopt;
    return static_cast<std::int64_t>(betrag);
  }
  if (betrag > grenze + 1) return std::nullopt;
  if (betrag == grenze + 1) return std::numeric_limits<std::int64_t>::min();
  return -static_cast<std::int64_t>(betrag);
}

constexpr std::array<std::uint8_t, 4> leerzeile{0x0D, 0x0A, 0x0D, 0x0A};

}  // namespace

HTTPAnfrage::Ergebnis HTTPAnfrage::lies(std::string_view bytes, std::int64_t hoechstens) {
  return lies(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), hoechstens);
}

HTTPAnfrage::Ergebnis HTTPAnfrage::lies(std::span<const std::uint8_t> bytes, std::int64_t hoechstens) {
  // The size comes first: an oversized buffer costs no search and no decoding.
  if (hoechstens < 0 || bytes.size() > static_cast<std::uint64_t>(hoechstens)) return Ergebnis::zuGross();

  auto trenner = std::search(bytes.begin(), bytes.end(), leerzeile.begin(), leerzeile.end());
  if (trenner == bytes.end()) return Ergebnis::unvollstaendig();
  const std::size_t kopfLaenge = static_cast<std::size_t>(trenner - bytes.begin());

  const std::string_view kopf(reinterpret_cast<const char*>(bytes.data()), kopfLaenge);
  if (!Utf8::gueltig(kopf)) return Ergebnis::zuGross();

  // Lines end at CR LF only; a lone CR or LF stays inside its line.
  std::vector<std::string_view> zeilen;
  for (std::size_t anfang = 0;;) {
    std::size_t ende = kopf.find("\r\n", anfang);
    if (ende == std::string_view::npos) {
      zeilen.push_back(kopf.substr(anfang));
      break;
    }
    zeilen.push_back(kopf.substr(anfang, ende - anfang));
    anfang = ende + 2;
  }

  // Request line: pieces between single spaces, empty pieces kept.
  std::string methode, ziel;
  {
    std::string_view zeile = zeilen.front();
    std::size_t erstes = zeile.find(' ');
    methode = std::string(zeile.substr(0, erstes));
    if (erstes != std::string_view::npos) {
      std::string_view rest = zeile.substr(erstes + 1);
      ziel = std::string(rest.substr(0, rest.find(' ')));
    }
  }
  std::string pfad = ziel.substr(0, ziel.find('?'));

  // Where the body ends must be beyond doubt: a request that a proxy or the
  // browser could frame differently (chunked, or two lengths) is malformed.
  std::map<std::string, std::string> kopfzeilen;
  std::optional<std::int64_t> laenge;
  for (std::size_t i = 1; i < zeilen.size(); ++i) {
    std::string_view zeile = zeilen[i];
    std::size_t doppelpunkt = zeile.find(':');
    if (doppelpunkt == std::string_view::npos) continue;
    std::string name = Utf8::klein(Z::ohneLeerraum(zeile.substr(0, doppelpunkt)));
    std::string_view wert = Z::ohneLeerraum(zeile.substr(doppelpunkt + 1));
    if (name == "transfer-encoding") return Ergebnis::zuGross();
    if (name == "content-length") {
      auto n = ganzzahl(wert);
      if (!n || *n < 0 || (laenge && *laenge != *n)) return Ergebnis::zuGross();
      laenge = n;
    }
    kopfzeilen.try_emplace(std::move(name), wert);  // the first occurrence wins
  }
  const std::int64_t rumpfLaenge = laenge.value_or(0);

  // Compared against the room left after head and blank line, so a length
  // near the top of the 64-bit range cannot wrap around.
  const std::int64_t belegt = static_cast<std::int64_t>(kopfLaenge) + 4;
  if (rumpfLaenge > hoechstens - belegt) return Ergebnis::zuGross();

  const std::size_t angekommen = bytes.size() - (kopfLaenge + 4);
  if (angekommen < static_cast<std::uint64_t>(rumpfLaenge)) return Ergebnis::unvollstaendig();

  auto rumpfAnfang = bytes.begin() + static_cast<std::ptrdiff_t>(kopfLaenge + 4);
  std::vector<std::uint8_t> rumpf(rumpfAnfang, rumpfAnfang + static_cast<std::ptrdiff_t>(rumpfLaenge));
  return Ergebnis::fertig(HTTPAnfrage(std::move(methode), std::move(pfad), std::move(kopfzeilen), std::move(rumpf)));
}

std::optional<std::string> HTTPAnfrage::kopfzeile(std::string_view name) const {
  auto it = kopfzeilen_.find(Utf8::klein(name));
  if (it == kopfzeilen_.end()) return std::nullopt;
  return it->second;
}

std::string HTTPAnfrage::Ergebnis::beschreibung() const {
  switch (fall) {
    case Fall::fertig: return "vollständige Anfrage";
    case Fall::unvollstaendig: return "Anfrage noch unvollständig";
    case Fall::zuGross: return "Anfrage abgewiesen: zu groß oder fehlerhaft";
  }
  return {};
}

namespace Anfragepruefung {

bool hostErlaubt(const std::optional<std::string>& host, std::uint16_t port) {
  if (!host) return false;
  const std::string wert = Utf8::klein(*host);
  const std::string nummer = std::to_string(port);
  return wert == "127.0.0.1:" + nummer || wert == "localhost:" + nummer;
}

bool diagnoseErlaubt(const std::optional<std::string>& secFetchSite,
                     const std::optional<std::string>& secFetchMode) {
  if (!secFetchSite) return !secFetchMode;
  const std::string site = Utf8::klein(*secFetchSite);
  return site == "none" || site == "same-origin";
}

}  // namespace Anfragepruefung

namespace EigeneHerkunft {

const std::set<std::string>& seiten() {
  static const std::set<std::string> s{"https://quenlar.de", "https://www.quenlar.de", "https://tuner.quenlar.de"};
  return s;
}

bool holtNachVorn(std::string_view origin) { return seiten().count(Utf8::klein(origin)) > 0; }

}  // namespace EigeneHerkunft
