#include "QuenlarConverter/fenster/plattform/Dateiwaehler.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "QuenlarConverter/gemeinsam/Programmtexte.h"

namespace {

// A file dialog that takes the selected folders as well as files when it is
// confirmed, instead of opening the folder.
class Quellendialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;
  QStringList gewaehlt;

  void accept() override {
    QStringList alle;
    for (const QString& s : selectedFiles())
      if (QFileInfo::exists(s)) alle << QDir::cleanPath(QFileInfo(s).absoluteFilePath());
    if (alle.isEmpty()) return;
    gewaehlt = alle;
    QDialog::accept();
  }
};

}  // namespace

QStringList Dateiwaehler::filter(const QStringList& endungen) {
  QStringList muster;
  for (const QString& e : endungen) muster << QStringLiteral("*.") + e;
  return {QString::fromStdString(QuenlarConverter::lok("waehler.musik")) + QStringLiteral(" (") +
              muster.join(QLatin1Char(' ')) + QLatin1Char(')'),
          QString::fromStdString(QuenlarConverter::lok("waehler.alle")) + QStringLiteral(" (*)")};
}

QStringList Dateiwaehler::waehleQuellen(const Quellenfrage& frage) {
  Quellendialog d(fenster_.data());
  d.setOption(QFileDialog::DontUseNativeDialog);
  d.setOption(QFileDialog::ReadOnly);
  d.setFileMode(QFileDialog::ExistingFiles);
  d.setAcceptMode(QFileDialog::AcceptOpen);
  d.setWindowTitle(frage.frage);
  d.setLabelText(QFileDialog::Accept, frage.knopf);
  d.setNameFilters(filter(frage.endungen));
  d.setDirectory(QDir::home());
  if (d.exec() != QDialog::Accepted) return {};
  return d.gewaehlt;
}
