#pragma once
// Reader for the requests of the tuner's local HTTP endpoint and the
// admission tests applied to a request once it has been read. Everything here
// is a pure function over bytes and strings: no sockets, no answers.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class HTTPAnfrage {
 public:
  struct Ergebnis;

  // The limit callers pass as `hoechstens`.
  static constexpr std::int64_t hoechstensBytes = 4096;

  HTTPAnfrage() = default;
  // `kopfzeilen` is taken as given: names are expected lower-cased and
  // trimmed, as `lies` stores them.
  HTTPAnfrage(std::string methode, std::string pfad, std::map<std::string, std::string> kopfzeilen,
              std::vector<std::uint8_t> rumpf);

  // Turns all bytes received so far on one connection into a request, or says
  // that more bytes are needed, or that the request must be refused.
  // Malformed heads are refused the same way as oversized requests: not
  // UTF-8, a bad or negative Content-Length, two Content-Length lines of
  // different value, or any Transfer-Encoding (the body's end must not be in
  // doubt).
  static Ergebnis lies(std::span<const std::uint8_t> bytes, std::int64_t hoechstens);
  static Ergebnis lies(std::string_view bytes, std::int64_t hoechstens);

  // Value of a header field (name in any case), absent when not sent.
  std::optional<std::string> kopfzeile(std::string_view name) const;

  const std::string& methode() const { return methode_; }
  const std::string& pfad() const { return pfad_; }
  const std::vector<std::uint8_t>& rumpf() const { return rumpf_; }
  // Number of distinct header names (for diagnostics and tests).
  std::size_t kopfzeilenAnzahl() const { return kopfzeilen_.size(); }

  bool operator==(const HTTPAnfrage&) const = default;

 private:
  std::string methode_;
  std::string pfad_;
  std::map<std::string, std::string> kopfzeilen_;
  std::vector<std::uint8_t> rumpf_;
};

struct HTTPAnfrage::Ergebnis {
  enum class Fall { fertig, unvollstaendig, zuGross };
  Fall fall = Fall::unvollstaendig;
  std::optional<HTTPAnfrage> anfrage;  // only with `fertig`

  static Ergebnis fertig(HTTPAnfrage a) { return {Fall::fertig, std::move(a)}; }
  static Ergebnis unvollstaendig() { return {Fall::unvollstaendig, std::nullopt}; }
  static Ergebnis zuGross() { return {Fall::zuGross, std::nullopt}; }

  std::string beschreibung() const;
  bool operator==(const Ergebnis&) const = default;
};

namespace Anfragepruefung {

// The Host header names this endpoint: "127.0.0.1:<port>" or
// "localhost:<port>" (any letter case, port without leading zeros). Every
// other form is refused, so that a page reached under a foreign name that
// happens to resolve to this machine cannot talk to the endpoint.
bool hostErlaubt(const std::optional<std::string>& host, std::uint16_t port);

// Fetch metadata of a diagnostics request: only top-level navigations typed
// by the user and same-origin requests may read the diagnostics; clients that
// send no fetch metadata at all are programs, not browsers.
bool diagnoseErlaubt(const std::optional<std::string>& secFetchSite,
                     const std::optional<std::string>& secFetchMode);

}  // namespace Anfragepruefung

namespace EigeneHerkunft {

// The web origins of the maker's own pages: "https://" + host, lower case,
// no port, no trailing slash. Built once, read-only afterwards.
const std::set<std::string>& seiten();

// Whether a request carrying `origin` may bring the tuner to the front.
bool holtNachVorn(std::string_view origin);

}  // namespace EigeneHerkunft
