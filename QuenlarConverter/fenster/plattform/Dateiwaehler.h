#pragma once
// Dateiwaehler: the model's open panels (Waehler.h) on Qt's file dialog,
// shown modally over the window. The source panel takes files and folders
// together, several at once: a selected folder is taken as it is when the
// panel is confirmed (a double click still opens it); it offers the music
// extensions first. The folder question is Ordnerdialog's.
// Qt 6 lists no entry whose name is not UTF-8 (QDir, QDirIterator and
// QFileSystemModel skip it whatever the locale; QFile::decodeName turns its
// byte into U+FFFD), so Qt's dialog can neither show nor return such a
// folder: it comes in by a drop, or by choosing a folder above it.
#include <QPointer>
#include <QWidget>

#include "QuenlarConverter/fenster/plattform/Ordnerdialog.h"

class Dateiwaehler : public Ordnerdialog {
 public:
  explicit Dateiwaehler(QWidget* fenster) : Ordnerdialog(fenster), fenster_(fenster) {}

  QStringList waehleQuellen(const Quellenfrage& frage) override;

  // The name filters of the source panel for `endungen` ("Musik (*.flac
  // *.wav …)", then all files).
  static QStringList filter(const QStringList& endungen);

 private:
  QPointer<QWidget> fenster_;
};
