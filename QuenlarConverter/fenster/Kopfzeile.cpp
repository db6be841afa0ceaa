/*
 * Draws the window's header band: a fixed fill with the brand mark at the left and two lines of
 * text beside it. The constructor builds the whole layout once, and no method here changes it
 * later. The two lines are Bandtext labels, which take their font and the text to show from
 * Textzeile but paint it in a colour of their own, on top of the fill that the band's paintEvent
 * lays down first.
 */
#include "QuenlarConverter/fenster/Kopfzeile.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPalette>
#include <QVBoxLayout>

#include "QuenlarConverter/fenster/bausteine/Textzeile.h"
#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "QuenlarConverter/fenster/bausteine/Fensterfarben.h"
#include "TovraneCore/Stil/Marke.h"
#include "TovraneCore/Stil/Schriften.h"
#include "TovraneCore/Stil/Malen.h"

namespace {

// Texts on the band keep its fixed colours in both appearances.
class Bandtext : public Textzeile {
 public:
  // Farbe::primaer only satisfies the base constructor; paintEvent below draws with farbe_
  // instead.
  Bandtext(QString text, QFont schrift, QColor farbe, QWidget* eltern)
      : Textzeile(std::move(text), std::move(schrift), Farbe::primaer, eltern), farbe_(farbe) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(schrift());
    p.setPen(farbe_);
    Malen::schreibe(p, QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, gezeigt());
  }

 private:
  QColor farbe_;
};

}  // namespace

const QString& Kopfzeile::titeltext() {
  static const QString t = QStringLiteral("QUENLAR Converter");
  return t;
}

Kopfzeile::Kopfzeile(QWidget* eltern) : QWidget(eltern) {
  // Takes the width offered but keeps the height its layout asks for, so the band does not grow
  // when the window gets taller.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* reihe = new QHBoxLayout(this);
  reihe->setContentsMargins(18, 14, 18, 14);
  reihe->setSpacing(12);
  marke_ = new Marke(30, this);
  reihe->addWidget(marke_, 0, Qt::AlignVCenter);
  auto* spalte = new QVBoxLayout;
  spalte->setSpacing(1);
  titel_ = new Bandtext(titeltext(), Schriften::system(15, Schriften::Gewicht::halbfett), Markenfarbe::aufKopfband(),
                        this);
  untertitel_ = new Bandtext(QString::fromStdString(QuenlarConverter::lok("kopf.untertitel")), Schriften::system(11),
                             Markenfarbe::aufKopfbandLeise(), this);
  titel_->setzeKuerzen(Textzeile::Kuerzen::ende);
  untertitel_->setzeKuerzen(Textzeile::Kuerzen::ende);
  spalte->addWidget(titel_);
  spalte->addWidget(untertitel_);
  reihe->addLayout(spalte, 1);
}

void Kopfzeile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Markenfarbe::kopfband());
}
