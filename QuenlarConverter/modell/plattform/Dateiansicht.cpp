#include "QuenlarConverter/modell/plattform/Dateiansicht.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

namespace Dateiansicht {

namespace {

void oeffneOrdner(const QString& datei, const std::function<void()>& ungezeigt) {
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(datei).absolutePath())) && ungezeigt) ungezeigt();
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
  frage << QStringList{QUrl::fromLocalFile(datei).toString(QUrl::FullyEncoded)} << QString();
  auto* warten = new QDBusPendingCallWatcher(bus.asyncCall(frage), QCoreApplication::instance());
  QObject::connect(warten, &QDBusPendingCallWatcher::finished, [datei, ungezeigt](QDBusPendingCallWatcher* w) {
    if (w->isError()) oeffneOrdner(datei, ungezeigt);
    w->deleteLater();
  });
}

}  // namespace Dateiansicht
