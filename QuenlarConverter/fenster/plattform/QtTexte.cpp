/*
 * Loads Qt's base translation for a language and installs it in the application, which owns the
 * translator as its parent.
 */
#include "QuenlarConverter/fenster/plattform/QtTexte.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <string>

namespace QtTexte {

bool lade(QCoreApplication& anwendung, std::string_view sprache) {
  if (sprache == "en") return true;
  auto* uebersetzung = new QTranslator(&anwendung);
  // "de" gives "qtbase_de"; the size is passed because a string_view need not end in a null.
  const QString name = QStringLiteral("qtbase_") + QString::fromUtf8(sprache.data(), static_cast<qsizetype>(sprache.size()));
  if (!uebersetzung->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete uebersetzung;
    return false;
  }
  return QCoreApplication::installTranslator(uebersetzung);
}

}  // namespace QtTexte
