// FLAC through libFLAC: decoding with exact seeks and the channel mask of the
// WAVEFORMATEXTENSIBLE_CHANNEL_MASK comment; encoding at 8, 16 or 24 bits.
#include <FLAC/metadata.h>
#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "ConverterKern/audio/plattform/Ausgabedatei.h"
#include "ConverterKern/audio/plattform/Klangdatei.h"
#include "ConverterKern/allgemein/Sprache.h"
#include "ConverterKern/allgemein/Systemfehler.h"
#include "Etiketten/Metadaten.h"

namespace Tondatei::detail {

namespace {

// "WAVEFORMATEXTENSIBLE_CHANNEL_MASK=", the comment's name as the tags
// module carries it over.
const std::string& maskenSchluessel() {
  // The "=" is part of the key, so the prefix comparison in metaRueckruf cannot match a longer
  // field name.
  static const std::string schluessel = std::string(Metadaten::kanalmaskenFeld) + "=";
  return schluessel;
}

// What tells a file apart while a process runs: device, inode, size and
// modification time.
using Dateikennung = std::tuple<dev_t, ino_t, off_t, time_t, long>;

// Guards the map of counted lengths, which all sources of the process share and from which nothing
// is removed.
std::mutex laengenSperre;
std::map<Dateikennung, int64_t>& gezaehlteLaengen() {
  static std::map<Dateikennung, int64_t> laengen;
  return laengen;
}

std::optional<int64_t> gezaehlteLaenge(const Dateikennung& k) {
  const std::lock_guard<std::mutex> halt(laengenSperre);
  const auto it = gezaehlteLaengen().find(k);
  if (it == gezaehlteLaengen().end()) return std::nullopt;
  // Hands out a copy, so nothing refers into the map once the lock is released.
  return it->second;
}

void merkeLaenge(const Dateikennung& k, int64_t laenge) {
  const std::lock_guard<std::mutex> halt(laengenSperre);
  gezaehlteLaengen()[k] = laenge;
}

// Decodes a FLAC stream into one float buffer per channel. libFLAC pushes its data: fuelle or a
// seek starts a decoding call, and schreibRueckruf appends the frames to puf_, where pufPos_ to
// pufLaenge_ is the part not yet read. Stream properties reach e_ through metaRueckruf.
class FlacQuelle final : public GepufferteQuelle {
 public:
  ~FlacQuelle() override {
    if (dec_) FLAC__stream_decoder_delete(dec_);  // also closes the FILE
  }

  bool oeffne(Deskriptor datei, std::string* grund) {
    struct stat st {};
    // The identity is taken from the open descriptor, not from a path. If fstat fails, the file is
    // neither looked up nor remembered, as all such files would share the same zero key.
    const bool kennbar = ::fstat(datei.get(), &st) == 0;
    const Dateikennung kennung{st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    FILE* f = ::fdopen(datei.get(), "rb");
    if (!f) {
      if (grund) *grund = Systemfehler::text(errno);
      return false;
    }
    datei.loslassen();  // the FILE closes it from now on
    dec_ = FLAC__stream_decoder_new();
    if (!dec_) {
      // No decoder exists yet that could close the FILE, so it is closed here.
      std::fclose(f);
      return false;
    }
    // The MD5 sum stays unchecked; libFLAC can only verify it on a run from the first frame to the
    // last without a seek.
    FLAC__stream_decoder_set_md5_checking(dec_, false);
    // STREAMINFO is delivered by default, but comment blocks have to be asked for, and before the
    // init.
    FLAC__stream_decoder_set_metadata_respond(dec_, FLAC__METADATA_TYPE_VORBIS_COMMENT);
    if (FLAC__stream_decoder_init_FILE(dec_, f, &FlacQuelle::schreibRueckruf, &FlacQuelle::metaRueckruf,
                                       &FlacQuelle::fehlerRueckruf, this) != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
      // On a failed init the FILE is not taken over.
      std::fclose(f);
      if (grund) *grund = lok("grund.flacDekoderFehlt");
      return false;
    }
    if (!FLAC__stream_decoder_process_until_end_of_metadata(dec_) || !hatStreaminfo_) {
      if (grund) *grund = lok("grund.flacKopfUngueltig");
      return false;
    }
    e_.formatKennung = vierZeichen("flac");
    if (e_.kanalzahl < 1 || e_.abtastrate <= 0) {
      if (grund) *grund = lok("grund.flacKopfUngueltig");
      return false;
    }
    // Chosen only after all metadata was read, because the comment block comes behind STREAMINFO,
    // which supplies the channel count.
    const uint32_t maske = hatMaske_ ? maske_ : flacStandardmaske(e_.kanalzahl);
    e_.anordnungRoh = rohAusMaske(maske, e_.kanalzahl);
    if (e_.laenge == 0) {
      // A stream that states no length is counted by decoding it whole, once
      // per file (as long as it stays unchanged) and process.
      if (const std::optional<int64_t> gezaehlt = kennbar ? gezaehlteLaenge(kennung) : std::nullopt) {
        e_.laenge = *gezaehlt;
      } else {
        zaehle();
        if (kennbar) merkeLaenge(kennung, e_.laenge);
      }
    }
    return true;
  }

  // Tries the library's seek first and otherwise decodes from the start. ende_ is cleared at the
  // top, so a source that was read to its end can be rewound.
  bool springeZu(int64_t rahmen) override {
    verwirf();
    ende_ = false;
    // Exactly the length is a valid position with nothing left to read: in a stream of 1000
    // frames, 1000 gives true and 1001 gives false. An unknown length of 0 skips this test.
    if (e_.laenge > 0 && rahmen >= e_.laenge) {
      ende_ = true;
      return rahmen == e_.laenge;
    }
    // libFLAC hands over the samples from the target frame on through schreibRueckruf before this
    // returns, so the buffer must be emptied before the call and not after it.
    if (FLAC__stream_decoder_seek_absolute(dec_, FLAC__uint64(rahmen))) {
      fehler_ = false;
      return true;
    }
    // The library's seek failed (a stream without a stated length, a damaged
    // region): start over and decode up to the frame.
    pufPos_ = pufLaenge_ = 0;
    // A failed seek leaves the decoder in an error state that has to be cleared before it decodes
    // again. The reset then rewinds the FILE, so the metadata must be passed once more to reach
    // the first frame.
    FLAC__stream_decoder_flush(dec_);
    if (!FLAC__stream_decoder_reset(dec_) || !FLAC__stream_decoder_process_until_end_of_metadata(dec_)) {
      ende_ = true;
      return false;
    }
    fehler_ = false;
    return ueberspringe(rahmen);
  }

 private:
  // Gives 1 to go on, 0 at the end and -1 on failure. A 1 may come with an empty buffer: the call
  // that meets the end of the stream still returns 1, and the next one returns 0.
  int fuelle() override {
    if (ende_) return 0;
    fehler_ = false;
    pufPos_ = pufLaenge_ = 0;  // one call may bring several frames (after a damaged region)
    gestoert_ = false;
    const bool ok = FLAC__stream_decoder_process_single(dec_);
    const auto zustand = FLAC__stream_decoder_get_state(dec_);
    if (zustand == FLAC__STREAM_DECODER_END_OF_STREAM) ende_ = true;
    if (!ok || zustand == FLAC__STREAM_DECODER_ABORTED || zustand == FLAC__STREAM_DECODER_SEEK_ERROR ||
        zustand == FLAC__STREAM_DECODER_MEMORY_ALLOCATION_ERROR) {
      ende_ = true;
      return -1;
    }
    // A damaged region the library found its way past came as silence at
    // its own place (schreibRueckruf); damage at the very end leaves the
    // stream short.
    if (fehler_ && ende_) return -1;
    // The decoder got past the damage, so the error must not count against a later call.
    fehler_ = false;
    return 1;
  }

  // Decodes and drops frames; the decoder must stand at the start of the stream. For frame 5000
  // with blocks of 4096, the first block goes entirely, then 904 frames of the second, whose
  // remaining 3192 stay in the buffer for the next read.
  bool ueberspringe(int64_t rahmen) {
    int64_t rest = rahmen;
    while (rest > 0) {
      if (pufPos_ < pufLaenge_) {
        const int64_t m = std::min(rest, pufLaenge_ - pufPos_);
        pufPos_ += m;
        rest -= m;
        continue;
      }
      pufPos_ = pufLaenge_ = 0;
      gestoert_ = false;
      if (!FLAC__stream_decoder_process_single(dec_)) return false;
      const auto zustand = FLAC__stream_decoder_get_state(dec_);
      // The end counts as failure only when no samples are left in the buffer; otherwise the loop
      // uses those up first.
      if (zustand == FLAC__STREAM_DECODER_END_OF_STREAM && pufPos_ >= pufLaenge_) {
        ende_ = true;
        return false;
      }
    }
    return true;
  }

  // The stream states no length: count its frames by decoding, then rewind.
  void zaehle() {
    // Makes schreibRueckruf add up block sizes in pufLaenge_ without converting samples or
    // counting silence.
    nurZaehlen_ = true;
    int64_t gezaehlt = 0;
    for (;;) {
      // Cleared for each call, as one call may bring several blocks: two of 4096 add 8192 to the
      // count.
      pufLaenge_ = 0;
      // A decoding failure ends the count, and the frames found so far become the length.
      if (!FLAC__stream_decoder_process_single(dec_)) break;
      gezaehlt += pufLaenge_;
      if (FLAC__stream_decoder_get_state(dec_) == FLAC__STREAM_DECODER_END_OF_STREAM) break;
    }
    nurZaehlen_ = false;
    pufPos_ = pufLaenge_ = 0;
    FLAC__stream_decoder_flush(dec_);
    FLAC__stream_decoder_reset(dec_);
    FLAC__stream_decoder_process_until_end_of_metadata(dec_);  // reports STREAMINFO again
    // Set after the metadata pass, because metaRueckruf has just written the stated 0 back into
    // e_.laenge.
    e_.laenge = gezaehlt;
    ende_ = false;
    fehler_ = false;
  }

  static FLAC__StreamDecoderWriteStatus schreibRueckruf(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                        const FLAC__int32* const puffer[], void* daten) {
    auto* self = static_cast<FlacQuelle*>(daten);
    const int64_t m = frame->header.blocksize;
    if (self->nurZaehlen_) {
      self->pufLaenge_ += m;
      return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }
    const int n = self->e_.kanalzahl;
    const int kanaeleImRahmen = int(frame->header.channels);
    int bits = int(frame->header.bits_per_sample);
    // A depth outside 1 to 32 is replaced by the one from STREAMINFO, as the shift below needs a
    // sensible count.
    if (bits < 1 || bits > 32) bits = self->bits_;
    // Full scale becomes 1.0: at 16 bits the factor is 1/32768, so -32768 gives -1.0 and 16384
    // gives 0.5. The 64-bit shift leaves room for 32-bit samples.
    const double skala = 1.0 / double(int64_t(1) << (bits - 1));
    // Behind what the same call brought already: past a damaged region the
    // library hands out silence for the frames it lost, by the sample
    // numbers in the frame headers, all in one call; a frame whose check
    // sum fails comes as silence too. Both follow a reported error and count
    // as missing (stille_), though they keep the time of what follows.
    const int64_t ab = self->pufLaenge_;
    if (self->gestoert_) self->stille_ += m;
    if (self->puf_.size() != size_t(n)) self->puf_.resize(size_t(n));
    for (int c = 0; c < n; ++c) {
      auto& p = self->puf_[size_t(c)];
      // The buffers only grow, so their size says nothing about how much is valid; pufLaenge_
      // does.
      if (int64_t(p.size()) < ab + m) p.resize(size_t(ab + m));
      float* z = p.data() + ab;
      if (c < kanaeleImRahmen) {
        const FLAC__int32* q = puffer[c];
        for (int64_t i = 0; i < m; ++i) z[i] = float(double(q[i]) * skala);
      } else {
        // The channel count of STREAMINFO holds for the whole stream. A frame with fewer channels
        // is filled up with silence and marked as an error; surplus channels are ignored.
        std::fill(z, z + m, 0.0f);
        self->fehler_ = true;
      }
    }
    self->pufLaenge_ = ab + m;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
  }

  // Runs again after every reset of the decoder, so it has to be repeatable: it overwrites values
  // and adds nothing up. If several comments carry a mask, the last readable one wins.
  static void metaRueckruf(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* md, void* daten) {
    auto* self = static_cast<FlacQuelle*>(daten);
    if (md->type == FLAC__METADATA_TYPE_STREAMINFO) {
      const auto& si = md->data.stream_info;
      self->hatStreaminfo_ = true;
      self->e_.abtastrate = double(si.sample_rate);
      self->e_.kanalzahl = int(si.channels);
      self->e_.bitsProKanal = int(si.bits_per_sample);
      self->bits_ = int(si.bits_per_sample);
      self->e_.laenge = int64_t(si.total_samples);
    } else if (md->type == FLAC__METADATA_TYPE_VORBIS_COMMENT) {
      const auto& vc = md->data.vorbis_comment;
      const std::string& schluessel = maskenSchluessel();
      const size_t sl = schluessel.size();
      for (FLAC__uint32 i = 0; i < vc.num_comments; ++i) {
        const auto& k = vc.comments[i];
        // Also skips a comment that has the key but no value.
        if (k.length <= sl || k.entry == nullptr) continue;
        if (strncasecmp(reinterpret_cast<const char*>(k.entry), schluessel.c_str(), sl) != 0) continue;
        // The copy stops at the comment's stated length and gives strtoul a terminated string.
        const std::string wert(reinterpret_cast<const char*>(k.entry) + sl, k.length - sl);
        char* ende = nullptr;
        // Base 0 takes the notation from the text: "0x3F" and "63" both give 63.
        const unsigned long v = std::strtoul(wert.c_str(), &ende, 0);
        // Text without a leading number is rejected, and so is a value beyond 32 bits, which
        // unsigned long may be able to hold.
        if (ende != wert.c_str() && v <= 0xFFFFFFFFul) {
          self->maske_ = uint32_t(v);
          self->hatMaske_ = true;
        }
      }
    }
  }

  // Only sets flags and lets libFLAC look for the next frame. gestoert_ marks what the current
  // call still delivers as missing; fehler_ is judged by fuelle once the call is over.
  static void fehlerRueckruf(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* daten) {
    auto* self = static_cast<FlacQuelle*>(daten);
    self->fehler_ = true;
    self->gestoert_ = true;
  }

  FLAC__StreamDecoder* dec_ = nullptr;
  bool hatStreaminfo_ = false;
  bool hatMaske_ = false;
  uint32_t maske_ = 0;
  int bits_ = 16;
  bool ende_ = false;
  bool fehler_ = false;
  bool nurZaehlen_ = false;
  bool gestoert_ = false;  // an error came in the current decoding call
};

// Turns float channels into integers and feeds them to the encoder, whose output comes back
// through the three callbacks and goes into datei_. Results count only after beende: destroying
// the object without it frees the encoder and reports nothing.
class FlacZiel final : public Ziel {
 public:
  FlacZiel(const std::string& pfad, const Zielvorgabe& v) : datei_(pfad), kanaele_(v.kanalzahl), bits_(v.bitTiefe) {
    enc_ = FLAC__stream_encoder_new();
    if (!enc_) {
      // The file already exists at this point, and the destructor does not run when a constructor
      // throws, so each failure in here has to clean up by hand.
      datei_.entferne();
      throw Plattformfehler(lok("grund.flacKodiererFehlt"));
    }
    const unsigned rate = unsigned(std::lround(v.abtastrate));
    FLAC__stream_encoder_set_verify(enc_, false);
    FLAC__stream_encoder_set_channels(enc_, unsigned(v.kanalzahl));
    FLAC__stream_encoder_set_bits_per_sample(enc_, unsigned(v.bitTiefe));
    FLAC__stream_encoder_set_sample_rate(enc_, rate);
    // A FLAC frame header can state rates up to 65535 tens of hertz, which is 655350 Hz. Above
    // that libFLAC refuses to start with the subset switched on.
    FLAC__stream_encoder_set_streamable_subset(enc_, rate <= 655350);
    FLAC__stream_encoder_set_compression_level(enc_, 5);
    if (v.laenge > 0) FLAC__stream_encoder_set_total_samples_estimate(enc_, FLAC__uint64(v.laenge));

    // The channel mask is stated only where it differs from what FLAC implies
    // for the channel count.
    if (v.anordnung) {
      if (const auto maske = v.anordnung->kanalmaske(); maske && *maske != flacStandardmaske(v.kanalzahl)) {
        kommentar_ = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
        char text[64];
        // The number is padded to four digits, so 0x3F is written as "0x003F", which metaRueckruf
        // reads back as 63.
        std::snprintf(text, sizeof text, "%s0x%04X", maskenSchluessel().c_str(), unsigned(*maske));
        FLAC__StreamMetadata_VorbisComment_Entry eintrag;
        eintrag.entry = reinterpret_cast<FLAC__byte*>(text);
        eintrag.length = FLAC__uint32(std::strlen(text));
        // The last argument asks for a copy, which is needed because text is gone when this block
        // ends.
        if (kommentar_) FLAC__metadata_object_vorbiscomment_append_comment(kommentar_, eintrag, true);
      }
    }
    // Seek points can only be laid out when the length is known. They lie ten seconds apart, at
    // 44100 Hz every 441000 samples, and the encoder fills in their offsets as it writes.
    if (v.laenge > 0 && rate > 0) {
      sprungtabelle_ = FLAC__metadata_object_new(FLAC__METADATA_TYPE_SEEKTABLE);
      if (sprungtabelle_) {
        FLAC__metadata_object_seektable_template_append_spaced_points_by_samples(sprungtabelle_, rate * 10,
                                                                                FLAC__uint64(v.laenge));
        // A seek table must be in ascending order without repeats; true also removes duplicates.
        FLAC__metadata_object_seektable_template_sort(sprungtabelle_, true);
      }
    }
    std::vector<FLAC__StreamMetadata*> bloecke;
    if (kommentar_) bloecke.push_back(kommentar_);
    if (sprungtabelle_) bloecke.push_back(sprungtabelle_);
    // The encoder keeps pointers to these blocks and does not copy them, so they are members and
    // live until the encoder is gone.
    if (!bloecke.empty()) FLAC__stream_encoder_set_metadata(enc_, bloecke.data(), unsigned(bloecke.size()));

    // The init already writes the stream header through the callbacks, so a full disk can show up
    // here, and datei_ must be ready before it.
    const auto st = FLAC__stream_encoder_init_stream(enc_, &FlacZiel::schreibRueckruf, &FlacZiel::springRueckruf,
                                                     &FlacZiel::stelleRueckruf, nullptr, this);
    if (st != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
      aufraeumen();
      datei_.entferne();
      throw Plattformfehler(lok("grund.flacKodiererLehntAb", int(st)));
    }
    ganz_.resize(size_t(kanaele_));
    zeiger_.resize(size_t(kanaele_));
  }

  ~FlacZiel() override { aufraeumen(); }

  // Converts in pieces to keep the integer buffers small: 10000 frames go in as 4096, 4096 and
  // 1808. The encoder gathers them into its own blocks, so the piece size does not shape the
  // stream.
  void schreibe(const float* const* kanaele, int64_t anzahl) override {
    constexpr int64_t stueck = 4096;
    for (int64_t ab = 0; ab < anzahl; ab += stueck) {
      const int64_t m = std::min(stueck, anzahl - ab);
      for (int c = 0; c < kanaele_; ++c) {
        auto& g = ganz_[size_t(c)];
        // Grown straight to the full piece size, so a short first piece does not lead to a second
        // allocation.
        if (int64_t(g.size()) < m) g.resize(size_t(stueck));
        const float* q = kanaele[c] + ab;
        for (int64_t i = 0; i < m; ++i) g[size_t(i)] = zuGanzzahl(q[i], bits_);
        zeiger_[size_t(c)] = g.data();
      }
      if (!FLAC__stream_encoder_process(enc_, zeiger_.data(), unsigned(m))) throw fehler();
    }
  }

  void beende() override {
    // Finishing encodes the last block and then jumps back to rewrite STREAMINFO and the seek
    // table, so the file must stay open until it returns.
    const bool ok = FLAC__stream_encoder_finish(enc_);
    const auto zustand = FLAC__stream_encoder_get_state(enc_);
    // Comes before the encoder's own result is judged, so that a full disk is reported by its
    // cause and not as a general encoder error.
    datei_.schliesse();  // throws the kept I/O error
    if (!ok && zustand != FLAC__STREAM_ENCODER_UNINITIALIZED)
      throw Plattformfehler(lok("grund.flacKodierer", int(zustand)));
  }

 private:
  Plattformfehler fehler() const {
    // When a callback fails, the encoder only knows that writing failed; the file knows why, so
    // its error goes first.
    if (datei_.hatFehler()) return Plattformfehler(datei_.fehlerText());
    return Plattformfehler(lok("grund.flacKodierer", int(FLAC__stream_encoder_get_state(enc_))));
  }

  // Can run more than once, as the pointers are cleared. The encoder goes first because it still
  // refers to the two metadata blocks.
  void aufraeumen() {
    if (enc_) FLAC__stream_encoder_delete(enc_);
    enc_ = nullptr;
    if (kommentar_) FLAC__metadata_object_delete(kommentar_);
    if (sprungtabelle_) FLAC__metadata_object_delete(sprungtabelle_);
    kommentar_ = sprungtabelle_ = nullptr;
  }

  static FLAC__StreamEncoderWriteStatus schreibRueckruf(const FLAC__StreamEncoder*, const FLAC__byte puffer[],
                                                        size_t bytes, uint32_t, uint32_t, void* daten) {
    auto* self = static_cast<FlacZiel*>(daten);
    return self->datei_.schreibe(puffer, bytes) ? FLAC__STREAM_ENCODER_WRITE_STATUS_OK
                                                : FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
  }
  // Used when the finished header is rewritten. The jump flushes the buffer, so an earlier write
  // error can surface here.
  static FLAC__StreamEncoderSeekStatus springRueckruf(const FLAC__StreamEncoder*, FLAC__uint64 pos, void* daten) {
    auto* self = static_cast<FlacZiel*>(daten);
    return self->datei_.springe(int64_t(pos)) ? FLAC__STREAM_ENCODER_SEEK_STATUS_OK
                                              : FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
  }
  static FLAC__StreamEncoderTellStatus stelleRueckruf(const FLAC__StreamEncoder*, FLAC__uint64* pos, void* daten) {
    *pos = FLAC__uint64(static_cast<FlacZiel*>(daten)->datei_.position());
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
  }

  // Members are destroyed after the destructor's body, so the encoder is gone before the file its
  // callbacks write to.
  Ausgabedatei datei_;
  int kanaele_;
  int bits_;
  FLAC__StreamEncoder* enc_ = nullptr;
  FLAC__StreamMetadata* kommentar_ = nullptr;
  FLAC__StreamMetadata* sprungtabelle_ = nullptr;
  std::vector<std::vector<FLAC__int32>> ganz_;
  std::vector<const FLAC__int32*> zeiger_;
};

}  // namespace

std::unique_ptr<Quelle> oeffneFlac(Deskriptor datei, std::string* grund) {
  return oeffneAls<FlacQuelle>(std::move(datei), grund);
}

// Never returns null: a failed creation arrives as an exception from the constructor.
std::unique_ptr<Ziel> erzeugeFlac(const std::string& pfad, const Zielvorgabe& vorgabe) {
  return std::make_unique<FlacZiel>(pfad, vorgabe);
}

}  // namespace Tondatei::detail
