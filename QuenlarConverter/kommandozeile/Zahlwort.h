#pragma once
// A number as a word of the command line: a pitch, a count, a target A4 and
// what to say when it lies outside its range; the dispatch and the tools
// read the numbers of their arguments here.
#include <optional>
#include <string>

namespace Aufruf {

// The whole word parsed as a floating-point number in the "C" locale
// (strtod syntax); none when it does not parse completely.
std::optional<double> zahl(const std::string& wort);
// The whole word as a decimal integer with an optional sign; none otherwise.
std::optional<long long> ganzzahl(const std::string& wort);

// "440,5": a number written with one decimal comma, which zahl() does not
// take, in the form it means ("440.5"); none for every other word.
std::optional<std::string> mitPunkt(const std::string& wort);

// A target A4 must lie in the free range of the tuning arithmetic
// (400 ... 470 Hz, finite); else the "✘ " message, with the hint to write a
// point for a decimal comma.
std::optional<std::string> pruefeZiel(double zielA4, const std::string& wort);

}  // namespace Aufruf
