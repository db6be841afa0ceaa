#pragma once
// Qt's own texts (a text field's context menu, the standard buttons of
// Qt's dialogs) in the program's language: Qt's base translation, as Debian's
// Qt 6 translations install it, is loaded into the running application.
#include <string_view>

class QCoreApplication;

namespace QtTexte {

// Installs the base translation of `sprache` ("de", "en") in `anwendung`
// (kept until the application ends). English is Qt's own language and
// needs nothing. False when the translation is not installed; Qt's
// dialogs then stay English.
bool lade(QCoreApplication& anwendung, std::string_view sprache);

}  // namespace QtTexte
