/*
 * Asks the file manager over the session bus to select the file, and falls back to opening its
 * folder when there is no bus or the call fails. `ungezeigt` runs only if that fallback fails too,
 * either before zeige() returns or later from the event loop.
 */
#include "QuenlarConverter/modell/plattform/Dateiansicht.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

#include "QuenlarConverter/modell/Pfadtext.h"
#include "TovraneCore/Pfadteile.h"

namespace Dateiansicht {

namespace {

// Paths as bytes: a name that is not UTF-8 reaches the file manager as it is.
void oeffneOrdner(const QString& datei, const std::function<void()>& ungezeigt) {
  // The callback may be empty, and calling an empty std::function throws, hence the test.
  if (!QDesktopServices::openUrl(Pfadtext::ort(Pfadtext::text(Pfadteile::ohneName(Pfadtext::roh(datei))))) && ungezeigt)
    ungezeigt();
}

}  // namespace

void zeige(const QString& datei, std::function<void()> ungezeigt) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    oeffneOrdner(datei, ungezeigt);
    return;
  }
  QDBusMessage frage = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  frage << QStringList{Pfadtext::ort(datei).toString(QUrl::FullyEncoded)} << QString();
  auto* warten = new QDBusPendingCallWatcher(bus.asyncCall(frage), QCoreApplication::instance());
  // Captures by value, because zeige() has long returned when the reply arrives.
  QObject::connect(warten, &QDBusPendingCallWatcher::finished, [datei, ungezeigt](QDBusPendingCallWatcher* w) {
    if (w->isError()) oeffneOrdner(datei, ungezeigt);
    // Deferred, since the watcher is still emitting this signal.
    w->deleteLater();
  });
}

}  // namespace Dateiansicht
