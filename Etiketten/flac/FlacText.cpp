/*
 * Brings text to upper case or to composed form. Text that is not valid UTF-8 is repaired on the
 * way by a round trip through ICU strings.
 */
#include "Etiketten/flac/FlacText.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "TovraneCore/Utf8.h"

namespace Metadaten {

namespace {
bool nurAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}
}  // namespace

std::string grossGeschrieben(std::string_view text) {
  if (istUtf8(text)) return Utf8::gross(text);
  return Utf8::gross(Utf8::alsUtf8(Utf8::alsUnicode(text)));
}

std::string kanonisch(std::string_view text) {
  // ASCII is already composed and valid, so it needs no ICU at all.
  if (nurAscii(text)) return std::string(text);
  UErrorCode fehler = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(fehler);
  // Without a normalizer the input comes back as it was, invalid bytes included.
  if (U_FAILURE(fehler) || nfc == nullptr) return std::string(text);
  icu::UnicodeString aus = nfc->normalize(Utf8::alsUnicode(text), fehler);
  if (U_FAILURE(fehler)) return std::string(text);
  return Utf8::alsUtf8(aus);
}

}  // namespace Metadaten
