#pragma once
// Showing a file in the file manager: the file selected in a file-manager
// window, asked for over the session bus (org.freedesktop.FileManager1,
// ShowItems); when no file manager answers there, the file's folder opened
// by the desktop (QDesktopServices). Needs a QGuiApplication; returns at
// once, the answer of the bus is awaited in the event loop. When neither
// shows anything, `ungezeigt` is called (the caller then says where the
// file is).
#include <QString>

#include <functional>

namespace Dateiansicht {

void zeige(const QString& datei, std::function<void()> ungezeigt = {});

}  // namespace Dateiansicht
