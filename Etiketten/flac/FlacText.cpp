#include "Etiketten/flac/FlacText.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace Metadaten {

bool istUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t laenge;
    uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
      laenge = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      laenge = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      laenge = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (n - i < laenge) return false;
    for (size_t k = 1; k < laenge; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if ((laenge == 3 && cp < 0x800) || (laenge == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += laenge;
  }
  return true;
}

namespace {
icu::UnicodeString vonUtf8(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}
std::string nachUtf8(const icu::UnicodeString& u) {
  std::string aus;
  u.toUTF8String(aus);
  return aus;
}
bool nurAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}
}  // namespace

std::string grossGeschrieben(std::string_view text) {
  if (nurAscii(text)) {
    std::string aus(text);
    for (char& c : aus)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return aus;
  }
  icu::UnicodeString u = vonUtf8(text);
  u.toUpper(icu::Locale::getRoot());
  return nachUtf8(u);
}

std::string kanonisch(std::string_view text) {
  if (nurAscii(text)) return std::string(text);
  UErrorCode fehler = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(fehler);
  if (U_FAILURE(fehler) || nfc == nullptr) return std::string(text);
  icu::UnicodeString aus = nfc->normalize(vonUtf8(text), fehler);
  if (U_FAILURE(fehler)) return std::string(text);
  return nachUtf8(aus);
}

}  // namespace Metadaten
