#pragma once
// Tondatei: the converter core's only gate to audio files.
//
// Formats and how a file name maps to one, the header of a file, admission by
// channel count, codec names, content sniffing, the reason why a file cannot be
// opened, the error type of all audio I/O, and moving samples between files and
// memory: whole files, centred excerpts, and block-wise streaming readers and
// writers. Samples in memory are always 32-bit float, one array per channel,
// nominal range -1 ... 1.
//
// Every operation is stateless and may run on any thread; a Leser or Schreiber
// belongs to one thread at a time.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Tondatei {

// ---------------------------------------------------------------------------
// Formats

// The five formats the converter handles; mp3 is read only. The format names
// the container the converter writes, not the codec inside (an AAC stream in
// an .m4a file is still `alac`; istVerlustbehaftet tells it apart).
enum class Format { flac, wav, aiff, alac, mp3 };

// All formats in declaration order.
const std::array<Format, 5>& alleFormate();
// "flac", "wav", "aiff", "alac", "mp3".
std::string rawValue(Format f);
// Exactly the five raw values; anything else gives none.
std::optional<Format> formatAusRawValue(std::string_view raw);
// "FLAC", "WAV", "AIFF", "ALAC", "MP3".
std::string anzeigename(Format f);
// Extension (without dot, any case) -> format; none for anything else,
// including the empty extension.
std::optional<Format> formatVon(std::string_view endung);
// Whether results can be written in this format (all but mp3).
bool istSchreibbar(Format f);

// The extension of a path as written (text after the last '.' of the last path
// component; empty when there is none or the only dot leads the name).
std::string endungVon(const std::string& pfad);

// The most channels the converter processes.
inline constexpr int hoechsteKanalzahl = 8;

// ---------------------------------------------------------------------------
// Channel layouts

// A channel layout in the form of the 32-byte layout record carried in
// Kopf::anordnungRoh: layout tag, channel bitmap, number of channel
// descriptions (each a 32-bit unsigned integer in host order), then the first
// channel description (20 bytes: label, flags, three float coordinates).
// Tags are index << 16 | channels; the bitmap uses the same bit order as a
// WAVE_FORMAT_EXTENSIBLE channel mask (bit 0 front left, 1 front right,
// 2 centre, 3 LFE, 4 back left, 5 back right, 6 front left of centre, ...).
struct Anordnung {
  uint32_t tag = 0;
  uint32_t bitmap = 0;
  uint32_t anzahlBeschreibungen = 0;
  std::array<uint8_t, 20> ersteBeschreibung{};

  // Well-known tags.
  static constexpr uint32_t tagBeschreibungen = 0;           // UseChannelDescriptions
  static constexpr uint32_t tagBitmap = 1u << 16;            // UseChannelBitmap
  static constexpr uint32_t tagMono = (100u << 16) | 1;
  static constexpr uint32_t tagStereo = (101u << 16) | 2;
  static constexpr uint32_t tagMPEG_3_0_A = 0x710003;
  static constexpr uint32_t tagQuadraphonic = 0x6C0004;
  static constexpr uint32_t tagMPEG_5_0_A = 0x750005;
  static constexpr uint32_t tagMPEG_5_1_A = 0x790006;
  static constexpr uint32_t tagMPEG_6_1_A = 0x7D0007;
  static constexpr uint32_t tagMPEG_7_1_A = 0x7E0008;
  // Layouts of other writers whose channel order is the mask's bit order
  // (surround = back, as in the channel bitmap): L R Cs; L R Ls Rs; L R C
  // Cs; L R LFE; L R LFE Cs; L R LFE Ls Rs; L R C LFE; L R C LFE Cs.
  static constexpr uint32_t tagITU_2_1 = 0x830003;
  static constexpr uint32_t tagITU_2_2 = 0x840004;
  static constexpr uint32_t tagMPEG_4_0_A = 0x730004;
  static constexpr uint32_t tagDVD_4 = 0x850003;
  static constexpr uint32_t tagDVD_5 = 0x860004;
  static constexpr uint32_t tagDVD_6 = 0x870005;
  static constexpr uint32_t tagDVD_10 = 0x880004;
  static constexpr uint32_t tagDVD_11 = 0x890005;

  static Anordnung ausTag(uint32_t tag);
  static Anordnung ausBitmap(uint32_t bitmap);
  // The layout held by a raw record; none unless it is exactly 32 bytes.
  static std::optional<Anordnung> ausRoh(const std::vector<uint8_t>& roh);
  // The 32-byte record.
  std::vector<uint8_t> roh() const;

  // Number of channels the layout describes (0 when it cannot tell).
  int kanalzahl() const;
  // The layout as a WAVE_FORMAT_EXTENSIBLE channel mask, when it can be
  // expressed as one (a bitmap layout, or a tag whose channel order is known).
  std::optional<uint32_t> kanalmaske() const;

  bool operator==(const Anordnung&) const = default;
};

// The standard layout for a channel count (3 ... 8), else none.
std::optional<Anordnung> anordnung(int kanalzahl);

// ---------------------------------------------------------------------------
// Header, refusal, errors

struct Kopf {
  // The channel layout record (32 bytes, see Anordnung); absent when the file
  // states no layout.
  std::optional<std::vector<uint8_t>> anordnungRoh;
  double abtastrate = 0;  // Hz
  int kanalzahl = 0;
  Format format = Format::flac;  // from the file's extension
  int bitTiefe = 16;             // bits per sample as stored; 16 when unstated
  int64_t laenge = 0;            // frames

  Kopf() = default;
  Kopf(double abtastrate, int kanalzahl, Format format, int bitTiefe, int64_t laenge,
       std::optional<std::vector<uint8_t>> anordnungRoh = std::nullopt);

  // The layout object rebuilt from anordnungRoh (none when absent).
  std::optional<Anordnung> anordnung() const;

  bool operator==(const Kopf&) const = default;
};

// Refusal of a file that opens.
struct Ablehnung {
  enum class Fall { fremderKern, zuVieleKanaele };
  Fall fall = Fall::fremderKern;
  int anzahl = 0;    // zuVieleKanaele: the channel count
  std::string kern;  // the codec's display name

  static Ablehnung fremderKern(std::string kern);
  static Ablehnung zuVieleKanaele(int anzahl, std::string kern);

  bool operator==(const Ablehnung&) const = default;
};

// Errors of all audio I/O; what() is the German (localised) description.
class Fehler : public std::runtime_error {
 public:
  enum class Fall {
    unbekanntesFormat,
    nichtLesbar,
    leer,
    nurLesbar,
    ergebnisUnbrauchbar,
    nichtSchreibbar,
    etikettenNichtGeschrieben
  };

  // "Format nicht unterstützt: ." + extension as written.
  static Fehler unbekanntesFormat(std::string endung);
  // File name or path, reason text.
  static Fehler nichtLesbar(std::string datei, std::string grund);
  // File name; "<name> enthält keine Töne".
  static Fehler leer(std::string datei);
  // Format display name.
  static Fehler nurLesbar(std::string format);
  // File name.
  static Fehler ergebnisUnbrauchbar(std::string datei);
  // File name, folder name.
  static Fehler nichtSchreibbar(std::string datei, std::string ordner);
  // File name of the source, reason text: the result could not take its tags,
  // pictures or provenance marker.
  static Fehler etikettenNichtGeschrieben(std::string datei, std::string grund);

  Fall fall() const { return fall_; }
  // The payload texts in payload order (the second is empty for one-text cases).
  const std::string& text1() const { return text1_; }
  const std::string& text2() const { return text2_; }
  std::string beschreibung() const { return what(); }

  bool operator==(const Fehler& o) const {
    return fall_ == o.fall_ && text1_ == o.text1_ && text2_ == o.text2_;
  }

 private:
  Fehler(Fall fall, std::string t1, std::string t2, const std::string& beschreibung);
  Fall fall_;
  std::string text1_, text2_;
};

// An error of the audio library itself (opening, reading, writing, closing a
// file), passed through where the caller is to see the library's own word.
// what() is a German description.
class Plattformfehler : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------------------
// Header operations. All take a file path (UTF-8 bytes, never normalised).

// Header; throws Fehler::unbekanntesFormat or Fehler::nichtLesbar (with the
// file's name and warumNicht). A file that opens always yields a header, even
// of length 0. A FLAC stream that states no total length is counted by
// decoding, so `laenge` is its real length.
Kopf kopf(const std::string& pfad);

// None means admitted (1 ... 8 channels with a standard layout for 3 ... 8).
// A file that does not open gives none (it is refused elsewhere). Never throws.
std::optional<Ablehnung> pruefe(const std::string& pfad);

// 32-bit format identifier (four characters, most significant byte first) ->
// codec display name.
std::string kennung(uint32_t formatKennung);

// Display name of the codec actually stored; none when the file does not open.
std::optional<std::string> echterKern(const std::string& pfad);

// True when the file opens and its stream is neither FLAC, ALAC nor linear PCM.
bool istVerlustbehaftet(const std::string& pfad);

// "FLAC", "WAV", "AIFF", "M4A", "MP3" or "Ogg" when the first 12 bytes show a
// kind that contradicts the extension; none otherwise. Never throws.
std::optional<std::string> anhandDerBytes(const std::string& pfad);

// Localised reason why the file cannot be opened; from the file system alone
// (never opens the file as audio).
std::string warumNicht(const std::string& pfad);

// ---------------------------------------------------------------------------
// Content in memory

struct Inhalt {
  std::vector<std::vector<float>> kanaele;
  double abtastrate = 0;
  Format format = Format::flac;
  int bitTiefe = 16;

  Inhalt() = default;
  Inhalt(std::vector<std::vector<float>> kanaele, double abtastrate, Format format, int bitTiefe);

  // First channel's length / abtastrate; 0 without channels.
  double laengeSekunden() const;
};

// Whole file in memory; throws Fehler only (unbekanntesFormat, nichtLesbar,
// leer).
Inhalt lies(const std::string& pfad);

// At most `sekunden` seconds from the middle of the file (the whole file when
// it is shorter). Throws Fehler or Plattformfehler.
Inhalt liesAusschnitt(const std::string& pfad, double sekunden);

// Writes `inhalt` as a new file of its format at `nach`. Refuses (mp3:
// Fehler::nurLesbar "MP3"; no channels or unequal channels: Fehler::nichtLesbar)
// before anything at the path is touched. Throws Fehler or Plattformfehler; on
// a failure after creation the incomplete file is removed.
void schreibe(const Inhalt& inhalt, const std::string& nach);

// Size rule of the whole-file read: rahmen > 0 and rahmen x jeRahmen (or rahmen
// alone when jeRahmen <= 1) does not overflow and is at most 4,294,966,270.
bool passtInEinenPuffer(int64_t rahmen, int64_t jeRahmen);

// False only when the file opens but its last second (at most) cannot be read
// back to at least 99 %. Never throws.
bool endeLesbar(const std::string& pfad);

// The error to report when creating an output at `schreiben` failed with the
// library's error text: nichtLesbar(name, text) when the folder is writable,
// else nichtSchreibbar(name, folder name).
Fehler wieso(const std::string& schreiben, const std::string& plattformBeschreibung);
Fehler wieso(const std::string& schreiben, const std::exception& plattformFehler);

// The bit depth a PCM (WAV/AIFF) result is stored at for a source of
// `bitTiefe` bits: 8, 16, 24 or 32. 64-bit (double) sources are stored as
// 32-bit integer PCM, since integer PCM has no 64-bit form.
int pcmBitTiefe(int bitTiefe);
// The bit depth a FLAC or ALAC result is stored at: 16 or 24 (8 for 8-bit
// FLAC sources); 32-bit and float sources are stored at 24 bits, which holds
// every value a float sample carries in its mantissa.
int verlustfreiBitTiefe(Format format, int bitTiefe);

namespace detail {
class Quelle;
class Ziel;
}  // namespace detail
class Quelldatei;

// ---------------------------------------------------------------------------
// Block reader

class Leser {
 public:
  // Opens `pfad` with a buffer of `block` frames (positive, fits in 32 bits).
  // Throws Fehler: what kopf() throws, or nichtLesbar for the block.
  Leser(const std::string& pfad, int block);
  // Reads the source opened once (Quelldatei.h), which must outlive the
  // reader: through its decoder (from where that stands) when the codec is
  // lossless, else through a new one. Throws as above, and Plattformfehler
  // when a new decoder does not open.
  Leser(Quelldatei& quelle, int block);
  ~Leser();
  Leser(const Leser&) = delete;
  Leser& operator=(const Leser&) = delete;

  const Kopf& kopf() const { return kopf_; }
  // Frames delivered since the start or the last rewind, less the silence a
  // reader put in place of frames it could not decode (those count as
  // missing, although the frames after them keep their time).
  int64_t gelesen() const { return gelesen_; }
  // Set when a read failed; cleared only by zurueckAnDenAnfang.
  bool gestolpert() const { return gestolpert_; }
  // kopf().laenge - gelesen(), never below 0.
  int64_t fehlend() const;
  int block() const { return block_; }

  // Reads up to `anzahl` frames (at most `block`) into the first positions of
  // the caller's arrays (at least kopf().kanalzahl of them, each at least
  // `anzahl` long; never resized). Returns the frames delivered: 0 at the end
  // or after a failure (then gestolpert is set). Never throws.
  int lies(std::vector<std::vector<float>>& in, int anzahl);
  int lies(float* const* in, int anzahl);

  // Next read starts at `rahmen` (exactly, in every format); gelesen is not
  // touched. A position the file cannot reach (past its end, or past where a
  // cut-off file stops) sets gestolpert, since reads from there would not
  // deliver what the caller asked for.
  void springeZu(int64_t rahmen);
  // Position 0, gelesen 0, gestolpert false.
  void zurueckAnDenAnfang();

 private:
  void richteEin(detail::Quelle* datei, int block);

  Kopf kopf_;
  std::unique_ptr<detail::Quelle> eigene_;  // the reader's own decoder, when it opened one
  detail::Quelle* datei_ = nullptr;
  int block_ = 0;
  int64_t gelesen_ = 0;
  bool gestolpert_ = false;
  std::vector<float*> zeiger_;
};

// ---------------------------------------------------------------------------
// Block writer

class Schreiber {
 public:
  // Creates the output at `nach` for the header's format, rate, channels,
  // layout (kopf.anordnung(), else anordnung(kanalzahl)) and bit depth, with a
  // buffer of `block` frames. Refuses (mp3: Fehler::nurLesbar "MP3"; a channel
  // count or rate the format cannot store: Fehler::nichtLesbar) before
  // anything at the path is touched. A failure to create the file gives
  // wieso(nach, ...).
  Schreiber(const std::string& nach, const Kopf& kopf, int block);
  // Fallback only: finishes the file if beende() was not called, swallowing
  // any error. Every caller calls beende() itself.
  ~Schreiber();
  Schreiber(const Schreiber&) = delete;
  Schreiber& operator=(const Schreiber&) = delete;

  // Writes `anzahl` frames (at most `block`; below 1 writes nothing) of
  // `kanaele` channels; channel i starts at daten[ab + kanalabstand * i]. Each
  // sample is multiplied by `mal` unless it is exactly 1. Throws
  // Plattformfehler on a write error.
  void schreibe(const float* daten, int64_t kanalabstand, int kanaele, int64_t ab, int anzahl, float mal = 1.0f);

  // Completes the file (encoder flush, stream header, index, container
  // trailer, close) and reports any failure as Plattformfehler. Call it
  // before the output is moved, renamed or inspected. Later calls do nothing.
  void beende();
  bool beendet() const { return beendet_; }

  // Writes `anzahl` frames (any number) from one array per channel
  // (kopf().kanalzahl of them), unscaled. Throws Plattformfehler.
  void schreibeKanaele(const float* const* kanaele, int64_t anzahl);
  // Gives the output up without completing it (the file stays as far as it
  // got; the caller removes it). Later calls do nothing.
  void verwirf();

  const Kopf& kopf() const { return kopf_; }
  int block() const { return block_; }

 private:
  Kopf kopf_;
  std::string pfad_;
  std::unique_ptr<detail::Ziel> datei_;
  int block_ = 0;
  bool beendet_ = false;
  std::vector<float> puffer_;
  std::vector<const float*> zeiger_;
};

}  // namespace Tondatei
