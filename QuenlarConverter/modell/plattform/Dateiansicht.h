#pragma once
// Showing a file in the file manager: the file selected in a file-manager
// window, asked for over the session bus (org.freedesktop.FileManager1,
// ShowItems); when no file manager answers there, the file's folder opened
// by the desktop (QDesktopServices). Needs a QGuiApplication; returns at
// once, the answer of the bus is awaited in the event loop.
#include <QString>

namespace Dateiansicht {

void zeige(const QString& datei);

}  // namespace Dateiansicht
