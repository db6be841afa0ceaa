#pragma once
// Ordnermerker: the folders the window remembers across launches (the
// collection, the inbox and the done folder) and the access the program
// holds to them and to the other folders a run writes to.
//
// A remembered folder is stored in the settings as its path under a key and
// its bookmark under the key + ".lesezeichen"; extra folder grants that a
// run asked for are one map under "freigaben" (standardised path ->
// bookmark). On this system a bookmark is the folder's path
// (ConverterKern/auftrag/plattform/Freigaben.h): it finds the folder again
// as long as it stays where it is, and opening one is always granted. There
// is no sandbox here (inSandbox() is false), so no run ever asks for access.
//
// The access state of every key read and the set of folders opened in this
// process are process-wide, guarded by one lock held for one step at a time.
// Every function may be called on any thread; the model calls them on the
// main thread, with its own settings file.
#include <QSettings>
#include <QString>
#include <QStringList>

#include <optional>
#include <set>
#include <string>

namespace Ordnermerker {

// The access state recorded for a remembered folder's key.
enum class Zugriff {
  offen,       // the folder is accessible (or nothing speaks against it)
  weg,         // the remembered folder no longer exists
  keinZugriff, // it exists but cannot be reached
};

// Remembers a folder under `schluessel` (path and bookmark), or forgets it
// when `pfad` is absent (both entries removed). Either way the key's access
// state becomes `offen`: a newly chosen folder starts without the verdict on
// the folder it replaces. Written to the settings at once.
void merke(const std::optional<QString>& pfad, const QString& schluessel, QSettings& einstellungen);

// The folder remembered under `schluessel`, found again through its
// bookmark; opens its access and records its access state. A bookmark that
// no longer resolves still gives the stored path (state `weg` when the
// folder is gone, `keinZugriff` when it cannot be reached); a folder found
// at another path than stored is remembered again under its current path.
// None when nothing is remembered.
std::optional<QString> hole(const QString& schluessel, QSettings& einstellungen);

// The access state recorded for the key; `offen` when none is recorded.
Zugriff zugriff(const QString& schluessel);

// Adds an extra grant for a folder (replacing an older one for the same
// standardised path). Silent on failure. Not opened here.
void merkeFreigabe(const QString& ordner, QSettings& einstellungen);

// Opens every extra grant at start; removes grants that cannot be resolved
// for another reason than a missing folder (those stay for later).
void oeffneFreigaben(QSettings& einstellungen);

// Whether the program runs in a sandbox that needs per-folder grants: never
// on this system (plattform/Sandbox.h).
bool inSandbox();

// The media folders the platform's music application is configured to use,
// for the filing sheet's warning: none on this system (the converter core's
// Einpflegen::konfigurierteMedienordner()).
QStringList medienordner();

// For tests: the standardised paths opened in this process; a fresh start
// of the process-wide state (no states recorded, nothing opened, the real
// sandbox answer); and a sandbox answer of the test's choosing, so that the
// access questions of a run can be tried on this system (none: the real one).
std::set<std::string> geoeffnet();
void vergissAlles();
void setzeSandbox(std::optional<bool> an);

}  // namespace Ordnermerker
