/*
 * Draws a burst of confetti whose strips have no stored motion: every frame computes position,
 * spin and opacity afresh from the strip's fixed start values and the seconds elapsed. Showing the
 * view or allowing it to run leads through beginne(), which notes the start time, to melde(),
 * which registers schritt() with the clock. Each step requests a repaint, and paintEvent() asks
 * zeit() which moment to draw, if any.
 */
#include "QuenlarConverter/fenster/feier/Konfetti.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "QuenlarConverter/fenster/bausteine/Fensterfarben.h"
#include "QuenlarConverter/fenster/bausteine/Vorlage.h"
#include "TovraneCore/Stil/Erscheinung.h"

namespace {

// A linear congruential generator with Knuth's MMIX constants; each draw
// gives the top 53 bits of the new state as a double in [0, 1).
class Wuerfel {
 public:
  double zieh() {
    zustand_ = zustand_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(zustand_ >> 11) / 9007199254740992.0;  // 2^53
  }
  double aus(double lo, double hi) { return lo + zieh() * (hi - lo); }

 private:
  // The fixed start state makes the sequence repeatable; the multiplication in zieh() wraps modulo
  // 2^64, as unsigned arithmetic does.
  std::uint64_t zustand_ = 0xFD9D6906CDB16370ULL;
};

std::vector<Konfetti::Teilchen> wirf() {
  Wuerfel w;
  std::vector<Konfetti::Teilchen> liste;
  liste.reserve(90);
  for (int i = 0; i < 90; ++i) {
    Konfetti::Teilchen t{};
    // The six draws share one generator, so adding, removing or reordering one changes the look of
    // the whole burst.
    t.x = w.aus(0.2, 0.8);
    t.vx = w.aus(-0.45, 0.45);
    t.vy = w.aus(-1.25, -0.55);
    t.drehung = w.aus(0, 6.28);
    // The cast cuts off the fraction: a draw of 0.5 gives 2.5 and so colour 2; 5 itself is not
    // reached.
    t.farbe = static_cast<int>(w.aus(0, 5));
    t.groesse = w.aus(5, 9);
    liste.push_back(t);
  }
  return liste;
}

}  // namespace

const std::vector<Konfetti::Teilchen>& Konfetti::teilchen() {
  static const std::vector<Teilchen> liste = wirf();
  return liste;
}

double Konfetti::deckkraft(double t) {
  if (t < ausblendenAb) return 1;
  // At 2.7 s this gives 0.5; the lower bound keeps later times from going negative.
  return std::max(0.0, 1 - (t - ausblendenAb));
}

Konfetti::Konfetti(bool laeuft, QWidget* eltern) : QWidget(eltern), laeuft_(laeuft) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
}

Konfetti::~Konfetti() { meldeAb(); }

void Konfetti::setzeLaeuft(bool laeuft) {
  laeuft_ = laeuft;
  if (laeuft_) {
    beginne();
  } else {
    meldeAb();
  }
  update();
}

std::optional<double> Konfetti::zeit() const {
  // Tested before laeuft_, so a picture gets its frame even if the burst was never allowed to run.
  if (Vorlage::zeichnet(this)) return vorlagenZeit;
  if (!laeuft_ || !beginn_ || vorbei_) return std::nullopt;
  const double t = Taktgeber::instanz().jetzt() - *beginn_;
  if (t >= dauer) return std::nullopt;
  return t;
}

void Konfetti::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  beginne();
  // On a repeated show beginne() returns early because beginn_ is set, so this call is what
  // resumes the ticks.
  melde();
}

void Konfetti::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  meldeAb();
}

void Konfetti::beginne() {
  // A picture shows its fixed frame and never starts the clock.
  if (!laeuft_ || beginn_ || Vorlage::zeichnet(this) || !isVisible()) return;
  beginn_ = Taktgeber::instanz().jetzt();
  melde();
}

void Konfetti::melde() {
  if (anmeldung_ || !laeuft_ || !beginn_ || vorbei_ || !isVisible()) return;
  anmeldung_ = Taktgeber::instanz().melde([this](double jetzt) { return schritt(jetzt); }, this);
}

void Konfetti::meldeAb() {
  if (anmeldung_) Taktgeber::instanz().beende(anmeldung_);
  // Zero means not registered, which makes a second call harmless; beginn_ stays, so time runs on
  // while hidden.
  anmeldung_ = 0;
}

bool Konfetti::schritt(double jetzt) {
  update();
  if (beginn_ && jetzt - *beginn_ >= dauer) {
    // The burst is over: one last frame (empty) and no further ticks.
    vorbei_ = true;
    anmeldung_ = 0;
    return false;
  }
  return true;
}

void Konfetti::paintEvent(QPaintEvent*) {
  const std::optional<double> jetzt = zeit();
  if (!jetzt) return;
  const double t = *jetzt;
  const double w = width(), h = height();
  const Erscheinung e = Erscheinungen::von(this);
  const std::array<QColor, 5> palette = {
      Farben::gold(this),
      Signalfarben::gruen(e),
      Farbsatz::von(this).hellgold,
      QColor::fromRgbF(0.36f, 0.55f, 0.95f),
      QColor::fromRgbF(0.93f, 0.4f, 0.55f),
  };

  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setOpacity(deckkraft(t));
  for (const Teilchen& s : teilchen()) {
    p.save();
    // Height follows 0.52 + vy·t + 0.75·t², measured downwards: the fastest strip, vy = -1.25,
    // peaks after about 0.83 s almost exactly at the top edge.
    p.translate(w * (s.x + t * s.vx), h * (0.75 * t * t + t * s.vy + 0.52));
    p.rotate((6 * t + s.drehung) * 180 / std::numbers::pi);
    p.setBrush(palette[static_cast<size_t>(s.farbe % 5)]);
    // Centred on the translated origin, so the strip spins about its own middle.
    p.drawRoundedRect(QRectF(-s.groesse / 2, -s.groesse / 4, s.groesse, s.groesse / 2), 1.5, 1.5);
    p.restore();
  }
}
