// Formats, headers, admission, codec names, content sniffing, reasons and the
// error type of all audio I/O.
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

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 0x7F become where char is signed.
std::string klein(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = char(std::tolower(static_cast<unsigned char>(c)));
  return r;
}


}  // namespace

// ---------------------------------------------------------------------------
// Formats

const std::array<Format, 5>& alleFormate() {
  // formatAusRawValue searches this list, so a format left out here could not be found by its raw
  // name.
  static const std::array<Format, 5> alle{Format::flac, Format::wav, Format::aiff, Format::alac, Format::mp3};
  return alle;
}

std::string rawValue(Format f) {
  switch (f) {
    case Format::flac: return "flac";
    case Format::wav: return "wav";
    case Format::aiff: return "aiff";
    case Format::alac: return "alac";
    case Format::mp3: return "mp3";
  }
  return "flac";
}

// Inverts rawValue by comparing exactly: "flac" is found, "FLAC" is not. formatVon is the one that
// ignores case.
std::optional<Format> formatAusRawValue(std::string_view raw) {
  for (Format f : alleFormate())
    if (rawValue(f) == raw) return f;
  return std::nullopt;
}

std::string anzeigename(Format f) {
  switch (f) {
    case Format::flac: return "FLAC";
    case Format::wav: return "WAV";
    case Format::aiff: return "AIFF";
    case Format::alac: return "ALAC";
    case Format::mp3: return "MP3";
  }
  return "FLAC";
}

// Judges by the extension alone, given without its dot. An "m4a" file counts as alac here even if
// it holds AAC; echterKern tells the codec actually inside.
std::optional<Format> formatVon(std::string_view endung) {
  const std::string e = klein(endung);
  if (e == "flac") return Format::flac;
  if (e == "wav" || e == "wave") return Format::wav;
  if (e == "aif" || e == "aiff" || e == "aifc") return Format::aiff;
  if (e == "m4a" || e == "mp4" || e == "m4b") return Format::alac;
  if (e == "mp3") return Format::mp3;
  return std::nullopt;
}

bool istSchreibbar(Format f) { return f != Format::mp3; }

std::string endungVon(const std::string& pfad) {
  // A leading dot marks a hidden name, not an extension (".flac" has none).
  return Pfadteile::endung(Pfadteile::name(pfad));
}

// ---------------------------------------------------------------------------
// Channel layouts

Anordnung Anordnung::ausTag(uint32_t tag) {
  Anordnung a;
  a.tag = tag;
  return a;
}

Anordnung Anordnung::ausBitmap(uint32_t bitmap) {
  Anordnung a;
  // kanalzahl and kanalmaske look at the bitmap only under this tag.
  a.tag = tagBitmap;
  a.bitmap = bitmap;
  return a;
}

std::optional<Anordnung> Anordnung::ausRoh(const std::vector<uint8_t>& roh) {
  // The layout is 4 + 4 + 4 + 20 bytes: tag, bitmap, number of descriptions and the first
  // description. Any other size, such as a layout with several descriptions, is refused. The
  // numbers are copied in the byte order of the machine.
  if (roh.size() != 32) return std::nullopt;
  Anordnung a;
  std::memcpy(&a.tag, roh.data(), 4);
  std::memcpy(&a.bitmap, roh.data() + 4, 4);
  std::memcpy(&a.anzahlBeschreibungen, roh.data() + 8, 4);
  std::memcpy(a.ersteBeschreibung.data(), roh.data() + 12, 20);
  return a;
}

// Mirrors ausRoh with the same offsets, so that ausRoh(roh()) gives back the same fields; a change
// to one must be made in both.
std::vector<uint8_t> Anordnung::roh() const {
  std::vector<uint8_t> r(32, 0);
  std::memcpy(r.data(), &tag, 4);
  std::memcpy(r.data() + 4, &bitmap, 4);
  std::memcpy(r.data() + 8, &anzahlBeschreibungen, 4);
  std::memcpy(r.data() + 12, ersteBeschreibung.data(), 20);
  return r;
}

// The tag decides where the count is: in the number of descriptions, in the set bits of the bitmap
// (0x3F gives 6), or in the low 16 bits of the tag itself.
int Anordnung::kanalzahl() const {
  if (tag == tagBeschreibungen) return int(anzahlBeschreibungen);
  if (tag == tagBitmap) return std::popcount(bitmap);
  return int(tag & 0xFFFF);
}

// One bit stands for each speaker, so the set bits match the channel count: tagITU_2_1 gives
// 0x103, three bits for three channels. The mask does not carry the channel order, and different
// tags may share one, as tagQuadraphonic and tagITU_2_2 share 0x33. An empty bitmap and a layout
// made of descriptions have no mask.
std::optional<uint32_t> Anordnung::kanalmaske() const {
  switch (tag) {
    case tagBitmap: return bitmap == 0 ? std::nullopt : std::optional<uint32_t>(bitmap);
    case tagMono: return 0x4;
    case tagStereo: return 0x3;
    case tagMPEG_3_0_A: return 0x7;
    case tagQuadraphonic: return 0x33;
    case tagMPEG_5_0_A: return 0x37;
    case tagMPEG_5_1_A: return 0x3F;
    case tagMPEG_6_1_A: return 0x13F;
    case tagMPEG_7_1_A: return 0xFF;
    case tagITU_2_1: return 0x103;
    case tagITU_2_2: return 0x33;
    case tagMPEG_4_0_A: return 0x107;
    case tagDVD_4: return 0xB;
    case tagDVD_5: return 0x10B;
    case tagDVD_6: return 0x3B;
    case tagDVD_10: return 0xF;
    case tagDVD_11: return 0x10F;
    default: return std::nullopt;
  }
}

// Gives the standard layout for 3 to 8 channels. Mono and stereo yield nullopt just as unsupported
// counts do, so callers must treat 1 and 2 separately, as ablehnungAus does with n >= 3.
std::optional<Anordnung> anordnung(int kanalzahl) {
  switch (kanalzahl) {
    case 3: return Anordnung::ausTag(Anordnung::tagMPEG_3_0_A);
    case 4: return Anordnung::ausTag(Anordnung::tagQuadraphonic);
    case 5: return Anordnung::ausTag(Anordnung::tagMPEG_5_0_A);
    case 6: return Anordnung::ausTag(Anordnung::tagMPEG_5_1_A);
    case 7: return Anordnung::ausTag(Anordnung::tagMPEG_6_1_A);
    case 8: return Anordnung::ausTag(Anordnung::tagMPEG_7_1_A);
    default: return std::nullopt;
  }
}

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

// Empty both when the header holds no layout and when its bytes are not the 32 that ausRoh
// accepts.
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
  // The text is built before the argument is moved into the error; the other way round it would be
  // made from a moved-from string. The factories below keep the same order.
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

// A depth of 0 means that the codec states none, and 16 is used instead. The format is the one the
// caller derived from the extension, not the codec found in the file.
Kopf kopfAus(const Eigenschaften& e, Format format) {
  return Kopf(e.abtastrate, e.kanalzahl, format, e.bitsProKanal == 0 ? 16 : e.bitsProKanal, e.laenge, e.anordnungRoh);
}

std::optional<Ablehnung> ablehnungAus(const Eigenschaften& e) {
  const std::string kern = kennung(e.formatKennung);
  const int n = e.kanalzahl;
  // A count of zero or less is refused under the same case as too many channels, with the count
  // kept in the refusal.
  if (n <= 0 || n > hoechsteKanalzahl) return Ablehnung::zuVieleKanaele(n, kern);
  // From three channels on, a standard layout must exist for the count; one and two pass without.
  if (n >= 3 && !anordnung(n)) return Ablehnung::zuVieleKanaele(n, kern);
  return std::nullopt;
}

// Lists the lossless codecs, so an unknown codec counts as lossy.
bool verlustbehaftet(const Eigenschaften& e) {
  const uint32_t k = e.formatKennung;
  return !(k == vierZeichen("flac") || k == vierZeichen("alac") || k == vierZeichen("lpcm"));
}
}  // namespace detail

// Fails in two steps: an unknown extension throws before the file is touched, and a file that does
// not open as that format throws with the reason from warumNicht.
Kopf kopf(const std::string& pfad) {
  const std::string endung = endungVon(pfad);
  const auto format = formatVon(endung);
  if (!format) throw Fehler::unbekanntesFormat(endung);
  auto quelle = detail::oeffne(pfad, *format);
  if (!quelle) throw Fehler::nichtLesbar(Pfadteile::name(pfad), warumNicht(pfad));
  return detail::kopfAus(quelle->eigenschaften(), *format);
}

// nullopt means "no refusal", which also covers an unknown extension, a file that does not open
// and any exception. Callers that need to know whether the file is readable must ask kopf.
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

// Splits the code into four characters, highest byte first: 0x616C6163 becomes "alac" and is shown
// as "ALAC". A byte outside ASCII gives "?" for the whole code. A code not listed is returned as
// it is, without surrounding blanks.
std::string kennung(uint32_t formatKennung) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) {
    const unsigned char c = static_cast<unsigned char>((formatKennung >> (24 - 8 * i)) & 0xFF);
    if (c >= 0x80) return "?";
    s[size_t(i)] = char(c);
  }
  // Compared before trimming, because short codes are padded with a blank, as in "aac ".
  if (s == "ec-3" || s == "ec+3") return "Dolby Digital Plus";
  if (s == "alac") return "ALAC";
  if (s == "flac") return "FLAC";
  if (s == "lpcm") return "PCM";
  if (s == "ac-3") return "Dolby Digital";
  if (s == "aac " || s == "aacp") return "AAC";
  if (s == "mp3 " || s == ".mp3") return "MP3";
  if (s == "opus") return "Opus";
  auto weiss = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  // If all four characters are blank, a reaches b and the result is an empty string.
  size_t a = 0, b = s.size();
  while (a < b && weiss(s[a])) ++a;
  while (b > a && weiss(s[b - 1])) --b;
  return s.substr(a, b - a);
}

namespace {
// Opens the file anew on each call and returns the properties by value, since the decoder is gone
// on return. An exception becomes nullopt, so its callers need no handling of their own.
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

// A file that cannot be read gives false too, so false alone does not prove a lossless codec.
bool istVerlustbehaftet(const std::string& pfad) {
  const auto e = eigenschaftenVon(pfad);
  if (!e) return false;
  return detail::verlustbehaftet(*e);
}

std::optional<std::string> anhandDerBytes(const std::string& pfad) {
  const Deskriptor datei(Dateien::oeffneDatei(pfad));
  if (!datei.offen()) return std::nullopt;
  return detail::anhandDerBytes(datei.get(), pfad);
}

// Names the content only when it contradicts the extension: "a.wav" beginning with "fLaC" gives
// "FLAC", while "a.FLAC" with the same bytes gives nullopt. Unknown content and files shorter than
// 12 bytes give nullopt as well.
std::optional<std::string> detail::anhandDerBytes(int fd, const std::string& pfad) {
  // Twelve bytes reach to the end of "WAVE", which stands at offset 8.
  unsigned char b[12];
  if (Bytefolge::liesAb(fd, 0, b, sizeof b) != ssize_t(sizeof b)) return std::nullopt;

  auto ist = [&](size_t ab, const char* s) { return std::memcmp(b + ab, s, std::strlen(s)) == 0; };
  std::string art;
  std::vector<std::string> passend;
  if (ist(0, "fLaC")) {
    art = "FLAC", passend = {"flac"};
  } else if (ist(0, "RIFF") && ist(8, "WAVE")) {
    art = "WAV", passend = {"wav", "wave"};
  } else if (ist(0, "FORM")) {
    art = "AIFF", passend = {"aiff", "aif", "aifc"};
  } else if (ist(4, "ftyp")) {
    art = "M4A", passend = {"m4a", "mp4", "m4b"};
  } else if (ist(0, "OggS")) {
    art = "Ogg", passend = {"ogg", "oga", "opus"};
  } else if (ist(0, "ID3")) {
    // A tagger may put an ID3v2 tag in front of any stream: what follows it
    // decides.
    art = "MP3", passend = {"mp3"};
    // The ten bytes of the tag header hold its size, and the four bytes read at the resulting
    // offset show the stream behind it. If the size cannot be read or the file ends there, the
    // answer stays MP3.
    const std::optional<uint64_t> tag = Bytefolge::id3v2Laenge(Bytefolge::Sicht(b, 10));
    uint8_t dahinter[4];
    if (tag && Bytefolge::liesAb(fd, *tag, dahinter, 4) == 4 && std::memcmp(dahinter, "fLaC", 4) == 0)
      art = "FLAC", passend = {"flac"};
  } else if (b[0] == 0xFF && b[1] >= 0xE0) {
    // MPEG audio without a tag starts with eleven set bits: 0xFF and the top three of the next
    // byte, as in FF FB.
    art = "MP3", passend = {"mp3"};
  } else {
    return std::nullopt;
  }
  const std::string e = klein(endungVon(pfad));
  if (std::find(passend.begin(), passend.end(), e) != passend.end()) return std::nullopt;
  return art;
}

// -1 stands for "no open descriptor"; the content check then opens the path itself.
std::string warumNicht(const std::string& pfad) { return detail::warumNicht(pfad, -1); }

// Asks from the most basic cause to the most specific and returns the first that applies, so the
// order decides the message: the content is looked at only once the file exists, is of a suitable
// kind, may be read and is not empty.
std::string detail::warumNicht(const std::string& pfad, int fd) {
  struct stat st {};
  if (::stat(pfad.c_str(), &st) != 0) return lok("grund.gibtEsNicht");
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return lok("grund.keineDatei");
  if (::access(pfad.c_str(), R_OK) != 0) return lok("grund.keinLeserecht");
  const int64_t groesse = S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) ? int64_t(st.st_size) : -1;
  if (groesse == 0) return lok("grund.leereDatei");
  const std::string e = klein(endungVon(pfad));
  // From 1024 bytes on, the reason is sought in the content. A smaller file is reported by its
  // size, so 500 bytes give the text with 500, and the cast to int below cannot overflow.
  if (groesse >= 1024) {
    // An open descriptor is preferred, so that the bytes examined come from the file the caller
    // already holds.
    if (const auto art = fd >= 0 ? anhandDerBytes(fd, pfad) : Tondatei::anhandDerBytes(pfad))
      return lok("grund.falscheEndung", e, *art);
    return lok("grund.keinTon", e);
  }
  return lok("grund.nurBytes", int(groesse));
}

// ---------------------------------------------------------------------------
// Stored bit depths of results

int pcmBitTiefe(int bitTiefe) {
  // Rounds up to the next whole-byte depth so that no bits are lost: 20 becomes 24. Anything above
  // 24 gives 32, which is also the ceiling: 64 becomes 32.
  if (bitTiefe <= 8) return 8;
  if (bitTiefe <= 16) return 16;
  if (bitTiefe <= 24) return 24;
  return 32;
}

int verlustfreiBitTiefe(Format format, int bitTiefe) {
  // Only FLAC keeps 8 bits; for another format 8 becomes 16. Between 17 and 24 the result is 24,
  // and deeper sources are held to 24 as well, so 32 gives 24 here but 32 in pcmBitTiefe.
  if (format == Format::flac && bitTiefe <= 8) return 8;
  if (bitTiefe <= 16) return 16;
  return 24;
}

}  // namespace Tondatei
