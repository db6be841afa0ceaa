#pragma once
// Showing names in lines of text: control characters and bytes that are not
// UTF-8 made visible, so that every name stays on its one line and the output
// stays valid UTF-8; and text direction: names in right-to-left scripts get a
// LEFT-TO-RIGHT MARK in front before they are shown in a left-to-right line
// (the report).
#include <string>
#include <string_view>

namespace Schrift {

// U+200E as UTF-8.
inline constexpr std::string_view linksNachRechtsMarke = "\xE2\x80\x8E";

// True when a scalar of the UTF-8 text is a strong right-to-left character
// (bidirectional class R or AL: Hebrew, Arabic, Syriac, Thaana, NKo, ...);
// malformed bytes count for no direction; false for "".
bool laeuftRechtsNachLinks(std::string_view text);

// A file name, path, tag value or note as it may be shown on one line of a
// report or of a tool's output: line feed, carriage return and tab become
// \n, \r and \t; the other C0 controls and DEL \x1B (two hex digits); the
// C1 controls and the line and paragraph separators \u0085, \u2028; every
// byte that does not begin a well-formed UTF-8 sequence \xFF. Everything else,
// backslashes included, stays as it is, so ordinary names look unchanged.
// Every name is shown through this one function (Utf8::sichtbar underneath,
// which the shared core uses as well).
std::string sichtbar(std::string_view text);

// The text with U+200E in front when it runs right to left and does not
// begin with the mark already; otherwise unchanged.
std::string fuerAnzeige(std::string_view text);

}  // namespace Schrift
