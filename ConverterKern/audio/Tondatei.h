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

// The formats, content sniffing, channel layouts and the libraries' error.
#include "ConverterKern/audio/Tonformat.h"

namespace Tondatei {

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
struct Eigenschaften;

// What the header operations above answer from a source the audio-file
// service opened (plattform/Klangdatei.h), for the readers of this module.
Kopf kopfAus(const Eigenschaften& e, Format format);
std::optional<Ablehnung> ablehnungAus(const Eigenschaften& e);
bool verlustbehaftet(const Eigenschaften& e);
// endeLesbar of an opened source whose header is `kopf` (it reads near the
// end: the next read starts wherever this one stopped).
bool endeLesbar(Quelle& quelle, const Kopf& kopf);
// The file name of a path, for the messages.
std::string nameVon(const std::string& pfad);
// warumNicht, with the content of the file open as `fd` when it is (-1: the
// file is opened for it when needed).
std::string warumNicht(const std::string& pfad, int fd);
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
