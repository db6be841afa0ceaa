#pragma once
// "--spitzen <ordner> [hz]": how loud each file would get when shifted to the
// target, which attenuation it would need on its own, and which the
// conversion applies per album. Writes nothing.
#include <string>

namespace Spitzenprobe {

// Attenuation in dB of a linear gain: -20 log10(g) below 1, else 0.
double dezibel(float gain);

// 0; 2 when the folder cannot be read.
int lauf(const std::string& ordner, double zielA4);

}  // namespace Spitzenprobe
