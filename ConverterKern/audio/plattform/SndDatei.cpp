// WAV and AIFF through libsndfile: 8/16/24/32-bit integer and 32/64-bit float
// sources, WAVE_FORMAT_EXTENSIBLE channel masks, AIFF-C, the AIFF channel
// layout chunk. The chunk headers are walked here as well, for what the
// library does not tell: the length a header claims (a cut-off download
// claims more than it holds) and the stated layout.
#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include "ConverterKern/allgemein/Sprache.h"
#include "ConverterKern/audio/plattform/Ausgabedatei.h"
#include "Etiketten/Bytefolge.h"
#include "Etiketten/Stueckweg.h"
#include "TovraneCore/Utf8.h"
#include "ConverterKern/audio/plattform/Klangdatei.h"

namespace Tondatei::detail {

namespace {

using Bytefolge::be32;
using Bytefolge::le16;
using Bytefolge::le32;

// libsndfile's errors in German, by their number.
std::string sndText(SNDFILE* sf) { return lok("grund.bibliothek", sf_error(sf), std::string("libsndfile")); }

// What the chunk headers state.
struct Kopfangaben {
  int64_t behaupteteRahmen = -1;  // -1: nothing stated
  std::optional<uint32_t> maske;   // WAVE_FORMAT_EXTENSIBLE channel mask
  std::optional<std::vector<uint8_t>> anordnungRoh;  // from an AIFF 'CHAN' chunk
};

// Reads with pread on the source's own descriptor, so the library's read
// position stays where it is.
Kopfangaben leseKopfangaben(int fd) {
  Kopfangaben k;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return k;
  std::optional<Stueckweg::Kopf> kopf = Stueckweg::kopf(fd);
  if (!kopf) return k;
  // Streaming writers leave the container's size field 0: the walk goes to
  // the file's end whatever it says.
  kopf->ende = static_cast<uint64_t>(st.st_size);
  const bool riff = kopf->art == Stueckweg::Art::riff && kopf->typ() == "WAVE";
  const bool form = kopf->art == Stueckweg::Art::form && (kopf->typ() == "AIFF" || kopf->typ() == "AIFC");
  if (!riff && !form) return k;
  auto lies = [&](uint64_t ab, void* z, size_t n) { return Bytefolge::liesAb(fd, ab, z, n) == ssize_t(n); };
  int blockAusrichtung = 0;
  Stueckweg::durchlaufe(fd, *kopf, [&](const Stueckweg::Stueck& s) {
    const uint32_t laenge = s.groesse;
    const std::string_view id = s.kennung();
    if (riff && id == "fmt " && laenge >= 16) {
      unsigned char f[40] = {};
      const size_t n = std::min<size_t>(laenge, sizeof f);
      if (lies(s.daten, f, n)) {
        blockAusrichtung = le16(f + 12);
        if (le16(f) == 0xFFFE && n >= 24) k.maske = le32(f + 20);
      }
    } else if (riff && id == "data") {
      // 0 and 0xFFFFFFFF are what streaming writers leave: no statement.
      if (laenge != 0 && laenge != 0xFFFFFFFFu && blockAusrichtung > 0)
        k.behaupteteRahmen = int64_t(laenge) / blockAusrichtung;
      return false;
    } else if (form && id == "COMM" && laenge >= 8) {
      unsigned char c[8];
      if (lies(s.daten, c, 8)) k.behaupteteRahmen = int64_t(be32(c + 2));
    } else if (form && id == "CHAN" && laenge >= 12) {
      // The chunk is the layout record itself, big-endian.
      unsigned char c[32] = {};
      const size_t n = std::min<size_t>(laenge, 32);
      if (lies(s.daten, c, n)) {
        Anordnung a;
        a.tag = be32(c);
        a.bitmap = be32(c + 4);
        a.anzahlBeschreibungen = be32(c + 8);
        for (int i = 0; i < 5; ++i) {
          const uint32_t w = be32(c + 12 + 4 * i);
          std::memcpy(a.ersteBeschreibung.data() + 4 * i, &w, 4);
        }
        k.anordnungRoh = a.roh();
      }
    }
    return true;
  });
  return k;
}

uint32_t kennungFuer(int subtyp, int& bits) {
  bits = 0;
  switch (subtyp) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: bits = 8; return vierZeichen("lpcm");
    case SF_FORMAT_PCM_16: bits = 16; return vierZeichen("lpcm");
    case SF_FORMAT_PCM_24: bits = 24; return vierZeichen("lpcm");
    case SF_FORMAT_PCM_32: bits = 32; return vierZeichen("lpcm");
    case SF_FORMAT_FLOAT: bits = 32; return vierZeichen("lpcm");
    case SF_FORMAT_DOUBLE: bits = 64; return vierZeichen("lpcm");
    case SF_FORMAT_ULAW: return vierZeichen("ulaw");
    case SF_FORMAT_ALAW: return vierZeichen("alaw");
    case SF_FORMAT_IMA_ADPCM: return vierZeichen("ima4");
    case SF_FORMAT_MS_ADPCM: return vierZeichen("msad");
    case SF_FORMAT_GSM610: return vierZeichen("agsm");
    case SF_FORMAT_MPEG_LAYER_III: return vierZeichen(".mp3");
    default: return vierZeichen("????");
  }
}

class SndQuelle final : public Quelle {
 public:
  ~SndQuelle() override {
    if (sf_) sf_close(sf_);
  }

  bool oeffne(Deskriptor datei, std::string* grund) {
    datei_ = std::move(datei);
    SF_INFO info{};
    sf_ = sf_open_fd(datei_.get(), SFM_READ, &info, SF_FALSE);
    if (!sf_) {
      if (grund) *grund = sndText(nullptr);
      return false;
    }
    if (info.channels < 1 || info.samplerate < 1) {
      if (grund) *grund = lok("grund.keinTonImKopf");
      return false;
    }
    const int subtyp = info.format & SF_FORMAT_SUBMASK;
    e_.formatKennung = kennungFuer(subtyp, e_.bitsProKanal);
    ganzzahlig_ = subtyp == SF_FORMAT_PCM_S8 || subtyp == SF_FORMAT_PCM_U8 || subtyp == SF_FORMAT_PCM_16 ||
                  subtyp == SF_FORMAT_PCM_24 || subtyp == SF_FORMAT_PCM_32;
    e_.abtastrate = double(info.samplerate);
    e_.kanalzahl = info.channels;
    e_.laenge = std::max<int64_t>(0, info.frames);
    vorhanden_ = e_.laenge;
    const Kopfangaben k = leseKopfangaben(datei_.get());
    if (k.behaupteteRahmen > e_.laenge) e_.laenge = k.behaupteteRahmen;
    if (k.maske) e_.anordnungRoh = rohAusMaske(*k.maske, e_.kanalzahl);
    if (k.anordnungRoh) {
      const auto a = Anordnung::ausRoh(*k.anordnungRoh);
      if (a && a->kanalzahl() == e_.kanalzahl) e_.anordnungRoh = k.anordnungRoh;
    }
    return true;
  }

  int64_t lies(float* const* ziel, int64_t anzahl) override {
    const int n = e_.kanalzahl;
    int64_t gesamt = 0;
    constexpr int64_t stueck = 4096;
    while (gesamt < anzahl) {
      const int64_t m = std::min(stueck, anzahl - gesamt);
      sf_count_t r;
      if (ganzzahlig_) {
        ganz_.resize(size_t(stueck * n));
        r = sf_readf_int(sf_, ganz_.data(), m);
        constexpr double skala = 1.0 / 2147483648.0;
        for (sf_count_t i = 0; i < r; ++i)
          for (int c = 0; c < n; ++c) ziel[c][gesamt + i] = float(double(ganz_[size_t(i * n + c)]) * skala);
      } else {
        fliess_.resize(size_t(stueck * n));
        r = sf_readf_float(sf_, fliess_.data(), m);
        for (sf_count_t i = 0; i < r; ++i)
          for (int c = 0; c < n; ++c) {
            const float v = fliess_[size_t(i * n + c)];
            ziel[c][gesamt + i] = std::isfinite(v) ? v : 0.0f;
          }
      }
      if (r < 0) r = 0;
      gesamt += r;
      if (r < m) {
        if (sf_error(sf_) != SF_ERR_NO_ERROR && gesamt == 0) return -1;
        break;
      }
    }
    return gesamt;
  }

  bool springeZu(int64_t rahmen) override {
    if (rahmen > vorhanden_) return false;
    return sf_seek(sf_, rahmen, SEEK_SET) == rahmen;
  }

 private:
  Deskriptor datei_;  // closed after the library let go of it (members go after the destructor's body)
  SNDFILE* sf_ = nullptr;
  bool ganzzahlig_ = false;
  int64_t vorhanden_ = 0;
  std::vector<int> ganz_;
  std::vector<float> fliess_;
};

// Virtual I/O onto the Ausgabedatei, so every write and close error is kept.
sf_count_t vLaenge(void* d) { return static_cast<Ausgabedatei*>(d)->groesse(); }
sf_count_t vSpringe(sf_count_t ab, int woher, void* d) {
  auto* a = static_cast<Ausgabedatei*>(d);
  int64_t ziel = ab;
  if (woher == SEEK_CUR) ziel = a->position() + ab;
  if (woher == SEEK_END) ziel = a->groesse() + ab;
  if (!a->springe(ziel)) return -1;
  return ziel;
}
sf_count_t vLies(void* z, sf_count_t n, void* d) { return sf_count_t(static_cast<Ausgabedatei*>(d)->lies(z, size_t(n))); }
sf_count_t vSchreibe(const void* q, sf_count_t n, void* d) {
  return static_cast<Ausgabedatei*>(d)->schreibe(q, size_t(n)) ? n : 0;
}
sf_count_t vStelle(void* d) { return static_cast<Ausgabedatei*>(d)->position(); }

int kanalAusBit(int bit) {
  static const int karte[] = {SF_CHANNEL_MAP_FRONT_LEFT,     SF_CHANNEL_MAP_FRONT_RIGHT,
                              SF_CHANNEL_MAP_FRONT_CENTER,   SF_CHANNEL_MAP_LFE,
                              SF_CHANNEL_MAP_REAR_LEFT,      SF_CHANNEL_MAP_REAR_RIGHT,
                              SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER, SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER,
                              SF_CHANNEL_MAP_REAR_CENTER,    SF_CHANNEL_MAP_SIDE_LEFT,
                              SF_CHANNEL_MAP_SIDE_RIGHT,     SF_CHANNEL_MAP_TOP_CENTER,
                              SF_CHANNEL_MAP_TOP_FRONT_LEFT, SF_CHANNEL_MAP_TOP_FRONT_CENTER,
                              SF_CHANNEL_MAP_TOP_FRONT_RIGHT, SF_CHANNEL_MAP_TOP_REAR_LEFT,
                              SF_CHANNEL_MAP_TOP_REAR_CENTER, SF_CHANNEL_MAP_TOP_REAR_RIGHT};
  return bit >= 0 && bit < 18 ? karte[bit] : SF_CHANNEL_MAP_INVALID;
}

class SndZiel final : public Ziel {
 public:
  SndZiel(const std::string& pfad, const Zielvorgabe& v) : datei_(pfad), kanaele_(v.kanalzahl), bits_(v.bitTiefe) {
    const bool aiff = v.format == Format::aiff;
    int subtyp = SF_FORMAT_PCM_16;
    switch (v.bitTiefe) {
      case 8: subtyp = aiff ? SF_FORMAT_PCM_S8 : SF_FORMAT_PCM_U8; break;
      case 16: subtyp = SF_FORMAT_PCM_16; break;
      case 24: subtyp = SF_FORMAT_PCM_24; break;
      default: subtyp = SF_FORMAT_PCM_32; bits_ = 32; break;
    }
    const std::optional<uint32_t> maske = v.anordnung ? v.anordnung->kanalmaske() : std::nullopt;
    const int64_t erwarteteBytes = v.laenge * int64_t(v.kanalzahl) * (bits_ / 8);
    int haupt;
    bool rf64 = false;
    if (aiff) {
      if (erwarteteBytes > 0xFFFFFFFFLL - 4096) {
        datei_.entferne();
        throw Plattformfehler(lok("grund.aiffZuLang"));
      }
      haupt = SF_FORMAT_AIFF;
    } else if (erwarteteBytes > 0xFFFFFFFFLL - 65536) {
      haupt = SF_FORMAT_RF64;  // falls back to plain WAV when it stays small
      rf64 = true;
    } else {
      haupt = (v.kanalzahl > 2 || maske) ? SF_FORMAT_WAVEX : SF_FORMAT_WAV;
    }
    SF_INFO info{};
    info.samplerate = int(std::lround(v.abtastrate));
    info.channels = v.kanalzahl;
    info.format = haupt | subtyp;
    // An .aifc file stays AIFF-C. 16-bit samples go little-endian ("sowt"),
    // which every reader knows. Wider ones go big-endian: the library labels
    // those with Apple's codes ("in24", "in32"), which some readers refuse,
    // so the label becomes the standard one for big-endian integer PCM
    // ("NONE") once the file is complete. Left to itself the library writes
    // plain AIFF for big-endian samples; 8-bit ones stay that way.
    if (aiff && subtyp != SF_FORMAT_PCM_S8 && Utf8::klein(endungVon(pfad)) == "aifc") {
      info.format |= subtyp == SF_FORMAT_PCM_16 ? SF_ENDIAN_LITTLE : SF_ENDIAN_BIG;
      ohneKompression_ = subtyp != SF_FORMAT_PCM_16;
    }
    if (!sf_format_check(&info)) {
      datei_.entferne();
      throw Plattformfehler(lok("grund.ausgabeformatUnmoeglich"));
    }
    SF_VIRTUAL_IO vio{vLaenge, vSpringe, vLies, vSchreibe, vStelle};
    sf_ = sf_open_virtual(&vio, SFM_WRITE, &info, &datei_);
    if (!sf_) {
      const std::string t = sndText(nullptr);
      datei_.entferne();
      throw Plattformfehler(t);
    }
    if (rf64) sf_command(sf_, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    if (maske && !aiff) {
      maske_ = maske;
      std::vector<int> karte;
      for (int b = 0; b < 32; ++b)
        if (*maske & (1u << b)) karte.push_back(kanalAusBit(b));
      if (int(karte.size()) == v.kanalzahl &&
          std::find(karte.begin(), karte.end(), SF_CHANNEL_MAP_INVALID) == karte.end())
        sf_command(sf_, SFC_SET_CHANNEL_MAP_INFO, karte.data(), int(karte.size() * sizeof(int)));
    }
    if (aiff && v.anordnung && v.anordnung->tag != Anordnung::tagBeschreibungen) {
      // 'CHAN': the layout record, big-endian, without channel descriptions.
      const uint32_t w[3] = {v.anordnung->tag, v.anordnung->bitmap, 0};
      for (int i = 0; i < 3; ++i) {
        const auto b = Bytefolge::be32Bytes(w[i]);
        std::copy(b.begin(), b.end(), chan_.begin() + 4 * i);
      }
      SF_CHUNK_INFO ci{};
      std::memcpy(ci.id, "CHAN", 4);
      ci.id_size = 4;
      ci.datalen = 12;
      ci.data = chan_.data();
      sf_set_chunk(sf_, &ci);
    }
  }

  ~SndZiel() override {
    if (sf_) sf_close(sf_);
  }

  void schreibe(const float* const* kanaele, int64_t anzahl) override {
    constexpr int64_t stueck = 4096;
    const int n = kanaele_;
    const int schiebe = 32 - bits_;
    ganz_.resize(size_t(stueck * n));
    for (int64_t ab = 0; ab < anzahl; ab += stueck) {
      const int64_t m = std::min(stueck, anzahl - ab);
      for (int64_t i = 0; i < m; ++i)
        for (int c = 0; c < n; ++c)
          ganz_[size_t(i * n + c)] = int(uint32_t(zuGanzzahl(kanaele[c][ab + i], bits_)) << schiebe);
      if (sf_writef_int(sf_, ganz_.data(), m) != m) {
        if (datei_.hatFehler()) throw Plattformfehler(datei_.fehlerText());
        throw Plattformfehler(sndText(sf_));
      }
    }
  }

  void beende() override {
    const int r = sf_close(sf_);
    sf_ = nullptr;
    if (r == 0 && maske_) trageMaskeEin(*maske_);
    if (r == 0 && ohneKompression_) benenneOhneKompression();
    datei_.schliesse();
    if (r != 0) throw Plattformfehler(sf_error_number(r));
  }

 private:
  // The first chunk `id` of the finished file; none unless the file is a WAV
  // ("WAVE" behind "RIFF" or "RF64") or AIFF-C file ("AIFC" behind "FORM").
  std::optional<Stueckweg::Stueck> stueck(std::string_view id) {
    const int fd = datei_.zumLesen();
    uint8_t k[12];
    if (fd < 0 || Bytefolge::liesAb(fd, 0, k, 12) != 12) return std::nullopt;
    const bool riff = (std::memcmp(k, "RIFF", 4) == 0 || std::memcmp(k, "RF64", 4) == 0) && std::memcmp(k + 8, "WAVE", 4) == 0;
    const bool form = std::memcmp(k, "FORM", 4) == 0 && std::memcmp(k + 8, "AIFC", 4) == 0;
    if (!riff && !form) return std::nullopt;
    // To the file's end: RF64 states its sizes in a chunk of its own.
    Stueckweg::Kopf kopf{riff ? Stueckweg::Art::riff : Stueckweg::Art::form};
    kopf.ende = static_cast<uint64_t>(datei_.groesse());
    std::optional<Stueckweg::Stueck> gefunden;
    Stueckweg::durchlaufe(fd, kopf, [&](const Stueckweg::Stueck& s) {
      if (s.kennung() == id) gefunden = s;
      return !gefunden;
    });
    return gefunden;
  }

  // The library writes its own default mask for the channel count; the
  // stated one is put into the WAVE_FORMAT_EXTENSIBLE header afterwards.
  void trageMaskeEin(uint32_t maske) {
    const auto fmt = stueck("fmt ");
    unsigned char f[24];
    if (!fmt || fmt->groesse < 40 || !datei_.springe(int64_t(fmt->daten)) || datei_.lies(f, 24) != 24 ||
        le16(f) != 0xFFFE)
      return;
    const auto m = Bytefolge::le32Bytes(maske);
    if (datei_.springe(int64_t(fmt->daten) + 20)) datei_.schreibe(m.data(), 4);
  }

  // AIFF-C's 'COMM' holds channels (2), frames (4), sample size (2), rate
  // (10), then the compression type: "NONE" is big-endian integer PCM of the
  // sample size, the very bytes "in24" and "in32" stand for.
  void benenneOhneKompression() {
    const auto comm = stueck("COMM");
    unsigned char typ[4];
    if (!comm || comm->groesse < 22 || !datei_.springe(int64_t(comm->daten) + 18) || datei_.lies(typ, 4) != 4) return;
    if (std::memcmp(typ, "in24", 4) != 0 && std::memcmp(typ, "in32", 4) != 0) return;
    if (datei_.springe(int64_t(comm->daten) + 18)) datei_.schreibe("NONE", 4);
  }

  Ausgabedatei datei_;
  int kanaele_;
  int bits_;
  std::optional<uint32_t> maske_;
  bool ohneKompression_ = false;
  SNDFILE* sf_ = nullptr;
  std::vector<int> ganz_;
  std::array<uint8_t, 12> chan_{};
};

}  // namespace

std::unique_ptr<Quelle> oeffneSnd(Deskriptor datei, std::string* grund) {
  return oeffneAls<SndQuelle>(std::move(datei), grund);
}

std::unique_ptr<Ziel> erzeugeSnd(const std::string& pfad, const Zielvorgabe& vorgabe) {
  return std::make_unique<SndZiel>(pfad, vorgabe);
}

}  // namespace Tondatei::detail
