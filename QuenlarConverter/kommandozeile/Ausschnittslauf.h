#pragma once
// "--ausschnitt <kopf> <mitte> [sek]": measures a FLAC file of which only its
// head and a piece of its middle are at hand. The pieces are joined into a
// small FLAC file in the temporary folder, measured, and the result is
// printed as one line of JSON (sorted keys).
#include <string>

namespace Ausschnittslauf {

// 0 with the seven result keys, 1 with {"fehler": description}.
int lauf(const std::string& kopf, const std::string& mitte, double sekunden);

}  // namespace Ausschnittslauf
