/*
 * Limits peaks frame by frame, with all state carried over between calls. verarbeite() and leere()
 * both go through speise(), which has each frame placed in eingang_ and calls schiebe() on it.
 * That delays the frame, derives one gain from the window ahead and writes the result to aus_,
 * which is handed out when full and at the end of each call.
 */
#include "ConverterKern/umrechnung/Begrenzer.h"

#include <algorithm>
#include <cmath>

const float Begrenzer::hoechsteDaempfung = static_cast<float>(std::pow(10.0, -3.0 / 20.0));

// At 44100 Hz, 66.15 rounds up to a window of 67 frames and a delay of 66. The minima start at 1,
// so their sum must start at fenster_.
Begrenzer::Begrenzer(int kanaele, double abtastrate, int block)
    : kanaele_(std::max(0, kanaele)),
      fenster_(std::max(2, static_cast<int>(std::ceil(abtastrate * 0.0015)))),
      rueckkehr_(1.0 - std::exp(-1.0 / (abtastrate * 0.08))),
      block_(std::max(1, block)) {
  ton_.assign(static_cast<size_t>(fenster_ - 1) * kanaele_, 0.0f);
  eingang_.assign(kanaele_, 0.0f);
  verzoegert_.assign(kanaele_, 0.0f);
  schlangeWert_.assign(fenster_ + 1, 1.0f);
  schlangeZeit_.assign(fenster_ + 1, 0);
  minima_.assign(fenster_, 1.0f);
  minimaSumme_ = fenster_;
  aus_.assign(static_cast<size_t>(kanaele_) * block_, 0.0f);
}

bool Begrenzer::schiebe(int gefuellt) {
  // Gain the new frame needs.
  float p = 0.0f;
  for (int k = 0; k < kanaele_; ++k) p = std::max(p, std::fabs(eingang_[k]));
  // A peak of 1.998 needs gain 0.5; silence takes the 1.0 branch and avoids dividing by zero.
  const float c = p > decke ? decke / p : 1.0f;

  // Delay line: the oldest frame leaves, the new one takes its row.
  if (fenster_ > 1) {
    float* zeile = ton_.data() + static_cast<size_t>(tonKopf_) * kanaele_;
    for (int k = 0; k < kanaele_; ++k) {
      verzoegert_[k] = zeile[k];
      zeile[k] = eingang_[k];
    }
    tonKopf_ = (tonKopf_ + 1) % (fenster_ - 1);
  }

  // Sliding minimum of the needed gain over the window (monotonic queue).
  const int kap = fenster_ + 1;
  while (schlangeLaenge_ > 0) {
    const int hinten = (schlangeAnfang_ + schlangeLaenge_ - 1) % kap;
    // An older entry with an equal or larger gain can never be the minimum again, since the new
    // one outlives it. Gains therefore rise from front to back and the front is the minimum.
    if (schlangeWert_[hinten] >= c) {
      --schlangeLaenge_;
    } else {
      break;
    }
  }
  {
    const int neu = (schlangeAnfang_ + schlangeLaenge_) % kap;
    schlangeWert_[neu] = c;
    schlangeZeit_[neu] = zeit_;
    ++schlangeLaenge_;
  }
  // One check is enough: times in the queue are distinct and the window moves one frame per call.
  if (schlangeZeit_[schlangeAnfang_] <= zeit_ - fenster_) {
    schlangeAnfang_ = (schlangeAnfang_ + 1) % kap;
    --schlangeLaenge_;
  }
  const float m = schlangeWert_[schlangeAnfang_];

  ++zeit_;
  // The first fenster_ - 1 calls only fill the delay line.
  if (zeit_ < fenster_) return false;

  // Moving average of the minima, kept as a running sum; reset to exact
  // whenever the window is clear so rounding error cannot build up.
  const float o = minima_[minimaKopf_];
  if (o < 1.0f) --minimaUnterEins_;
  if (m < 1.0f) ++minimaUnterEins_;
  minimaSumme_ += static_cast<double>(m) - static_cast<double>(o);
  minima_[minimaKopf_] = m;
  minimaKopf_ = (minimaKopf_ + 1) % fenster_;
  float a;
  if (minimaUnterEins_ > 0) {
    a = static_cast<float>(minimaSumme_ / fenster_);
  } else {
    a = 1.0f;
    minimaSumme_ = fenster_;
  }

  // Envelope: release towards 1, immediate attack.
  huelle_ = huelle_ + (1.0 - huelle_) * rueckkehr_;
  // Snapping to exactly 1 lets the comparison below pass samples through unchanged.
  if (1.0 - huelle_ < 1e-7) huelle_ = 1.0;
  if (a < huelle_) huelle_ = a;
  if (huelle_ < 0.9989) ++begrenzt_;

  for (int k = 0; k < kanaele_; ++k) {
    float s = huelle_ == 1.0 ? verzoegert_[k] : static_cast<float>(huelle_ * static_cast<double>(verzoegert_[k]));
    if (s > decke) {
      s = decke;
      ++gekappt_;
    } else if (s < -decke) {
      s = -decke;
      ++gekappt_;
    }
    aus_[gefuellt + static_cast<size_t>(k) * block_] = s;
  }
  return true;
}

// aus_ is reused for the next block, so the callback must consume it before returning.
template <class Fuellen>
void Begrenzer::speise(int64_t anzahl, Fuellen&& fuellen, const Ausgabe& ausgabe) {
  int f = 0;
  for (int64_t i = 0; i < anzahl; ++i) {
    fuellen(i);
    if (schiebe(f)) ++f;
    if (f == block_) {
      if (ausgabe) ausgabe(aus_.data(), block_, block_);
      if (i == anzahl - 1) return;
      f = 0;
    }
  }
  if (f > 0 && ausgabe) ausgabe(aus_.data(), block_, f);
}

void Begrenzer::verarbeite(const float* samples, int64_t kanalabstand, int64_t ab, int64_t anzahl, float mal,
                           const Ausgabe& ausgabe) {
  if (anzahl <= 0) return;
  speise(
      anzahl,
      [&](int64_t i) {
        for (int k = 0; k < kanaele_; ++k) eingang_[k] = mal * samples[ab + k * kanalabstand + i];
      },
      ausgabe);
}

// With fenster_ - 1 silent frames, the output count equals the frames fed; with none fed, nothing
// comes out.
void Begrenzer::leere(const Ausgabe& ausgabe) {
  if (fenster_ <= 1) return;
  speise(
      fenster_ - 1, [&](int64_t) { std::fill(eingang_.begin(), eingang_.end(), 0.0f); }, ausgabe);
}
