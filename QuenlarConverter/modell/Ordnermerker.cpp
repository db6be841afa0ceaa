/*
 * Stores each remembered folder in the settings as path plus bookmark, and keeps the outcome of
 * opening it in one process-wide state behind a mutex. hole() does the real work: it resolves the
 * bookmark, opens the folder, records a verdict and repairs outdated entries through merke().
 * zugriff() touches no disk and repeats the last recorded verdict, so it says something useful
 * only after hole() or merke() has handled the key. The extra grants run beside this:
 * merkeFreigabe() stores them and oeffneFreigaben() opens them, without recording a state per key.
 */
#include "QuenlarConverter/modell/Ordnermerker.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QVariantMap>

#include <cerrno>
#include <map>
#include <mutex>
#include <vector>

#include "ConverterKern/ablage/EinpflegenLauf.h"
#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/auftrag/plattform/Freigaben.h"
#include "QuenlarConverter/modell/Einstellungsdatei.h"
#include "QuenlarConverter/modell/Pfadtext.h"
#include "QuenlarConverter/modell/plattform/Sandbox.h"

namespace Ordnermerker {

namespace {

struct Stand {
  std::mutex sperre;
  std::map<QString, Zugriff> zustaende;  // access state per key
  std::set<std::string> geoeffnet;       // standardised paths opened in this process
  std::optional<bool> sandbox;           // set by tests only
};

// Built on first use; C++ makes that initialisation safe when several threads arrive at once.
Stand& stand() {
  static Stand s;
  return s;
}

// Takes the lock itself. The mutex is not recursive, so a caller already holding it would
// deadlock.
void halteFest(const QString& schluessel, Zugriff z) {
  std::lock_guard<std::mutex> h(stand().sperre);
  stand().zustaende[schluessel] = z;
}

QString lesezeichenSchluessel(const QString& schluessel) {
  return schluessel + QLatin1String(Einstellungsschluessel::lesezeichen);
}

std::vector<uint8_t> bytes(const QByteArray& b) { return {b.begin(), b.end()}; }
QByteArray alsDaten(const std::vector<uint8_t>& b) {
  return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

// Whether a bookmark that did not resolve names a folder that is gone
// (nothing there, or something other than a folder), rather than one that
// exists but cannot be reached.
bool zeigtInsLeere(const std::vector<uint8_t>& lesezeichen) {
  // The bookmark's bytes are used directly as a path. stat() follows links, so a link whose target
  // is missing counts as gone, while a refusal such as EACCES gives false.
  const std::string pfad(lesezeichen.begin(), lesezeichen.end());
  struct stat st {};
  if (::stat(pfad.c_str(), &st) == 0) return !S_ISDIR(st.st_mode);
  return errno == ENOENT || errno == ENOTDIR;
}

// Opens access to a folder once per process.
bool schliesseAuf(const std::string& ordner) {
  const std::string p = Pfad::standardisiert(ordner);
  {
    std::lock_guard<std::mutex> h(stand().sperre);
    if (stand().geoeffnet.count(p)) return true;
  }
  // The lock is not held while access is requested. Two threads may therefore both get this far
  // for one folder; the set takes the second insert without harm.
  const Freigaben::Zugriff zugriff(p);
  if (!zugriff.erteilt()) return false;
  std::lock_guard<std::mutex> h(stand().sperre);
  stand().geoeffnet.insert(p);
  return true;
}

// A folder needs both rights: read to list its names, execute to reach what is inside.
bool lesbar(const QString& ordner) { return ::access(Pfadtext::roh(ordner).c_str(), R_OK | X_OK) == 0; }

}  // namespace

void merke(const std::optional<QString>& pfad, const QString& schluessel, QSettings& einstellungen) {
  if (pfad) {
    einstellungen.setValue(schluessel, Pfadtext::alsEinstellung(*pfad));
    const std::vector<uint8_t> lz = Freigaben::lesezeichen(Pfadtext::roh(*pfad));
    if (!lz.empty()) {
      einstellungen.setValue(lesezeichenSchluessel(schluessel), alsDaten(lz));
    } else {
      // An old bookmark must not survive beside a new path: hole() prefers the bookmark and would
      // return the previous folder.
      einstellungen.remove(lesezeichenSchluessel(schluessel));
    }
  } else {
    einstellungen.remove(schluessel);
    einstellungen.remove(lesezeichenSchluessel(schluessel));
  }
  einstellungen.sync();
  halteFest(schluessel, Zugriff::offen);
}

// The bookmark outranks the stored path, which is the answer only when there is no bookmark or it
// fails to resolve or open. Each way out records a state first, so zugriff() matches the latest
// call.
std::optional<QString> hole(const QString& schluessel, QSettings& einstellungen) {
  std::optional<QString> pfad;
  if (einstellungen.contains(schluessel)) pfad = Pfadtext::ausEinstellung(einstellungen.value(schluessel));
  if (einstellungen.contains(lesezeichenSchluessel(schluessel))) {
    const std::vector<uint8_t> daten = bytes(einstellungen.value(lesezeichenSchluessel(schluessel)).toByteArray());
    const std::optional<Freigaben::Aufgeloest> ort = Freigaben::aufloese(daten);
    if (!ort) {
      halteFest(schluessel, zeigtInsLeere(daten) ? Zugriff::weg : Zugriff::keinZugriff);
      return pfad;
    }
    if (!schliesseAuf(ort->pfad)) {
      halteFest(schluessel, Zugriff::keinZugriff);
      return pfad;
    }
    halteFest(schluessel, Zugriff::offen);
    const QString gefunden = Pfadtext::text(ort->pfad);
    // Rewrites both entries when the bookmark is stale, the path entry is missing or the two
    // disagree: with "/a/Musik" stored and "/b/Musik" found, the latter is saved. merke() sets
    // `offen` again, which agrees with the state just recorded.
    if (ort->veraltet || !pfad || *pfad != gefunden) merke(gefunden, schluessel, einstellungen);
    return gefunden;
  }
  // Without a bookmark, unreadability counts only inside a sandbox; elsewhere the state is `offen`
  // even for a folder that cannot be read. Nothing remembered also gives `offen`, with an empty
  // result.
  halteFest(schluessel, pfad && inSandbox() && !lesbar(*pfad) ? Zugriff::keinZugriff : Zugriff::offen);
  return pfad;
}

Zugriff zugriff(const QString& schluessel) {
  std::lock_guard<std::mutex> h(stand().sperre);
  const auto it = stand().zustaende.find(schluessel);
  return it == stand().zustaende.end() ? Zugriff::offen : it->second;
}

void merkeFreigabe(const QString& ordner, QSettings& einstellungen) {
  const std::string pfad = Pfad::standardisiert(Pfadtext::roh(ordner));
  const std::vector<uint8_t> lz = Freigaben::lesezeichen(pfad);
  // No bookmark, no change: a grant stored earlier for this path stays.
  if (lz.empty()) return;
  const QVariant alt = einstellungen.value(QLatin1String(Einstellungsschluessel::freigaben));
  // A value of another type is treated as an empty map and replaced by the write below.
  QVariantMap karte = alt.metaType().id() == QMetaType::QVariantMap ? alt.toMap() : QVariantMap();
  karte.insert(Pfadtext::text(pfad), alsDaten(lz));
  einstellungen.setValue(QLatin1String(Einstellungsschluessel::freigaben), karte);
  einstellungen.sync();
}

void oeffneFreigaben(QSettings& einstellungen) {
  const QVariant gelesen = einstellungen.value(QLatin1String(Einstellungsschluessel::freigaben));
  if (gelesen.metaType().id() != QMetaType::QVariantMap) return;
  const QVariantMap karte = gelesen.toMap();
  // Changes go to a copy, so removing or inserting entries cannot disturb the iteration over
  // `karte`.
  QVariantMap kopie = karte;
  bool geaendert = false;
  for (auto it = karte.cbegin(); it != karte.cend(); ++it) {
    const std::vector<uint8_t> daten = bytes(it.value().toByteArray());
    const std::optional<Freigaben::Aufgeloest> ort = Freigaben::aufloese(daten);
    if (!ort) {
      // A folder that is gone may come back (a disk not plugged in); any
      // other failure leaves a grant that will never work.
      if (!zeigtInsLeere(daten)) {
        kopie.remove(it.key());
        geaendert = true;
      }
      continue;
    }
    // Resolved but refused: the grant is dropped here, unlike one whose folder is merely missing.
    if (!schliesseAuf(ort->pfad)) {
      kopie.remove(it.key());
      geaendert = true;
      continue;
    }
    if (ort->veraltet) {
      const QString jetzt = Pfadtext::text(Pfad::standardisiert(ort->pfad));
      // A folder now at another path gets a new key, so the entry under the old one has to go.
      // With the path unchanged, the insert below simply overwrites the entry.
      if (jetzt != it.key()) kopie.remove(it.key());
      const std::vector<uint8_t> neu = Freigaben::lesezeichen(ort->pfad);
      if (!neu.empty()) kopie.insert(jetzt, alsDaten(neu));
      geaendert = true;
    }
  }
  // Settings are written once after the loop, and not at all when every grant was still good.
  if (geaendert) {
    einstellungen.setValue(QLatin1String(Einstellungsschluessel::freigaben), kopie);
    einstellungen.sync();
  }
}

// An answer set through setzeSandbox() wins over the platform's. The lock is released before the
// platform is asked, and hole() relies on calling this without holding it.
bool inSandbox() {
  {
    std::lock_guard<std::mutex> h(stand().sperre);
    if (stand().sandbox) return *stand().sandbox;
  }
  return Sandbox::aktiv();
}

QStringList medienordner() {
  QStringList aus;
  for (const std::string& o : Einpflegen::konfigurierteMedienordner()) aus << Pfadtext::text(o);
  return aus;
}

// Returns a copy, so the caller can read it after the lock is released.
std::set<std::string> geoeffnet() {
  std::lock_guard<std::mutex> h(stand().sperre);
  return stand().geoeffnet;
}

// Clears memory only; the settings keep their entries, and the next hole() records states afresh.
void vergissAlles() {
  std::lock_guard<std::mutex> h(stand().sperre);
  stand().zustaende.clear();
  stand().geoeffnet.clear();
  stand().sandbox.reset();
}

void setzeSandbox(std::optional<bool> an) {
  std::lock_guard<std::mutex> h(stand().sperre);
  stand().sandbox = an;
}

}  // namespace Ordnermerker
