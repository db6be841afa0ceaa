/*
 * Checks the whole text as UTF-8 first, so a refused text yields no partial result, then encodes
 * it byte by byte.
 */
#include "TovraneCore/Fernsteuerung/plattform/Prozentkodierung.h"

#include "TovraneCore/Utf8.h"

namespace Fernsteuerung::Prozentkodierung {

std::optional<std::string> kodiere(std::string_view text, std::string_view auch) {
  if (!Utf8::gueltig(text)) return std::nullopt;
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    // Bytes from 0x80 up are encoded even when `auch` holds them: "ä" gives %C3%A4.
    const bool behalten = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          (c != 0 && c < 0x80 && auch.find(static_cast<char>(c)) != std::string_view::npos);
    if (behalten) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0x0F];
    }
  }
  return out;
}

}  // namespace Fernsteuerung::Prozentkodierung
