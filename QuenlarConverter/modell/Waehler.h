#pragma once
// Waehler: the open panels the model needs, provided by the window. The
// model asks through this interface and never shows a panel itself, so it
// stays free of widgets and runs in tests without any view. The default
// implementation chooses nothing (every panel counts as cancelled); the
// window plugs in its own chooser with Modell::setzeWaehler().
//
// Both calls come on the main thread, one at a time, and are expected to
// show their panel modally and return when it closes.
#include <QString>
#include <QStringList>

#include <optional>

class Waehler {
 public:
  // The panel of the choose button: files and folders, several at once.
  struct Quellenfrage {
    QString knopf;        // text of the confirm button
    QString frage;        // the panel's message
    QStringList endungen; // audio file extensions offered, lower case, without the dot
                          // ("flac", "wav", "aiff", "aif", "m4a", "mp4"); folders are always offered
  };

  // The panel that asks for access to one folder: exactly one folder, no
  // files, no new folders.
  struct Ordnerfrage {
    QString ordner;  // the folder the panel opens at (the one asked for)
    QString knopf;   // text of the confirm button
    QString frage;   // the panel's message, naming the folder
  };

  virtual ~Waehler() = default;

  // The chosen files and folders as absolute paths, in the panel's order;
  // empty when the panel was cancelled or nothing was chosen.
  virtual QStringList waehleQuellen(const Quellenfrage& frage) { return {}; }

  // The chosen folder as an absolute path; none when the panel was cancelled.
  virtual std::optional<QString> waehleOrdner(const Ordnerfrage& frage) { return std::nullopt; }
};
