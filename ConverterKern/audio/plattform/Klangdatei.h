#pragma once
// The audio-file service the Tondatei operations stand on: one reading and one
// writing interface, with one implementation per library (libFLAC for FLAC,
// libsndfile for WAV and AIFF, FFmpeg for MPEG-4 audio, libmpg123 for MP3).
// Internal to the converter core.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ConverterKern/audio/Tondatei.h"
#include "TovraneCore/plattform/Deskriptor.h"

namespace Tondatei::detail {

// Four-character format identifiers.
constexpr uint32_t vierZeichen(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
         uint32_t(uint8_t(s[3]));
}

// What the service tells of an opened file.
struct Eigenschaften {
  uint32_t formatKennung = 0;  // 'flac', 'lpcm', 'alac', 'aac ', '.mp3', ...
  int bitsProKanal = 0;        // as stored; 0 when the codec states none
  double abtastrate = 0;
  int kanalzahl = 0;
  int64_t laenge = 0;  // frames
  std::optional<std::vector<uint8_t>> anordnungRoh;
};

// A file opened for reading, decoding to float.
class Quelle {
 public:
  virtual ~Quelle() = default;
  const Eigenschaften& eigenschaften() const { return e_; }
  // Reads up to `anzahl` frames into ziel[c][0 ...] for every channel. Returns
  // the frames delivered, 0 at the end, -1 when decoding failed (the position
  // then stands after what could be read).
  virtual int64_t lies(float* const* ziel, int64_t anzahl) = 0;
  // Positions the next read at frame `rahmen` (exactly). False on failure.
  virtual bool springeZu(int64_t rahmen) = 0;
  // Frames of silence handed out so far in place of frames that could not
  // be decoded (so that what follows keeps its time); never decreases.
  int64_t stille() const { return stille_; }

 protected:
  Eigenschaften e_;
  int64_t stille_ = 0;
};

// A source whose library decodes piece by piece (a FLAC frame, an MPEG-4
// packet) into a per-channel buffer. The read loop lives here: it hands out
// buffered frames, asks for the next piece when the buffer is empty, and
// keeps an error that comes after some frames for the next call, so that
// the frames before it are delivered first.
class GepufferteQuelle : public Quelle {
 public:
  int64_t lies(float* const* ziel, int64_t anzahl) final;

 protected:
  // Decodes the next piece into puf_ (pufPos_ at its first frame, pufLaenge_
  // its frames; a piece may hold none). 1: a piece, 0: the end, -1: an error.
  virtual int fuelle() = 0;
  // Drops buffered frames and a kept error: before a seek.
  void verwirf() {
    pufPos_ = pufLaenge_ = 0;
    aufgeschoben_ = false;
  }

  std::vector<std::vector<float>> puf_;
  int64_t pufLaenge_ = 0, pufPos_ = 0;

 private:
  bool aufgeschoben_ = false;  // an error waits for the next read
};

// Opens a back-end's source on the descriptor of a regular file (which the
// source owns from then on): nullptr when its `oeffne(datei, grund)` fails.
template <class Art>
std::unique_ptr<Quelle> oeffneAls(Deskriptor datei, std::string* grund) {
  auto q = std::make_unique<Art>();
  if (!q->oeffne(std::move(datei), grund)) return nullptr;
  return q;
}

// What an output is to hold.
struct Zielvorgabe {
  Format format = Format::flac;
  double abtastrate = 0;
  int kanalzahl = 0;
  int bitTiefe = 16;  // the stored depth, already chosen
  int64_t laenge = 0;  // expected frames (0: unknown); an estimate only
  std::optional<Anordnung> anordnung;
};

// A file opened for writing, encoding from float.
class Ziel {
 public:
  virtual ~Ziel() = default;
  // Writes `anzahl` frames from kanaele[c][0 ...]. Throws Plattformfehler.
  virtual void schreibe(const float* const* kanaele, int64_t anzahl) = 0;
  // Completes and closes the file. Throws Plattformfehler. Called once.
  virtual void beende() = 0;
};

// Opens a file of the given format for reading; nullptr when the library
// cannot decode it (then `grund`, when given, gets the library's word). Only
// a regular file is ever handed to a library: the path is opened without
// blocking and checked on the opened descriptor, and the library reads that
// descriptor, so a FIFO or device named like a music file is refused at once.
std::unique_ptr<Quelle> oeffne(const std::string& pfad, Format format, std::string* grund = nullptr);
// The same on the regular file open as `fd` (the file at `pfad`): the
// library reads a copy of the descriptor, which shares its offset, so
// nothing else may read from that offset while the source is in use.
std::unique_ptr<Quelle> oeffne(int fd, const std::string& pfad, Format format, std::string* grund = nullptr);

// What the header operations of Tondatei.h answer from an opened source.
Kopf kopfAus(const Eigenschaften& e, Format format);
std::optional<Ablehnung> ablehnungAus(const Eigenschaften& e);
bool verlustbehaftet(const Eigenschaften& e);
// endeLesbar of an opened source whose header is `kopf` (it reads near the
// end: the next read starts wherever this one stopped).
bool endeLesbar(Quelle& quelle, const Kopf& kopf);
// The file name of a path, for the messages.
std::string nameVon(const std::string& pfad);

// anhandDerBytes of the regular file open as `fd` (read with pread), the
// file at `pfad`.
std::optional<std::string> anhandDerBytes(int fd, const std::string& pfad);
// warumNicht, with the content of the file open as `fd` when it is (-1: the
// file is opened for it when needed).
std::string warumNicht(const std::string& pfad, int fd);

// The back-ends, each on the descriptor of a regular file it takes over.
std::unique_ptr<Quelle> oeffneFlac(Deskriptor datei, std::string* grund);
std::unique_ptr<Quelle> oeffneSnd(Deskriptor datei, std::string* grund);
std::unique_ptr<Quelle> oeffneM4a(Deskriptor datei, std::string* grund);
std::unique_ptr<Quelle> oeffneMp3(Deskriptor datei, std::string* grund);

// Creates an output (replacing what is at the path). Throws Plattformfehler
// when the file cannot be created or the library refuses the settings.
std::unique_ptr<Ziel> erzeuge(const std::string& pfad, const Zielvorgabe& vorgabe);

std::unique_ptr<Ziel> erzeugeFlac(const std::string& pfad, const Zielvorgabe& vorgabe);
std::unique_ptr<Ziel> erzeugeSnd(const std::string& pfad, const Zielvorgabe& vorgabe);
std::unique_ptr<Ziel> erzeugeM4a(const std::string& pfad, const Zielvorgabe& vorgabe);

// The layout record for a WAVE_FORMAT_EXTENSIBLE-style channel mask, none
// when the mask does not describe `kanalzahl` channels or is the plain mono
// or stereo default (such files state nothing beyond their channel count).
std::optional<std::vector<uint8_t>> rohAusMaske(uint32_t maske, int kanalzahl);
// The channel assignment FLAC implies for a channel count without a stated mask.
uint32_t flacStandardmaske(int kanalzahl);

// Sample conversion shared by the back-ends.
// Integer sample of `bits` bits (right-aligned) -> float.
inline float ausGanzzahl(int32_t v, int bits) { return float(double(v) / double(int64_t(1) << (bits - 1))); }
// Float -> integer of `bits` bits, rounded to nearest and clipped.
int32_t zuGanzzahl(float f, int bits);

// Hands decoded frames that wait in a per-channel buffer to the caller: copies
// up to `anzahl` of them from position `pos` (below `laenge`) to ziel[c] + ab,
// advances `pos` and returns how many it copied.
int64_t ausPuffer(const std::vector<std::vector<float>>& puf, int64_t& pos, int64_t laenge, int kanaele,
                  float* const* ziel, int64_t ab, int64_t anzahl);

}  // namespace Tondatei::detail
