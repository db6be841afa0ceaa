/*
 * Names the application first and derives the settings path from that name, so opening the file
 * works whether or not the set-up was called before.
 */
#include "QuenlarConverter/modell/Einstellungsdatei.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace Einstellungsdatei {

void richteEin() {
  if (QCoreApplication::applicationName() != QLatin1String(anwendungsname))
    QCoreApplication::setApplicationName(QLatin1String(anwendungsname));
  // An organisation name would add a folder level of its own to AppConfigLocation.
  if (!QCoreApplication::organizationName().isEmpty()) QCoreApplication::setOrganizationName(QString());
}

QString pfad() {
  richteEin();
  return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/einstellungen.ini");
}

std::unique_ptr<QSettings> oeffne() { return std::make_unique<QSettings>(pfad(), QSettings::IniFormat); }

}  // namespace Einstellungsdatei
