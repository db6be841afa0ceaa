// MPEG-4 audio through FFmpeg: decoding whatever codec the container holds
// (ALAC, AAC, ...; the codec is told apart for the lossless test), and ALAC
// encoding at 16 or 24 bits into an .m4a container.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>

#include "ConverterKern/allgemein/Sprache.h"
#include "ConverterKern/allgemein/Systemfehler.h"
#include "ConverterKern/audio/plattform/Ausgabedatei.h"
#include "ConverterKern/audio/plattform/Klangdatei.h"

namespace Tondatei::detail {

namespace {

// The log level is global to the process, so it is set once, even when sources and targets are
// opened from several threads.
void stilleProtokolle() {
  static std::once_flag einmal;
  std::call_once(einmal, [] { av_log_set_level(AV_LOG_QUIET); });
}

// FFmpeg's errors in German: those that stand for a system error by its
// project text, the others by their number.
std::string avText(int fehler) {
  // AVERROR(errno) is the negated errno and so a small number; FFmpeg's own codes are packed from
  // four characters and lie far beyond 4096.
  if (fehler < 0 && -fehler < 4096) return Systemfehler::text(-fehler);
  return lok("grund.bibliothek", fehler, std::string("FFmpeg"));
}

// Tries the known codecs first, then any PCM variant as lpcm, then the container's tag, and last
// the codec's name.
uint32_t kennungFuer(const AVCodecParameters* p) {
  switch (p->codec_id) {
    case AV_CODEC_ID_ALAC: return vierZeichen("alac");
    case AV_CODEC_ID_AAC: return vierZeichen("aac ");
    case AV_CODEC_ID_MP3: return vierZeichen(".mp3");
    case AV_CODEC_ID_AC3: return vierZeichen("ac-3");
    case AV_CODEC_ID_EAC3: return vierZeichen("ec-3");
    case AV_CODEC_ID_FLAC: return vierZeichen("flac");
    case AV_CODEC_ID_OPUS: return vierZeichen("opus");
    default: break;
  }
  const AVCodecDescriptor* d = avcodec_descriptor_get(p->codec_id);
  if (d && std::strncmp(d->name, "pcm_", 4) == 0) return vierZeichen("lpcm");
  if (p->codec_tag != 0) {
    // Container tags are stored first character lowest.
    const uint32_t t = p->codec_tag;
    // Turns the byte order round to match vierZeichen: the tag sowt arrives as 0x74776F73 and
    // leaves as 0x736F7774.
    return (t & 0xFF) << 24 | ((t >> 8) & 0xFF) << 16 | ((t >> 16) & 0xFF) << 8 | (t >> 24);
  }
  char k[5] = "????";
  // A name shorter than four characters keeps question marks at its end: dts gives "dts?".
  if (d) std::memcpy(k, d->name, std::min<size_t>(4, std::strlen(d->name)));
  return vierZeichen(k);
}

// The library reads the source through our descriptor (a regular file,
// checked when it was opened).
int liesAusDatei(void* datei, uint8_t* puffer, int n) {
  const int fd = static_cast<Deskriptor*>(datei)->get();
  ssize_t r;
  do {
    r = ::read(fd, puffer, size_t(n));
  } while (r < 0 && errno == EINTR);
  // FFmpeg expects the end as AVERROR_EOF; a plain 0 from read does not carry that meaning there.
  if (r == 0) return AVERROR_EOF;
  return r < 0 ? AVERROR(errno) : int(r);
}

int64_t springeInDatei(void* datei, int64_t ab, int woher) {
  const int fd = static_cast<Deskriptor*>(datei)->get();
  // With AVSEEK_SIZE the library asks for the size only, so the offset must stay where it is.
  if (woher & AVSEEK_SIZE) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
  }
  // AVSEEK_FORCE is a hint of FFmpeg's own and has to be masked out, since lseek knows only the
  // plain origins.
  const off_t r = ::lseek(fd, off_t(ab), woher & ~AVSEEK_FORCE);
  return r < 0 ? AVERROR(errno) : int64_t(r);
}

// Decodes one audio stream of the container. The inherited lies calls fuelle when puf_ is used up;
// naechsterRahmen then feeds packets to the decoder until a frame comes out, and uebernimm
// converts it to float. springeZu uses the same path to decode forward to its target. oeffne must
// have succeeded before either is used.
class M4aQuelle final : public GepufferteQuelle {
 public:
  ~M4aQuelle() override {
    av_frame_free(&frame_);
    av_packet_free(&paket_);
    avcodec_free_context(&dec_);
    avformat_close_input(&fmt_);
    // The library may have replaced the buffer given to it, so the current one is freed through
    // io_. Neither closing the format nor freeing the context releases it.
    if (io_) av_freep(&io_->buffer);
    avio_context_free(&io_);
  }

  // May return at any step with the object half built; the destructor frees whatever exists by
  // then. Where no reason is set, oeffneAuf supplies a general one.
  bool oeffne(Deskriptor datei, std::string* grund) {
    stilleProtokolle();
    datei_ = std::move(datei);
    constexpr int puffergroesse = 1 << 16;
    auto* puffer = static_cast<unsigned char*>(av_malloc(puffergroesse));
    // The callbacks get the address of datei_, so this object must not move while io_ exists.
    if (puffer) io_ = avio_alloc_context(puffer, puffergroesse, 0, &datei_, &liesAusDatei, nullptr, &springeInDatei);
    if (!io_) {
      av_free(puffer);
      return false;
    }
    fmt_ = avformat_alloc_context();
    if (!fmt_) return false;
    fmt_->pb = io_;
    fmt_->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Naming the demuxer skips the probing of the content, so another kind of container fails on
    // opening.
    const AVInputFormat* mov = av_find_input_format("mov");
    int r = avformat_open_input(&fmt_, "", mov, nullptr);  // frees fmt_ on failure
    if (r < 0) {
      if (grund) *grund = avText(r);
      return false;
    }
    if ((r = avformat_find_stream_info(fmt_, nullptr)) < 0) {
      if (grund) *grund = avText(r);
      return false;
    }
    const AVCodec* codec = nullptr;
    // Also looks for a decoder: an audio stream that has none counts as no usable track.
    strom_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (strom_ < 0 || !codec) {
      if (grund) *grund = lok("grund.keineTonspur");
      return false;
    }
    AVStream* st = fmt_->streams[strom_];
    // Packets of the other streams, such as a cover picture, are dropped by the demuxer.
    for (unsigned i = 0; i < fmt_->nb_streams; ++i)
      if (int(i) != strom_) fmt_->streams[i]->discard = AVDISCARD_ALL;
    dec_ = avcodec_alloc_context3(codec);
    if (!dec_ || avcodec_parameters_to_context(dec_, st->codecpar) < 0) return false;
    dec_->thread_count = 1;
    if ((r = avcodec_open2(dec_, codec, nullptr)) < 0) {
      if (grund) *grund = avText(r);
      return false;
    }
    paket_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!paket_ || !frame_) return false;

    const AVCodecParameters* p = st->codecpar;
    e_.formatKennung = kennungFuer(p);
    // The opened decoder's values take precedence over the container's. Both must be positive,
    // since rate_ and the size of puf_ are derived from them.
    e_.abtastrate = double(dec_->sample_rate > 0 ? dec_->sample_rate : p->sample_rate);
    e_.kanalzahl = dec_->ch_layout.nb_channels > 0 ? dec_->ch_layout.nb_channels : p->ch_layout.nb_channels;
    if (e_.abtastrate <= 0 || e_.kanalzahl < 1) {
      if (grund) *grund = lok("grund.keinTonImKopf");
      return false;
    }
    // Codecs other than ALAC and PCM keep 0 here, which stands for no stated depth.
    if (p->codec_id == AV_CODEC_ID_ALAC || e_.formatKennung == vierZeichen("lpcm"))
      e_.bitsProKanal = p->bits_per_raw_sample > 0 ? p->bits_per_raw_sample : p->bits_per_coded_sample;
    const AVChannelLayout& l = p->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? p->ch_layout : dec_->ch_layout;
    // rohAusMaske takes 32 bits, and the WAVE speaker positions fill the lowest 18. A mask with
    // higher bits, or one that does not fit the channel count, gives no layout.
    if (l.order == AV_CHANNEL_ORDER_NATIVE && l.nb_channels == e_.kanalzahl && (l.u.mask >> 18) == 0)
      e_.anordnungRoh = rohAusMaske(uint32_t(l.u.mask), e_.kanalzahl);
    // One tick is one frame, so rescaling to rate_ yields frame numbers.
    rate_ = AVRational{1, int(e_.abtastrate)};
    start_ = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    // The stream's duration comes first, the container's in microseconds is the substitute:
    // 10000000 at 44100 Hz gives 441000 frames. With neither, the length stays 0.
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
      e_.laenge = av_rescale_q(st->duration, st->time_base, rate_);
    else if (fmt_->duration != AV_NOPTS_VALUE && fmt_->duration > 0)
      e_.laenge = av_rescale_q(fmt_->duration, AV_TIME_BASE_Q, rate_);
    puf_.resize(size_t(e_.kanalzahl));
    return true;
  }

  // The seek only reaches a packet boundary; the rest is decoded and skipped. For frame 10000 with
  // packets of 4096 it lands on 8192, and pufPos_ becomes 1808.
  bool springeZu(int64_t rahmen) override {
    verwirf();
    ende_ = false;
    const AVStream* st = fmt_->streams[strom_];
    const int64_t ts = start_ + av_rescale_q(rahmen, rate_, st->time_base);
    if (av_seek_frame(fmt_, strom_, ts, AVSEEK_FLAG_BACKWARD) < 0) return false;
    // Clears frames from the old position and lets a decoder that was already drained accept
    // packets again.
    avcodec_flush_buffers(dec_);
    // Decode up to the frame: the seek lands on the packet at or before it.
    for (;;) {
      const int r = naechsterRahmen();
      // Running into the end is a success only for a target at or past the stated length; then the
      // next read finds nothing.
      if (r <= 0) return r == 0 && rahmen >= e_.laenge;
      if (pufAb_ + pufLaenge_ > rahmen) {
        pufPos_ = std::max<int64_t>(0, rahmen - pufAb_);
        return true;
      }
      // Marks the skipped frame as used up, so that nothing of it is handed out if the next
      // decoding step fails.
      pufPos_ = pufLaenge_;
    }
  }

 private:
  int fuelle() override { return naechsterRahmen(); }

  // Decodes the next frame into puf_. 1: a frame, 0: the end, -1: an error.
  int naechsterRahmen() {
    // Takes finished frames out before feeding another packet, since one packet may yield several
    // or none. The bound makes a stream that never yields samples end as an error.
    for (int versuche = 0; versuche < 1 << 20; ++versuche) {
      int r = avcodec_receive_frame(dec_, frame_);
      if (r == 0) {
        uebernimm();
        av_frame_unref(frame_);
        if (pufLaenge_ > 0) return 1;
        continue;
      }
      if (r == AVERROR_EOF) return 0;
      if (r != AVERROR(EAGAIN)) return -1;
      if (ende_) return 0;
      r = av_read_frame(fmt_, paket_);
      if (r == AVERROR_EOF) {
        // The empty packet starts draining: frames the decoder still holds come out in the next
        // rounds, and ende_ prevents further reading.
        ende_ = true;
        avcodec_send_packet(dec_, nullptr);
        continue;
      }
      if (r < 0) {
        // The error is reported at once; later calls still deliver what the decoder holds and then
        // the end.
        ende_ = true;
        avcodec_send_packet(dec_, nullptr);
        return -1;
      }
      if (paket_->stream_index != strom_) {
        av_packet_unref(paket_);
        continue;
      }
      // The packet is released before the result is looked at, so after an error the next call
      // goes on with the following packet.
      r = avcodec_send_packet(dec_, paket_);
      av_packet_unref(paket_);
      if (r < 0 && r != AVERROR(EAGAIN)) return -1;
    }
    return -1;
  }

  // Replaces the contents of puf_ with the decoded frame as float and notes in pufAb_ where it
  // stands in the stream.
  void uebernimm() {
    const int m = frame_->nb_samples;
    const int n = e_.kanalzahl;
    const int nf = frame_->ch_layout.nb_channels;
    const int64_t pts = frame_->best_effort_timestamp;
    // Must come before pufLaenge_ is reset: without a timestamp the frame is taken to follow the
    // previous one, at its start plus its length.
    if (pts != AV_NOPTS_VALUE)
      pufAb_ = av_rescale_q(pts - start_, fmt_->streams[strom_]->time_base, rate_);
    else
      pufAb_ += pufLaenge_;
    pufLaenge_ = 0;
    pufPos_ = 0;
    if (m <= 0) return;
    const auto fmt = AVSampleFormat(frame_->format);
    const bool planar = av_sample_fmt_is_planar(fmt);
    for (int c = 0; c < n; ++c) {
      auto& p = puf_[size_t(c)];
      // The buffers only grow, so pufLaenge_ and not their size tells how many frames are valid.
      if (int(p.size()) < m) p.resize(size_t(m));
      // A frame may have fewer channels than the header stated; the lacking ones become silence,
      // so that the caller's channels stay equally long.
      if (c >= nf) {
        std::fill(p.begin(), p.begin() + m, 0.0f);
        continue;
      }
      // Planar data has one plane per channel. Interleaved data lies in the first plane: in
      // stereo, frame 3 of channel 1 is at index 3 * 2 + 1 = 7.
      const uint8_t* ebene = planar ? frame_->extended_data[c] : frame_->extended_data[0];
      const int schritt = planar ? 1 : nf;
      const int off = planar ? 0 : c;
      for (int i = 0; i < m; ++i) {
        const int k = i * schritt + off;
        float v = 0;
        // Integers are divided by half their range: 8-bit samples are centred on 128, so 0 gives
        // -1.0 and 255 gives 0.9921875. Samples of 24 bits stand left-aligned in the 32-bit
        // formats and need no case of their own.
        switch (fmt) {
          case AV_SAMPLE_FMT_U8:
          case AV_SAMPLE_FMT_U8P: v = float((int(ebene[k]) - 128) / 128.0); break;
          case AV_SAMPLE_FMT_S16:
          case AV_SAMPLE_FMT_S16P: v = float(reinterpret_cast<const int16_t*>(ebene)[k] / 32768.0); break;
          case AV_SAMPLE_FMT_S32:
          case AV_SAMPLE_FMT_S32P: v = float(reinterpret_cast<const int32_t*>(ebene)[k] / 2147483648.0); break;
          case AV_SAMPLE_FMT_FLT:
          case AV_SAMPLE_FMT_FLTP: v = reinterpret_cast<const float*>(ebene)[k]; break;
          case AV_SAMPLE_FMT_DBL:
          case AV_SAMPLE_FMT_DBLP: v = float(reinterpret_cast<const double*>(ebene)[k]); break;
          default: v = 0; break;
        }
        // Float streams can hold NaN or infinity; these become silence here.
        p[size_t(i)] = std::isfinite(v) ? v : 0.0f;
      }
    }
    pufLaenge_ = m;
  }

  // io_ refers to this member, which outlives it because the destructor's body frees io_ first.
  Deskriptor datei_;
  AVIOContext* io_ = nullptr;
  AVFormatContext* fmt_ = nullptr;
  AVCodecContext* dec_ = nullptr;
  AVPacket* paket_ = nullptr;
  AVFrame* frame_ = nullptr;
  int strom_ = -1;
  AVRational rate_{1, 44100};
  // Timestamp of the stream's first frame, in the stream's time base; subtracted so that frames
  // count from 0.
  int64_t start_ = 0;
  int64_t pufAb_ = 0;  // stream frame of puf_[.][0]
  // The demuxer has no more packets; the decoder may still hold frames.
  bool ende_ = false;
};

int avSchreibe(void* d, uint8_t* q, int n) {
  // The code merely signals failure to FFmpeg; pruefe prefers the text kept by datei_.
  return static_cast<Ausgabedatei*>(d)->schreibe(q, size_t(n)) ? n : AVERROR(ENOSPC);
}
// Converts each origin to an absolute position: SEEK_END with -8 in a file of 100 bytes goes to
// 92. The muxer needs this to go back and fill in sizes.
int64_t avSpringe(void* d, int64_t ab, int woher) {
  auto* a = static_cast<Ausgabedatei*>(d);
  if (woher & AVSEEK_SIZE) return a->groesse();
  woher &= ~AVSEEK_FORCE;
  int64_t ziel = ab;
  if (woher == SEEK_CUR) ziel = a->position() + ab;
  if (woher == SEEK_END) ziel = a->groesse() + ab;
  return a->springe(ziel) ? ziel : AVERROR(EIO);
}
int avLies(void* d, uint8_t* z, int n) {
  const size_t r = static_cast<Ausgabedatei*>(d)->lies(z, size_t(n));
  return r == 0 ? AVERROR_EOF : int(r);
}

// Collects samples in frame_ until the encoder's frame size is reached; sende then encodes them
// and writes the packets to the container. beende sends the incomplete rest, drains the encoder
// and writes the trailer.
class M4aZiel final : public Ziel {
 public:
  M4aZiel(const std::string& pfad, const Zielvorgabe& v) : datei_(pfad), kanaele_(v.kanalzahl), bits_(v.bitTiefe) {
    stilleProtokolle();
    try {
      baue(v);
    } catch (...) {
      aufraeumen();
      datei_.entferne();
      throw;
    }
  }

  ~M4aZiel() override { aufraeumen(); }

  void schreibe(const float* const* kanaele, int64_t anzahl) override {
    int64_t ab = 0;
    while (ab < anzahl) {
      // Splits the input at frame borders: 10000 samples per channel at a frame size of 4096 give
      // two full frames, and 1808 wait for the next call or beende.
      const int64_t m = std::min<int64_t>(rahmenGroesse_ - gefuellt_, anzahl - ab);
      for (int c = 0; c < kanaele_; ++c) {
        const float* q = kanaele[c] + ab;
        if (bits_ == 16) {
          auto* z = reinterpret_cast<int16_t*>(frame_->extended_data[c]) + gefuellt_;
          for (int64_t i = 0; i < m; ++i) z[i] = int16_t(zuGanzzahl(q[i], 16));
        } else {
          auto* z = reinterpret_cast<int32_t*>(frame_->extended_data[c]) + gefuellt_;
          // FFmpeg wants 24-bit samples in the upper bits of 32. The shift is done unsigned
          // because of negative values: -1 becomes 0xFFFFFF00, that is -256.
          for (int64_t i = 0; i < m; ++i) z[i] = int32_t(uint32_t(zuGanzzahl(q[i], 24)) << 8);
        }
      }
      gefuellt_ += int(m);
      ab += m;
      if (gefuellt_ == rahmenGroesse_) sende(false);
    }
  }

  void beende() override {
    if (gefuellt_ > 0) sende(false);
    sende(true);
    const int r = av_write_trailer(oc_);
    if (r < 0) pruefe(r, lok("grund.m4aAbschluss"));
    avio_flush(oc_->pb);
    // Read before aufraeumen, which frees the context holding it. The file is closed before the
    // error is thrown.
    const int ioFehler = oc_->pb->error;
    aufraeumen();
    datei_.schliesse();
    if (ioFehler < 0) throw Plattformfehler(lok("grund.m4aDatei", avText(ioFehler)));
  }

 private:
  void baue(const Zielvorgabe& v) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_ALAC);
    if (!codec) throw Plattformfehler(lok("grund.alacKodiererFehlt"));
    if (avformat_alloc_output_context2(&oc_, nullptr, "ipod", nullptr) < 0 || !oc_)
      throw Plattformfehler(lok("grund.m4aBehaelterFehlt"));
    enc_ = avcodec_alloc_context3(codec);
    if (!enc_) throw Plattformfehler(lok("grund.alacKodiererFehlt"));
    enc_->sample_rate = int(std::lround(v.abtastrate));
    // The format has only 16 and 32 bits; bits_per_raw_sample tells the encoder how many are used.
    enc_->sample_fmt = bits_ == 16 ? AV_SAMPLE_FMT_S16P : AV_SAMPLE_FMT_S32P;
    enc_->bits_per_raw_sample = bits_;
    enc_->time_base = AVRational{1, enc_->sample_rate};
    // ALAC knows one layout per channel count; take the one that matches the
    // stated layout if there is such, else the encoder's own for the count.
    const uint64_t gewuenscht = v.anordnung && v.anordnung->kanalmaske() ? *v.anordnung->kanalmaske() : 0;
    const AVChannelLayout* gewaehlt = nullptr;
    // The list ends with an entry of no channels. The first layout of the right count is the
    // default, and a later one with the wanted mask replaces it.
    for (const AVChannelLayout* l = codec->ch_layouts; l && l->nb_channels; ++l) {
      if (l->nb_channels != v.kanalzahl) continue;
      if (!gewaehlt || (l->order == AV_CHANNEL_ORDER_NATIVE && l->u.mask == gewuenscht)) gewaehlt = l;
    }
    if (!gewaehlt) throw Plattformfehler(lok("grund.alacKanaele", v.kanalzahl));
    av_channel_layout_copy(&enc_->ch_layout, gewaehlt);
    // Has to be set before the encoder is opened, as it decides whether the codec's configuration
    // goes into the header.
    if (oc_->oformat->flags & AVFMT_GLOBALHEADER) enc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int r = avcodec_open2(enc_, codec, nullptr);
    pruefe(r, lok("grund.alacKodierer"));
    st_ = avformat_new_stream(oc_, nullptr);
    if (!st_) throw Plattformfehler(lok("grund.m4aSpurFehlt"));
    // Only a proposal: writing the header may change it, which is why sende rescales the
    // timestamps.
    st_->time_base = enc_->time_base;
    pruefe(avcodec_parameters_from_context(st_->codecpar, enc_), lok("grund.alacKodierer"));

    constexpr int puffer = 1 << 16;
    auto* b = static_cast<uint8_t*>(av_malloc(puffer));
    if (!b) throw Plattformfehler(lok("grund.schreibpufferFehlt"));
    io_ = avio_alloc_context(b, puffer, 1, &datei_, avLies, avSchreibe, avSpringe);
    if (!io_) {
      av_free(b);
      throw Plattformfehler(lok("grund.schreibpufferFehlt"));
    }
    io_->seekable = AVIO_SEEKABLE_NORMAL;
    oc_->pb = io_;
    // BITEXACT keeps the library's version out of the file.
    oc_->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_BITEXACT;
    pruefe(avformat_write_header(oc_, nullptr), lok("grund.m4aKopf"));

    // Known only after the encoder is open; 0 means it takes any size.
    rahmenGroesse_ = enc_->frame_size > 0 ? enc_->frame_size : 4096;
    frame_ = av_frame_alloc();
    paket_ = av_packet_alloc();
    if (!frame_ || !paket_) throw Plattformfehler(lok("grund.schreibpufferFehlt"));
    neuerRahmen();
  }

  // Gives frame_ a fresh buffer, since the encoder may still refer to the one it was sent. The
  // unref also clears the fields, so they are set again, with the full size before the buffer is
  // allocated.
  void neuerRahmen() {
    av_frame_unref(frame_);
    frame_->format = enc_->sample_fmt;
    frame_->nb_samples = rahmenGroesse_;
    frame_->sample_rate = enc_->sample_rate;
    av_channel_layout_copy(&frame_->ch_layout, &enc_->ch_layout);
    pruefe(av_frame_get_buffer(frame_, 0), lok("grund.schreibpuffer"));
    gefuellt_ = 0;
  }

  void sende(bool zumSchluss) {
    int r;
    if (zumSchluss) {
      r = avcodec_send_frame(enc_, nullptr);
    } else {
      // The last frame may be shorter. Timestamps count samples per channel: 0, 4096, 8192 and so
      // on.
      frame_->nb_samples = gefuellt_;
      frame_->pts = pts_;
      pts_ += gefuellt_;
      r = avcodec_send_frame(enc_, frame_);
    }
    pruefe(r, lok("grund.alacKodierer"));
    for (;;) {
      r = avcodec_receive_packet(enc_, paket_);
      // EAGAIN asks for more input, EOF ends the draining; either way no packet is waiting.
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
      pruefe(r, lok("grund.alacKodierer"));
      av_packet_rescale_ts(paket_, enc_->time_base, st_->time_base);
      paket_->stream_index = st_->index;
      r = av_interleaved_write_frame(oc_, paket_);
      av_packet_unref(paket_);
      pruefe(r, lok("grund.m4aPaket"));
    }
    // After the closing call the encoder takes no more frames, so no new buffer is needed.
    if (!zumSchluss) neuerRahmen();
  }

  void pruefe(int r, const std::string& wo) {
    if (r >= 0) return;
    // The file's own error comes first, as it names the cause behind FFmpeg's general code.
    if (datei_.hatFehler()) throw Plattformfehler(datei_.fehlerText());
    throw Plattformfehler(wo + ": " + avText(r));
  }

  // May run twice, from beende and again from the destructor, because the pointers are null
  // afterwards. The format context goes before io_, which it still refers to and does not free.
  void aufraeumen() {
    av_frame_free(&frame_);
    av_packet_free(&paket_);
    avcodec_free_context(&enc_);
    if (oc_) {
      avformat_free_context(oc_);
      oc_ = nullptr;
    }
    if (io_) {
      av_freep(&io_->buffer);
      avio_context_free(&io_);
    }
  }

  Ausgabedatei datei_;
  int kanaele_;
  int bits_;
  AVFormatContext* oc_ = nullptr;
  AVCodecContext* enc_ = nullptr;
  AVStream* st_ = nullptr;
  AVIOContext* io_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* paket_ = nullptr;
  int rahmenGroesse_ = 4096;
  // Samples per channel waiting in frame_; below rahmenGroesse_ between calls of schreibe.
  int gefuellt_ = 0;
  int64_t pts_ = 0;
};

}  // namespace

std::unique_ptr<Quelle> oeffneM4a(Deskriptor datei, std::string* grund) {
  return oeffneAls<M4aQuelle>(std::move(datei), grund);
}

std::unique_ptr<Ziel> erzeugeM4a(const std::string& pfad, const Zielvorgabe& vorgabe) {
  return std::make_unique<M4aZiel>(pfad, vorgabe);
}

}  // namespace Tondatei::detail
