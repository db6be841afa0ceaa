// The job model: settings, decisions and items.
#include <sys/stat.h>
#include <uuid/uuid.h>

#include <charconv>
#include <cmath>
#include <cstdio>

#include "ConverterKern/auftrag/Auftrag.h"
#include "ConverterKern/allgemein/Sprache.h"
#include "ConverterKern/allgemein/Zuschnitt.h"
#include "QuenlarVersion.h"

namespace Auftrag {

Kennung Kennung::neu() {
  Kennung k;
  // libuuid writes 16 bytes here, so bytes must stay exactly that large.
  uuid_generate_random(k.bytes.data());
  return k;
}

std::string Kennung::text() const {
  // 36 characters of UUID text plus the terminating zero that the unparse call writes.
  char puffer[37];
  uuid_unparse_upper(bytes.data(), puffer);
  return puffer;
}

Einstellungen::Einstellungen(double zielA4, double toleranzHz, std::vector<double> ausnehmen,
                             std::optional<std::string> zielName, std::optional<double> quelleVonHandHz)
    : zielA4(zielA4),
      toleranzHz(toleranzHz),
      ausnehmen(std::move(ausnehmen)),
      zielName(std::move(zielName)),
      quelleVonHandHz(quelleVonHandHz) {}

const std::string& programmkennung() {
  // sizeof on a string literal counts the terminating zero, so a size of 1 means an empty version
  // and "0.0.0" is used.
  static const std::string k = std::string("QUENLAR Converter ") + (sizeof(QUENLAR_VERSION) > 1 ? QUENLAR_VERSION : "0.0.0");
  return k;
}

std::string Einstellungen::zielAnzeige() const {
  if (zielName) return *zielName;
  // A target that is not whole keeps its decimals, as many as tell it from
  // every other target: two targets never share a result name.
  if (std::isfinite(zielA4) && zielA4 != std::floor(zielA4)) {
    char puffer[32];
    // Without a precision argument, to_chars writes the shortest digits that read back as the same
    // double, and it adds no terminating zero, hence the string is built up to r.ptr.
    const std::to_chars_result r = std::to_chars(puffer, puffer + sizeof puffer, zielA4);
    if (r.ec == std::errc()) return std::string(puffer, r.ptr);
  }
  return Texte::formatiere("%.0f", zielA4);
}

namespace {
// The parameter is unsigned because UTF-8 bytes from 0x80 up would be negative in a signed char
// and pass as control characters.
bool istSteuerzeichen(unsigned char c) { return c < 0x20 || c == 0x7f; }
}  // namespace

// Returns the message to show when the name is refused; nullopt means it is accepted.
std::optional<std::string> pruefeZielName(std::string_view name) {
  // An empty name would give results named "Lied ( Hz).flac".
  if (Zuschnitt::ohneWeiss(name).empty()) return lok("fehler.zielNameLeer");
  for (unsigned char c : name) {
    if (c == '/' || c == '\\' || istSteuerzeichen(c)) return lok("fehler.zielNameZeichen", std::string(name));
  }
  return std::nullopt;
}

// Replaces byte for byte, so the length stays the same: "A/B" becomes "A-B".
std::string alsNamensteil(std::string_view text) {
  std::string s(text);
  for (char& c : s) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || istSteuerzeichen(u)) c = '-';
  }
  return s;
}

std::string zielAnzeigeImNamen(const Einstellungen& einstellungen) { return alsNamensteil(einstellungen.zielAnzeige()); }

namespace {
// The position is the numeric value of the Absicht: rawValue indexes with it and
// absichtAusRawValue casts it back. A new or moved enum value needs the same change here.
constexpr std::array<const char*, 10> rohwerte = {
    "umrechnen", "schonAmZiel", "ausgenommen", "sprache", "unsicher",
    "keinTon",   "bereitsUmgestimmt", "formatUnbekannt", "zielVorhanden", "fehler",
};
}  // namespace

std::string rawValue(Absicht a) { return rohwerte[static_cast<size_t>(a)]; }

// The match is exact, including case; unknown text gives nullopt.
std::optional<Absicht> absichtAusRawValue(std::string_view raw) {
  for (size_t i = 0; i < rohwerte.size(); ++i)
    if (raw == rohwerte[i]) return static_cast<Absicht>(i);
  return std::nullopt;
}

const std::array<Absicht, 10>& alleAbsichten() {
  static const std::array<Absicht, 10> alle = {
      Absicht::umrechnen, Absicht::schonAmZiel,       Absicht::ausgenommen,     Absicht::sprache,
      Absicht::unsicher,  Absicht::keinTon,           Absicht::bereitsUmgestimmt, Absicht::formatUnbekannt,
      Absicht::zielVorhanden, Absicht::fehler,
  };
  return alle;
}

std::string titel(Absicht a) { return lok("absicht." + rawValue(a)); }

namespace {

Dateistand standVon(const struct stat& st) {
  return Dateistand{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
                    static_cast<int64_t>(st.st_mtim.tv_sec), static_cast<int64_t>(st.st_mtim.tv_nsec)};
}

}  // namespace

std::optional<Dateistand> Dateistand::von(const std::string& pfad) {
  struct stat st {};
  // stat follows symbolic links, so the result describes the link's target.
  if (::stat(pfad.c_str(), &st) != 0) return std::nullopt;
  return standVon(st);
}

// Asks the descriptor instead of a path, so the answer stays with the opened file even if its name
// now leads elsewhere.
std::optional<Dateistand> Dateistand::vonOffener(int fd) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return std::nullopt;
  return standVon(st);
}

}  // namespace Auftrag

std::size_t std::hash<Auftrag::Kennung>::operator()(const Auftrag::Kennung& k) const noexcept {
  std::size_t h = 1469598103934665603ULL;
  // Multiplying after each XOR makes byte order count; overflow simply wraps, as the type is
  // unsigned.
  for (uint8_t b : k.bytes) h = (h ^ b) * 1099511628211ULL;
  return h;
}
