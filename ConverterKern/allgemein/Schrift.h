#pragma once
// Text direction: names in right-to-left scripts get a LEFT-TO-RIGHT MARK in
// front before they are shown in a left-to-right line (the report).
#include <string>
#include <string_view>

namespace Schrift {

// U+200E as UTF-8.
inline constexpr std::string_view linksNachRechtsMarke = "\xE2\x80\x8E";

// True when a scalar of the UTF-8 text is a strong right-to-left character
// (bidirectional class R or AL: Hebrew, Arabic, Syriac, Thaana, NKo, ...);
// malformed bytes count for no direction; false for "".
bool laeuftRechtsNachLinks(std::string_view text);

// The text with U+200E in front when it runs right to left and does not
// begin with the mark already; otherwise unchanged.
std::string fuerAnzeige(std::string_view text);

}  // namespace Schrift
