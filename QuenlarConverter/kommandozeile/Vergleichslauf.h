#pragma once
// "--vergleich <quellordner> <name=ordner> [...] [zielHz]": compares one or
// more result folders against their sources and prints one report over all
// of them.
#include <string>
#include <vector>

namespace Vergleichslauf {

// The display name of a comparison target: "528" within 0.01 of 443.99 Hz
// (the A4 that puts C5 at 528 Hz), else the target with "%.0f".
std::string zielName(double zielHz);

// The arguments after "--vergleich"; 0, or 2 on wrong use.
int lauf(const std::vector<std::string>& argumente);

}  // namespace Vergleichslauf
