#pragma once
// Whether the window can be shown at all, asked before any Qt application
// exists (Qt itself would abort the process without a usable display):
// the platform named in QT_QPA_PLATFORM, else an X display that answers
// (DISPLAY), else a Wayland display (WAYLAND_DISPLAY) with Qt's Wayland
// platform at hand.
#include <optional>
#include <string>

namespace Anzeige {

// None when a window can be shown; else why not, as a German sentence.
std::optional<std::string> fehlt();

}  // namespace Anzeige
