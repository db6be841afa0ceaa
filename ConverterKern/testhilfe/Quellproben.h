#pragma once
// Sources of every kind a decision meets, small and quick to read: each
// format (FLAC tagged as an album track and untagged, FLAC that states no
// length, WAV with INFO tags, AIFF, AIFF-C, ALAC with tags and AAC in M4A,
// MP3 with ID3 tags or carrying the provenance marker), long files that are
// measured at several points, and damaged ones (cut off, zeroed in the
// middle, not audio, silent, too many channels). Written with our own writer where it writes the
// format, else with sox and ffmpeg: a test using them needs both
// (TESTHILFE_BRAUCHT_WERKZEUGE("sox", "ffmpeg")).
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "ConverterKern/audio/Tondatei.h"
#include "ConverterKern/testhilfe/TonTestHilfe.h"
#include "Etiketten/Metadaten.h"

namespace quellproben {

struct Quellprobe {
  std::string was;   // what it stands for
  std::string pfad;
};

namespace detail {

// `sekunden` of a tone at `hz` with two overtones, 8 kHz.
inline void ton(const std::string& pfad, double hz, double sekunden, int kanaele = 1, double pegel = 0.4) {
  constexpr double rate = 8000;
  const auto rahmen = static_cast<size_t>(rate * sekunden);
  std::vector<float> k(rahmen);
  for (size_t i = 0; i < rahmen; ++i) {
    const double t = double(i) / rate;
    k[i] = static_cast<float>(pegel * (0.6 * std::sin(2 * M_PI * hz * t) + 0.3 * std::sin(4 * M_PI * hz * t) +
                                       0.1 * std::sin(6 * M_PI * hz * t)));
  }
  const auto format = Tondatei::formatVon(Tondatei::endungVon(pfad));
  Tondatei::schreibe(Tondatei::Inhalt(std::vector<std::vector<float>>(size_t(kanaele), k), rate,
                                      format.value_or(Tondatei::Format::flac), 16),
                     pfad);
}

inline void laufe(const std::string& befehl) {
  if (tontest::fuehreAus(befehl) != 0) throw std::runtime_error("fehlgeschlagen: " + befehl);
}

inline std::string ffmpeg(const std::string& von, const std::string& nach, const std::string& optionen) {
  laufe("ffmpeg -v error -y -i " + tontest::zitiere(von) + " " + optionen + " " + tontest::zitiere(nach));
  return nach;
}

inline void kuerze(const std::string& pfad, double anteil) {
  std::filesystem::resize_file(pfad, static_cast<uintmax_t>(double(std::filesystem::file_size(pfad)) * anteil));
}

}  // namespace detail

// All of them, in `ordner` (which exists); the long ones (which take a few
// seconds to write) only with `lange`.
inline std::vector<Quellprobe> alle(const std::string& ordner, bool lange = true) {
  using detail::ffmpeg;
  using detail::ton;
  const auto in = [&](const std::string& name) { return ordner + "/" + name; };
  std::vector<Quellprobe> aus;

  ton(in("Album.flac"), 440.6, 4, 2);
  Metadaten::setzeEtiketten(std::map<std::string, std::string>{{"ALBUM", " Reise "}, {"ARTIST", "Anna"},
                                                               {"TITLE", "Erstes"}, {"TRACKNUMBER", "1"}},
                            in("Album.flac"));
  aus.push_back({"FLAC mit Albumetiketten", in("Album.flac")});
  ton(in("Einzeln.flac"), 445, 4);
  aus.push_back({"FLAC ohne Etiketten", in("Einzeln.flac")});

  // STREAMINFO states neither a total nor an MD5: the length is counted.
  ton(in("OhneLaenge.flac"), 441, 4);
  {
    std::vector<uint8_t> b = tontest::liesBytes(in("OhneLaenge.flac"));
    b[8 + 13] &= 0xF0;
    for (size_t i = 14; i < 34; ++i) b[8 + i] = 0;
    tontest::schreibeBytes(in("OhneLaenge.flac"), b);
  }
  aus.push_back({"FLAC ohne angegebene Länge", in("OhneLaenge.flac")});

  ton(in("roh.wav"), 439, 4, 2);
  ffmpeg(in("roh.wav"), in("Info.wav"), "-metadata title=Wavtitel -metadata artist=W -metadata album=Platte -c copy");
  aus.push_back({"WAV mit INFO-Etiketten", in("Info.wav")});
  ton(in("Ton.aiff"), 441, 4, 2);
  aus.push_back({"AIFF", in("Ton.aiff")});
  detail::laufe("sox " + tontest::zitiere(in("roh.wav")) + " -e signed " + tontest::zitiere(in("Ton.aifc")));
  aus.push_back({"AIFF-C", in("Ton.aifc")});

  ton(in("roh.m4a"), 438, 4, 2);
  ffmpeg(in("roh.m4a"), in("Alac.m4a"), "-metadata album=Platte -metadata artist=Y -metadata track=2 -c copy");
  aus.push_back({"ALAC mit Etiketten", in("Alac.m4a")});
  ffmpeg(in("roh.wav"), in("Aac.m4a"), "-c:a aac -b:a 64k");
  aus.push_back({"AAC", in("Aac.m4a")});
  ffmpeg(in("roh.wav"), in("Ton.mp3"), "-c:a libmp3lame -b:a 64k -metadata album=Platte -metadata artist=X");
  aus.push_back({"MP3 mit ID3-Etiketten", in("Ton.mp3")});
  ffmpeg(in("roh.wav"), in("Umgestimmt.mp3"),
         "-c:a libmp3lame -b:a 64k -metadata " + tontest::zitiere("QUENLAR_UMGESTIMMT=von=440.0;auf=432.0"));
  aus.push_back({"MP3 mit Herkunftsmarke", in("Umgestimmt.mp3")});
  std::filesystem::remove(in("roh.wav"));
  std::filesystem::remove(in("roh.m4a"));

  // Longer than ten minutes: measured at five points.
  if (lange) {
    ton(in("Lang.flac"), 442, 601);
    aus.push_back({"FLAC über zehn Minuten", in("Lang.flac")});
    ffmpeg(in("Lang.flac"), in("Lang.mp3"), "-c:a libmp3lame -b:a 16k");
    aus.push_back({"MP3 über zehn Minuten", in("Lang.mp3")});
    ffmpeg(in("Lang.flac"), in("Lang.m4a"), "-c:a aac -aac_coder fast -b:a 16k");
    aus.push_back({"AAC über zehn Minuten", in("Lang.m4a")});
  }

  ton(in("Abgeschnitten.flac"), 440, 4);
  detail::kuerze(in("Abgeschnitten.flac"), 0.5);
  aus.push_back({"FLAC abgeschnitten", in("Abgeschnitten.flac")});
  // A stretch in the middle zeroed: the decoder finds its way past it.
  ton(in("Loch.flac"), 440, 8);
  {
    std::vector<uint8_t> b = tontest::liesBytes(in("Loch.flac"));
    std::fill(b.begin() + std::ptrdiff_t(b.size() / 2), b.begin() + std::ptrdiff_t(b.size() / 2 + 2048), 0);
    tontest::schreibeBytes(in("Loch.flac"), b);
  }
  aus.push_back({"FLAC mit zerstörter Mitte", in("Loch.flac")});
  std::filesystem::copy_file(in("Ton.mp3"), in("Abgeschnitten.mp3"));
  detail::kuerze(in("Abgeschnitten.mp3"), 0.5);
  aus.push_back({"MP3 abgeschnitten", in("Abgeschnitten.mp3")});
  {
    std::ofstream o(in("KeinTon.m4a"), std::ios::binary);
    for (int i = 0; i < 4096; ++i) o.put(static_cast<char>((i * 7919) & 0xFF));
  }
  aus.push_back({"M4A ohne Ton", in("KeinTon.m4a")});
  ton(in("Still.flac"), 440, 2, 1, 0.0);
  aus.push_back({"FLAC still", in("Still.flac")});
  detail::laufe("sox -q -n -r 8000 -b 16 -c 10 " + tontest::zitiere(in("Zehn.wav")) + " synth 0.5 sine 440");
  aus.push_back({"WAV mit zehn Kanälen", in("Zehn.wav")});
  return aus;
}

}  // namespace quellproben
