#include "QuenlarConverter/fenster/plattform/Ordnerdialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

std::optional<QString> Ordnerdialog::waehleOrdner(const Ordnerfrage& frage) {
  const QString start = QFileInfo(frage.ordner).isDir() ? frage.ordner : QDir::homePath();
  QFileDialog dialog(eltern_.data(), frage.frage, start);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  dialog.setOption(QFileDialog::ReadOnly, true);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  if (!frage.knopf.isEmpty()) dialog.setLabelText(QFileDialog::Accept, frage.knopf);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList gewaehlt = dialog.selectedFiles();
  if (gewaehlt.isEmpty() || gewaehlt.front().isEmpty()) return std::nullopt;
  return QDir::cleanPath(gewaehlt.front());
}
