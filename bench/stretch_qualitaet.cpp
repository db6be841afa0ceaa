// Quality of the pitch shift at one sample rate, through the in-memory
// conversion (Umrechnung::rechne, the same stretcher and alignment as a file
// conversion):
//
//   stretch-qualitaet RATE [FAKTOR]      (default factor 432/440)
//
// Prints one line of figures:
//   rate, THD+N of a 440 Hz sine (dB, the residual after fitting the shifted
//   sine, against the sine), the largest spurious peak of its spectrum (dB
//   below the fundamental, outside +-30 Hz of it), the amplitude wobble (dB,
//   spread of the envelope over 50 ms pieces), transients (clicks every
//   250 ms: the largest second peak in a click's period, dB below the click),
//   the channel correlation of a panned chord (source and result), and the
//   start and end of a tone burst against the source's (ms, positive = late),
//   the largest difference of a result's length from its source's (frames),
//   and the CPU seconds.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <random>
#include <vector>

#include "ConverterKern/audio/Tondatei.h"
#include "ConverterKern/umrechnung/Umrechnung.h"
#include "TNFFT/TNFFT.h"
#include "bench/Bankzeit.h"

namespace {

double db(double v) { return 20.0 * std::log10(std::max(v, 1e-12)); }

std::vector<std::vector<float>> umgerechnet(std::vector<std::vector<float>> kanaele, double rate, double faktor,
                                            long* laengeDifferenz) {
  const size_t L = kanaele.front().size();
  Tondatei::Inhalt inhalt(std::move(kanaele), rate, Tondatei::Format::flac, 24);
  Umrechnung::Ergebnis e = Umrechnung::rechne(inhalt, faktor);
  *laengeDifferenz = std::max(*laengeDifferenz, std::labs(static_cast<long>(e.kanaele.front().size()) - static_cast<long>(L)));
  return std::move(e.kanaele);
}

// Least-squares fit of a + b sin + c cos at `hz` over x[von, bis); returns
// the residual's RMS over the fitted sine's RMS.
double restAnteil(const std::vector<float>& x, size_t von, size_t bis, double hz, double rate,
                  std::vector<float>* rest) {
  double s[3][3] = {}, r[3] = {};
  for (size_t i = von; i < bis; ++i) {
    const double w = 2 * M_PI * hz * static_cast<double>(i) / rate;
    const double b[3] = {1.0, std::sin(w), std::cos(w)};
    for (int p = 0; p < 3; ++p) {
      r[p] += b[p] * x[i];
      for (int q = 0; q < 3; ++q) s[p][q] += b[p] * b[q];
    }
  }
  // Gaussian elimination of the 3x3 system.
  for (int p = 0; p < 3; ++p) {
    for (int q = p + 1; q < 3; ++q) {
      const double f = s[q][p] / s[p][p];
      for (int k = 0; k < 3; ++k) s[q][k] -= f * s[p][k];
      r[q] -= f * r[p];
    }
  }
  double k[3];
  for (int p = 2; p >= 0; --p) {
    double v = r[p];
    for (int q = p + 1; q < 3; ++q) v -= s[p][q] * k[q];
    k[p] = v / s[p][p];
  }
  double e = 0;
  rest->assign(bis - von, 0.0f);
  for (size_t i = von; i < bis; ++i) {
    const double w = 2 * M_PI * hz * static_cast<double>(i) / rate;
    const double d = x[i] - (k[0] + k[1] * std::sin(w) + k[2] * std::cos(w));
    (*rest)[i - von] = static_cast<float>(d);
    e += d * d;
  }
  const double sinusRms = std::sqrt((k[1] * k[1] + k[2] * k[2]) / 2.0);
  return std::sqrt(e / static_cast<double>(bis - von)) / sinusRms;
}

// Largest peak of the Blackman-Harris spectrum of x[von, von + n) outside
// +-30 Hz of `hz`, in dB against the peak at `hz`.
double groessterStoerer(const std::vector<float>& x, size_t von, uint32_t n, double hz, double rate) {
  TNFFT* fft = tn_fft_create(n);
  std::vector<float> f(n), re(n / 2), im(n / 2);
  for (uint32_t i = 0; i < n; ++i) {
    const double t = 2 * M_PI * i / (n - 1);
    const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
    f[i] = static_cast<float>(w * x[von + i]);
  }
  tn_fft_forward(fft, f.data(), re.data(), im.data());
  tn_fft_destroy(fft);
  double grund = 0, stoerer = 0;
  for (uint32_t k = 1; k < n / 2; ++k) {
    const double hzK = k * rate / n;
    const double m = std::hypot(re[k], im[k]);
    if (std::fabs(hzK - hz) <= 30.0)
      grund = std::max(grund, m);
    else if (hzK > 20.0)
      stoerer = std::max(stoerer, m);
  }
  return db(stoerer / grund);
}

// Spread (max - min, dB) of the RMS over 50 ms pieces of x[von, bis).
double wackeln(const std::vector<float>& x, size_t von, size_t bis, double rate) {
  const size_t stueck = static_cast<size_t>(0.05 * rate);
  double lo = 1e9, hi = 0;
  for (size_t a = von; a + stueck <= bis; a += stueck) {
    double e = 0;
    for (size_t i = a; i < a + stueck; ++i) e += static_cast<double>(x[i]) * x[i];
    const double r = std::sqrt(e / stueck);
    lo = std::min(lo, r);
    hi = std::max(hi, r);
  }
  return db(hi / lo);
}

double korrelation(const std::vector<float>& a, const std::vector<float>& b, size_t von, size_t bis) {
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = von; i < bis; ++i) {
    ab += static_cast<double>(a[i]) * b[i];
    aa += static_cast<double>(a[i]) * a[i];
    bb += static_cast<double>(b[i]) * b[i];
  }
  return ab / std::sqrt(aa * bb);
}

// Envelope: the largest |x| over a window of w frames around each frame.
std::vector<float> huelle(const std::vector<float>& x, size_t w) {
  std::vector<float> h(x.size(), 0.0f);
  for (size_t i = 0; i < x.size(); ++i) {
    const size_t a = i >= w ? i - w : 0, b = std::min(x.size(), i + w + 1);
    float m = 0;
    for (size_t k = a; k < b; ++k) m = std::max(m, std::fabs(x[k]));
    h[i] = m;
  }
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "Aufruf: %s RATE [FAKTOR]\n", argv[0]);
    return 2;
  }
  const double rate = std::strtod(argv[1], nullptr);
  const double faktor = argc > 2 ? std::strtod(argv[2], nullptr) : 432.0 / 440.0;
  // The engine gets the factor in single precision.
  const double ziel = 440.0 * static_cast<double>(static_cast<float>(faktor));
  try {
    const double c0 = cpuSekunden();
    long laenge = 0;

    // 1. A 440 Hz sine, 6 s: THD+N, spurious peak and wobble over the
    //    middle 4 s.
    const size_t L = static_cast<size_t>(6 * rate);
    std::vector<float> sinus(L);
    for (size_t i = 0; i < L; ++i) sinus[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440.0 * i / rate));
    const std::vector<float> y = umgerechnet({sinus}, rate, faktor, &laenge).front();
    const size_t von = static_cast<size_t>(1 * rate), bis = static_cast<size_t>(5 * rate);
    std::vector<float> rest;
    const double thdn = db(restAnteil(y, von, bis, ziel, rate, &rest));
    uint32_t n = 1;
    while (2 * n <= bis - von) n *= 2;
    const double stoerer = groessterStoerer(y, von, n, ziel, rate);
    const double wobble = wackeln(y, von, bis, rate);

    // 2. Clicks (2 ms decaying bursts of noise) every 250 ms over 4 s: the
    //    largest second peak of the envelope in each period, more than 8 ms
    //    away from the period's largest.
    const size_t Lk = static_cast<size_t>(4 * rate), periode = static_cast<size_t>(0.25 * rate);
    std::vector<float> klicks(Lk, 0.0f);
    std::mt19937 zufall(7);
    std::uniform_real_distribution<float> gleich(-1.0f, 1.0f);
    const size_t klickLang = static_cast<size_t>(0.002 * rate);
    for (size_t a = periode / 2; a + klickLang < Lk; a += periode)
      for (size_t i = 0; i < klickLang; ++i)
        klicks[a + i] = 0.8f * gleich(zufall) * static_cast<float>(std::exp(-3.0 * i / klickLang));
    const std::vector<float> yk = umgerechnet({klicks}, rate, faktor, &laenge).front();
    const std::vector<float> hk = huelle(yk, static_cast<size_t>(0.001 * rate));
    double echo = -200;
    for (size_t a = periode; a + periode <= Lk - periode; a += periode) {
      size_t spitze = a;
      for (size_t i = a; i < a + periode; ++i)
        if (hk[i] > hk[spitze]) spitze = i;
      const size_t abstand = static_cast<size_t>(0.008 * rate);
      float zweite = 0;
      for (size_t i = a; i < a + periode; ++i)
        if ((i + abstand < spitze || i > spitze + abstand)) zweite = std::max(zweite, hk[i]);
      echo = std::max(echo, db(zweite / hk[spitze]));
    }

    // 3. A chord (220, 277.18, 329.63 Hz with harmonics) panned left, with a
    //    little independent noise per channel: correlation of the channels.
    const size_t Ls = static_cast<size_t>(4 * rate);
    std::vector<float> links(Ls), rechts(Ls);
    std::normal_distribution<float> rauschen(0.0f, 0.01f);
    for (size_t i = 0; i < Ls; ++i) {
      double s = 0;
      for (double f0 : {220.0, 277.18, 329.63})
        for (int h = 1; h <= 6; ++h)
          if (f0 * h < 0.45 * rate) s += 0.08 / h * std::sin(2 * M_PI * f0 * h * i / rate + h);
      links[i] = static_cast<float>(s) + rauschen(zufall);
      rechts[i] = static_cast<float>(0.6 * s) + rauschen(zufall);
    }
    const double korrVorher = korrelation(links, rechts, static_cast<size_t>(rate / 2), Ls - static_cast<size_t>(rate / 2));
    const std::vector<std::vector<float>> ys = umgerechnet({links, rechts}, rate, faktor, &laenge);
    const double korrNachher = korrelation(ys[0], ys[1], static_cast<size_t>(rate / 2), Ls - static_cast<size_t>(rate / 2));

    // 4. A burst: silence, 2 s of a 440 Hz tone starting and ending abruptly,
    //    silence; where the result's envelope crosses half its level.
    const size_t Lb = static_cast<size_t>(3 * rate), ein = static_cast<size_t>(0.5 * rate),
                 aus = static_cast<size_t>(2.5 * rate);
    std::vector<float> stoss(Lb, 0.0f);
    for (size_t i = ein; i < aus; ++i) stoss[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440.0 * (i - ein) / rate));
    const std::vector<float> yb = umgerechnet({stoss}, rate, faktor, &laenge).front();
    const std::vector<float> hb = huelle(yb, static_cast<size_t>(rate / 400));
    const float halb = 0.25f;
    size_t anfang = 0, ende = Lb;
    while (anfang < Lb && hb[anfang] < halb) ++anfang;
    while (ende > 0 && hb[ende - 1] < halb) --ende;
    const double anfangMs = (static_cast<double>(anfang) - static_cast<double>(ein) + rate / 400) / rate * 1000.0;
    const double endeMs = (static_cast<double>(ende) - static_cast<double>(aus) - rate / 400) / rate * 1000.0;

    std::printf("%.0f %.1f %.1f %.2f %.1f %.4f %.4f %.1f %.1f %ld %.2f\n", rate, thdn, stoerer, wobble, echo,
                korrVorher, korrNachher, anfangMs, endeMs, laenge, cpuSekunden() - c0);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "✘ %s\n", e.what());
    return 1;
  }
  return 0;
}
