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

void oeffneOrdner(const QString& datei) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(datei).absolutePath()));
}

}  // namespace

void zeige(const QString& datei) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    oeffneOrdner(datei);
    return;
  }
  QDBusMessage frage = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  frage << QStringList{QUrl::fromLocalFile(datei).toString(QUrl::FullyEncoded)} << QString();
  auto* warten = new QDBusPendingCallWatcher(bus.asyncCall(frage), QCoreApplication::instance());
  QObject::connect(warten, &QDBusPendingCallWatcher::finished, [datei](QDBusPendingCallWatcher* w) {
    if (w->isError()) oeffneOrdner(datei);
    w->deleteLater();
  });
}

}  // namespace Dateiansicht
