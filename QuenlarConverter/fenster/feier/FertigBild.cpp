#include "QuenlarConverter/fenster/feier/FertigBild.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QRadialGradient>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "QuenlarConverter/fenster/bausteine/Bewegung.h"
#include "QuenlarConverter/modell/Pfadtext.h"
#include "QuenlarConverter/fenster/bausteine/Fensterfarben.h"
#include "QuenlarConverter/fenster/bausteine/Knopf.h"
#include "QuenlarConverter/fenster/feier/Konfetti.h"
#include "QuenlarConverter/fenster/bausteine/Vorlage.h"
#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "QuenlarConverter/modell/plattform/Dateiansicht.h"
#include "TovraneCore/Stil/Erscheinung.h"
#include "TovraneCore/Stil/Malen.h"
#include "TovraneCore/Stil/Schriften.h"
#include "TovraneCore/Stil/Symbol.h"
#include "TovraneCore/Stil/Tasten.h"

namespace {

using G = Schriften::Gewicht;
using A = Schriften::Art;

QString text(const std::string& s) { return QString::fromStdString(s); }

// The entrance: a spring of response 0.7 s and damping fraction 0.62.
const Kurve auftrittsKurve = Kurve::feder(0.7, 0.62);

// Lengths of the column (logical pixels).
constexpr double aussen = 36;           // around the column
constexpr double aussenMindestens = 8;  // when the space is tight
constexpr double luecke = 18;           // between the column's parts
constexpr double scheibe = 124, ring = 96, ringLinie = 8;
constexpr double symbolGroesse = 40;
constexpr double titelLuecke = 6;
constexpr double zahlenOben = 4, zahlenLuecke = 30, zahlWortLuecke = 2;
constexpr double knoepfeOben = 8, knopfLuecke = 10;
constexpr double glanzInnen = 10, glanzAussen = 360;
// The subtitle's widest line: what the smallest window leaves inside the
// column's margins; a longer text (where the report lies) wraps.
constexpr double unterBreite = 720 - 2 * aussen;

QFont titelSchrift() { return Schriften::system(36, G::schwer, A::gerundet); }
QFont unterSchrift() { return Schriften::system(14, G::normal, A::gerundet); }
QFont zahlSchrift() { return Schriften::system(28, G::fett, A::gerundet); }
QFont wortSchrift() { return Schriften::system(11, G::normal, A::gerundet); }

double anteil(double z) { return std::clamp(z, 0.0, 1.0); }

// `text` in lines of at most `breite` in `schrift`: broken between words,
// or inside a word (a path) that is wider itself.
std::vector<QString> umbrochen(const QString& text, const QFont& schrift, double breite) {
  std::vector<QString> zeilen;
  QTextLayout satz(text, schrift);
  QTextOption art;
  art.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  satz.setTextOption(art);
  satz.beginLayout();
  for (QTextLine z = satz.createLine(); z.isValid(); z = satz.createLine()) {
    z.setLineWidth(breite);
    zeilen.push_back(text.mid(z.textStart(), z.textLength()).trimmed());
  }
  satz.endLayout();
  if (zeilen.empty()) zeilen.push_back(QString());
  return zeilen;
}

// A layer that paints through a function and lets clicks through.
class Ebene : public QWidget {
 public:
  Ebene(std::function<void(QPainter&)> male, QWidget* eltern) : QWidget(eltern), male_(std::move(male)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    male_(p);
  }

 private:
  std::function<void(QPainter&)> male_;
};

}  // namespace

// Where the parts of the column lie, relative to its top left corner.
struct FertigBild::Masse {
  double breite = 0, hoehe = 0;
  double titelOben = 0, titelHoehe = 0;
  double unterOben = 0, unterHoehe = 0;  // all of the subtitle's lines
  std::vector<QString> unterZeilen;
  double unterZeile = 0;  // the height of one of them
  double zahlenOben = 0, zahlHoehe = 0, wortHoehe = 0;
  std::vector<double> zahlBreiten;  // width of each figure
  double zahlenBreite = 0;
  double knoepfeOben = 0;  // top of the capsules
  double knoepfeBreite = 0, knopfHoehe = 0;
};

FertigBild::FertigBild(const Feier& feier, std::function<void()> weiter, QWidget* eltern)
    : QWidget(eltern), feier_(feier), weiter_(std::move(weiter)) {
  // Nothing could show the report: the subtitle says where it is.
  anzeiger_ = [this](const QString& datei) {
    Dateiansicht::zeige(datei, [ich = QPointer<FertigBild>(this), datei] {
      if (!ich) return;
      ich->hinweis_ = text(QuenlarConverter::lok("bericht.liegt", Pfadtext::roh(datei)));
      ich->updateGeometry();
      ich->legeAus();
      ich->update();
    });
  };
  setFocusPolicy(Qt::NoFocus);
  if (!feier_.angehalten && feier_.fehler == 0 && !misslungen()) konfetti_ = new Konfetti(false, this);
  saeule_ = new Ebene([this](QPainter& p) { maleSaeule(p); }, this);
  knopfzeile_ = new QWidget(this);
  if (feier_.bericht) {
    berichtKnopf_ = new Knopf(
        text(QuenlarConverter::lok("abschluss.bericht")), QStringLiteral("doc.text"), Knopf::Art::leise, true,
        [this] {
          if (feier_.bericht && anzeiger_) anzeiger_(*feier_.bericht);
        },
        knopfzeile_);
  }
  weiterKnopf_ = new Knopf(
      text(QuenlarConverter::lok("feier.weiter")), QStringLiteral("arrow.right"), Knopf::Art::gold, true,
      [this] {
        if (weiter_) weiter_();
      },
      knopfzeile_);
  auto* wirkung = new QGraphicsOpacityEffect(knopfzeile_);
  knopfzeile_->setGraphicsEffect(wirkung);
  wende();
  legeAus();
}

FertigBild::~FertigBild() {
  if (anmeldung_) Taktgeber::instanz().beende(anmeldung_);
}

void FertigBild::setzeAnzeiger(std::function<void(const QString&)> anzeiger) { anzeiger_ = std::move(anzeiger); }

// ---- Texts -------------------------------------------------------------------

QString FertigBild::dauerText(double sekunden) {
  if (!std::isfinite(sekunden) || sekunden < 0) sekunden = 0;
  const long long s = std::llround(sekunden);  // halves away from zero
  if (s <= 59) return QString::fromStdString(QuenlarConverter::lok("dauer.sekunden", s));
  if (s <= 3599) return QString::fromStdString(QuenlarConverter::lok("dauer.minuten", s / 60));
  return QString::fromStdString(QuenlarConverter::lok("dauer.stunden", s / 3600, (s / 60) % 60));
}

std::vector<FertigBild::Kennzahl> FertigBild::kennzahlen() const {
  using F = Kennzahl::Farbe;
  std::vector<Kennzahl> z;
  // The caption under a figure of 1 is the singular.
  const auto wort = [](int64_t zahl, const char* eins, const char* mehr) {
    return text(QuenlarConverter::lok(zahl == 1 ? eins : mehr));
  };
  z.push_back({QString::number(feier_.stuecke), wort(feier_.stuecke, "feier.stueck", "feier.stuecke"), F::gruen});
  if (feier_.alben >= 1)
    z.push_back({QString::number(feier_.alben), wort(feier_.alben, "feier.album", "feier.alben"), F::gold});
  if (feier_.passtSchon >= 1)
    z.push_back({QString::number(feier_.passtSchon), wort(feier_.passtSchon, "feier.passte", "feier.passt"), F::leise});
  if (feier_.fehler >= 1)
    z.push_back({QString::number(feier_.fehler), text(QuenlarConverter::lok("feier.fehler")), F::rot});
  z.push_back({dauerText(feier_.dauer), text(QuenlarConverter::lok("feier.dauer")), F::text});
  return z;
}

QString FertigBild::titel() const {
  if (feier_.angehalten) return text(QuenlarConverter::lok("feier.angehalten"));
  return text(QuenlarConverter::lok(misslungen() ? "feier.titelFehler" : "feier.titel"));
}

QString FertigBild::untertitel() const {
  if (hinweis_) return *hinweis_;
  if (feier_.angehalten) {
    // What the stop kept: the finished results, and the stretches of an
    // album it cut short, which wait for the next run.
    if (feier_.aufbewahrt == 1) return text(QuenlarConverter::lok("feier.untertitelHaltGestrecktEins"));
    if (feier_.aufbewahrt > 1)
      return text(QuenlarConverter::lok("feier.untertitelHaltGestreckt", static_cast<int>(feier_.aufbewahrt)));
    return text(QuenlarConverter::lok("feier.untertitelHalt"));
  }
  if (feier_.fehler > 0) return text(QuenlarConverter::lok("feier.untertitelFehler"));
  if (misslungen()) return text(QuenlarConverter::lok("feier.untertitelNichts"));
  return text(QuenlarConverter::lok("feier.untertitel", feier_.zielName.toStdString()));
}

// ---- Entrance ----------------------------------------------------------------

double FertigBild::auftritt() const {
  if (Vorlage::zeichnet(this)) return 1;
  if (!beginn_) return 0;
  const double t = Taktgeber::instanz().jetzt() - *beginn_;
  return auftrittsKurve.bei(t);
}

void FertigBild::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  beginneAuftritt();
  nimmFokus();
}

void FertigBild::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  // Hidden, the entrance costs no ticks; shown again, it goes on where the
  // clock stands.
  if (anmeldung_) Taktgeber::instanz().beende(anmeldung_);
  anmeldung_ = 0;
}

void FertigBild::beginneAuftritt() {
  // Once per screen: the entrance never runs backwards.
  if (!beginn_) {
    beginn_ = Taktgeber::instanz().jetzt();
    if (konfetti_) konfetti_->setzeLaeuft(true);
  }
  const bool laeuft = Taktgeber::instanz().jetzt() - *beginn_ < auftrittsKurve.ende();
  if (!anmeldung_ && laeuft && !Vorlage::zeichnet(this)) {
    anmeldung_ = Taktgeber::instanz().melde(
        [this](double jetzt) {
          wende();
          if (jetzt - *beginn_ >= auftrittsKurve.ende()) {
            anmeldung_ = 0;
            return false;
          }
          return true;
        },
        this);
  }
  wende();
}

// Applies the entrance's value to the parts that do not read it while
// painting (the button row's opacity) and repaints.
void FertigBild::wende() {
  const double z = anteil(auftritt());
  if (auto* w = qobject_cast<QGraphicsOpacityEffect*>(knopfzeile_->graphicsEffect())) {
    w->setOpacity(z);
    w->setEnabled(z < 1);
  }
  update();
  saeule_->update();
}

// ---- Layout ------------------------------------------------------------------

FertigBild::Masse FertigBild::masse() const {
  Masse m;
  const QFontMetricsF titel(titelSchrift()), unter(unterSchrift()), zahl(zahlSchrift()), wort(wortSchrift());
  m.titelHoehe = titel.height();
  m.unterZeilen = umbrochen(untertitel(), unterSchrift(), unterBreite);
  m.unterZeile = unter.height();
  m.unterHoehe = m.unterZeile * static_cast<double>(m.unterZeilen.size());
  m.zahlHoehe = zahl.height();
  m.wortHoehe = wort.height();
  double breite = std::max(scheibe, titel.horizontalAdvance(this->titel()));
  for (const QString& z : m.unterZeilen) breite = std::max(breite, unter.horizontalAdvance(z));

  const std::vector<Kennzahl> zahlen = kennzahlen();
  for (const Kennzahl& k : zahlen) {
    const double b = std::max(zahl.horizontalAdvance(k.zahl), wort.horizontalAdvance(k.wort));
    m.zahlBreiten.push_back(std::ceil(b));
    m.zahlenBreite += std::ceil(b);
  }
  m.zahlenBreite += zahlenLuecke * static_cast<double>(zahlen.size() - 1);
  breite = std::max(breite, m.zahlenBreite);

  for (const Knopf* k : {berichtKnopf_, weiterKnopf_}) {
    if (!k) continue;
    if (m.knoepfeBreite > 0) m.knoepfeBreite += knopfLuecke;
    m.knoepfeBreite += k->kapsel().width();
    m.knopfHoehe = std::max(m.knopfHoehe, k->kapsel().height());
  }
  breite = std::max(breite, m.knoepfeBreite);

  double y = 0;
  y += scheibe + luecke;
  m.titelOben = y;
  m.unterOben = y + m.titelHoehe + titelLuecke;
  y = m.unterOben + m.unterHoehe + luecke;
  m.zahlenOben = y + zahlenOben;
  y = m.zahlenOben + m.zahlHoehe + zahlWortLuecke + m.wortHoehe + luecke;
  m.knoepfeOben = y + knoepfeOben;
  y = m.knoepfeOben + m.knopfHoehe;

  m.breite = std::ceil(breite);
  m.hoehe = std::ceil(y);
  return m;
}

QSize FertigBild::sizeHint() const {
  const Masse m = masse();
  return QSize(static_cast<int>(m.breite + 2 * aussen), static_cast<int>(m.hoehe + 2 * aussen));
}

QSize FertigBild::minimumSizeHint() const {
  const Masse m = masse();
  return QSize(static_cast<int>(m.breite + 2 * aussenMindestens), static_cast<int>(m.hoehe + 2 * aussenMindestens));
}

void FertigBild::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  legeAus();
}

void FertigBild::legeAus() {
  if (konfetti_) konfetti_->setGeometry(rect());
  const Masse m = masse();
  // The column keeps its margin where there is room and gives it up first
  // where there is none; it stays centred either way.
  const double randX = std::clamp((width() - m.breite) / 2, aussenMindestens, aussen);
  const double randY = std::clamp((height() - m.hoehe) / 2, aussenMindestens, aussen);
  const double b = m.breite + 2 * randX, h = m.hoehe + 2 * randY;
  const QRectF saeule((width() - b) / 2, (height() - h) / 2, b, h);
  saeule_->setGeometry(saeule.toAlignedRect());

  // The buttons side by side, their capsules 10 apart; each widget has the
  // room of the gold glow around its capsule.
  const double links = saeule_->x() + (saeule_->width() - m.knoepfeBreite) / 2;
  const double oben = saeule_->y() + randY + m.knoepfeOben - Knopf::randOben;
  double x = 0;
  int hoehe = 0;
  for (Knopf* k : {berichtKnopf_, weiterKnopf_}) {
    if (!k) continue;
    const QSize g = k->sizeHint();
    k->setGeometry(static_cast<int>(std::lround(x)), 0, g.width(), g.height());
    x += k->kapsel().width() + knopfLuecke;
    hoehe = std::max(hoehe, g.height());
  }
  const int zeilenBreite = static_cast<int>(std::ceil(m.knoepfeBreite + 2 * Knopf::randSeite));
  knopfzeile_->setGeometry(static_cast<int>(std::lround(links - Knopf::randSeite)), static_cast<int>(std::lround(oben)),
                           zeilenBreite, hoehe);
  knopfzeile_->raise();
}

QRectF FertigBild::abzeichen() const {
  const Masse m = masse();
  const double randY = (saeule_->height() - m.hoehe) / 2;
  return QRectF(saeule_->x() + (saeule_->width() - scheibe) / 2, saeule_->y() + randY, scheibe, scheibe);
}

// ---- Painting ----------------------------------------------------------------

QColor FertigBild::akzent() const {
  if (feier_.angehalten) return Farben::gold(this);
  if (misslungen()) return Signalfarben::rot(Erscheinungen::von(this));
  if (feier_.fehler > 0) return Signalfarben::orange(Erscheinungen::von(this));
  return Signalfarben::gruen(Erscheinungen::von(this));
}

bool FertigBild::event(QEvent* e) {
  // Placed into a picture (the flag set up its new parents): the button row
  // stands in its end state before anything is drawn.
  if (e->type() == QEvent::ParentChange) wende();
  return QWidget::event(e);
}

std::vector<Knopf*> FertigBild::knoepfe() const {
  std::vector<Knopf*> k;
  for (Knopf* b : {berichtKnopf_, weiterKnopf_})
    if (b && b->isEnabled() && b->focusPolicy() != Qt::NoFocus) k.push_back(b);
  return k;
}

void FertigBild::nimmFokus() {
  const std::vector<Knopf*> k = knoepfe();
  if (std::find(k.begin(), k.end(), QApplication::focusWidget()) != k.end()) return;
  if (weiterKnopf_) weiterKnopf_->setFocus(Qt::OtherFocusReason);
}

void FertigBild::wechsleFokus(bool vor) {
  const std::vector<Knopf*> k = knoepfe();
  if (k.empty()) return;
  const auto hier = std::find(k.begin(), k.end(), QApplication::focusWidget());
  size_t n = 0;
  if (hier == k.end()) {
    n = vor ? 0 : k.size() - 1;
  } else {
    const size_t i = static_cast<size_t>(hier - k.begin());
    n = vor ? (i + 1) % k.size() : (i + k.size() - 1) % k.size();
  }
  k[n]->setFocus(vor ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

bool FertigBild::focusNextPrevChild(bool vor) {
  // Tab and Backtab go round the screen's own buttons, never to what lies
  // beneath it (a screen that leaves has none to take them).
  if (knoepfe().empty()) return QWidget::focusNextPrevChild(vor);
  wechsleFokus(vor);
  return true;
}

void FertigBild::weiter() {
  if (weiterKnopf_) weiterKnopf_->click();
}

void FertigBild::keyPressEvent(QKeyEvent* e) {
  // Return and Enter go on, whichever button has the focus.
  if (Tasten::gehoertDemFenster(*e) && weiterKnopf_) {
    weiter();
    return;
  }
  QWidget::keyPressEvent(e);
}

void FertigBild::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), Farben::grund(this));
  // The glow: the accent at 0.22 fading out from 10 to 360 pixels round the
  // centre, at the glow's opacity.
  const QPointF mitte = QRectF(rect()).center();
  QRadialGradient glanz(mitte, glanzAussen, mitte, glanzInnen);
  glanz.setColorAt(0, mitDeckkraft(akzent(), 0.22));
  glanz.setColorAt(1, mitDeckkraft(akzent(), 0));
  p.setOpacity(anteil(auftritt()));
  p.fillRect(rect(), glanz);
}

void FertigBild::maleSaeule(QPainter& p) {
  const double z = auftritt();
  const double sichtbar = anteil(z);
  const Erscheinung e = Erscheinungen::von(this);
  const QColor ak = akzent();
  const Masse m = masse();
  const double breite = saeule_->width();
  const double randY = (saeule_->height() - m.hoehe) / 2;
  const double mitteX = breite / 2;

  // The badge: the disc, the ring drawn from the top clockwise, the symbol.
  const QPointF mitte(mitteX, randY + scheibe / 2);
  {
    const double s = 0.6 + 0.4 * z;
    p.save();
    p.translate(mitte);
    p.scale(s, s);
    p.setPen(Qt::NoPen);
    p.setBrush(mitDeckkraft(ak, 0.14));
    p.drawEllipse(QPointF(0, 0), scheibe / 2, scheibe / 2);
    p.restore();
  }
  const double bogen = anteil(z);
  if (bogen > 0) {
    const QRectF r(mitte.x() - ring / 2, mitte.y() - ring / 2, ring, ring);
    QLinearGradient verlauf(r.topLeft(), r.topRight());
    if (feier_.angehalten) {
      const QColor gold = Farben::gold(this);
      verlauf.setColorAt(0, mitDeckkraft(gold, 0.85));
      verlauf.setColorAt(0.5, gold);
      verlauf.setColorAt(1, Farbsatz::von(this).hellgold);
    } else {
      verlauf.setColorAt(0, mitDeckkraft(ak, 0.8));
      verlauf.setColorAt(1, ak);
    }
    QPen stift(QBrush(verlauf), ringLinie, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    stift.setMiterLimit(10);
    p.setPen(stift);
    p.setBrush(Qt::NoBrush);
    p.drawArc(r, 90 * 16, -static_cast<int>(std::lround(bogen * 360 * 16)));
  }
  {
    const double s = 0.2 + 0.8 * z;
    const double seite = Symbol::seite(symbolGroesse);
    p.save();
    p.setOpacity(sichtbar);
    p.translate(mitte);
    p.scale(s, s);
    Symbol::male(p, QRectF(-seite / 2, -seite / 2, seite, seite), feier_.angehalten ? "pause.fill" : misslungen() ? "exclamationmark" : "checkmark", ak,
                 G::schwer);
    p.restore();
  }

  // Every text lies on the glow: each colour is made readable on the glow
  // where it is strongest, its centre.
  const QColor glanzGrund = daruber(mitDeckkraft(ak, 0.22), Farben::grund(this));
  const QColor leise = lesbarAuf(Systemfarben::textLeise(e), glanzGrund);

  // The title block, coming up from 12 pixels below.
  {
    const double versatz = 12 * (1 - z);
    p.save();
    p.setOpacity(sichtbar);
    Malen::textMittig(p, QRectF(0, randY + m.titelOben + versatz, breite, m.titelHoehe), titel(), titelSchrift(),
                      lesbarAuf(Systemfarben::text(e), glanzGrund));
    for (size_t i = 0; i < m.unterZeilen.size(); ++i)
      Malen::textMittig(p, QRectF(0, randY + m.unterOben + versatz + m.unterZeile * static_cast<double>(i), breite,
                                  m.unterZeile),
                        m.unterZeilen[i], unterSchrift(), leise);
    p.restore();
  }

  // The figures.
  {
    p.save();
    p.setOpacity(sichtbar);
    const std::vector<Kennzahl> zahlen = kennzahlen();
    double x = (breite - m.zahlenBreite) / 2;
    for (size_t i = 0; i < zahlen.size(); ++i) {
      const Kennzahl& k = zahlen[i];
      QColor farbe;
      switch (k.farbe) {
        case Kennzahl::Farbe::gruen:
          farbe = Signalfarben::gruen(e);
          break;
        case Kennzahl::Farbe::gold:
          farbe = Farben::gold(this);
          break;
        case Kennzahl::Farbe::leise:
          farbe = Systemfarben::textLeise(e);
          break;
        case Kennzahl::Farbe::text:
          farbe = Systemfarben::text(e);
          break;
        case Kennzahl::Farbe::rot:
          farbe = Signalfarben::rot(e);
          break;
      }
      farbe = lesbarAuf(farbe, glanzGrund);
      const double b = m.zahlBreiten[i];
      const double oben = randY + m.zahlenOben;
      Malen::textMittig(p, QRectF(x, oben, b, m.zahlHoehe), k.zahl, zahlSchrift(), farbe);
      Malen::textMittig(p, QRectF(x, oben + m.zahlHoehe + zahlWortLuecke, b, m.wortHoehe), k.wort, wortSchrift(),
                        leise);
      x += b + zahlenLuecke;
    }
    p.restore();
  }
}
