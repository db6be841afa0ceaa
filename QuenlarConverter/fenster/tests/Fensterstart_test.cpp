// The window application as the desktop sees it: the class of its windows
// and the desktop file name are the launcher's, and Qt's own dialogs speak
// the program's language (German here, as the tests run under de_DE).
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>

#include "QuenlarConverter/fenster/Fensterstart.h"
#include "QuenlarVersion.h"
#include "Testhilfe/QtTesthilfe.h"
#include "Testhilfe/Testhilfe.h"
#include "TovraneCore/Stil/Erscheinung.h"
#include "TovraneCore/Stil/Stilfarben.h"
#include "TovraneCore/Texte.h"

TEST(Fensterstart, RichtetAnwendungFuerDenDesktopEin) {
  ASSERT_EQ(Texte::sprache(), "de");
  Fensterstart::richteEin(*qApp);
  EXPECT_EQ(QCoreApplication::applicationName().toStdString(), QUENLAR_FENSTERKLASSE);
  EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), QUENLAR_ANWENDUNG);
  EXPECT_EQ(QCoreApplication::applicationVersion().toStdString(), QUENLAR_VERSION);
  EXPECT_FALSE(QApplication::windowIcon().isNull());
  // Stock parts take the window's focus colour, not the platform's blue.
  EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), Systemfarben::fokus(Erscheinungen::standard()));

  TESTHILFE_BRAUCHT(QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_de.qm"),
                    "Qt's German translation (Debian package qt6-translations-l10n)");
  QFileDialog d;
  d.setOption(QFileDialog::DontUseNativeDialog);
  const auto* suchenIn = d.findChild<QLabel*>(QStringLiteral("lookInLabel"));
  ASSERT_NE(suchenIn, nullptr);
  EXPECT_EQ(suchenIn->text().remove(QLatin1Char('&')).toStdString(), "Suchen in:");
  const auto* knoepfe = d.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  ASSERT_NE(knoepfe, nullptr);
  ASSERT_NE(knoepfe->button(QDialogButtonBox::Cancel), nullptr);
  EXPECT_EQ(knoepfe->button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')).toStdString(), "Abbrechen");
}
