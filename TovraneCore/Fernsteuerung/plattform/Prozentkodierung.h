#pragma once
// Percent-encoding of UTF-8 text for links.

#include <optional>
#include <string>
#include <string_view>

namespace Fernsteuerung::Prozentkodierung {

// Keeps ASCII letters, digits and the characters of `auch`; every other byte
// of the UTF-8 text becomes %XX with upper-case hex digits. Absent when the
// text is no valid UTF-8.
std::optional<std::string> kodiere(std::string_view text, std::string_view auch);

}  // namespace Fernsteuerung::Prozentkodierung
