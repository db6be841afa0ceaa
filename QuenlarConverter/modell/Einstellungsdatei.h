#pragma once
// The window's settings file: an INI file read and written through QSettings
// in the program's configuration folder (QStandardPaths::AppConfigLocation,
// that is $XDG_CONFIG_HOME/quenlar-converter, by default
// ~/.config/quenlar-converter), and the keys stored in it.
#include <QSettings>
#include <QString>

#include <memory>

namespace Einstellungsdatei {

// The application name under which the configuration folder is found.
inline constexpr char anwendungsname[] = "quenlar-converter";

// Sets the application's name to `anwendungsname` (and no organisation), so
// that AppConfigLocation names the program's folder. Done by the model when
// it opens the file; the program may call it at start-up too. Idempotent.
void richteEin();

// The file's path: AppConfigLocation + "/einstellungen.ini".
QString pfad();

// The file, opened for reading and writing (created on the first write).
std::unique_ptr<QSettings> oeffne();

}  // namespace Einstellungsdatei

// The keys of the window's settings. Each remembered folder also has its
// bookmark under the key + ".lesezeichen" (Ordnermerker).
namespace Einstellungsschluessel {
inline constexpr char einpflegen[] = "einpflegen";              // bool: file results into the collection
inline constexpr char ersetzen[] = "ersetzen";                  // bool: replace filed copies in place
inline constexpr char eingangLeeren[] = "eingangLeeren";        // bool: move finished inbox entries away
inline constexpr char einpflegenMuster[] = "einpflegenMuster";  // text: the filing pattern
inline constexpr char einpflegenOrdner[] = "einpflegenOrdner";  // folder: the collection's root
inline constexpr char eingangsordner[] = "eingangsordner";      // folder: the inbox
inline constexpr char erledigtOrdner[] = "erledigtOrdner";      // folder: where emptied inbox entries go
inline constexpr char freigaben[] = "freigaben";                // map: extra folder grants
inline constexpr char lesezeichen[] = ".lesezeichen";           // suffix of a folder's bookmark key
}  // namespace Einstellungsschluessel
