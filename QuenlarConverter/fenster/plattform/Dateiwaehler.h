#pragma once
// Dateiwaehler: the model's open panels (Waehler.h) on Qt's file dialog,
// shown modally over the window. The source panel takes files and folders
// together, several at once: a selected folder is taken as it is when the
// panel is confirmed (a double click still opens it).
#include <QPointer>
#include <QWidget>

#include "QuenlarConverter/modell/Waehler.h"

class Dateiwaehler : public Waehler {
 public:
  explicit Dateiwaehler(QWidget* fenster);

  QStringList waehleQuellen(const Quellenfrage& frage) override;
  std::optional<QString> waehleOrdner(const Ordnerfrage& frage) override;

  // The name filters of the source panel for `endungen` ("Musik (*.flac
  // *.wav …)", then all files).
  static QStringList filter(const QStringList& endungen);

  // For tests: called with each panel once it is open (instead of a user);
  // it may select entries and accept or reject the panel.
  void setzeBediener(std::function<void(class QFileDialog&)> bediener) { bediener_ = std::move(bediener); }

 private:
  QPointer<QWidget> fenster_;
  std::function<void(class QFileDialog&)> bediener_;
};
