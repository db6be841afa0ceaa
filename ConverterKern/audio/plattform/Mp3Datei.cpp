// MP3 through libmpg123: float output, gapless (encoder delay and padding
// removed), the exact length by scanning the whole stream, sample-exact seeks.
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "ConverterKern/audio/plattform/Klangdatei.h"

namespace Tondatei::detail {

namespace {

class Mp3Quelle final : public Quelle {
 public:
  ~Mp3Quelle() override {
    if (h_) {
      mpg123_close(h_);
      mpg123_delete(h_);
    }
  }

  bool oeffne(const std::string& pfad, std::string* grund) {
    static std::once_flag einmal;
    std::call_once(einmal, [] { mpg123_init(); });
    int fehler = 0;
    h_ = mpg123_new(nullptr, &fehler);
    if (!h_) {
      if (grund) *grund = mpg123_plain_strerror(fehler);
      return false;
    }
    mpg123_param(h_, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS | MPG123_FORCE_FLOAT, 0);
    mpg123_param(h_, MPG123_RESYNC_LIMIT, 4096, 0);
    mpg123_format_none(h_);
    const long* raten = nullptr;
    size_t anzahl = 0;
    mpg123_rates(&raten, &anzahl);
    for (size_t i = 0; i < anzahl; ++i) mpg123_format(h_, raten[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    if (mpg123_open(h_, pfad.c_str()) != MPG123_OK) {
      if (grund) *grund = mpg123_strerror(h_);
      return false;
    }
    if (mpg123_scan(h_) != MPG123_OK) {
      if (grund) *grund = mpg123_strerror(h_);
      return false;
    }
    long rate = 0;
    int kanaele = 0, kodierung = 0;
    if (mpg123_getformat(h_, &rate, &kanaele, &kodierung) != MPG123_OK || rate <= 0 || kanaele < 1) {
      if (grund) *grund = "kein MPEG-Rahmen gefunden";
      return false;
    }
    const off_t laenge = mpg123_length(h_);
    if (laenge <= 0) {
      if (grund) *grund = "kein MPEG-Rahmen gefunden";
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
    e_.laenge = int64_t(laenge);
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
    const off_t r = mpg123_seek(h_, off_t(rahmen), SEEK_SET);
    return r >= 0 && int64_t(r) == rahmen;
  }

 private:
  mpg123_handle* h_ = nullptr;
  std::vector<float> puf_;
  bool ende_ = false;
};

}  // namespace

std::unique_ptr<Quelle> oeffneMp3(const std::string& pfad, std::string* grund) {
  return oeffneAls<Mp3Quelle>(pfad, grund);
}

}  // namespace Tondatei::detail
