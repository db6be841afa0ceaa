// Chooses the library for a file and holds the sample conversions shared by
// the back-ends.
#include "ConverterKern/audio/plattform/Klangdatei.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "ConverterKern/allgemein/Sprache.h"
#include "ConverterKern/allgemein/Systemfehler.h"
#include "TovraneCore/Dateien.h"

namespace Tondatei::detail {

std::optional<std::vector<uint8_t>> rohAusMaske(uint32_t maske, int kanalzahl) {
  if (kanalzahl < 1 || __builtin_popcount(maske) != kanalzahl) return std::nullopt;
  if ((kanalzahl == 1 && maske == 0x4) || (kanalzahl == 2 && maske == 0x3)) return std::nullopt;
  return Anordnung::ausBitmap(maske).roh();
}

uint32_t flacStandardmaske(int kanalzahl) {
  // The FLAC format's channel assignment (libFLAC's decoder writes these
  // masks into the WAV files it decodes): surrounds of five and six
  // channels are side ones, of four and eight back ones.
  static const uint32_t masken[] = {0, 0x4, 0x3, 0x7, 0x33, 0x607, 0x60F, 0x70F, 0x63F};
  return kanalzahl >= 1 && kanalzahl <= 8 ? masken[kanalzahl] : 0;
}

int32_t zuGanzzahl(float f, int bits) {
  const double skala = double(int64_t(1) << (bits - 1));
  const double hoechst = skala - 1.0;
  double v = double(f) * skala;
  if (!(v == v)) return 0;  // NaN
  v = std::nearbyint(v);
  if (v > hoechst) v = hoechst;
  if (v < -skala) v = -skala;
  return int32_t(v);
}

int64_t ausPuffer(const std::vector<std::vector<float>>& puf, int64_t& pos, int64_t laenge, int kanaele,
                  float* const* ziel, int64_t ab, int64_t anzahl) {
  const int64_t m = std::min(anzahl, laenge - pos);
  if (m <= 0) return 0;
  for (int c = 0; c < kanaele; ++c)
    std::memcpy(ziel[c] + ab, puf[size_t(c)].data() + pos, size_t(m) * sizeof(float));
  pos += m;
  return m;
}

namespace {

// The library for the format, on `datei` (taken over) at the file's start.
std::unique_ptr<Quelle> oeffneAuf(Deskriptor datei, const std::string& pfad, Format format, std::string* grund) {
  // The extension picks the library; content of another kind (a FLAC stream
  // named .mp3, say) is not handed to a library made for something else.
  const auto art = anhandDerBytes(datei.get(), pfad);
  auto familieStimmt = [&](std::initializer_list<const char*> arten) {
    if (!art) return true;
    for (const char* a : arten)
      if (*art == a) return true;
    return false;
  };
  try {
    switch (format) {
      case Format::flac:
        if (!familieStimmt({})) break;
        return oeffneFlac(std::move(datei), grund);
      case Format::wav:
      case Format::aiff:
        if (!familieStimmt({"WAV", "AIFF"})) break;
        return oeffneSnd(std::move(datei), grund);
      case Format::alac:
        if (!familieStimmt({})) break;
        return oeffneM4a(std::move(datei), grund);
      case Format::mp3:
        if (!familieStimmt({})) break;
        return oeffneMp3(std::move(datei), grund);
    }
  } catch (...) {
  }
  if (grund && grund->empty()) *grund = lok("grund.inhaltPasstNicht");
  return nullptr;
}

}  // namespace

std::unique_ptr<Quelle> oeffne(const std::string& pfad, Format format, std::string* grund) {
  Deskriptor datei(Dateien::oeffneDatei(pfad));
  if (!datei.offen()) {
    if (grund) *grund = errno == EINVAL ? lok("grund.keineDatei") : Systemfehler::text(errno);
    return nullptr;
  }
  return oeffneAuf(std::move(datei), pfad, format, grund);
}

std::unique_ptr<Quelle> oeffne(int fd, const std::string& pfad, Format format, std::string* grund) {
  // The libraries read from the descriptor's offset (libsndfile even takes
  // it for the start of the file): their copy starts at 0.
  Deskriptor kopie(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (!kopie.offen() || ::lseek(kopie.get(), 0, SEEK_SET) != 0) {
    if (grund) *grund = Systemfehler::text(errno);
    return nullptr;
  }
  return oeffneAuf(std::move(kopie), pfad, format, grund);
}

std::unique_ptr<Ziel> erzeuge(const std::string& pfad, const Zielvorgabe& vorgabe) {
  switch (vorgabe.format) {
    case Format::flac: return erzeugeFlac(pfad, vorgabe);
    case Format::wav:
    case Format::aiff: return erzeugeSnd(pfad, vorgabe);
    case Format::alac: return erzeugeM4a(pfad, vorgabe);
    case Format::mp3: break;
  }
  throw Plattformfehler(lok("grund.mp3NichtSchreibbar"));
}

int64_t GepufferteQuelle::lies(float* const* ziel, int64_t anzahl) {
  if (aufgeschoben_) {
    aufgeschoben_ = false;
    return -1;
  }
  int64_t n = 0;
  while (n < anzahl) {
    if (pufPos_ < pufLaenge_) {
      n += ausPuffer(puf_, pufPos_, pufLaenge_, e_.kanalzahl, ziel, n, anzahl - n);
      continue;
    }
    const int r = fuelle();
    if (r == 0) break;
    if (r < 0) {
      if (n > 0) {
        aufgeschoben_ = true;
        return n;
      }
      return -1;
    }
  }
  return n;
}

}  // namespace Tondatei::detail
