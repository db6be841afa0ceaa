// Qt's own texts speak the program's language: with Qt's German base
// translation loaded, Qt's file dialog (the probe: it holds the most of
// them) labels its fields and buttons in German and a text field's context
// menu (the location field of the window's chooser) reads German; without
// it, or for English, they stay English.
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>

#include "QuenlarConverter/fenster/plattform/QtTexte.h"
#include "Testhilfe/QtTesthilfe.h"
#include "Testhilfe/Testhilfe.h"

namespace {

struct Beschriftung {
  QString suchenIn, dateiname, abbrechen;
};

// The labels of Qt's own file dialog as the window opens it (without the
// shortcut marks).
Beschriftung beschriftung() {
  QFileDialog d;
  d.setOption(QFileDialog::DontUseNativeDialog);
  d.setFileMode(QFileDialog::ExistingFiles);
  Beschriftung b;
  if (auto* l = d.findChild<QLabel*>(QStringLiteral("lookInLabel"))) b.suchenIn = l->text().remove(QLatin1Char('&'));
  if (auto* l = d.findChild<QLabel*>(QStringLiteral("fileNameLabel"))) b.dateiname = l->text().remove(QLatin1Char('&'));
  if (auto* k = d.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
    if (QPushButton* c = k->button(QDialogButtonBox::Cancel)) b.abbrechen = c->text().remove(QLatin1Char('&'));
  return b;
}

}  // namespace

TEST(QtTexte, DateidialogFolgtDerSprache) {
  // Qt alone: English.
  Beschriftung b = beschriftung();
  EXPECT_EQ(b.suchenIn.toStdString(), "Look in:");
  EXPECT_EQ(b.abbrechen.toStdString(), "Cancel");

  // English needs no translation, and changes nothing.
  EXPECT_TRUE(QtTexte::lade(*QCoreApplication::instance(), "en"));
  EXPECT_EQ(beschriftung().suchenIn.toStdString(), "Look in:");

  TESTHILFE_BRAUCHT(QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_de.qm"),
                    "Qt's German translation (Debian package qt6-translations-l10n)");
  EXPECT_TRUE(QtTexte::lade(*QCoreApplication::instance(), "de"));
  b = beschriftung();
  EXPECT_EQ(b.suchenIn.toStdString(), "Suchen in:");
  EXPECT_EQ(b.dateiname.toStdString(), "Dateiname:");
  EXPECT_EQ(b.abbrechen.toStdString(), "Abbrechen");
  // The accept button's word once a name is typed.
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Open").remove(QLatin1Char('&')).toStdString(), "Öffnen");
  EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Paste").remove(QLatin1Char('&')).toStdString(), "Einfügen");

  // A language Qt has no translation for is refused, and changes nothing.
  EXPECT_FALSE(QtTexte::lade(*QCoreApplication::instance(), "xx"));
  EXPECT_EQ(beschriftung().suchenIn.toStdString(), "Suchen in:");
}
