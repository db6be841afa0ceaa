/*
 * Builds and paints the drop zone and chooses what its two text lines, the report link and the
 * inbox button say. The setters for title, inbox and closing line store their value and call
 * zeige(), which works out the whole display from these three together, so the order of the calls
 * does not matter. The gold state of a drag takes a separate path: it changes the symbol and the
 * border and leaves the texts alone. The symbol widget is defined here too and is also used by the
 * selection row.
 */
#include "QuenlarConverter/fenster/Ablagefeld.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

#include "QuenlarConverter/fenster/bausteine/Fensterfarben.h"
#include "QuenlarConverter/fenster/bausteine/Schaltflaeche.h"
#include "QuenlarConverter/fenster/bausteine/Textzeile.h"
#include "QuenlarConverter/fenster/bausteine/Verweis.h"
#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "QuenlarConverter/modell/Pfadtext.h"
#include "QuenlarConverter/modell/plattform/Dateiansicht.h"
#include "TovraneCore/Pfadteile.h"
#include "TovraneCore/Stil/Schriften.h"
#include "TovraneCore/Stil/Symbol.h"

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }
// The name is split off in the raw form of the path and then turned back into display text.
QString letzterTeil(const QString& pfad) { return Pfadtext::text(Pfadteile::name(Pfadtext::roh(pfad))); }

}  // namespace

Symbolansicht::Symbolansicht(QString name, double schriftgroesse, int gewicht, QWidget* eltern)
    : QWidget(eltern), name_(std::move(name)), groesse_(schriftgroesse), gewicht_(gewicht) {
  // With a fixed policy the layout keeps to sizeHint().
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Mouse events go through to the widget below, as if the pictogram were not there.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Symbolansicht::setzeGold(bool gold) {
  if (gold == gold_) return;
  gold_ = gold;
  update();
}

QSize Symbolansicht::sizeHint() const {
  // Rounded up, so that a fractional side length does not cut off the edge of the symbol.
  const int s = static_cast<int>(std::ceil(Symbol::seite(groesse_)));
  return QSize(s, s);
}

void Symbolansicht::paintEvent(QPaintEvent*) {
  // The colours are fetched at every painting and not stored.
  const Farbsatz& f = Farbsatz::von(this);
  QPainter p(this);
  Symbol::male(p, QRectF(rect()), name_.toStdString(), gold_ ? f.gold : f.leise,
               static_cast<Schriften::Gewicht>(gewicht_));
}

Ablagefeld::Ablagefeld(std::function<void()> waehlen, std::function<void()> eingangOeffnen, QWidget* eltern)
    : QWidget(eltern) {
  auto* spalte = new QVBoxLayout(this);
  // 20 to the dashed border plus 8 of air, so the content starts 28 from the edge.
  const int rand = static_cast<int>(randAbstand) + 8;
  spalte->setContentsMargins(rand, rand, rand, rand);
  spalte->setSpacing(16);
  // Together with the equal stretch at the end this centres the content vertically.
  spalte->addStretch(1);
  symbol_ = new Symbolansicht(QStringLiteral("folder"), 44, static_cast<int>(Schriften::Gewicht::duenn), this);
  spalte->addWidget(symbol_, 0, Qt::AlignHCenter);

  auto* block = new QVBoxLayout;
  block->setSpacing(5);
  erste_ = new Textzeile({}, Schriften::system(15, Schriften::Gewicht::mittel), Textzeile::Farbe::primaer, this);
  erste_->setzeKuerzen(Textzeile::Kuerzen::mitte);
  erste_->setzeAusrichtung(Qt::AlignCenter);
  zweite_ = new Textzeile({}, Schriften::system(11), Textzeile::Farbe::sekundaer, this);
  zweite_->setzeUmbruch(true);
  zweite_->setzeAusrichtung(Qt::AlignHCenter);
  // The link has no action yet; zeige() sets one when there is a report.
  bericht_ = new Verweis(text(QuenlarConverter::lok("abschluss.bericht")), Schriften::system(11), {}, this);
  block->addWidget(erste_);
  block->addWidget(zweite_);
  block->addWidget(bericht_, 0, Qt::AlignHCenter);
  spalte->addLayout(block);

  eingangKnopf_ = new Schaltflaeche({}, Schaltflaeche::Art::vorrang, Schaltflaeche::Groesse::normal,
                                    std::move(eingangOeffnen), this);
  spalte->addWidget(eingangKnopf_, 0, Qt::AlignHCenter);
  waehlenKnopf_ = new Schaltflaeche(text(QuenlarConverter::lok("knopf.waehlen")), Schaltflaeche::Art::schlicht,
                                    Schaltflaeche::Groesse::klein, std::move(waehlen), this);
  spalte->addWidget(waehlenKnopf_, 0, Qt::AlignHCenter);
  spalte->addStretch(1);
  // Has to come last, since it uses the text lines, the link and the inbox button created above.
  zeige();
}

void Ablagefeld::setzeAktiv(bool aktiv) {
  if (aktiv == aktiv_) return;
  aktiv_ = aktiv;
  // The symbol repaints itself; the update() after it is for the border.
  symbol_->setzeGold(aktiv);
  update();
}

void Ablagefeld::setzeTitel(const QString& titel) {
  titel_ = titel;
  zeige();
}

void Ablagefeld::setzeEingang(const std::optional<QString>& eingang) {
  eingang_ = eingang;
  zeige();
}

void Ablagefeld::setzeAbschluss(const std::optional<Modell::Abschluss>& abschluss) {
  abschluss_ = abschluss;
  zeige();
}

// A title takes precedence: once a selection is named, the closing line stays stored but is not
// shown.
bool Ablagefeld::zeigtAbschluss() const { return abschluss_ && titel_.isEmpty(); }

// Each branch sets the visibility of both the second line and the link, so nothing is left over
// from the state before.
void Ablagefeld::zeige() {
  if (zeigtAbschluss()) {
    erste_->setzeText(abschluss_->zeile);
    erste_->setzeFarbe(Textzeile::Farbe::gold);
    zweite_->hide();
    if (abschluss_->bericht) {
      // The action keeps its own copy of the path and does not depend on abschluss_, which may be
      // replaced later.
      const QString datei = *abschluss_->bericht;
      bericht_->setToolTip(letzterTeil(datei));
      bericht_->setzeAktion([this, datei] {
        // Nothing could show it: the second line says where it is.
        Dateiansicht::zeige(datei, [ich = QPointer<Ablagefeld>(this), datei] {
          // The answer may come after the widget is gone; the QPointer is then null.
          if (!ich) return;
          ich->zweite_->setzeText(text(QuenlarConverter::lok("bericht.liegt", Pfadtext::roh(datei))));
          ich->zweite_->show();
        });
      });
      bericht_->show();
    } else {
      bericht_->hide();
    }
  } else {
    erste_->setzeText(titel_.isEmpty() ? text(QuenlarConverter::lok("ablage.titel")) : titel_);
    erste_->setzeFarbe(Textzeile::Farbe::primaer);
    zweite_->setzeText(text(titel_.isEmpty() ? QuenlarConverter::lok("ablage.formate") : QuenlarConverter::lok("ablage.bereit")));
    zweite_->show();
    bericht_->hide();
  }
  // The inbox is offered only while nothing is selected, also beside a closing line.
  if (eingang_ && titel_.isEmpty()) {
    eingangKnopf_->setzeTitel(text(QuenlarConverter::lok("knopf.eingang", Pfadtext::roh(letzterTeil(*eingang_)))));
    eingangKnopf_->show();
  } else {
    eingangKnopf_->hide();
  }
}

void Ablagefeld::paintEvent(QPaintEvent*) {
  const Farbsatz& f = Farbsatz::von(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The gold border is also twice as wide. The dash pattern is divided by the width: 6 and 4 at
  // width 1, 3 and 2 at width 2, which gives the same lengths on screen.
  const double linie = aktiv_ ? 2 : 1;
  QPen stift(aktiv_ ? f.gold : mitDeckkraft(f.leise, 0.25), linie, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
  // Dashes of 6 drawn, 4 apart, in points (Qt counts them in line widths).
  stift.setDashPattern({6 / linie, 4 / linie});
  stift.setMiterLimit(10);
  p.setPen(stift);
  p.setBrush(Qt::NoBrush);
  const QRectF r = QRectF(rect()).adjusted(randAbstand, randAbstand, -randAbstand, -randAbstand);
  // The pen paints half its width to each side of the path. Moving the path in by that half, and
  // taking it off the radius, keeps the outer edge at randAbstand with a radius of 8 for both
  // widths. At width 2 the path is moved in by 1 and has radius 7.
  p.drawRoundedRect(r.adjusted(linie / 2, linie / 2, -linie / 2, -linie / 2), 8 - linie / 2, 8 - linie / 2);
}
