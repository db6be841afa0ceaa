#pragma once
// Begrenzer: look-ahead limiter that keeps converted audio below full scale.
//
// The signal is delayed by a window of about 1.5 ms. For every frame the gain
// it needs (ceiling / peak) goes into a sliding minimum over the window; the
// minima are smoothed with a moving average over the same window and the gain
// envelope attacks at once and recovers with an 80 ms release. The gain thus
// starts falling before a peak arrives. One gain applies to all channels of a
// frame; whatever still exceeds the ceiling is clipped and counted.
//
// One limiter serves one pass over one signal: construct, feed with
// verarbeite() any number of times, then leere() once. Output is handed out
// in blocks through a callback. Not thread-safe.

#include <cstdint>
#include <functional>
#include <vector>

class Begrenzer {
 public:
  // Output callback: the output block (channel c at c * kanalabstand), the
  // channel stride (= block) and the frame count. May throw; the error
  // reaches the caller of verarbeite()/leere().
  using Ausgabe = std::function<void(const float* block, int kanalabstand, int anzahl)>;

  // Ceiling of the output.
  static constexpr float decke = 0.999f;
  // Largest fixed attenuation (dB) the conversion applies before limiting.
  static constexpr float hoechsteDaempfungDB = 3.0f;
  // That attenuation as a gain factor, 10^(-3/20) ~ 0.70795.
  static const float hoechsteDaempfung;

  Begrenzer(int kanaele, double abtastrate, int block);

  // Delay in frames between a frame going in and the same frame coming out.
  int verzoegerung() const { return fenster_ - 1; }
  int fenster() const { return fenster_; }
  int kanaele() const { return kanaele_; }
  int block() const { return block_; }

  // Feeds `anzahl` frames; channel k of frame i is
  // samples[ab + k * kanalabstand + i], multiplied by `mal` before limiting.
  // Every full output block and, at the end, the partial block is handed to
  // `ausgabe`.
  void verarbeite(const float* samples, int64_t kanalabstand, int64_t ab, int64_t anzahl, float mal,
                  const Ausgabe& ausgabe);
  // Pushes the look-ahead out with silence, so every frame fed has come out.
  void leere(const Ausgabe& ausgabe);

  // Output frames whose gain envelope was below 0.9989.
  int64_t begrenzt() const { return begrenzt_; }
  // Samples clipped to +-0.999.
  int64_t gekappt() const { return gekappt_; }
  // The current gain envelope (1 when idle).
  double huelle() const { return huelle_; }

 private:
  bool schiebe(int gefuellt);
  template <class Fuellen>
  void speise(int64_t anzahl, Fuellen&& fuellen, const Ausgabe& ausgabe);

  int64_t begrenzt_ = 0;
  int64_t gekappt_ = 0;
  int kanaele_;
  int fenster_;
  double rueckkehr_;
  std::vector<float> ton_;
  int tonKopf_ = 0;
  std::vector<float> eingang_;
  std::vector<float> verzoegert_;
  std::vector<float> schlangeWert_;
  std::vector<int64_t> schlangeZeit_;
  int schlangeAnfang_ = 0;
  int schlangeLaenge_ = 0;
  std::vector<float> minima_;
  int minimaKopf_ = 0;
  double minimaSumme_;
  int minimaUnterEins_ = 0;
  double huelle_ = 1.0;
  int64_t zeit_ = 0;
  std::vector<float> aus_;
  int block_;
};
