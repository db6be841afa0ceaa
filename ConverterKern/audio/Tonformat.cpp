// Formats, content sniffing, channel layouts.
#include "ConverterKern/audio/Tonformat.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "Etiketten/Bytefolge.h"
#include "TovraneCore/Dateien.h"
#include "TovraneCore/Pfadteile.h"
#include "TovraneCore/Utf8.h"
#include "TovraneCore/plattform/Deskriptor.h"

namespace Tondatei {

// ---------------------------------------------------------------------------
// Formats

const std::array<Format, 5>& alleFormate() {
  // The order here is also the search order of formatAusRawValue. Both work from this one table,
  // so a new enumerator has to be added here as well as in the switches.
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
  // Reached only when f holds a value outside the enumerators, for example after a cast. Without
  // it the function would run off its end.
  return "flac";
}

std::optional<Format> formatAusRawValue(std::string_view raw) {
  // Searches through rawValue itself, so the two directions cannot drift apart. The comparison is
  // exact: "FLAC" gives none.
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

std::optional<Format> formatVon(std::string_view endung) {
  const std::string e = Utf8::klein(endung);
  if (e == "flac") return Format::flac;
  if (e == "wav" || e == "wave") return Format::wav;
  if (e == "aif" || e == "aiff" || e == "aifc") return Format::aiff;
  if (e == "m4a" || e == "mp4" || e == "m4b") return Format::alac;
  if (e == "mp3") return Format::mp3;
  return std::nullopt;
}

bool istSchreibbar(Format f) { return f != Format::mp3; }

// Cuts the path down to its last component first, so a dot in a folder name is not taken for the
// start of an extension.
std::string endungVon(const std::string& pfad) {
  // A leading dot marks a hidden name, not an extension (".flac" has none).
  return Pfadteile::endung(Pfadteile::name(pfad));
}

std::optional<std::string> anhandDerBytes(const std::string& pfad) {
  const Deskriptor datei(Dateien::oeffneDatei(pfad));
  // A file that cannot be opened gives the same none as a matching one, so none does not prove
  // that the extension is right.
  if (!datei.offen()) return std::nullopt;
  return detail::anhandDerBytes(datei.get(), pfad);
}

std::optional<std::string> detail::anhandDerBytes(int fd, const std::string& pfad) {
  unsigned char b[12];
  // A file shorter than 12 bytes stays undecided. The full read also keeps each comparison below
  // inside filled bytes: the furthest one, "WAVE" at 8, ends with b[11].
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
    // The tag's length comes from its first ten bytes and serves as the offset of whatever follows
    // the tag. If it cannot be read, or fewer than four bytes follow, the answer stays MP3.
    const std::optional<uint64_t> tag = Bytefolge::id3v2Laenge(Bytefolge::Sicht(b, 10));
    uint8_t dahinter[4];
    if (tag && Bytefolge::liesAb(fd, *tag, dahinter, 4) == 4 && std::memcmp(dahinter, "fLaC", 4) == 0)
      art = "FLAC", passend = {"flac"};
  } else if (b[0] == 0xFF && b[1] >= 0xE0) {
    // An MPEG frame starts with eleven set bits: 0xFF and the top three bits of the next byte. FF
    // FB passes, FF D8 does not.
    art = "MP3", passend = {"mp3"};
  } else {
    return std::nullopt;
  }
  // Several extensions can suit one kind: RIFF/WAVE content in "a.wave" gives none, while fLaC
  // content in "a.mp3" gives "FLAC". An empty extension suits no kind, so the kind found is
  // returned.
  const std::string e = Utf8::klein(endungVon(pfad));
  if (std::find(passend.begin(), passend.end(), e) != passend.end()) return std::nullopt;
  return art;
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
  a.tag = tagBitmap;
  a.bitmap = bitmap;
  return a;
}

std::optional<Anordnung> Anordnung::ausRoh(const std::vector<uint8_t>& roh) {
  // The four copies below read 4 + 4 + 4 + 20 = 32 bytes without further checks, so this test is
  // what keeps them in bounds.
  if (roh.size() != 32) return std::nullopt;
  Anordnung a;
  std::memcpy(&a.tag, roh.data(), 4);
  std::memcpy(&a.bitmap, roh.data() + 4, 4);
  std::memcpy(&a.anzahlBeschreibungen, roh.data() + 8, 4);
  std::memcpy(a.ersteBeschreibung.data(), roh.data() + 12, 20);
  return a;
}

std::vector<uint8_t> Anordnung::roh() const {
  std::vector<uint8_t> r(32, 0);
  std::memcpy(r.data(), &tag, 4);
  std::memcpy(r.data() + 4, &bitmap, 4);
  std::memcpy(r.data() + 8, &anzahlBeschreibungen, 4);
  std::memcpy(r.data() + 12, ersteBeschreibung.data(), 20);
  return r;
}

// The two special tags must be tested first, since their low 16 bits are zero. For the others
// those bits are the count: 0x790006 gives 6. A bitmap of 0x3F has six bits set and gives 6 too.
int Anordnung::kanalzahl() const {
  if (tag == tagBeschreibungen) return int(anzahlBeschreibungen);
  if (tag == tagBitmap) return std::popcount(bitmap);
  return int(tag & 0xFFFF);
}

std::optional<uint32_t> Anordnung::kanalmaske() const {
  switch (tag) {
    // An empty bitmap names no speaker, so it gives none instead of a mask of 0.
    case tagBitmap: return bitmap == 0 ? std::nullopt : std::optional<uint32_t>(bitmap);
    case tagMono: return 0x4;
    case tagStereo: return 0x3;
    case tagMPEG_3_0_A: return 0x7;
    case tagQuadraphonic: return 0x33;
    case tagMPEG_5_0_A: return 0x37;
    case tagMPEG_5_1_A: return 0x3F;
    case tagMPEG_6_1_A: return 0x13F;
    case tagMPEG_7_1_A: return 0xFF;
    // The masks are sums of speaker bits. L R Cs is 0x1 + 0x2 + 0x100 = 0x103. Two tags may share
    // a mask (0x33 for tagQuadraphonic and tagITU_2_2), so a mask does not lead back to one tag.
    case tagITU_2_1: return 0x103;
    case tagITU_2_2: return 0x33;
    case tagMPEG_4_0_A: return 0x107;
    case tagDVD_4: return 0xB;
    case tagDVD_5: return 0x10B;
    case tagDVD_6: return 0x3B;
    case tagDVD_10: return 0xF;
    case tagDVD_11: return 0x10F;
    // tagBeschreibungen ends here as well: channel descriptions are not turned into a mask.
    default: return std::nullopt;
  }
}

// One and two channels give none, just like counts above 8, so callers must be ready for an empty
// result with mono and stereo.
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

}  // namespace Tondatei
