/*
 * Lays out the window's footer as three stacked parts, a refusal line, the row at rest and the
 * running strip, and keeps them in step with the model through its signals. Clicks go to the model
 * or open the filing sheet. zeigeRuhe fills the first two parts and does nothing during a run,
 * zeigeLauf fills the strip and does nothing outside one, and zeigeStand swaps them when the
 * running state changes. The static helpers work out texts, figures and the main button's role
 * from their arguments alone.
 */
#include "QuenlarConverter/fenster/Fusszeile.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "ConverterKern/umrechnung/Zielstimmung.h"
#include "QuenlarConverter/fenster/einsortieren/Einsortierblatt.h"
#include "QuenlarConverter/fenster/bausteine/Fensterfarben.h"
#include "QuenlarConverter/fenster/LaufLeiste.h"
#include "QuenlarConverter/fenster/bausteine/Schaltflaeche.h"
#include "QuenlarConverter/fenster/bausteine/Textzeile.h"
#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "QuenlarConverter/modell/Modell.h"
#include "TovraneCore/Stil/Malen.h"
#include "TovraneCore/Stil/Schriften.h"
#include "TovraneCore/Stil/Stimmungswahl.h"
#include "TovraneCore/Stil/Symbol.h"
#include "TovraneCore/Stil/Tasten.h"

namespace {

QString wort(const std::string& s) { return QString::fromStdString(s); }

// pillRand is the room kept free around the pill for the focus ring, so the button is 20 + 2 · 2 =
// 24 pixels high.
constexpr double pillHoehe = 20, pillSeite = 8, pillAbstand = 5, pillRand = 2;

// Every target tuning of the converter core as an entry of the picker.
std::vector<Stimmungsknopf> zielknoepfe() {
  std::vector<Stimmungsknopf> k;
  for (const Zielstimmung& z : Zielstimmung::alle()) k.push_back({z.id, z.name, z.erklaerung, z.hervorgehoben, true});
  return k;
}

}  // namespace

// ---------------------------------------------------------------------------
// The filing button

Einsortierknopf::Einsortierknopf(std::function<void()> aktion, QWidget* eltern)
    : QAbstractButton(eltern), aktion_(std::move(aktion)) {
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (aktion_) aktion_();
  });
  // Gives the button its text, accessible name and tooltip from the start, before anyone sets a
  // state.
  setzeAn(false);
}

QString Einsortierknopf::beschriftung() const {
  return wort(an_ ? QuenlarConverter::lok("knopf.einsortierenAn") : QuenlarConverter::lok("knopf.einsortieren"));
}

QFont Einsortierknopf::schrift() const {
  return Schriften::system(11, an_ ? Schriften::Gewicht::halbfett : Schriften::Gewicht::normal);
}

// an_ is set first because beschriftung() and schrift() read it. Both the label and its weight
// change with the state, and so does the width: updateGeometry() makes the layout ask sizeHint()
// again.
void Einsortierknopf::setzeAn(bool an) {
  an_ = an;
  setText(beschriftung());
  setAccessibleName(beschriftung());
  setToolTip(wort(an ? QuenlarConverter::lok("hilfe.einsortierenAn") : QuenlarConverter::lok("hilfe.einsortierenAus")));
  updateGeometry();
  update();
}

// Adds up the same measures that paintEvent steps through, and rounds up so that the label is not
// cut. With a symbol 13 wide and a text of 70.4, that is 13 + 5 + 70.4 + 16 = 104.4, plus 4 for
// the margins, so 109.
QSize Einsortierknopf::sizeHint() const {
  const QFontMetricsF m(schrift());
  const double b = Symbol::seite(11) + pillAbstand + m.horizontalAdvance(beschriftung()) + 2 * pillSeite;
  return QSize(static_cast<int>(std::ceil(b + 2 * pillRand)), static_cast<int>(pillHoehe + 2 * pillRand));
}

void Einsortierknopf::paintEvent(QPaintEvent*) {
  const Farbsatz& f = Farbsatz::von(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF pille = QRectF(rect()).adjusted(pillRand, pillRand, -pillRand, -pillRand);
  if (an_) {
    p.setPen(Qt::NoPen);
    p.setBrush(isDown() ? f.gold.darker(110) : f.gold);
    p.drawRoundedRect(pille, 5, 5);
  } else if (isDown() || underMouse()) {
    p.setPen(Qt::NoPen);
    p.setBrush(mitDeckkraft(f.text, isDown() ? 0.1 : 0.05));
    p.drawRoundedRect(pille, 5, 5);
  }
  const QColor vorne = an_ ? f.aufGold : f.text;
  const double s = Symbol::seite(11);
  double x = pille.left() + pillSeite;
  Symbol::male(p, QRectF(x, pille.center().y() - s / 2, s, s),
               an_ ? "tray.and.arrow.down.fill" : "tray.and.arrow.down", vorne,
               an_ ? Schriften::Gewicht::halbfett : Schriften::Gewicht::normal);
  x += s + pillAbstand;
  // The text may run to the pill's right edge, into the padding that sizeHint() reserved there.
  Malen::textLinks(p, QRectF(x, pille.top(), pille.right() - x, pille.height()), beschriftung(), schrift(), vorne);
  // The ring's corner radius is 5 + 2 = 7, which keeps it parallel to the pill's corner two pixels
  // further in.
  if (Tasten::fokusZeigen(*this)) Malen::fokusring(p, QRectF(rect()), 5 + pillRand, f.erscheinung);
}

// ---------------------------------------------------------------------------
// The footer

Fusszeile::Fusszeile(Modell& modell, QWidget* eltern) : QWidget(eltern), modell_(modell) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // One of the two shows; the footer is as high as the one shown.
  auto* seiten = new QVBoxLayout(this);
  seiten->setContentsMargins(0, 0, 0, 0);
  seiten->setSpacing(0);

  // A refusal, whole, above the row at rest.
  ablehnungTeil_ = new QWidget(this);
  auto* ablehnungRand = new QVBoxLayout(ablehnungTeil_);
  // No margin below: the gap to the row at rest comes from that row's own top margin.
  ablehnungRand->setContentsMargins(18, 9, 18, 0);
  ablehnung_ = new Textzeile({}, Schriften::system(11), Textzeile::Farbe::primaer, ablehnungTeil_);
  ablehnung_->setzeUmbruch(true);
  ablehnungRand->addWidget(ablehnung_);
  seiten->addWidget(ablehnungTeil_);

  ruhe_ = new QWidget(this);
  auto* reihe = new QHBoxLayout(ruhe_);
  // 18 and 11 from the buttons' faces (their focus rings lie in the margin).
  reihe->setContentsMargins(18, 11 - Schaltflaeche::ringRaum, 18 - Schaltflaeche::ringRaum, 11 - Schaltflaeche::ringRaum);
  reihe->setSpacing(14);
  zielwahl_ = new Stimmungswahl(zielknoepfe(), modell.zielID(), 62, ruhe_);
  reihe->addWidget(zielwahl_, 0, Qt::AlignVCenter);
  zusammenfassung_ = new Textzeile({}, Schriften::system(11), Textzeile::Farbe::sekundaer, ruhe_);
  zusammenfassung_->setzeKuerzen(Textzeile::Kuerzen::ende);
  reihe->addWidget(zusammenfassung_, 0, Qt::AlignVCenter);
  reihe->addStretch(1);
  einsortieren_ = new Einsortierknopf([this] { oeffneBlatt(); }, ruhe_);
  reihe->addWidget(einsortieren_, 0, Qt::AlignVCenter);
  bericht_ = new Schaltflaeche(wort(QuenlarConverter::lok("knopf.berichtSichern")), Schaltflaeche::Art::schlicht,
                               Schaltflaeche::Groesse::klein, [this] { (void)modell_.sichereBericht(false); }, ruhe_);
  reihe->addWidget(bericht_, 0, Qt::AlignVCenter);
  haupt_ = new Schaltflaeche({}, Schaltflaeche::Art::vorrang, Schaltflaeche::Groesse::klein, [this] {
    // Decided afresh at the click, by the same test that gives the button its title in zeigeRuhe.
    if (hauptknopfProbelauf(modell_)) {
      modell_.probelauf();
    } else {
      modell_.wandle();
    }
  }, ruhe_);
  reihe->addWidget(haupt_, 0, Qt::AlignVCenter);
  seiten->addWidget(ruhe_);

  laufLeiste_ = new LaufLeiste([this] { modell_.halteAn(); }, this);
  seiten->addWidget(laufLeiste_);

  // Picker and model are tied both ways, so a target set elsewhere shows up in the picker too.
  connect(zielwahl_, &Stimmungswahl::gewaehltGeaendert, this, [this](const QString& id) { modell_.setzeZielID(id); });
  connect(&modell, &Modell::zielIDGeaendert, this, [this] { zielwahl_->setzeGewaehlt(modell_.zielID()); });
  for (auto signal : {&Modell::postenGeaendert, &Modell::ordnerGeaendert, &Modell::einpflegenGeaendert,
                      &Modell::laeuftGeaendert, &Modell::standGeaendert})
    connect(&modell, signal, this, &Fusszeile::zeigeRuhe);
  for (auto signal : {&Modell::laeuftGeaendert, &Modell::vorbereitenGeaendert, &Modell::fortschrittGeaendert,
                      &Modell::fertigGeaendert, &Modell::laufGesamtGeaendert, &Modell::laufBeginnGeaendert,
                      &Modell::haeltAnGeaendert, &Modell::standGeaendert})
    connect(&modell, signal, this, &Fusszeile::zeigeLauf);
  // Connected last on purpose of order: Qt calls slots in the order of their connection. When a
  // run starts, zeigeLauf must still find the strip hidden to set it without movement; when it
  // ends, zeigeRuhe must have renewed the refusal text that zeigeStand reads.
  connect(&modell, &Modell::laeuftGeaendert, this, &Fusszeile::zeigeStand);
  zeigeRuhe();
  zeigeLauf();
  zeigeStand();
}

// While preparing, 0.3 shows as 0.6; afterwards 0.75 shows as 0.5, and 0.4 would give -0.2 and is
// clamped to 0. At 0.5 the strip is full in the first phase and empty in the second.
double Fusszeile::angezeigt(double p, bool vorbereiten) {
  const double x = vorbereiten ? 2 * p : 2 * (p - 0.5);
  // Catches infinities as well, which thus show as 0 and not as full; a NaN would pass through
  // std::clamp unchanged.
  if (!std::isfinite(x)) return 0;
  return std::clamp(x, 0.0, 1.0);
}

// A count of 3 with 5 items done gives 5; 0 and 0 give 1, so the total is never zero.
int Fusszeile::gesamt(int laufGesamt, int fertigZahl) { return std::max({laufGesamt, fertigZahl, 1}); }

// Before any run, a filled list offers the conversion even if zuTun() is 0; that count matters
// only once nachLauf() holds.
bool Fusszeile::hauptknopfProbelauf(const Modell& m) {
  return m.posten().empty() || (m.nachLauf() && m.zuTun() == 0);
}

QString Fusszeile::zeileInRuhe(const Modell& m) {
  const QString uebersicht = m.posten().empty() ? QString() : m.uebersicht();
  // A status equal to the summary does not count as a message of its own. With an empty list the
  // summary is left out, but a status message still shows.
  if (!m.stand().isEmpty() && m.stand() != m.uebersicht() && ablehnungInRuhe(m).isEmpty()) return m.stand();
  return uebersicht;
}

QString Fusszeile::ablehnungInRuhe(const Modell& m) {
  return Modell::istAblehnung(m.stand()) ? m.stand() : QString();
}

// isHidden() asks whether the strip itself is switched off, not whether it is on screen, so the
// answer also holds before the window is shown.
bool Fusszeile::zeigtLauf() const { return !laufLeiste_->isHidden(); }

void Fusszeile::zeigeStand() {
  // The focus leaves the row at rest with it, and goes to nothing in the
  // strip: the next Return or Space must not stop the run just started.
  if (modell_.laeuft() && ruhe_->isAncestorOf(QApplication::focusWidget())) QApplication::focusWidget()->clearFocus();
  ruhe_->setVisible(!modell_.laeuft());
  ablehnungTeil_->setVisible(!modell_.laeuft() && !ablehnung_->text().isEmpty());
  laufLeiste_->setVisible(modell_.laeuft());
}

void Fusszeile::zeigeRuhe() {
  if (modell_.laeuft()) return;  // the row at rest is not shown; it is brought up to date when the run ends
  const bool leer = modell_.posten().empty();
  const QString zeile = zeileInRuhe(modell_);
  zusammenfassung_->setVisible(!zeile.isEmpty());
  zusammenfassung_->setzeText(zeile);
  // The line is cut at its end when space runs short; the tooltip keeps the whole text within
  // reach.
  zusammenfassung_->setToolTip(zeile);
  const QString grund = ablehnungInRuhe(modell_);
  ablehnung_->setzeText(grund);
  ablehnung_->setAccessibleName(grund);
  ablehnungTeil_->setVisible(!grund.isEmpty());
  bericht_->setVisible(!leer);
  haupt_->setzeTitel(wort(hauptknopfProbelauf(modell_) ? QuenlarConverter::lok("knopf.probelauf")
                                                        : QuenlarConverter::lok("knopf.umwandeln")));
  // Without a folder the button is disabled in both its roles, and druckeHauptknopf then refuses
  // the Return key too.
  haupt_->setEnabled(modell_.ordner().has_value());
  einsortieren_->setzeAn(modell_.einpflegen());
}

void Fusszeile::zeigeLauf() {
  if (!modell_.laeuft()) return;
  LaufLeiste::Stand s;
  s.wert = angezeigt(modell_.fortschritt(), modell_.vorbereiten());
  // Counted before the total, which must not fall below it.
  s.fertigZahl = static_cast<int>(modell_.fertig().size());
  s.gesamt = gesamt(modell_.laufGesamt(), s.fertigZahl);
  s.vorbereiten = modell_.vorbereiten();
  s.beginn = modell_.laufBeginn();
  s.haeltAn = modell_.haeltAn();
  // While preparing, the counter says what the task does now (the files
  // measured, the albums levelled), not the last run's count.
  if (s.vorbereiten) s.hinweis = modell_.stand();
  // A strip that comes up starts from this state, without moving there.
  laufLeiste_->setze(s, laufLeiste_->isHidden());
}

// Returns false when nothing was pressed, so that the window can pass the key on.
// isVisibleTo(this) looks only at the widgets up to the footer, not at whether the window is on
// screen. click() takes the same path as the mouse.
bool Fusszeile::druckeHauptknopf() {
  if (modell_.laeuft() || !haupt_->isEnabled() || !haupt_->isVisibleTo(this)) return false;
  haupt_->click();
  return true;
}

// Each call makes a new sheet that deletes itself on closing, so no pointer to it is kept. open()
// returns at once instead of waiting for the sheet to close.
void Fusszeile::oeffneBlatt() {
  auto* blatt = new Einsortierblatt(modell_, window());
  blatt->setAttribute(Qt::WA_DeleteOnClose);
  blatt->open();
}
