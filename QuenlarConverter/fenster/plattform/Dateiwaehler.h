#pragma once
// Dateiwaehler: the model's open panels (Waehler.h) on the window's own
// chooser (waehler/Wahldialog.h), shown modally over the window. The source
// panel takes files and folders together, several at once, a selected
// folder as it is; it offers the music extensions first, then all files.
// The folder question is Ordnerdialog's. Names that are not UTF-8 are
// listed and come back as their bytes (Pfadtext).
#include <QPointer>
#include <QWidget>

#include <vector>

#include "QuenlarConverter/fenster/plattform/Ordnerdialog.h"
#include "QuenlarConverter/fenster/waehler/Wahldialog.h"

class Dateiwaehler : public Ordnerdialog {
 public:
  explicit Dateiwaehler(QWidget* fenster) : Ordnerdialog(fenster), fenster_(fenster) {}

  QStringList waehleQuellen(const Quellenfrage& frage) override;

  // The name filters of the source panel for `endungen`: "Musik" with them,
  // then "Alle Dateien".
  static std::vector<Wahldialog::Filter> filter(const QStringList& endungen);

 private:
  QPointer<QWidget> fenster_;
};
