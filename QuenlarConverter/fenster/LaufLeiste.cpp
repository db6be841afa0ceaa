/*
 * Builds a strip of progress displays once and afterwards only refreshes them. Changes go through
 * setze, which stores the given Stand and pushes its values into the child widgets; the
 * constructor ends with the same call. No timer runs here, so the remaining time moves on only
 * when setze is called again. The button gets the callback handed in, and the strip shows that it
 * is stopping only once a Stand says so.
 */
#include "QuenlarConverter/fenster/LaufLeiste.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

#include "QuenlarConverter/fenster/bausteine/Balken.h"
#include "QuenlarConverter/fenster/bausteine/Knopf.h"
#include "QuenlarConverter/fenster/bausteine/Ring.h"
#include "QuenlarConverter/fenster/bausteine/Textzeile.h"
#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "TovraneCore/Stil/Schriften.h"

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

LaufLeiste::LaufLeiste(std::function<void()> anhalten, QWidget* eltern) : QWidget(eltern) {
  using Schriften::Art;
  using Schriften::Gewicht;
  auto* reihe = new QHBoxLayout(this);
  reihe->setContentsMargins(20, 14, 20 - static_cast<int>(Knopf::randSeite), 14);
  reihe->setSpacing(16);

  ring_ = new Ringansicht(46, 5, this);
  reihe->addWidget(ring_, 0, Qt::AlignVCenter);

  auto* spalte = new QVBoxLayout;
  spalte->setSpacing(7);
  auto* kopf = new QHBoxLayout;
  kopf->setSpacing(8);
  titel_ = new Textzeile(text(QuenlarConverter::lok("lauf.titel")), Schriften::system(15, Gewicht::fett, Art::gerundet),
                         Textzeile::Farbe::primaer, this);
  titel_->setzeKuerzen(Textzeile::Kuerzen::ende);
  rest_ = new Textzeile({}, Schriften::system(11.5, Gewicht::normal, Art::gerundet), Textzeile::Farbe::sekundaer, this);
  rest_->setzeAusrichtung(Qt::AlignRight | Qt::AlignVCenter);
  kopf->addWidget(titel_, 1, Qt::AlignBottom);
  kopf->addWidget(rest_, 0, Qt::AlignBottom);
  spalte->addLayout(kopf);
  balken_ = new Balkenansicht(10, this);
  spalte->addWidget(balken_);
  zaehler_ = new Textzeile({}, Schriften::system(11.5, Gewicht::normal, Art::gerundet), Textzeile::Farbe::sekundaer,
                           this);
  spalte->addWidget(zaehler_);
  reihe->addLayout(spalte, 1);

  knopf_ = new Knopf(text(QuenlarConverter::lok("knopf.anhalten")), QStringLiteral("stop.fill"), Knopf::Art::leise,
                     true, std::move(anhalten), this);
  reihe->addWidget(knopf_, 0, Qt::AlignVCenter);
  // Must come last, since setze uses all six child widgets. The default Stand gives zero progress,
  // a count of 0 of 1 and, having no start time, an empty estimate.
  setze(stand_);
}

std::optional<QString> LaufLeiste::restzeit(double wert, bool vorbereiten, const std::optional<QDateTime>& beginn,
                                            const QDateTime& jetzt) {
  if (vorbereiten || !beginn) return std::nullopt;
  // Negated comparisons refuse NaN as well. The lower bound also keeps the division by wert below
  // away from zero.
  if (!(wert > 0.04) || !(wert < 0.999)) return std::nullopt;
  const double s = static_cast<double>(beginn->msecsTo(jetzt)) / 1000.0;
  // Assumes an even pace: at 0.25 after 60 s, 0.75 · 60 / 0.25 = 180 s remain, so 3 minutes; at
  // 0.5 after 40 s the 40 s left round up to 1, which selects "lauf.gleich".
  const double m = std::ceil(((1 - wert) * s / wert) / 60.0);
  if (m > 1) return text(QuenlarConverter::lok("lauf.rest", static_cast<int>(m)));
  return text(QuenlarConverter::lok("lauf.gleich"));
}

void LaufLeiste::setze(const Stand& s, bool sofort) {
  stand_ = s;
  ring_->setzeWert(s.wert, sofort);
  balken_->setzeWert(s.wert, sofort);
  titel_->setzeText(text(s.vorbereiten ? QuenlarConverter::lok("lauf.vorbereiten") : QuenlarConverter::lok("lauf.titel")));
  rest_->setzeText(restzeit(s.wert, s.vorbereiten, s.beginn, QDateTime::currentDateTime()).value_or(QString()));
  zaehler_->setzeText(s.vorbereiten ? s.hinweis : text(QuenlarConverter::lok("lauf.zaehler", s.fertigZahl, s.gesamt)));
  knopf_->setzeTitel(text(s.haeltAn ? QuenlarConverter::lok("knopf.haeltAn") : QuenlarConverter::lok("knopf.anhalten")));
  knopf_->setzeAktiv(!s.haeltAn);
}
