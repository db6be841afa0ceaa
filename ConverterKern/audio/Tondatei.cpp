// Headers, admission, codec names, reasons and the error type of all audio
// I/O (formats and content sniffing: Tonformat.cpp).
#include "ConverterKern/audio/Tondatei.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>

#include "ConverterKern/allgemein/Sprache.h"
#include "ConverterKern/audio/plattform/Klangdatei.h"
#include "TovraneCore/Dateien.h"
#include "TovraneCore/Pfadteile.h"
#include "Etiketten/Bytefolge.h"
#include "TovraneCore/plattform/Deskriptor.h"

namespace Tondatei {

namespace {

std::string klein(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = char(std::tolower(static_cast<unsigned char>(c)));
  return r;
}


}  // namespace

// ---------------------------------------------------------------------------
// Header, refusal, errors

Kopf::Kopf(double abtastrate, int kanalzahl, Format format, int bitTiefe, int64_t laenge,
           std::optional<std::vector<uint8_t>> anordnungRoh)
    : anordnungRoh(std::move(anordnungRoh)),
      abtastrate(abtastrate),
      kanalzahl(kanalzahl),
      format(format),
      bitTiefe(bitTiefe),
      laenge(laenge) {}

std::optional<Anordnung> Kopf::anordnung() const {
  if (!anordnungRoh) return std::nullopt;
  return Anordnung::ausRoh(*anordnungRoh);
}

Ablehnung Ablehnung::fremderKern(std::string kern) {
  Ablehnung a;
  a.fall = Fall::fremderKern;
  a.kern = std::move(kern);
  return a;
}

Ablehnung Ablehnung::zuVieleKanaele(int anzahl, std::string kern) {
  Ablehnung a;
  a.fall = Fall::zuVieleKanaele;
  a.anzahl = anzahl;
  a.kern = std::move(kern);
  return a;
}

Fehler::Fehler(Fall fall, std::string t1, std::string t2, const std::string& beschreibung)
    : std::runtime_error(beschreibung), fall_(fall), text1_(std::move(t1)), text2_(std::move(t2)) {}

Fehler Fehler::unbekanntesFormat(std::string endung) {
  const std::string b = lok("fehler.unbekanntesFormat", endung);
  return Fehler(Fall::unbekanntesFormat, std::move(endung), {}, b);
}

Fehler Fehler::nichtLesbar(std::string datei, std::string grund) {
  const std::string b = lok("fehler.nichtLesbar", datei, grund);
  return Fehler(Fall::nichtLesbar, std::move(datei), std::move(grund), b);
}

Fehler Fehler::leer(std::string datei) {
  const std::string b = lok("fehler.leer", datei);
  return Fehler(Fall::leer, std::move(datei), {}, b);
}

Fehler Fehler::nurLesbar(std::string format) {
  const std::string b = lok("fehler.nurLesbar", format);
  return Fehler(Fall::nurLesbar, std::move(format), {}, b);
}

Fehler Fehler::ergebnisUnbrauchbar(std::string datei) {
  const std::string b = lok("fehler.ergebnisUnbrauchbar", datei);
  return Fehler(Fall::ergebnisUnbrauchbar, std::move(datei), {}, b);
}

Fehler Fehler::nichtSchreibbar(std::string datei, std::string ordner) {
  const std::string b = lok("fehler.nichtSchreibbar", datei, ordner);
  return Fehler(Fall::nichtSchreibbar, std::move(datei), std::move(ordner), b);
}

Fehler Fehler::etikettenNichtGeschrieben(std::string datei, std::string grund) {
  const std::string b = lok("fehler.etikettenNichtGeschrieben", datei, grund);
  return Fehler(Fall::etikettenNichtGeschrieben, std::move(datei), std::move(grund), b);
}

// ---------------------------------------------------------------------------
// Header operations

namespace detail {
std::string nameVon(const std::string& pfad) { return Pfadteile::name(pfad); }

Kopf kopfAus(const Eigenschaften& e, Format format) {
  return Kopf(e.abtastrate, e.kanalzahl, format, e.bitsProKanal == 0 ? 16 : e.bitsProKanal, e.laenge, e.anordnungRoh);
}

std::optional<Ablehnung> ablehnungAus(const Eigenschaften& e) {
  const std::string kern = kennung(e.formatKennung);
  const int n = e.kanalzahl;
  if (n <= 0 || n > hoechsteKanalzahl) return Ablehnung::zuVieleKanaele(n, kern);
  if (n >= 3 && !anordnung(n)) return Ablehnung::zuVieleKanaele(n, kern);
  return std::nullopt;
}

bool verlustbehaftet(const Eigenschaften& e) {
  const uint32_t k = e.formatKennung;
  return !(k == vierZeichen("flac") || k == vierZeichen("alac") || k == vierZeichen("lpcm"));
}
}  // namespace detail

Kopf kopf(const std::string& pfad) {
  const std::string endung = endungVon(pfad);
  const auto format = formatVon(endung);
  if (!format) throw Fehler::unbekanntesFormat(endung);
  auto quelle = detail::oeffne(pfad, *format);
  if (!quelle) throw Fehler::nichtLesbar(Pfadteile::name(pfad), warumNicht(pfad));
  return detail::kopfAus(quelle->eigenschaften(), *format);
}

std::optional<Ablehnung> pruefe(const std::string& pfad) {
  try {
    const auto format = formatVon(endungVon(pfad));
    if (!format) return std::nullopt;
    auto quelle = detail::oeffne(pfad, *format);
    if (!quelle) return std::nullopt;
    return detail::ablehnungAus(quelle->eigenschaften());
  } catch (...) {
    return std::nullopt;
  }
}

std::string kennung(uint32_t formatKennung) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) {
    const unsigned char c = static_cast<unsigned char>((formatKennung >> (24 - 8 * i)) & 0xFF);
    if (c >= 0x80) return "?";
    s[size_t(i)] = char(c);
  }
  if (s == "ec-3" || s == "ec+3") return "Dolby Digital Plus";
  if (s == "alac") return "ALAC";
  if (s == "flac") return "FLAC";
  if (s == "lpcm") return "PCM";
  if (s == "ac-3") return "Dolby Digital";
  if (s == "aac " || s == "aacp") return "AAC";
  if (s == "mp3 " || s == ".mp3") return "MP3";
  if (s == "opus") return "Opus";
  auto weiss = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  size_t a = 0, b = s.size();
  while (a < b && weiss(s[a])) ++a;
  while (b > a && weiss(s[b - 1])) --b;
  return s.substr(a, b - a);
}

namespace {
std::optional<detail::Eigenschaften> eigenschaftenVon(const std::string& pfad) {
  try {
    const auto format = formatVon(endungVon(pfad));
    if (!format) return std::nullopt;
    auto quelle = detail::oeffne(pfad, *format);
    if (!quelle) return std::nullopt;
    return quelle->eigenschaften();
  } catch (...) {
    return std::nullopt;
  }
}
}  // namespace

std::optional<std::string> echterKern(const std::string& pfad) {
  const auto e = eigenschaftenVon(pfad);
  if (!e) return std::nullopt;
  return kennung(e->formatKennung);
}

bool istVerlustbehaftet(const std::string& pfad) {
  const auto e = eigenschaftenVon(pfad);
  if (!e) return false;
  return detail::verlustbehaftet(*e);
}

std::string warumNicht(const std::string& pfad) { return detail::warumNicht(pfad, -1); }

std::string detail::warumNicht(const std::string& pfad, int fd) {
  struct stat st {};
  if (::stat(pfad.c_str(), &st) != 0) return lok("grund.gibtEsNicht");
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return lok("grund.keineDatei");
  if (::access(pfad.c_str(), R_OK) != 0) return lok("grund.keinLeserecht");
  const int64_t groesse = S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) ? int64_t(st.st_size) : -1;
  if (groesse == 0) return lok("grund.leereDatei");
  const std::string e = klein(endungVon(pfad));
  if (groesse >= 1024) {
    if (const auto art = fd >= 0 ? anhandDerBytes(fd, pfad) : Tondatei::anhandDerBytes(pfad))
      return lok("grund.falscheEndung", e, *art);
    return lok("grund.keinTon", e);
  }
  return lok("grund.nurBytes", int(groesse));
}

// ---------------------------------------------------------------------------
// Stored bit depths of results

int pcmBitTiefe(int bitTiefe) {
  if (bitTiefe <= 8) return 8;
  if (bitTiefe <= 16) return 16;
  if (bitTiefe <= 24) return 24;
  return 32;
}

int verlustfreiBitTiefe(Format format, int bitTiefe) {
  if (format == Format::flac && bitTiefe <= 8) return 8;
  if (bitTiefe <= 16) return 16;
  return 24;
}

}  // namespace Tondatei
