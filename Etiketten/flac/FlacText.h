#pragma once
// Small text helpers of the FLAC side: UTF-8 validation and Unicode
// upper-casing and composition of field names. Internal to the tags module.
#include <optional>
#include <string>
#include <string_view>

#include "Etiketten/flac/FlacKopf.h"
#include "TovraneCore/Utf8.h"

namespace Metadaten {

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
inline bool istUtf8(std::string_view text) { return Utf8::gueltig(text); }
inline bool istUtf8(BytesSicht b) {
  return istUtf8(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

// Full Unicode upper-casing (locale-independent); invalid UTF-8 sequences
// become U+FFFD first.
std::string grossGeschrieben(std::string_view text);

// Canonical composition (NFC); invalid UTF-8 sequences become U+FFFD.
std::string kanonisch(std::string_view text);

inline std::string_view alsText(BytesSicht b) {
  return std::string_view(reinterpret_cast<const char*>(b.data()), b.size());
}

}  // namespace Metadaten
