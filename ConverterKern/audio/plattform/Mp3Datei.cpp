// MP3 through libmpg123: float output, gapless (encoder delay and padding
// removed), the exact length by scanning the whole stream, sample-exact seeks.
//
// The length is what decodes: the scan resynchronises over damaged regions
// (a zeroed stretch in the middle) instead of stopping there, as the reads
// do. A stream whose Xing/Info frame states more frames than decode is cut
// short; its stated length stays the header's length, so that readers see
// the missing end the way they see it in a cut-off WAV or FLAC file.
#include <mpg123.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "ConverterKern/allgemein/Sprache.h"
#include "ConverterKern/audio/plattform/Klangdatei.h"
#include "Etiketten/Bytefolge.h"

namespace Tondatei::detail {

namespace {

// How far the decoder searches for the next frame after damage: far beyond
// any gap a real file has (64 KiB zeroed is a few seconds of audio), and
// finite, so that a large file of something else ends quickly.
constexpr long resyncGrenze = 16L << 20;

// Whether the first MPEG frame (after an ID3v2 tag) is a Xing or Info frame
// that states the number of frames. Reads with pread: the decoder's read
// position is not touched.
bool gibtRahmenzahlAn(int fd) {
  unsigned char k[10];
  if (Bytefolge::liesAb(fd, 0, k, sizeof k) != ssize_t(sizeof k)) return false;
  const uint64_t ab = Bytefolge::id3v2Laenge(Bytefolge::Sicht(k, sizeof k)).value_or(0);
  unsigned char r[4 + 2 + 32 + 8];
  if (Bytefolge::liesAb(fd, ab, r, sizeof r) != ssize_t(sizeof r)) return false;
  if (r[0] != 0xFF || (r[1] & 0xE0) != 0xE0) return false;
  const int version = (r[1] >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
  const int schicht = (r[1] >> 1) & 3;  // 1: Layer III
  if (version == 1 || schicht != 1) return false;
  const bool mono = ((r[3] >> 6) & 3) == 3;
  const int seitenInfo = version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
  const int stelle = 4 + ((r[1] & 1) ? 0 : 2) + seitenInfo;
  const unsigned char* x = r + stelle;
  if (std::memcmp(x, "Xing", 4) != 0 && std::memcmp(x, "Info", 4) != 0) return false;
  return (Bytefolge::be32(x + 4) & 1) != 0;
}

class Mp3Quelle final : public Quelle {
 public:
  ~Mp3Quelle() override {
    if (h_) {
      mpg123_close(h_);
      mpg123_delete(h_);
    }
  }

  bool oeffne(Deskriptor datei, std::string* grund) {
    datei_ = std::move(datei);
    static std::once_flag einmal;
    std::call_once(einmal, [] { mpg123_init(); });
    int fehler = 0;
    h_ = mpg123_new(nullptr, &fehler);
    if (!h_) {
      if (grund) *grund = lok("grund.bibliothek", fehler, std::string("mpg123"));
      return false;
    }
    mpg123_param(h_, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS | MPG123_FORCE_FLOAT, 0);
    mpg123_param(h_, MPG123_RESYNC_LIMIT, resyncGrenze, 0);
    mpg123_format_none(h_);
    const long* raten = nullptr;
    size_t anzahl = 0;
    mpg123_rates(&raten, &anzahl);
    for (size_t i = 0; i < anzahl; ++i) mpg123_format(h_, raten[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    if (mpg123_open_fd(h_, datei_.get()) != MPG123_OK) {
      if (grund) *grund = lok("grund.bibliothek", mpg123_errcode(h_), std::string("mpg123"));
      return false;
    }
    // Before the scan the length is the one the stream states (or an
    // estimate from the file's size); the scan counts what decodes.
    const off_t angegeben = gibtRahmenzahlAn(datei_.get()) ? mpg123_length(h_) : off_t(-1);
    if (mpg123_scan(h_) != MPG123_OK) {
      if (grund) *grund = lok("grund.bibliothek", mpg123_errcode(h_), std::string("mpg123"));
      return false;
    }
    long rate = 0;
    int kanaele = 0, kodierung = 0;
    if (mpg123_getformat(h_, &rate, &kanaele, &kodierung) != MPG123_OK || rate <= 0 || kanaele < 1) {
      if (grund) *grund = lok("grund.keinMpegRahmen");
      return false;
    }
    const off_t laenge = mpg123_length(h_);
    if (laenge <= 0) {
      if (grund) *grund = lok("grund.keinMpegRahmen");
      return false;
    }
    // From here on every frame comes out in the stream's own format, also a
    // damaged one that looks like another format: it is converted, so the
    // output never changes its channel count midway.
    mpg123_format_none(h_);
    mpg123_format(h_, rate, kanaele == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_FLOAT_32);
    mpg123_frameinfo info{};
    mpg123_info(h_, &info);
    e_.formatKennung = info.layer == 2 ? vierZeichen(".mp2") : info.layer == 1 ? vierZeichen(".mp1") : vierZeichen(".mp3");
    e_.abtastrate = double(rate);
    e_.kanalzahl = kanaele;
    vorhanden_ = int64_t(laenge);
    e_.laenge = std::max<int64_t>(vorhanden_, int64_t(angegeben));
    e_.bitsProKanal = 0;
    if (mpg123_seek(h_, 0, SEEK_SET) < 0) return false;
    return true;
  }

  int64_t lies(float* const* ziel, int64_t anzahl) override {
    const int n = e_.kanalzahl;
    int64_t gesamt = 0;
    constexpr int64_t stueck = 4096;
    puf_.resize(size_t(stueck * n));
    int fehlversuche = 0;
    while (gesamt < anzahl && !ende_) {
      const int64_t m = std::min(stueck, anzahl - gesamt);
      size_t fertig = 0;
      const int r = mpg123_read(h_, reinterpret_cast<unsigned char*>(puf_.data()), size_t(m * n) * sizeof(float),
                                &fertig);
      const int64_t rahmen = int64_t(fertig / (sizeof(float) * size_t(n)));
      for (int64_t i = 0; i < rahmen; ++i)
        for (int c = 0; c < n; ++c) {
          const float v = puf_[size_t(i * n + c)];
          ziel[c][gesamt + i] = std::isfinite(v) ? v : 0.0f;
        }
      gesamt += rahmen;
      if (r == MPG123_DONE) {
        ende_ = true;
        break;
      }
      if (r == MPG123_NEW_FORMAT) {
        // A stream that changes its format midway is not one file any more.
        long rate = 0;
        int k = 0, enc = 0;
        mpg123_getformat(h_, &rate, &k, &enc);
        if (k != n || double(rate) != e_.abtastrate) return gesamt > 0 ? gesamt : -1;
        continue;
      }
      if (r != MPG123_OK) {
        if (gesamt > 0) return gesamt;
        return -1;
      }
      if (rahmen == 0 && ++fehlversuche > 64) break;
    }
    return gesamt;
  }

  bool springeZu(int64_t rahmen) override {
    ende_ = false;
    if (rahmen > vorhanden_) return false;  // past what decodes: a cut-off stream
    const off_t r = mpg123_seek(h_, off_t(rahmen), SEEK_SET);
    return r >= 0 && int64_t(r) == rahmen;
  }

 private:
  Deskriptor datei_;  // closed after mpg123_close (members go after the destructor's body)
  mpg123_handle* h_ = nullptr;
  int64_t vorhanden_ = 0;  // frames that decode
  std::vector<float> puf_;
  bool ende_ = false;
};

}  // namespace

std::unique_ptr<Quelle> oeffneMp3(Deskriptor datei, std::string* grund) {
  return oeffneAls<Mp3Quelle>(std::move(datei), grund);
}

}  // namespace Tondatei::detail
