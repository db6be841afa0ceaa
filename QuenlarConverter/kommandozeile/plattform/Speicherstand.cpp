/*
 * Finds the RssAnon line in a status text and converts its kB figure to MB; residentAnonymMB()
 * feeds it the process's own status and turns a failed read or parse into -1.
 */
#include "QuenlarConverter/kommandozeile/plattform/Speicherstand.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

#include "TovraneCore/Dateien.h"

namespace Speicherstand {

std::optional<double> ausStatus(std::string_view status) {
  constexpr std::string_view marke = "RssAnon:";
  size_t pos = 0;
  while (pos < status.size()) {
    size_t ende = status.find('\n', pos);
    if (ende == std::string_view::npos) ende = status.size();
    std::string_view zeile = status.substr(pos, ende - pos);
    // Advances before the checks, so that a skipped line cannot be read again; after the last line
    // pos lies past the end.
    pos = ende + 1;
    if (zeile.substr(0, marke.size()) != marke) continue;
    zeile.remove_prefix(marke.size());
    while (!zeile.empty() && (zeile.front() == ' ' || zeile.front() == '\t')) zeile.remove_prefix(1);
    long long kb = 0;
    const auto [p, ec] = std::from_chars(zeile.data(), zeile.data() + zeile.size(), kb);
    // A marked line without a usable number ends the search with none; later lines are not tried.
    if (ec != std::errc() || p == zeile.data() || kb < 0) return std::nullopt;
    std::string_view einheit(p, static_cast<size_t>(zeile.data() + zeile.size() - p));
    while (!einheit.empty() && einheit.front() == ' ') einheit.remove_prefix(1);
    while (!einheit.empty() && (einheit.back() == ' ' || einheit.back() == '\r')) einheit.remove_suffix(1);
    if (einheit != "kB") return std::nullopt;
    // 2048 kB gives 2.0.
    return static_cast<double>(kb) / 1024.0;
  }
  return std::nullopt;
}

double residentAnonymMB() {
  const std::optional<std::string> status = Dateien::lies("/proc/self/status");
  if (!status) return -1;
  return ausStatus(*status).value_or(-1);
}

}  // namespace Speicherstand
