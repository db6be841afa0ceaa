/*
 * Finds out from environment variables, a trial X connection and files on disk whether a window
 * can open, and picks the message if not. A platform named in QT_QPA_PLATFORM is judged alone,
 * with no fallback to the other display; names besides xcb and wayland pass unchecked.
 */
#include "QuenlarConverter/fenster/plattform/Anzeige.h"

#include <xcb/xcb.h>

#include <QDir>
#include <QLibraryInfo>

#include <cstdlib>
#include <string_view>

#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "TovraneCore/Dateien.h"

namespace Anzeige {

namespace {

std::string umgebung(const char* name) {
  const char* w = std::getenv(name);
  return w ? std::string(w) : std::string();
}

bool xAntwortet() {
  if (umgebung("DISPLAY").empty()) return false;
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  // xcb_connect hands back an object even when it fails, so the error code decides; that object
  // needs disconnecting too.
  const bool gut = c && xcb_connection_has_error(c) == 0;
  if (c) xcb_disconnect(c);
  return gut;
}

bool waylandDa() {
  const std::string name = umgebung("WAYLAND_DISPLAY");
  if (name.empty()) return false;
  const std::string laufzeit = umgebung("XDG_RUNTIME_DIR");
  // An absolute name is the socket path itself; "wayland-0" with "/run/user/1000" gives
  // "/run/user/1000/wayland-0". Only its existence is tested, nothing connects.
  const std::string socket = name.front() == '/' ? name : laufzeit + "/" + name;
  if (!Dateien::gibtEs(socket)) return false;
  const QDir plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
  return !plugins.entryList({QStringLiteral("libqwayland*.so")}, QDir::Files).isEmpty();
}

}  // namespace

std::optional<std::string> fehlt() {
  const std::string plattform = umgebung("QT_QPA_PLATFORM");
  if (!plattform.empty()) {
    // The first platform named decides (Qt tries a list "a;b" in order).
    const std::string erste = plattform.substr(0, plattform.find(';'));
    // Options after a colon are cut off: "xcb:a;wayland" gives "xcb:a", then "xcb".
    const std::string art = erste.substr(0, erste.find(':'));
    if (art == "xcb" && !xAntwortet()) return QuenlarConverter::lok("anzeige.xStumm", umgebung("DISPLAY"));
    if (art == "wayland" && !waylandDa()) return QuenlarConverter::lok("anzeige.keinWayland");
    return std::nullopt;
  }
  if (xAntwortet() || waylandDa()) return std::nullopt;
  if (!umgebung("DISPLAY").empty()) return QuenlarConverter::lok("anzeige.xStumm", umgebung("DISPLAY"));
  return QuenlarConverter::lok("anzeige.keine");
}

}  // namespace Anzeige
