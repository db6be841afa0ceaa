#pragma once
// The fixed fonts of the window and of its pictures. Every view takes its
// fonts from here, so that two renderings on one machine give the same
// pixels whatever else is installed:
//   standard   Noto Sans, then DejaVu Sans (symbols such as "⌄"),
//              Noto Sans CJK JP and Noto Color Emoji;
//   festbreit  DejaVu Sans Mono, then Noto Sans Mono CJK JP and Noto Color Emoji.
// The rounded design of the layout has no font of its own here and uses the
// standard families. Noto Sans has figures of equal width, so numbers that
// count do not shift. Only the regular and bold faces are installed
// (fonts-noto-core, fonts-dejavu-core): weights up to medium draw regular,
// from semibold on bold, on every machine alike.
// Sizes are logical pixels (the layout's points), independent of the
// screen's font resolution; Qt's font engines draw whole pixel sizes, so
// 12.5 draws as 13. Hinting and subpixel smoothing are off.
#include <QFont>
#include <QStringList>

namespace Schriften {

enum class Gewicht { duenn, leicht, normal, mittel, halbfett, fett, schwer };
enum class Art { standard, gerundet, festbreit };

// Checks that the families are known (loading the Debian font files
// directly where fontconfig lacks them) and makes system(13) the
// application font. Call once after the QApplication exists; repeated
// calls do nothing more.
void einrichten();
// The families of `art`, tried in this order for every character.
QStringList familien(Art art = Art::standard);
// Whether every family is available (after einrichten()).
bool vollstaendig();
// The system font of `groesse` logical pixels and weight `gewicht`.
QFont system(double groesse, Gewicht gewicht = Gewicht::normal, Art art = Art::standard);
// The weight that system() asks for `gewicht` (thin ... black); the face
// drawn is Noto Sans's of that weight (scripts/install-deps installs them).
QFont::Weight gezeichnet(Gewicht gewicht);

}  // namespace Schriften
